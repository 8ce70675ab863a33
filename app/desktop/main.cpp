#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QMetaObject>
#include <QSaveFile>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/desktop/DisplayOpening.h"
#include "app/desktop/ListWindow.h"
#include "app/desktop/Messages.h"
#include "app/desktop/PlatformChoice.h"
#include "app/desktop/QueryProgram.h"
#include "app/desktop/QueryWindow.h"
#include "app/desktop/ResultLabel.h"
#include "app/desktop/SettingsDialog.h"
#include "app/fetch/LazyLookupFetch.h"
#include "app/query/AppState.h"
#include "app/query/ExitStatus.h"
#include "app/query/JsonAnswerDocument.h"
#include "app/query/ProcessSecrets.h"
#include "app/query/Utf8ToLocal.h"
#include "app/settings/Settings.h"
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
  const QString said = idq::messages::fatalError(message);
  idq::printLine(said);
  if (qApp != nullptr) QMessageBox::critical(nullptr, QString(), said);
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
int refuseToStart(const QString& message) {
  idq::printLine(message);
  QMessageBox::critical(nullptr, QString(), message);
  return idq::kExitBadSettings;
}

// The settings of the file; a first start, with no file yet, asks for them and saves them.
// Nothing when the user cancels.
std::optional<idq::Settings> readOrAskSettings(const std::string& path) {
  idq::Settings settings = idq::Settings::read(path);
  if (settings.problem().fault != idq::SettingsFault::Missing) return settings;
  idq::SettingsDialog dialog(path);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return idq::Settings::read(path);
}

bool asks(int argc, char** argv, std::string_view option) {
  for (int at = 1; at < argc; ++at) {
    if (argv[at] == option) return true;
  }
  return false;
}

// --help and --version answer on standard output with no window and no display.
int answerWithoutDisplay(int argc, char** argv) {
  const QByteArray text = asks(argc, argv, "--help") ? idq::messages::usage().toLocal8Bit()
                                                     : QByteArray("idcard-query " IDQ_VERSION "\n");
  const bool written = std::fwrite(text.constData(), 1, text.size(), stdout) ==
                           static_cast<std::size_t>(text.size()) &&
                       std::fflush(stdout) == 0;
  return written ? 0 : 1;
}

// What opens the list window: `--list [FILE]`, or a bare FILE as a file manager passes it.
struct ListStart {
  QString file;
};

std::optional<ListStart> listStart(int argc, char** argv) {
  const auto isOption = [](const char* argument) { return argument[0] == '-'; };
  if (argc >= 2 && std::string_view(argv[1]) == "--list") {
    if (argc == 2) return ListStart{};
    if (argc == 3 && !isOption(argv[2])) return ListStart{QFile::decodeName(argv[2])};
    return std::nullopt;
  }
  if (argc == 2 && !isOption(argv[1])) return ListStart{QFile::decodeName(argv[1])};
  return std::nullopt;
}

// Starts the module loading at once; each worker of the list makes its own fetch over it.
void loadModule(idq::LazyLookupFetch& fetch, QApplication& application) {
  QTimer::singleShot(0, &application, [&fetch, &application] {
    fetch.loadInBackground([&application](const std::string& fault) {
      if (fault.empty()) return;
      QMetaObject::invokeMethod(
          &application,
          [fault] {
            QApplication::exit(refuseToStart(idq::messages::lookupModuleUnloadable(fault)));
          },
          Qt::QueuedConnection);
    });
  });
}

int runListWindow(const ListStart& start, const idq::Settings& settings,
                  idq::LazyLookupFetch& fetch, QApplication& application) {
  idq::ListWindow window(settings, idq::Settings::defaultPath(), [] {
    return std::make_unique<idq::LazyLookupFetch>(idq::lookupModuleCandidates());
  });
  window.show();
  if (!start.file.isEmpty()) window.openFile(start.file);
  loadModule(fetch, application);
  return application.exec();
}

}  // namespace

int main(int argc, char** argv) {
  idq::installOutOfMemoryHandler("idcard-query", idq::kExitFatal);
  if (asks(argc, argv, "--help") || asks(argc, argv, "--version")) {
    return answerWithoutDisplay(argc, argv);
  }
  // Before the settings bring the code into memory.
  const bool secretsProtected = idq::protectProcessSecrets();
  const bool stayOnTopImpossible = idq::applyPlatformChoice();
  idq::DisplayOpening opening;
  QApplication application(argc, argv);
  opening.finish();
  QApplication::setApplicationName(QStringLiteral("idcard-query"));
  idq::setFatalHandler(onFatalError);
  if (!secretsProtected) idq::printLine(idq::messages::coreDumpsStayOn());
  if (stayOnTopImpossible) idq::printLine(idq::messages::noStayOnTop());
  // Qt has taken its own options out of argv.
  const bool editSettings = argc == 2 && std::string_view(argv[1]) == "--settings";
  const std::optional<ListStart> list = listStart(argc, argv);
  if (argc > 1 && !editSettings && !list) {
    idq::printLine(idq::messages::badCommandLine());
    return idq::kExitBadSettings;
  }
  if (editSettings) return idq::SettingsDialog::editFile(idq::Settings::defaultPath()) ? 0 : 2;

  idq::AppState state;
  const ReleaseAtEnd release(state);

  const std::optional<idq::Settings> read = readOrAskSettings(idq::Settings::defaultPath());
  if (!read) return idq::kExitBadSettings;
  const idq::Settings& settings = *read;
  if (!settings.isValid()) return refuseToStart(idq::messages::settingsProblem(settings.problem()));
  if (settings.readableByOthers()) {
    idq::printLine(idq::messages::settingsReadableByOthers(idq::Settings::defaultPath()));
  }

  idq::LazyLookupFetch fetch(idq::lookupModuleCandidates());
  if (fetch.locate().empty()) {
    return refuseToStart(idq::messages::lookupModuleMissing());
  }
  if (list) return runListWindow(*list, settings, fetch, application);

  idq::Utf8AnswerDecoding decoding;
  idq::JsonAnswerDocumentFactory documents;
  idq::QueryProgram program(state, settings, fetch, decoding, documents);
  // What `idcard-query --settings` saves meanwhile reaches the next click.
  program.followSettingsFile(idq::Settings::defaultPath());
  program.setCodeRefused([&program, &state] {
    static_cast<void>(idq::SettingsDialog::mendRefusedCode(idq::Settings::defaultPath(), state,
                                                           program.window()));
  });
  program.show();
  reportPaintedTextTo(program.window().resultLabel(),
                      qEnvironmentVariable("IDQ_PAINTED_TEXT_FILE"));
  // Loaded once the window is up, so that neither the start nor the first click waits for it.
  loadModule(fetch, application);
  return application.exec();
}
