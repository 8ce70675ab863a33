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

WaitingFetch::WaitingFetch(LookupFetch& inner, QWidget& window, std::function<void()> closing)
    : inner_(inner), window_(window), closing_(std::move(closing)) {}

WaitingFetch::~WaitingFetch() = default;

void WaitingFetch::prepareAhead() {
  if (worker_) return;
  worker_ = std::make_unique<Worker>();
  // A fetch posted meanwhile waits for this, and does the same itself when it replaces it.
  worker_->post([this] { inner_.prepareAhead(); });
}

void WaitingFetch::connectAhead(const Text& requestAddress) {
  if (!worker_) worker_ = std::make_unique<Worker>();
  worker_->post([this, requestAddress] {
    inner_.connectAhead(requestAddress);
    inner_.prepareAhead();
  });
}

FetchResult WaitingFetch::fetch(const Text& requestAddress, const Text& headerText) {
  if (!worker_) worker_ = std::make_unique<Worker>();
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  FetchResult result;
  {
    const InputHold hold(window_, [this] { closeDuringFetch(); });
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
  }
  QGuiApplication::restoreOverrideCursor();
  if (!result.failure.isEmpty() && !closed_) {
    printLine(messages::lookupFailed(failureKindOf(result), result.status, result.failureLimit));
  }
  return result;
}

void WaitingFetch::closeDuringFetch() {
  if (closed_) return;
  closed_ = true;
  if (closing_) closing_();
  inner_.cancel();
}

}  // namespace idq
