#include "app/batch/ChunkRun.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace idq {
namespace {

class ChunkQueue {
 public:
  ChunkQueue(std::size_t count, std::size_t ahead)
      : count_(count), ahead_(ahead), made_(count), ready_(count, false) {}

  // A helper's part: makes chunks until none is left or the run stops.
  void help(const MakeChunk& make) {
    std::unique_lock lock(mutex_);
    while (true) {
      changed_.wait(lock, [this] { return stopped_ || claimed_ >= count_ || mayClaim(); });
      if (stopped_ || claimed_ >= count_) return;
      makeOne(lock, make);
    }
  }

  // The caller's part: takes the chunks in order, making one itself when the next is not made
  // and there is room ahead.
  bool takeAll(const MakeChunk& make, const TakeChunk& take) {
    std::unique_lock lock(mutex_);
    while (taken_ < count_) {
      if (ready_[taken_]) {
        std::string bytes = std::move(made_[taken_]);
        const std::size_t chunk = taken_;
        lock.unlock();
        const bool took = take(chunk, bytes);
        lock.lock();
        if (!took) {
          stopped_ = true;
          changed_.notify_all();
          return false;
        }
        ++taken_;
        changed_.notify_all();
      } else if (claimed_ < count_ && mayClaim()) {
        makeOne(lock, make);
      } else {
        changed_.wait(lock, [this] { return bool(ready_[taken_]); });
      }
    }
    return true;
  }

 private:
  [[nodiscard]] bool mayClaim() const { return claimed_ < taken_ + ahead_; }

  // Called with the lock held, which it lets go while the chunk is made.
  void makeOne(std::unique_lock<std::mutex>& lock, const MakeChunk& make) {
    const std::size_t chunk = claimed_++;
    lock.unlock();
    std::string bytes = make(chunk);
    lock.lock();
    made_[chunk] = std::move(bytes);
    ready_[chunk] = true;
    changed_.notify_all();
  }

  const std::size_t count_;
  const std::size_t ahead_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> made_;
  std::vector<bool> ready_;
  std::size_t claimed_ = 0;
  std::size_t taken_ = 0;
  bool stopped_ = false;
};

}  // namespace

bool makeChunksInOrder(std::size_t count, std::size_t threads, const MakeChunk& make,
                       const TakeChunk& take) {
  if (threads == 0) threads = 1;
  ChunkQueue queue(count, 2 * threads);
  bool taken = false;
  {
    // Declared after the queue, so they are joined before it goes.
    std::vector<std::jthread> helpers;
    try {
      for (std::size_t i = 1; i < threads && i < count; ++i) {
        helpers.emplace_back([&queue, &make] { queue.help(make); });
      }
    } catch (const std::system_error&) {
      // Fewer helpers: the caller's thread makes what they do not.
    }
    taken = queue.takeAll(make, take);
  }
  return taken;
}

}  // namespace idq
