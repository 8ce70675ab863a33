#include "app/desktop/QueryProgram.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>
#include <functional>

#include "app/desktop/Messages.h"
#include "app/desktop/QueryWindow.h"
#include "app/desktop/ResultLabel.h"
#include "app/desktop/WaitingFetch.h"
#include "app/desktop/WindowQueryView.h"
#include "app/desktop/WindowText.h"
#include "app/query/CardNumber.h"
#include "app/settings/Settings.h"
#include "text/TextOps.h"

namespace idq {
namespace {

// Words that nearly every answer shows beside the labels (GBK): the two sexes and the words of
// the divisions. Their glyphs are made ahead with the labels'; those of a place's name are
// made when an answer first shows it (each new glyph also brings pages of the font file in).
// 男 女 省 市 区 县
const char* const kAnswerWords = "\xC4\xD0 \xC5\xAE \xCA\xA1 \xCA\xD0 \xC7\xF8 \xCF\xD8";

// Runs the calls posted to it once the event loop has handled everything more urgent: they
// are posted below the priority of repaints, so a pending paint of the windows comes first.
class AfterRepaints : public QObject {
 public:
  void post(std::function<void()> call) {
    QCoreApplication::postEvent(this, new Call(std::move(call)), Qt::LowEventPriority - 1);
  }

 protected:
  bool event(QEvent* event) override {
    if (event->type() != Call::kType) return QObject::event(event);
    static_cast<Call*>(event)->run();
    return true;
  }

 private:
  class Call : public QEvent {
   public:
    static constexpr Type kType = QEvent::User;
    explicit Call(std::function<void()> call) : QEvent(kType), call_(std::move(call)) {}
    void run() { call_(); }

   private:
    std::function<void()> call_;
  };
};

// Runs steps of work after repaints, one per turn of the event loop, until a step says no more
// is left.
class IdleWork {
 public:
  explicit IdleWork(std::function<bool()> step) : step_(std::move(step)) {}

  void schedule() {
    if (pending_) return;
    pending_ = true;
    later_.post([this] {
      pending_ = false;
      if (step_()) schedule();
    });
  }

 private:
  std::function<bool()> step_;
  AfterRepaints later_;
  bool pending_ = false;
};

// Starts the idle work once the window has first painted, so that it cannot delay the first
// pixels.
class FirstPaintWatch : public QObject {
 public:
  explicit FirstPaintWatch(IdleWork& work) : work_(work) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      watched->removeEventFilter(this);
      work_.schedule();
    }
    return false;
  }

 private:
  IdleWork& work_;
};

// What tells one version of a file from another without reading it: a save renames a new
// file into place, an edit in place changes the times. All zero when there is no file.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  [[nodiscard]] bool operator==(const FileStamp& other) const {
    const auto same = [](const timespec& a, const timespec& b) {
      return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return device == other.device && inode == other.inode && size == other.size &&
           same(modified, other.modified) && same(changed, other.changed);
  }
};

// Links are followed, as Settings::read follows them.
FileStamp stampOf(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return {};
  return {status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

}  // namespace

void OnQueryWindowCreated(AppState& state, const Settings& settings, QueryView& view) {
  fillConstantState(state, settings.appCode(), settings.baseAddress());
  view.showResult(state.requestAddress);
}

void OnCardNumberChanged(AppState& state, QueryView& view) {
  state.cardNumber = view.cardNumberText();
}

struct QueryProgram::Parts {
  Parts(AppState& appState, const Settings& programSettings, LookupFetch& fetch,
        AnswerDecoding& answerDecoding, AnswerDocumentFactory& documentFactory)
      : state(appState),
        settings(programSettings),
        window(QueryWindow::Controls::Later),
        view(window),
        waitingFetch(fetch, window, [this] { view.windowClosed(); }),
        documents(documentFactory),
        decoding(answerDecoding),
        services{view, waitingFetch, answerDecoding, documentFactory},
        idleWork([this] { return prepareStep(); }),
        firstPaint(idleWork) {}

  // The controls and the created event, once, when the window is first shown or looked at.
  void createControls() {
    if (window.hasControls()) return;
    window.createControls();
    OnQueryWindowCreated(state, settings, view);
  }

  void query() {
    // No second query can start meanwhile: the waiting fetch drops all user input until the
    // exchange is over. The flag only keeps the idle work out.
    querying = true;
    followSettings();
    view.forgetNotice();
    const QueryOutcome outcome = CardQuery(state, services);
    if (view.noticeOpened()) window.show();
    querying = false;
    idleWork.schedule();
    // The dialog opens only over a window still open: a close during the lookup ends it.
    if (codeRefused(outcome) && mendCode) {
      later.post([this] {
        if (window.isVisible()) mendCode();
      });
    }
  }

  // A stat of the file per query; it is read only when it has changed.
  void followSettings() {
    if (settingsPath.empty()) return;
    const FileStamp stamp = stampOf(settingsPath);
    if (stamp == settingsStamp) return;
    settingsStamp = stamp;
    const Settings read = Settings::read(settingsPath);
    if (!read.isValid()) {
      printLine(messages::settingsProblem(read.problem()));
      return;
    }
    if (read.readableByOthers()) printLine(messages::settingsReadableByOthers(settingsPath));
    fillConstantState(state, read.appCode(), read.baseAddress());
  }

  // One step of what the next query would otherwise set up while the user waits; false once
  // all is ready. Steps are short, so the window stays quick to answer.
  bool prepareStep() {
    if (querying) return false;
    if (!firstStepsDone) connectAhead();
    waitingFetch.prepareAhead();
    if (!firstStepsDone) {
      firstStepsDone = true;
      // The converters of the answer decoding, the faces and glyphs of the label's texts, and
      // the busy cursor, whose first use reads the cursor theme.
      static_cast<void>(decoding.decode(Text("{}")));
      window.resultLabel().prepareGlyphs(
          toQString(concat(CardQueryLabelTexts(), "\r\n", kAnswerWords)));
      QWindow cursorProbe;
      cursorProbe.create();
      cursorProbe.setCursor(Qt::WaitCursor);
      return true;
    }
    return documents.prepareAhead();
  }

  // The connection the next query opens, opened while the user types (the fetch decides when).
  void connectAhead() { waitingFetch.connectAhead(CardRequestAddress(state, Text())); }

  // Once the edit box holds a whole 18-character number that a click would send, its lookup is
  // made ahead up to the point of sending: the request waits, TLS handshake done, for the
  // click. Until then only the connection is opened ahead. Not for 15 digits: they begin every
  // 18-digit number typed, and each lookup dropped closes its connection. A number left
  // unfinished keeps the lookup ahead, for the user may type it back.
  void lookAhead() {
    const Text number = view.cardNumberText();
    if (number.view().size() == 18 && hasCardForm(number.view()) && CardQuerySends(number)) {
      waitingFetch.fetchAhead(CardRequestAddress(state, number), CardRequestHeader(state));
    } else {
      connectAhead();
    }
  }

  AppState& state;
  const Settings& settings;
  QueryWindow window;
  WindowQueryView view;
  WaitingFetch waitingFetch;
  AnswerDocumentFactory& documents;
  AnswerDecoding& decoding;
  CardQueryServices services;
  IdleWork idleWork;
  FirstPaintWatch firstPaint;
  AfterRepaints later;
  std::function<void()> mendCode;
  std::string settingsPath;
  FileStamp settingsStamp;
  bool everShown = false;
  bool querying = false;
  bool firstStepsDone = false;
};

QueryProgram::QueryProgram(AppState& state, const Settings& settings, LookupFetch& fetch,
                           AnswerDecoding& decoding, AnswerDocumentFactory& documents)
    : parts_(std::make_unique<Parts>(state, settings, fetch, decoding, documents)) {
  Parts& parts = *parts_;
  parts.window.setCardNumberChanged([&parts] {
    OnCardNumberChanged(parts.state, parts.view);
    parts.lookAhead();
  });
  parts.window.setQueryClicked([&parts] { parts.query(); });
}

QueryProgram::~QueryProgram() = default;

void QueryProgram::show() {
  Parts& parts = *parts_;
  // Mapped first: the window manager's work and the making of the fonts and controls overlap,
  // and all of it is done before the window's first paint.
  if (!parts.everShown) parts.window.installEventFilter(&parts.firstPaint);
  parts.everShown = true;
  parts.window.show();
  parts.createControls();
}

QueryWindow& QueryProgram::window() {
  parts_->createControls();
  return parts_->window;
}

void QueryProgram::setCodeRefused(std::function<void()> mend) {
  parts_->mendCode = std::move(mend);
}

void QueryProgram::followSettingsFile(std::string path) {
  parts_->settingsStamp = stampOf(path);
  parts_->settingsPath = std::move(path);
}

}  // namespace idq
