#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QSaveFile>
#include <QTimer>
#include <cstdio>
#include <optional>
#include <string>

#include "app/PlatformChoice.h"
#include "app/QueryProgram.h"
#include "app/QueryWindow.h"
#include "app/ResultLabel.h"
#include "app/query/AppState.h"
#include "app/query/JsonAnswerDocument.h"
#include "app/query/LazyLookupFetch.h"
#include "app/query/ProcessSecrets.h"
#include "app/query/Settings.h"
#include "app/query/Utf8ToLocal.h"
#include "text/Fatal.h"

namespace {

// Runs ReleaseAppState however main is left.
class ReleaseAtEnd {
 public:
  explicit ReleaseAtEnd(idq::AppState& state) : state_(state) {}
  ~ReleaseAtEnd() { idq::ReleaseAppState(state_); }
  ReleaseAtEnd(const ReleaseAtEnd&) = delete;
  ReleaseAtEnd& operator=(const ReleaseAtEnd&) = delete;

 private:
  idq::AppState& state_;
};

void onFatalError(const char* message) {
  if (qApp != nullptr) QMessageBox::critical(nullptr, QString(), QString::fromLocal8Bit(message));
}

// With IDQ_PAINTED_TEXT_FILE set, each new text the result label paints is written there
// (UTF-8), so that a test driving the program in an X server can read what the label shows.
void reportPaintedTextTo(idq::ResultLabel& label, const QString& path) {
  if (path.isEmpty()) return;
  label.setPaintedReport([path, last = std::optional<QString>()](const QString& shown) mutable {
    if (last == shown) return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(shown.toUtf8());
    if (file.commit()) last = shown;
  });
}

// A fault that ends the program before any lookup: one line on standard error and a message.
int refuseToStart(const std::string& message) {
  std::fprintf(stderr, "idcard-query: %s\n", message.c_str());
  std::fflush(stderr);
  QMessageBox::critical(nullptr, QString(), QString::fromStdString(message));
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  idq::installOutOfMemoryHandler();
  // Before the settings bring the code into memory.
  if (!idq::protectProcessSecrets()) {
    std::fprintf(stderr, "idcard-query: core dumps cannot be switched off\n");
  }
  idq::choosePlatformAtStart();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("idcard-query"));
  idq::setFatalHandler(onFatalError);

  idq::AppState state;
  const ReleaseAtEnd release(state);

  const idq::Settings settings = idq::Settings::read(idq::Settings::defaultPath());
  if (!settings.isValid()) return refuseToStart(settings.problem());
  if (!settings.warning().empty())
    std::fprintf(stderr, "idcard-query: %s\n", settings.warning().c_str());

  // Beside the executable in the build tree, in lib/idcard-query once installed.
  idq::LazyLookupFetch fetch({"idq-fetch.so", "../lib/idcard-query/idq-fetch.so"});
  if (fetch.locate().empty()) {
    return refuseToStart(
        "the lookup module idq-fetch.so is missing: it belongs beside the program or in "
        "../lib/idcard-query; reinstall the program");
  }
  idq::Utf8AnswerDecoding decoding;
  idq::JsonAnswerDocumentFactory documents;
  idq::QueryProgram program(state, settings, fetch, decoding, documents);
  reportPaintedTextTo(program.window().resultLabel(),
                      qEnvironmentVariable("IDQ_PAINTED_TEXT_FILE"));
  program.show();
  // Loaded once the window is up, so that neither the start nor the first click waits for it.
  QTimer::singleShot(0, &application, [&fetch, &application] {
    fetch.loadInBackground([&application](const std::string& fault) {
      if (fault.empty()) return;
      QMetaObject::invokeMethod(
          &application,
          [fault] {
            QApplication::exit(refuseToStart("the lookup module cannot be loaded: " + fault));
          },
          Qt::QueuedConnection);
    });
  });
  return application.exec();
}
