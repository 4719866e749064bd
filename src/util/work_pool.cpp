/*
 * Runs rounds of independent items on a fixed set of threads. start publishes a round under the
 * mutex and wakes the workers, which draw item numbers from a shared atomic counter; the last one
 * to finish signals wait.
 */
#include "util/work_pool.h"

#include <algorithm>

namespace lumbra {

WorkPool::WorkPool(int threads) {
  const int n = std::max(1, threads);
  workers_.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) workers_.emplace_back([this, i] { work(i); });
}

WorkPool::~WorkPool() {
  wait();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

int WorkPool::defaultThreads() {
  const unsigned hw = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp<unsigned>(hw, 1, 8));
}

void WorkPool::start(int64_t count, std::function<void(int64_t item, int worker)> task) {
  // Workers call task_ through a pointer without holding the lock, so the previous round must end
  // before it is replaced.
  wait();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    task_ = std::move(task);
    count_ = std::max<int64_t>(count, 0);
    next_.store(0);
    // Every worker checks in, even for a count of 0 or fewer items than threads.
    busy_ = size();
    ++round_;
  }
  wake_.notify_all();
}

void WorkPool::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return busy_ == 0; });
}

void WorkPool::work(int worker) {
  int64_t seen = 0;
  for (;;) {
    std::function<void(int64_t, int)>* task = nullptr;
    int64_t count = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Comparing round numbers lets a worker join each round once and ignore spurious wake-ups.
      wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
      if (stopping_) return;
      seen = round_;
      task = &task_;
      count = count_;
    }
    for (int64_t item = next_.fetch_add(1); item < count; item = next_.fetch_add(1)) (*task)(item, worker);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (--busy_ == 0) done_.notify_all();
    }
  }
}

}  // namespace lumbra
