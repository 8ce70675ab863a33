#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "app/AppState.h"
#include "app/JsonAnswerDocument.h"
#include "app/LazyLookupFetch.h"
#include "app/QueryProgram.h"
#include "app/Settings.h"
#include "app/Utf8ToLocal.h"
#include "text/Fatal.h"

namespace {

// The state of this run; the fatal handler releases it too, since a fatal error never returns.
idq::AppState* runState = nullptr;

// Runs ReleaseAppState however main is left.
class ReleaseAtEnd {
 public:
  explicit ReleaseAtEnd(idq::AppState& state) : state_(state) { runState = &state; }
  ~ReleaseAtEnd() {
    runState = nullptr;
    idq::ReleaseAppState(state_);
  }
  ReleaseAtEnd(const ReleaseAtEnd&) = delete;
  ReleaseAtEnd& operator=(const ReleaseAtEnd&) = delete;

 private:
  idq::AppState& state_;
};

void onFatalError(const char* message) {
  if (runState != nullptr) idq::ReleaseAppState(*runState);
  if (qApp != nullptr) QMessageBox::critical(nullptr, QString(), QString::fromLocal8Bit(message));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("idcard-query"));
  idq::setFatalHandler(onFatalError);

  idq::AppState state;
  const ReleaseAtEnd release(state);

  const idq::Settings settings = idq::Settings::read(idq::Settings::defaultPath());
  if (!settings.isValid()) {
    std::fprintf(stderr, "idcard-query: %s\n", settings.problem().c_str());
    std::fflush(stderr);
    QMessageBox::critical(nullptr, QString(), QString::fromStdString(settings.problem()));
    return 2;
  }

  // Beside the executable in the build tree, in lib/idcard-query once installed.
  idq::LazyLookupFetch fetch({"idq-fetch.so", "../lib/idcard-query/idq-fetch.so"});
  idq::Utf8AnswerDecoding decoding;
  idq::JsonAnswerDocumentFactory documents;
  idq::QueryProgram program(state, settings, fetch, decoding, documents);
  program.show();
  return application.exec();
}
