#include "app/WaitingFetch.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QWidget>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "app/Messages.h"
#include "app/WindowText.h"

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

// While it lives, the application's user input goes nowhere and a close of the window is
// refused and noted. Input is dropped rather than held back, as Qt's ExcludeUserInputEvents
// would do: held-back clicks would reach the button once the fetch is over.
class WaitingFetch::InputHold : public QObject {
 public:
  InputHold(QWidget& window, bool& closeRequested)
      : window_(window), closeRequested_(closeRequested) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~InputHold() override { QCoreApplication::instance()->removeEventFilter(this); }
  InputHold(const InputHold&) = delete;
  InputHold& operator=(const InputHold&) = delete;

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Close:
        if (watched != &window_) return false;
        event->ignore();
        closeRequested_ = true;
        return true;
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
      case QEvent::Shortcut:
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
  bool& closeRequested_;
};

WaitingFetch::WaitingFetch(LookupFetch& inner, QWidget& window) : inner_(inner), window_(window) {}

WaitingFetch::~WaitingFetch() = default;

void WaitingFetch::prepareAhead() {
  if (worker_) return;
  worker_ = std::make_unique<Worker>();
  // A fetch posted meanwhile waits for this, and does the same itself when it replaces it.
  worker_->post([this] { inner_.prepareAhead(); });
}

FetchResult WaitingFetch::fetch(const Text& requestAddress, const Text& headerText) {
  if (!worker_) worker_ = std::make_unique<Worker>();
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  FetchResult result;
  {
    const InputHold hold(window_, closeRequested_);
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
    // The loop also ends when the application is told to quit; the exchange is waited for
    // all the same.
    std::unique_lock lock(mutex);
    finished.wait(lock, [&] { return done; });
  }
  QGuiApplication::restoreOverrideCursor();
  if (!result.failure.isEmpty()) printLine(messages::lookupFailed(toQString(result.failure)));
  return result;
}

bool WaitingFetch::takeCloseRequest() {
  const bool requested = closeRequested_;
  closeRequested_ = false;
  return requested;
}

}  // namespace idq
