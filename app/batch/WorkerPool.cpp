#include "app/batch/WorkerPool.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace idq {

WorkerPool::WorkerPool(const Settings& settings, const FetchMaker& makeFetch, int workers)
    : event_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  for (int i = 0; i < workers; ++i) {
    threads_.emplace_back([this, &settings, &makeFetch] { work(settings, makeFetch); });
  }
}

WorkerPool::~WorkerPool() {
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  ready_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  if (event_ >= 0) close(event_);
}

void WorkerPool::start(std::size_t number, const std::string& typed, WebSendGate* gate) {
  {
    const std::lock_guard lock(mutex_);
    tasks_.push_back({number, typed, gate});
  }
  ready_.notify_one();
}

std::deque<WorkerPool::Done> WorkerPool::takeDone() {
  std::uint64_t count = 0;
  if (event_ >= 0) (void)!read(event_, &count, sizeof count);
  const std::lock_guard lock(mutex_);
  return std::exchange(done_, {});
}

std::vector<std::size_t> WorkerPool::cancel() {
  const std::lock_guard lock(mutex_);
  closing_ = true;
  std::vector<std::size_t> untaken;
  for (const Task& task : tasks_) untaken.push_back(task.number);
  tasks_.clear();
  for (LookupWorker* worker : workers_) worker->cancel();
  ready_.notify_all();
  return untaken;
}

void WorkerPool::work(const Settings& settings, const FetchMaker& makeFetch) {
  LookupWorker worker(settings, makeFetch());
  // The TCP handshake overlaps the rest of the start; later workers find it under way.
  worker.connectAhead();
  std::unique_lock lock(mutex_);
  workers_.push_back(&worker);
  while (true) {
    ready_.wait(lock, [this] { return closing_ || !tasks_.empty(); });
    if (tasks_.empty()) break;
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    WorkerAnswer answer = worker.lookUp(task.typed, task.gate);
    lock.lock();
    done_.push_back({task.number, std::move(answer)});
    const std::uint64_t one = 1;
    if (event_ >= 0) (void)!write(event_, &one, sizeof one);
  }
  workers_.erase(std::find(workers_.begin(), workers_.end(), &worker));
}

}  // namespace idq
