// From a click of the query button to the result label holding its new text, through the real
// query window on the offscreen platform, the real answer decoding and the real JSON document;
// only the lookup fetch is a fixed body. Three of the worst answers of 256 KiB, the lookup
// fetch's cap, each with a normal answer clicked in turn beside it. The label's
// paint that follows is timed apart (paint_ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/QueryProgram.h"
#include "app/desktop/QueryWindow.h"
#include "app/desktop/ResultLabel.h"
#include "app/fetch/WebLookupFetch.h"
#include "app/query/AppState.h"
#include "app/query/JsonAnswerDocument.h"
#include "app/query/Utf8ToLocal.h"
#include "app/settings/Settings.h"
#include "tests/kit/Median.h"
#include "tests/kit/SettingsFile.h"
#include "tests/kit/ShownTexts.h"
#include "tests/kit/TemporaryFolder.h"

namespace idq {
namespace {

using Clock = std::chrono::steady_clock;
using kit::median;

// As long as the lookup fetch lets an answer be.
constexpr std::size_t kBodyBytes = WebLookupFetch::kBodyLimit;
constexpr double kGoalSeconds = 0.5;
const char* const kNumber = "110101199003071234";

// The nine fields of a normal answer, with the given area.
std::string resultMember(const std::string& area) {
  return std::string("\"result\":{\"cardNo\":\"") + kNumber +
         "\",\"sex\":\"男\",\"length\":36,\"birthday\":\"1990年03月07日\","
         "\"province\":\"北京市\",\"city\":\"市辖区\",\"region\":\"东城区\",\"area\":\"" +
         area + "\",\"addrCode\":\"110101\"}";
}

const std::string kAnswerStart = "{\"error_code\":0,\"reason\":\"成功\",";

std::string normalAnswer() { return kAnswerStart + resultMember("北京市东城区") + "}"; }

// A normal answer filled to `size` bytes by one more member, an array of single digits.
std::string manySmallValues(std::size_t size) {
  const std::string head = kAnswerStart + resultMember("北京市东城区") + ",\"x\":[";
  const std::string tail = "]}";
  std::size_t fill = size - head.size() - tail.size();
  std::string elements;
  elements.reserve(fill);
  // n single-digit elements take 2n - 1 bytes; an even fill starts with one two-digit element.
  if (fill % 2 == 0) {
    elements = "10";
    fill -= 2;
  } else {
    elements = "0";
    fill -= 1;
  }
  for (; fill > 0; fill -= 2) elements += ",0";
  return head + elements + tail;
}

// A normal answer whose area, of Chinese and ASCII, fills it to `size` bytes.
std::string oneLongString(std::size_t size) {
  const std::string piece = "北京市东城区景山前街4号 Jingshan Qianjie No. 4, ";
  const std::string probe = kAnswerStart + resultMember("") + "}";
  const std::size_t fill = size - probe.size();
  std::string area;
  area.reserve(fill);
  while (area.size() + piece.size() <= fill) area += piece;
  area.append(fill - area.size(), ' ');
  return kAnswerStart + resultMember(area) + "}";
}

// A normal answer filled to `size` bytes by one more member, arrays nested as deep as fits.
std::string deepNesting(std::size_t size) {
  const std::string head = kAnswerStart + resultMember("北京市东城区") + ",\"x\":";
  const std::size_t fill = size - head.size() - 1;
  const std::size_t depth = fill / 2;
  return head + std::string(depth, '[') + std::string(depth, ']') + std::string(fill % 2, ' ') +
         "}";
}

class FixedBodyFetch : public LookupFetch {
 public:
  FetchResult fetch(const Text&, const Text&) override { return {Bytes(*body), 200, {}}; }
  const std::string* body = nullptr;
};

// The assembled program with its window shown and the card number typed in.
struct Program {
  Program() {
    const std::string home = kit::writeSettingsFile(
        folder + "/config", "00000000000000000000000000000000", "http://127.0.0.1:9");
    settings = Settings::read(Settings::pathIn(home));
    program = std::make_unique<QueryProgram>(state, settings, fetch, decoding, documents);
    program->show();
    // Clicks work on a window not yet exposed, so a late one only delays the first paint.
    static_cast<void>(QTest::qWaitForWindowExposed(&program->window(), 2000));
    QueryWindow& window = program->window();
    button = window.findChild<QPushButton*>(QString::fromUtf8("按钮1"));
    label = window.findChild<ResultLabel*>(QString::fromUtf8("查询结果1"));
    window.findChild<QLineEdit*>(QString::fromUtf8("编辑框1"))->setText(kNumber);
  }
  ~Program() { program.reset(); }

  // One click with the given body: the seconds until the label holds the new text, and then
  // the seconds the paint that follows takes. The label is emptied first, so the new text is
  // always a change.
  struct Times {
    double click = 0;
    double paint = 0;
  };
  Times click(const std::string& body) {
    fetch.body = &body;
    program->window().setResult(QString());
    QApplication::processEvents();
    const Clock::time_point start = Clock::now();
    QTest::mouseClick(button, Qt::LeftButton);
    const Clock::time_point clicked = Clock::now();
    label->repaint();
    const Clock::time_point painted = Clock::now();
    return {std::chrono::duration<double>(clicked - start).count(),
            std::chrono::duration<double>(painted - clicked).count()};
  }

  kit::TemporaryFolder temporary;
  const std::string folder = temporary.path();
  Settings settings;
  AppState state;
  FixedBodyFetch fetch;
  Utf8AnswerDecoding decoding;
  JsonAnswerDocumentFactory documents;
  std::unique_ptr<QueryProgram> program;
  QPushButton* button = nullptr;
  ResultLabel* label = nullptr;
};

std::unique_ptr<Program>& program() {
  static std::unique_ptr<Program> held;
  if (!held) held = std::make_unique<Program>();
  return held;
}

std::map<std::string, std::vector<double>>& samples() {
  static std::map<std::string, std::vector<double>> all;
  return all;
}

enum class Expect { Answer, Heading };

bool labelShows(Expect expect) {
  const QString text = program()->label->text();
  const bool answer = text.contains(QString::fromLatin1(kNumber));
  const bool heading = text == QString::fromStdString(kit::kHeadingUtf8);
  return expect == Expect::Answer ? answer : heading;
}

const std::string& normalBody() {
  static const std::string body = normalAnswer();
  return body;
}

// Each iteration clicks the shape, then the normal answer, so that both see the same load.
void clickToLabel(benchmark::State& state, const char* name, std::string (*shape)(std::size_t),
                  Expect expect) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const std::string body = shape(size);
  if (body.size() != size) return state.SkipWithError("the body has the wrong size");
  program()->click(body);  // warms the caches once
  if (!labelShows(expect)) return state.SkipWithError("the label does not show what it should");
  const std::string key = std::string(name) + "/" + std::to_string(size / 1024) + " KiB";
  std::vector<double> paints;
  for (auto _ : state) {
    const Program::Times times = program()->click(body);
    state.SetIterationTime(times.click);
    samples()[key].push_back(times.click);
    samples()[key + " beside"].push_back(program()->click(normalBody()).click);
    paints.push_back(times.paint);
  }
  state.counters["paint_ms"] = median(paints) * 1000;
}

void normalClick(benchmark::State& state) {
  program()->click(normalBody());
  if (!labelShows(Expect::Answer)) return state.SkipWithError("the label shows no answer");
  std::vector<double> paints;
  for (auto _ : state) {
    const Program::Times times = program()->click(normalBody());
    state.SetIterationTime(times.click);
    paints.push_back(times.paint);
  }
  state.counters["paint_ms"] = median(paints) * 1000;
  state.counters["bytes"] = static_cast<double>(normalBody().size());
}

void printRatios() {
  std::printf(
      "\nclick to label text, medians; baseline: the normal answer (%zu bytes) clicked "
      "in turn\n",
      normalBody().size());
  for (const auto& [key, values] : samples()) {
    if (key.ends_with(" beside")) continue;
    const double shape = median(values);
    const double beside = median(samples()[key + " beside"]);
    std::printf("%-26s %9.1f ms  baseline %6.2f ms  ratio %5.1f  goal under %.0f ms: %s\n",
                key.c_str(), shape * 1000, beside * 1000, beside > 0 ? shape / beside : 0.0,
                kGoalSeconds * 1000, shape < kGoalSeconds ? "met" : "NOT met");
  }
}

BENCHMARK(normalClick)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(clickToLabel, many_small_values, "many small values", manySmallValues,
                  Expect::Answer)
    ->Arg(kBodyBytes)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(clickToLabel, one_long_string, "one long string", oneLongString, Expect::Answer)
    ->Arg(kBodyBytes)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
// Past the engine's nesting limit the answer does not parse: the label shows the heading.
BENCHMARK_CAPTURE(clickToLabel, deep_nesting, "deep nesting", deepNesting, Expect::Heading)
    ->Arg(kBodyBytes)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace idq

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  idq::printRatios();
  idq::program().reset();
  return 0;
}
