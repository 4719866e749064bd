#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lumbra {

// A bounded set of worker threads for loops whose items are independent: start hands out the items
// 0 .. count - 1 to the workers (each item once, in no fixed order) and returns at once, so that
// the calling thread can prepare the next round meanwhile; wait returns when every item is done.
// Items must not touch what the calling thread changes before wait returns.
//
//   WorkPool pool(WorkPool::defaultThreads());
//   pool.start(n, [&](int64_t item, int worker) { ... });
//   ...  // the caller's own work
//   pool.wait();
class WorkPool {
 public:
  // At least one worker.
  explicit WorkPool(int threads);
  ~WorkPool();
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  int size() const { return static_cast<int>(workers_.size()); }
  void start(int64_t count, std::function<void(int64_t item, int worker)> task);
  void wait();

  // The processor's hardware threads, at most 8 (the loops are bounded by memory speed beyond
  // that), at least 1.
  static int defaultThreads();

 private:
  void work(int worker);

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::function<void(int64_t, int)> task_;
  int64_t count_ = 0;
  std::atomic<int64_t> next_{0};
  int64_t round_ = 0;  // started rounds
  int busy_ = 0;       // workers inside the current round
  bool stopping_ = false;
};

}  // namespace lumbra
