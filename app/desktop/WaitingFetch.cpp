#include "app/desktop/WaitingFetch.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeySequence>
#include <QShortcutEvent>
#include <QWidget>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "app/batch/SendGate.h"
#include "app/desktop/Messages.h"

namespace idq {

// One thread that runs the jobs given to it, one at a time.
class WaitingFetch::Worker {
 public:
  Worker() : thread_([this] { run(); }) {}
  ~Worker() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Replaces a job that has not started yet.
  void post(std::function<void()> job) {
    {
      const std::lock_guard lock(mutex_);
      job_ = std::move(job);
    }
    wake_.notify_one();
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return stopping_ || job_; });
      if (!job_) return;
      const std::function<void()> job = std::move(job_);
      job_ = nullptr;
      lock.unlock();
      job();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::function<void()> job_;
  bool stopping_ = false;
  std::thread thread_;
};

// While it lives, the application's user input goes nowhere, except the window's Esc. A close
// of the window goes ahead, told to `closing` first. Input is dropped rather than held back,
// as Qt's ExcludeUserInputEvents would do: held-back clicks would reach the button once the
// fetch is over.
class WaitingFetch::InputHold : public QObject {
 public:
  InputHold(QWidget& window, std::function<void()> closing)
      : window_(window), closing_(std::move(closing)) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~InputHold() override { QCoreApplication::instance()->removeEventFilter(this); }
  InputHold(const InputHold&) = delete;
  InputHold& operator=(const InputHold&) = delete;

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Close:
        if (watched == &window_) closing_();
        return false;
      case QEvent::Shortcut:
        // The window's own Esc shortcut closes it.
        return static_cast<QShortcutEvent*>(event)->key() != QKeySequence(Qt::Key_Escape);
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::NonClientAreaMouseButtonPress:
      case QEvent::NonClientAreaMouseButtonRelease:
      case QEvent::NonClientAreaMouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TouchCancel:
      case QEvent::TabletPress:
      case QEvent::TabletMove:
      case QEvent::TabletRelease:
        return true;
      default:
        return false;
    }
  }

 private:
  QWidget& window_;
  std::function<void()> closing_;
};

// A fetch started ahead: the gate its request waits at, and what came of it.
class WaitingFetch::Ahead {
 public:
  Ahead(Text address, Text header)
      : address_(std::move(address)), header_(std::move(header)), gate_(kAheadHold) {}

  [[nodiscard]] const Text& address() const { return address_; }
  [[nodiscard]] const Text& header() const { return header_; }
  [[nodiscard]] bool matches(const Text& address, const Text& header) const {
    return address == address_ && header == header_;
  }
  [[nodiscard]] SendGate& gate() { return gate_; }

  // Neither over nor dropped.
  [[nodiscard]] bool standing() {
    const std::lock_guard lock(mutex_);
    return !finished_ && (claimed_ || gate_.isClosed());
  }
  // Nothing once let go.
  void drop() { gate_.shut(); }
  // Lets the request go, for a fetch that then waits for it; `ended` runs on the exchange
  // thread once it is over. False, and nothing let go, when it is over or dropped already.
  bool claim(std::function<void()> ended) {
    const std::lock_guard lock(mutex_);
    if (finished_ || !gate_.isClosed()) return false;
    ended_ = std::move(ended);
    claimed_ = true;
    gate_.open();
    return true;
  }
  void finish(FetchResult result) {
    {
      const std::lock_guard lock(mutex_);
      result_ = std::move(result);
      // Told while the lock is held: once `finished_` is seen, the one told may be gone.
      if (ended_) ended_();
      finished_ = true;
    }
    over_.notify_all();
  }
  [[nodiscard]] FetchResult result() {
    std::unique_lock lock(mutex_);
    over_.wait(lock, [this] { return finished_; });
    return std::move(result_);
  }

 private:
  const Text address_;
  const Text header_;
  SendGate gate_;
  std::mutex mutex_;
  std::condition_variable over_;
  std::function<void()> ended_;
  bool claimed_ = false;
  bool finished_ = false;
  FetchResult result_;
};

WaitingFetch::WaitingFetch(LookupFetch& inner, QWidget& window, std::function<void()> closing)
    : inner_(inner), window_(window), closing_(std::move(closing)) {}

WaitingFetch::~WaitingFetch() {
  // A fetch ahead may be connecting still: the program is closing, and its end waits for none.
  if (ahead_ && ahead_->standing()) {
    ahead_->drop();
    inner_.cancel();
  }
}

void WaitingFetch::prepareAhead() {
  if (worker_) return;
  worker_ = std::make_unique<Worker>();
  // A fetch posted meanwhile waits for this, and does the same itself when it replaces it.
  worker_->post([this] { inner_.prepareAhead(); });
}

void WaitingFetch::connectAhead(const Text& requestAddress) {
  // The fetch ahead connects itself; a job posted now would take its place before it started.
  if (ahead_ && ahead_->standing()) return;
  if (!worker_) worker_ = std::make_unique<Worker>();
  worker_->post([this, requestAddress] {
    inner_.connectAhead(requestAddress);
    inner_.prepareAhead();
  });
}

void WaitingFetch::fetchAhead(const Text& requestAddress, const Text& headerText) {
  if (closed_ || !inner_.holdsSends()) return;
  if (ahead_ && ahead_->standing() && ahead_->matches(requestAddress, headerText)) return;
  if (ahead_) ahead_->drop();
  ahead_ = std::make_shared<Ahead>(requestAddress, headerText);
  if (!worker_) worker_ = std::make_unique<Worker>();
  worker_->post([this, ahead = ahead_] {
    FetchResult result;
    result.heldBack = true;
    // One dropped before it started connects nowhere.
    if (ahead->standing()) {
      inner_.holdSendsAt(&ahead->gate());
      result = inner_.fetch(ahead->address(), ahead->header());
      inner_.holdSendsAt(nullptr);
    }
    ahead->finish(std::move(result));
  });
}

FetchResult WaitingFetch::fetch(const Text& requestAddress, const Text& headerText) {
  if (!worker_) worker_ = std::make_unique<Worker>();
  const std::shared_ptr<Ahead> ahead = std::exchange(ahead_, nullptr);
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  FetchResult result;
  {
    const InputHold hold(window_, [this] { closeDuringFetch(); });
    bool answered = false;
    if (ahead && ahead->matches(requestAddress, headerText)) {
      QEventLoop loop;
      if (ahead->claim([&loop] {
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
          })) {
        loop.exec();
        result = ahead->result();
        // Held back all the same (its hold ran out as the click came): it asked nothing.
        answered = !result.heldBack || closed_;
      }
    } else if (ahead) {
      ahead->drop();
    }
    if (!answered) result = fetchOnWorker(requestAddress, headerText);
  }
  QGuiApplication::restoreOverrideCursor();
  if (!result.failure.isEmpty() && !closed_) {
    printLine(messages::lookupFailed(failureKindOf(result), result.status, result.failureLimit));
  }
  return result;
}

FetchResult WaitingFetch::fetchOnWorker(const Text& requestAddress, const Text& headerText) {
  FetchResult result;
  QEventLoop loop;
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  worker_->post([&] {
    result = inner_.fetch(requestAddress, headerText);
    // The loop is told first: once `done` is seen, it may be gone.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    const std::lock_guard lock(mutex);
    done = true;
    finished.notify_one();
  });
  loop.exec();
  // The loop also ends when the application is told to quit, as when the window closes; the
  // exchange, cancelled then, is waited for all the same.
  std::unique_lock lock(mutex);
  finished.wait(lock, [&] { return done; });
  return result;
}

void WaitingFetch::closeDuringFetch() {
  if (closed_) return;
  closed_ = true;
  if (closing_) closing_();
  inner_.cancel();
}

}  // namespace idq
