// A fixed set of worker threads over one task queue.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/hpsocket/hpsocket.h"

namespace {

class ThreadPool final : public IHPThreadPool {
 public:
  ~ThreadPool() override {
    Stop(INFINITE);
    JoinAll();
  }

  BOOL Start(DWORD threadCount, DWORD maxQueueSize, EnRejectedPolicy, DWORD) override {
    if (threadCount == 0) return FALSE;
    std::unique_lock<std::mutex> lk(mu_);
    if (started_) return TRUE;
    // Threads of an earlier stop that ran out on their own are collected first.
    if (IsOwnThread()) return FALSE;
    lk.unlock();
    JoinAll();
    lk.lock();
    stopping_ = false;
    running_ = threadCount;
    maxQueue_ = maxQueueSize;
    started_ = true;
    for (DWORD i = 0; i < threadCount; ++i) threads_.emplace_back([this] { Work(); });
    return TRUE;
  }

  BOOL Submit(Fn_TaskProc fn, void* arg, DWORD maxWait) override {
    if (!fn) return FALSE;
    std::unique_lock<std::mutex> lk(mu_);
    auto room = [&] { return !started_ || stopping_ || maxQueue_ == 0 || queue_.size() < maxQueue_; };
    if (maxWait == INFINITE) {
      while (!room()) roomCv_.wait_for(lk, std::chrono::seconds(1));
    } else {
      roomCv_.wait_for(lk, std::chrono::milliseconds(maxWait), room);
    }
    if (!started_ || stopping_) return FALSE;
    if (maxQueue_ != 0 && queue_.size() >= maxQueue_) return FALSE;
    queue_.push_back({fn, arg});
    taskCv_.notify_one();
    return TRUE;
  }

  BOOL Stop(DWORD maxWait) override {
    std::unique_lock<std::mutex> lk(mu_);
    if (!started_) return FALSE;
    stopping_ = true;
    started_ = false;
    taskCv_.notify_all();
    roomCv_.notify_all();
    if (IsOwnThread()) return FALSE;
    auto ended = [&] { return running_ == 0; };
    if (maxWait == INFINITE) {
      while (!ended()) endCv_.wait_for(lk, std::chrono::seconds(1));
    } else if (!endCv_.wait_for(lk, std::chrono::milliseconds(maxWait), ended)) {
      return FALSE;
    }
    lk.unlock();
    JoinAll();
    return TRUE;
  }

  BOOL HasStarted() override {
    std::lock_guard<std::mutex> lk(mu_);
    return started_;
  }

 private:
  struct Task {
    Fn_TaskProc fn;
    void* arg;
  };

  bool IsOwnThread() const {
    for (auto& t : threads_)
      if (t.get_id() == std::this_thread::get_id()) return true;
    return false;
  }

  void JoinAll() {
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> lk(mu_);
      if (IsOwnThread()) return;
      threads.swap(threads_);
    }
    for (auto& t : threads) t.join();
  }

  void Work() {
    std::unique_lock<std::mutex> lk(mu_);
    for (;;) {
      if (queue_.empty()) {
        if (stopping_) break;
        taskCv_.wait_for(lk, std::chrono::seconds(1));
        continue;
      }
      Task t = queue_.front();
      queue_.pop_front();
      roomCv_.notify_one();
      lk.unlock();
      t.fn(t.arg);
      lk.lock();
    }
    --running_;
    endCv_.notify_all();
  }

  std::mutex mu_;
  std::condition_variable taskCv_, roomCv_, endCv_;
  std::deque<Task> queue_;
  std::vector<std::thread> threads_;
  size_t maxQueue_ = 0;
  DWORD running_ = 0;
  bool started_ = false;
  bool stopping_ = false;
};

}  // namespace

IHPThreadPool* HP_Create_ThreadPool() { return new ThreadPool(); }

void HP_Destroy_ThreadPool(IHPThreadPool* pool) { delete pool; }
