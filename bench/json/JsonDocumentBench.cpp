// Each document benchmark runs beside its baseline: the same engine calls made directly on
// bare Duktape heaps loaded with the same compiled script. Compare the pairs in one run.
#include <benchmark/benchmark.h>
#include <duktape.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/query/Utf8ToLocal.h"
#include "json/DocumentScript.h"
#include "json/JsonDocument.h"
#include "json/ReadyEngines.h"
#include "text/Text.h"

namespace idq {
namespace {

const std::string kAnswerUtf8 =
    "{\"error_code\":0,\"reason\":\"成功\",\"result\":{\"cardNo\":\"110101199003074514\","
    "\"sex\":\"男\",\"length\":36,\"birthday\":\"1990年03月07日\",\"province\":\"北京市\","
    "\"city\":\"市辖区\",\"region\":\"东城区\",\"area\":\"北京市东城区\","
    "\"addrCode\":\"110101\"}}";

const char* const kFields[] = {"cardNo", "sex",    "length", "birthday", "province",
                               "city",   "region", "area",   "addrCode"};

duk_ret_t compileAndDump(duk_context* context, void* /*userData*/) {
  const std::string_view script = documentScript();
  duk_push_string(context, "documentScript");
  duk_compile_lstring_filename(context, 0, script.data(), script.size());
  duk_dump_function(context);
  return 1;
}

const std::string& bytecode() {
  static const std::string dump = [] {
    duk_context* context = duk_create_heap_default();
    std::string bytes;
    if (duk_safe_call(context, compileAndDump, nullptr, 0, 1) == DUK_EXEC_SUCCESS) {
      duk_size_t size = 0;
      const void* data = duk_get_buffer(context, -1, &size);
      bytes.assign(static_cast<const char*>(data), size);
    }
    duk_destroy_heap(context);
    return bytes;
  }();
  return dump;
}

duk_ret_t loadAndRun(duk_context* context, void* /*userData*/) {
  const std::string& dump = bytecode();
  std::memcpy(duk_push_fixed_buffer(context, dump.size()), dump.data(), dump.size());
  duk_load_function(context);
  duk_call(context, 0);
  return 0;
}

void evalDiscard(duk_context* context, const std::string& code) {
  duk_peval_lstring(context, code.data(), code.size());
  duk_pop(context);
}

// A bare engine as the document's set-up leaves it: script loaded, root an empty object.
duk_context* bareEngine() {
  duk_context* context = duk_create_heap_default();
  duk_safe_call(context, loadAndRun, nullptr, 0, 1);
  duk_pop(context);
  evalDiscard(context, "var da={}");
  return context;
}

void BM_SetUpEngine(benchmark::State& state) {
  JsonDocument document;
  for (auto _ : state) {
    document.SetUpEngine();
  }
}
BENCHMARK(BM_SetUpEngine);

void BM_SetUpEngineBaseline(benchmark::State& state) {
  duk_context* held = bareEngine();
  for (auto _ : state) {
    duk_context* next = bareEngine();
    duk_destroy_heap(held);
    held = next;
  }
  duk_destroy_heap(held);
}
BENCHMARK(BM_SetUpEngineBaseline);

void BM_CardQueryDocument(benchmark::State& state) {
  const Text answer = Utf8ToLocal(Text(kAnswerUtf8));
  std::vector<Text> paths;
  for (const char* field : kFields) paths.emplace_back(std::string("result.") + field);
  for (auto _ : state) {
    JsonDocument document;
    benchmark::DoNotOptimize(document.Parse(answer));
    for (const Text& path : paths) benchmark::DoNotOptimize(document.GetText(path));
  }
}
BENCHMARK(BM_CardQueryDocument);

// The scripts the document runs for one query, made once: the parse of the answer, then for
// each field its null test, its type and its value.
struct QueryScripts {
  QueryScripts() {
    std::string escaped;
    for (const char c : kAnswerUtf8) {
      if (c == '\'' || c == '\\') escaped.push_back('\\');
      escaped.push_back(c);
    }
    parse = "da=JSON.parse('" + escaped + "')";
    for (const char* field : kFields) {
      const std::string target = std::string("da.result.") + field;
      fields.push_back({target + "==null", "typeof (" + target + ")", target});
    }
  }

  struct Field {
    std::string isNull;
    std::string type;
    std::string value;
  };
  std::string parse;
  std::vector<Field> fields;
};

// The engine calls of Parse and the nine reads, values read as UTF-8.
void parseAndRead(duk_context* context, const QueryScripts& scripts) {
  evalDiscard(context, "var da=null");
  duk_pcompile_lstring(context, 0, scripts.parse.data(), scripts.parse.size());
  duk_pcall(context, 0);
  duk_pop(context);
  duk_peval_string(context, "null !=da");
  benchmark::DoNotOptimize(duk_get_boolean(context, -1));
  duk_pop(context);
  for (const QueryScripts::Field& field : scripts.fields) {
    duk_peval_lstring(context, field.isNull.data(), field.isNull.size());
    benchmark::DoNotOptimize(duk_get_boolean(context, -1));
    duk_pop(context);
    duk_peval_lstring(context, field.type.data(), field.type.size());
    const bool number = std::strcmp(duk_get_string(context, -1), "number") == 0;
    duk_pop(context);
    duk_peval_lstring(context, field.value.data(), field.value.size());
    if (number) {
      benchmark::DoNotOptimize(duk_get_number(context, -1));
    } else {
      duk_size_t length = 0;
      const char* text = duk_get_lstring(context, -1, &length);
      benchmark::DoNotOptimize(std::string(text, length));
    }
    duk_pop(context);
  }
}

// The calls the document makes for one query, scripts made once.
void BM_CardQueryDocumentBaseline(benchmark::State& state) {
  const QueryScripts scripts;
  for (auto _ : state) {
    duk_context* context = bareEngine();
    // Parse starts from a fresh engine.
    duk_destroy_heap(context);
    context = bareEngine();
    parseAndRead(context, scripts);
    duk_destroy_heap(context);
  }
}
BENCHMARK(BM_CardQueryDocumentBaseline);

// What is left of the query's JSON work once its two engines were set up ahead: Parse and
// the nine reads. The set-ups happen with the clock stopped, as they do in idle time.
void BM_CardQueryDocumentOnReadyEngines(benchmark::State& state) {
  const Text answer = Utf8ToLocal(Text(kAnswerUtf8));
  std::vector<Text> paths;
  for (const char* field : kFields) paths.emplace_back(std::string("result.") + field);
  ReadyEngines engines;
  for (auto _ : state) {
    // The program's idle step: end what the last query let go of, set up what the next takes.
    state.PauseTiming();
    while (engines.releaseRetired() || engines.prepareOne()) {
    }
    state.ResumeTiming();
    JsonDocument document(engines);
    benchmark::DoNotOptimize(document.Parse(answer));
    for (const Text& path : paths) benchmark::DoNotOptimize(document.GetText(path));
  }
}
BENCHMARK(BM_CardQueryDocumentOnReadyEngines);

// The same engine calls on a bare Duktape heap made with the clock stopped.
void BM_CardQueryDocumentOnReadyEnginesBaseline(benchmark::State& state) {
  const QueryScripts scripts;
  for (auto _ : state) {
    state.PauseTiming();
    duk_context* context = bareEngine();
    state.ResumeTiming();
    parseAndRead(context, scripts);
    state.PauseTiming();
    duk_destroy_heap(context);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CardQueryDocumentOnReadyEnginesBaseline);

}  // namespace
}  // namespace idq
