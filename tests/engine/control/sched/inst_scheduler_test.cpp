#include "engine/control/sched/inst_scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// An instance whose compute step records its calls and can be held at a gate.
class fake_inst final : public pexa::sched_client {
 public:
  fake_inst() {
    in_.reset();
    fin_.reset();
    done_.reset();
  }
  sp::sem_event& input_event() override { return in_; }
  sp::sem_event& finish_event() override { return fin_; }
  sp::sem_event& done_event() override { return done_; }
  std::int32_t compute_lock(bool take) override {
    locked = take;
    if (!take && on_let_go) on_let_go();
    return 0;
  }
  std::int32_t compute_proc(bool final) override {
    std::unique_lock<std::mutex> l(m_);
    calls.push_back(final);
    ++entered;
    cv_.notify_all();
    cv_.wait(l, [&] { return !hold; });
    return 0;
  }
  std::int32_t fini() override {
    ++fini_calls;
    return 0;
  }

  void append() { in_.post(); }
  void finish() {
    fin_.post();
    in_.post();
  }
  void release() {
    std::lock_guard<std::mutex> l(m_);
    hold = false;
    cv_.notify_all();
  }
  bool wait_entered(int n) {
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, 10s, [&] { return entered >= n; });
  }
  std::vector<bool> recorded() {
    std::lock_guard<std::mutex> l(m_);
    return calls;
  }
  bool wait_done() { return done_.wait_for(10000); }

  std::atomic<bool> locked{false};
  std::atomic<int> fini_calls{0};
  bool hold = false;
  // Runs on the worker when it leaves the compute lock, after the done event of the pass.
  std::function<void()> on_let_go;

 private:
  sp::sem_event in_, fin_, done_;
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<bool> calls;
  int entered = 0;
};

template <typename Pred>
bool eventually(Pred p) {
  for (int i = 0; i < 1000; ++i) {
    if (p()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return p();
}

TEST(InstScheduler, InitChecksTheAllowanceAndStartsOneWorker) {
  struct row {
    int capacity;
    std::int32_t code;
    int workers;
  } rows[] = {{0, 1, 0}, {201, 1, 0}, {-1, 1, 0}, {1, 0, 1}, {200, 0, 1}};
  for (const row& r : rows) {
    pexa::inst_scheduler s;
    EXPECT_EQ(s.init(r.capacity), r.code) << r.capacity;
    EXPECT_EQ(s.worker_count(), r.workers) << r.capacity;
    EXPECT_EQ(s.fini(), 0);
  }
}

TEST(InstScheduler, APassRunsEachChunkThenEndsOnFinish) {
  pexa::inst_scheduler s;
  ASSERT_EQ(s.init(4), 0);
  fake_inst a;
  s.register_instance(&a);
  EXPECT_EQ(s.enqueue(&a), 0);
  EXPECT_EQ(s.enqueue(&a), 0);  // already waiting or running: queued once
  EXPECT_EQ(s.work_posts(), 1);
  a.append();
  ASSERT_TRUE(a.wait_entered(1));
  a.append();
  ASSERT_TRUE(a.wait_entered(2));
  a.finish();
  ASSERT_TRUE(a.wait_done());
  EXPECT_EQ(a.recorded(), (std::vector<bool>{false, false, true}));
  EXPECT_TRUE(eventually([&] { return !s.is_running(&a); }));
  EXPECT_FALSE(a.locked);
  // The events were renewed: a second pass starts from nothing.
  ASSERT_EQ(s.enqueue(&a), 0);
  a.finish();
  ASSERT_TRUE(a.wait_done());
  EXPECT_EQ(a.recorded(), (std::vector<bool>{false, false, true, true}));
  s.unregister_instance(&a);
  EXPECT_EQ(a.fini_calls, 1);
  EXPECT_FALSE(s.is_registered(&a));
  s.fini();
}

TEST(InstScheduler, ABusyWorkerMakesASecondOne) {
  pexa::inst_scheduler s;
  ASSERT_EQ(s.init(1), 0);
  fake_inst a, b;
  a.hold = true;
  s.register_instance(&a);
  s.register_instance(&b);
  s.enqueue(&a);
  a.append();
  ASSERT_TRUE(a.wait_entered(1));
  EXPECT_EQ(s.worker_count(), 1);
  s.enqueue(&b);
  EXPECT_EQ(s.worker_count(), 2);
  b.finish();
  ASSERT_TRUE(b.wait_done());  // served while a's worker is still held
  a.release();
  a.finish();
  ASSERT_TRUE(a.wait_done());
  s.fini();
}

TEST(InstScheduler, BackToBackStartsEachFindAWorker) {
  // The only worker may not have taken the first start yet when the second comes: the second
  // still gets a worker of its own and is served while the first pass is held.
  pexa::inst_scheduler s;
  ASSERT_EQ(s.init(1), 0);
  fake_inst a, b;
  a.hold = true;
  s.register_instance(&a);
  s.register_instance(&b);
  s.enqueue(&a);
  s.enqueue(&b);
  EXPECT_EQ(s.worker_count(), 2);
  a.append();
  ASSERT_TRUE(a.wait_entered(1));
  b.finish();
  EXPECT_TRUE(b.wait_done());
  a.release();
  a.finish();
  ASSERT_TRUE(a.wait_done());
  s.fini();
}

TEST(InstScheduler, AStartBeforeTheWorkerLetsThePassGoIsRunAgain) {
  // The client sees the done event and starts the next input while the worker is still between
  // that event and letting the instance go: the start must not be lost.
  pexa::inst_scheduler s;
  ASSERT_EQ(s.init(1), 0);
  fake_inst a;
  std::mutex m;
  std::condition_variable cv;
  bool at_gate = false, open = false, first = true;
  a.on_let_go = [&] {
    std::unique_lock<std::mutex> l(m);
    if (!first) return;
    first = false;
    at_gate = true;
    cv.notify_all();
    cv.wait(l, [&] { return open; });
  };
  s.register_instance(&a);
  s.enqueue(&a);
  a.finish();
  ASSERT_TRUE(a.wait_done());
  {
    std::unique_lock<std::mutex> l(m);
    ASSERT_TRUE(cv.wait_for(l, 10s, [&] { return at_gate; }));
  }
  a.input_event().reset();
  a.finish_event().reset();
  a.done_event().reset();
  EXPECT_EQ(s.enqueue(&a), 0);
  {
    std::lock_guard<std::mutex> l(m);
    open = true;
    cv.notify_all();
  }
  a.append();
  ASSERT_TRUE(a.wait_entered(2));
  // A start while the pass still computes is the same pass: it runs no third one.
  EXPECT_EQ(s.enqueue(&a), 0);
  a.finish();
  ASSERT_TRUE(a.wait_done());
  EXPECT_EQ(a.recorded(), (std::vector<bool>{true, false, true}));
  EXPECT_TRUE(eventually([&] { return !s.is_running(&a); }));
  EXPECT_EQ(s.work_posts(), 1);
  s.fini();
}

TEST(InstScheduler, RemoveTakesAWaitingInstanceOutAndWakesARunningOne) {
  pexa::inst_scheduler s;
  ASSERT_EQ(s.init(1), 0);
  fake_inst a;
  s.register_instance(&a);
  s.enqueue(&a);
  ASSERT_TRUE(eventually([&] { return s.is_running(&a) && a.locked; }));
  s.remove(&a);  // the worker waiting for input wakes, sees the finish and ends the pass
  ASSERT_TRUE(a.wait_done());
  EXPECT_EQ(a.recorded(), (std::vector<bool>{true}));
  EXPECT_TRUE(eventually([&] { return !a.locked; }));
  // An unregistered instance is ignored.
  fake_inst stranger;
  s.remove(&stranger);
  s.unregister_instance(&stranger);
  EXPECT_EQ(stranger.fini_calls, 0);
  s.fini();
}

TEST(InstScheduler, FiniWakesAWaitingWorkerAndJoinsIt) {
  auto s = std::make_unique<pexa::inst_scheduler>();
  ASSERT_EQ(s->init(2), 0);
  fake_inst a;
  s->register_instance(&a);
  s->enqueue(&a);
  ASSERT_TRUE(eventually([&] { return a.locked.load(); }));
  EXPECT_EQ(s->fini(), 0);  // returns only after the worker ended
  EXPECT_FALSE(a.locked);
  EXPECT_TRUE(a.wait_done());
  EXPECT_EQ(s->worker_count(), 0);
  EXPECT_FALSE(s->is_registered(&a));
}

TEST(InstScheduler, TheTwoHundredFirstInstanceWaitsForAFreeWorker) {
  pexa::inst_scheduler s;
  ASSERT_EQ(s.init(200), 0);
  std::vector<std::unique_ptr<fake_inst>> insts;
  for (int i = 0; i < 201; ++i) {
    insts.push_back(std::make_unique<fake_inst>());
    insts.back()->hold = i < 200;
    s.register_instance(insts.back().get());
  }
  for (int i = 0; i < 200; ++i) {
    s.enqueue(insts[i].get());
    insts[i]->append();
    ASSERT_TRUE(insts[i]->wait_entered(1)) << i;
  }
  EXPECT_EQ(s.worker_count(), 200);
  fake_inst& last = *insts[200];
  s.enqueue(&last);
  last.finish();
  EXPECT_EQ(s.worker_count(), 200);
  EXPECT_FALSE(last.done_event().wait_for(100));
  EXPECT_TRUE(s.is_waiting(&last));
  insts[0]->release();
  insts[0]->finish();
  ASSERT_TRUE(last.wait_done());  // the freed worker took it
  for (int i = 1; i < 200; ++i) insts[i]->release();
  s.fini();
}

// An instance that behaves like the engine's on destroy: its fini takes the compute lock, so
// unregistering waits until the worker has ended the pass and let the instance go.
class locking_inst final : public pexa::sched_client {
 public:
  locking_inst() {
    in_.reset();
    fin_.reset();
    done_.reset();
  }
  sp::sem_event& input_event() override { return in_; }
  sp::sem_event& finish_event() override { return fin_; }
  sp::sem_event& done_event() override { return done_; }
  std::int32_t compute_lock(bool take) override {
    if (take) {
      compute_.lock();
    } else {
      compute_.unlock();
    }
    return 0;
  }
  std::int32_t compute_proc(bool final) override {
    ++steps;
    if (final && on_final) on_final();
    return 0;
  }
  std::int32_t fini() override {
    if (on_fini) on_fini();
    std::lock_guard<std::mutex> g(compute_);
    return 0;
  }
  void finish() {
    fin_.post();
    in_.post();
  }

  std::atomic<int> steps{0};
  sp::sem_event in_, fin_, done_;
  // Run in the final compute step (on the worker, compute lock held) and at the start of fini.
  std::function<void()> on_final, on_fini;

 private:
  std::mutex compute_;
};

// Runs body on its own thread and waits for it at most 30 s. A body that does not return in time
// is a hang: the program is stopped, since the blocked thread cannot be joined.
template <typename Body>
void within_bound(const char* what, int round, Body body) {
  std::mutex m;
  std::condition_variable cv;
  bool ended = false;
  std::thread t([&] {
    body();
    std::lock_guard<std::mutex> l(m);
    ended = true;
    cv.notify_all();
  });
  std::unique_lock<std::mutex> l(m);
  if (!cv.wait_for(l, 30s, [&] { return ended; })) {
    std::fprintf(stderr, "%s did not return in round %d\n", what, round);
    std::abort();
  }
  l.unlock();
  t.join();
}

TEST(InstScheduler, TheEndOfAPassAndADestroyMayMeetAnyNumberOfTimes) {
  // The worker renews the input and finish events when a pass ends while the destroy path posts
  // them from another thread; whichever comes first, the pass ends once, the done event is
  // posted, the destroy returns and the worker is free for the next instance.
  struct row {
    const char* name;
    bool finish_first;  // the client ends the input at the same time as the destroy
  } rows[] = {{"finish and destroy", true}, {"destroy alone", false}};
  constexpr int kRounds = 200;
  pexa::inst_scheduler s;
  ASSERT_EQ(s.init(1), 0);
  for (const row& r : rows) {
    for (int i = 0; i < kRounds; ++i) {
      auto inst = std::make_unique<locking_inst>();
      locking_inst* p = inst.get();
      s.register_instance(p);
      ASSERT_EQ(s.enqueue(p), 0);
      p->in_.post();  // one chunk: the worker holds the compute lock and waits for more input
      ASSERT_TRUE(eventually([&] { return p->steps.load() >= 1; })) << r.name << " " << i;
      within_bound(r.name, i, [&] {
        std::thread ender;
        if (r.finish_first) ender = std::thread([&] { p->finish(); });
        s.remove(p);
        s.unregister_instance(p);
        if (ender.joinable()) ender.join();
      });
      EXPECT_FALSE(s.is_registered(p));
      EXPECT_FALSE(s.is_running(p));
      ASSERT_TRUE(p->done_.wait_for(10000)) << r.name << " " << i;
      EXPECT_FALSE(p->done_.wait_for(0)) << r.name << " " << i;  // posted once
      EXPECT_GE(p->steps.load(), 2) << r.name << " " << i;       // the chunk, then the final step
    }
  }
  // The workers are free again. (A round may start before the last worker cleared its busy
  // flag, so a second worker can have been added.)
  fake_inst last;
  s.register_instance(&last);
  s.enqueue(&last);
  last.finish();
  EXPECT_TRUE(last.wait_done());
  s.fini();
}

TEST(InstScheduler, ADestroyWaitingForThePassLetsThatPassUseTheScheduler) {
  // The last step of a pass calls the client back, and the client may start or end another
  // instance from there, while a second thread destroys the instance of that pass. The destroy
  // waits in the instance's fini until the pass lets the compute lock go; the pass must still
  // reach the scheduler meanwhile.
  pexa::inst_scheduler s;
  ASSERT_EQ(s.init(2), 0);
  locking_inst a, b;
  s.register_instance(&a);
  s.register_instance(&b);
  ASSERT_EQ(s.enqueue(&a), 0);
  a.in_.post();
  ASSERT_TRUE(eventually([&] { return a.steps.load() >= 1; }));
  sp::sem_event fini_entered;
  fini_entered.reset();
  std::atomic<bool> saw_fini{false};
  a.on_fini = [&] { fini_entered.post(); };
  a.on_final = [&] {
    saw_fini = fini_entered.wait_for(10000);  // the destroy is in fini, waiting for this pass
    s.enqueue(&b);                            // the client starts its next evaluation
  };
  within_bound("unregister_instance", 0, [&] { s.unregister_instance(&a); });
  EXPECT_TRUE(saw_fini);
  EXPECT_TRUE(a.done_.wait_for(10000));
  EXPECT_FALSE(s.is_registered(&a));
  b.finish();
  EXPECT_TRUE(b.done_.wait_for(10000));  // queued from the callback and served
  EXPECT_EQ(b.steps.load(), 1);
  s.fini();
}

// An instance freed by its owner as soon as unregistering returns. Its fini either takes the
// compute lock, as the engine's does, or returns at once; a compute step after a fini that took
// the compute lock is counted as a fault.
class freed_inst final : public pexa::sched_client {
 public:
  explicit freed_inst(bool fini_waits) : fini_waits_(fini_waits) {
    in_.reset();
    fin_.reset();
    done_.reset();
  }
  sp::sem_event& input_event() override { return in_; }
  sp::sem_event& finish_event() override { return fin_; }
  sp::sem_event& done_event() override { return done_; }
  std::int32_t compute_lock(bool take) override {
    if (take) {
      compute_.lock();
    } else {
      compute_.unlock();
    }
    return 0;
  }
  std::int32_t compute_proc(bool) override {
    if (ended_.load()) ++computed_after_fini;
    ++steps_;
    return 0;
  }
  std::int32_t fini() override {
    if (fini_waits_) {
      std::lock_guard<std::mutex> g(compute_);
      ended_ = true;
    }
    return 0;
  }
  void finish() {
    fin_.post();
    in_.post();
  }
  static std::atomic<int> computed_after_fini;

  sp::sem_event in_, fin_, done_;

 private:
  const bool fini_waits_;
  std::atomic<bool> ended_{false};
  std::atomic<int> steps_{0};
  std::mutex compute_;
};
std::atomic<int> freed_inst::computed_after_fini{0};

TEST(InstScheduler, DestroysRacingTheWorkersNeverFreeAHeldInstance) {
  // Several threads make, queue and destroy instances, each destroy at another point of the
  // worker's hold: still waiting, just taken (before the worker reached the compute lock), in the
  // middle of a pass, at its end. Under ASan a worker touching a freed instance fails the test.
  struct row {
    const char* name;
    bool fini_waits;
  } rows[] = {{"fini takes the compute lock", true}, {"fini returns at once", false}};
  constexpr int kThreads = 4;
  constexpr int kRounds = 150;
  for (const row& r : rows) {
    freed_inst::computed_after_fini = 0;
    pexa::inst_scheduler s;
    ASSERT_EQ(s.init(8), 0);
    within_bound(r.name, 0, [&] {
      std::vector<std::thread> owners;
      for (int t = 0; t < kThreads; ++t) {
        owners.emplace_back([&, t] {
          for (int i = 0; i < kRounds; ++i) {
            auto* inst = new freed_inst(r.fini_waits);
            s.register_instance(inst);
            s.enqueue(inst);
            switch ((i + t) % 4) {
              case 0:  // at once, maybe still waiting
                break;
              case 1:  // just taken by a worker
                for (int spin = 0; spin < 100000 && !s.is_running(inst); ++spin) std::this_thread::yield();
                break;
              case 2:  // in the middle of a pass
                inst->in_.post();
                for (int spin = 0; spin < 100000 && !s.is_running(inst); ++spin) std::this_thread::yield();
                break;
              default:  // as the pass ends
                inst->finish();
                break;
            }
            s.unregister_instance(inst);
            EXPECT_FALSE(s.is_registered(inst));
            delete inst;
          }
        });
      }
      for (std::thread& o : owners) o.join();
    });
    // The workers serve new instances afterwards.
    fake_inst last;
    s.register_instance(&last);
    s.enqueue(&last);
    last.finish();
    EXPECT_TRUE(last.wait_done()) << r.name;
    s.unregister_instance(&last);
    s.fini();
    if (r.fini_waits) EXPECT_EQ(freed_inst::computed_after_fini.load(), 0) << r.name;
  }
}

TEST(InstScheduler, LevelNamesMapExactly) {
  struct row {
    const char* name;
    int priority;
  } rows[] = {{"normal", 0}, {"highest", 2}, {"above", 1}, {"below", -1}, {"lowest", -2},
              {"Highest", 0}, {"High", 0},   {"", 0},      {"LOWEST", 0}};
  for (const row& r : rows) EXPECT_EQ(pexa::inst_scheduler::priority_of_level(r.name), r.priority) << r.name;
  pexa::inst_scheduler s;
  ASSERT_EQ(s.init(1), 0);
  EXPECT_EQ(s.set_thread_level("lowest"), 0);
  EXPECT_EQ(s.thread_level(), -2);
  EXPECT_EQ(s.set_thread_level("Highest"), 0);  // best effort; still 0
  EXPECT_EQ(s.thread_level(), 0);
  s.fini();
}

}  // namespace
