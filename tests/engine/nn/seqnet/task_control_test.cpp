// The task controllers on their own (the manager's lock is the caller's here), the dispatcher's
// round robin, the manager's shutdown with a batch in flight, the decoder set's refusal of an
// unknown task type, the workers' processor masks and the decode pool's workers.
#include "engine/nn/seqnet/task_control.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/nn/seqnet/task_mgr.h"
#include "tests/engine/nn/seqnet/testutil/scripted.h"

namespace {

using seqnet::MlpTask;
using seqnet_test::test_model;

// Handles and tasks the test owns.
struct world {
  std::vector<std::unique_ptr<SeqnetHandleRec>> handles;
  std::vector<std::unique_ptr<MlpTask>> tasks;
  SeqnetHandleRec* handle(test_model* m, std::int32_t kind, std::int32_t use = 1) {
    handles.push_back(std::make_unique<SeqnetHandleRec>());
    SeqnetHandleRec* h = handles.back().get();
    h->model = m;
    h->res_type = kind;
    h->useType = use;
    h->shape = seqnet_test::read_test_model(m, kind);
    return h;
  }
  MlpTask* task(SeqnetHandleRec* h) {
    tasks.push_back(std::make_unique<MlpTask>());
    tasks.back()->handle = h;
    return tasks.back().get();
  }
};

std::vector<int> seqs(const std::deque<MlpTask*>& q) {
  std::vector<int> out;
  for (const MlpTask* t : q) out.push_back(t ? t->seq : -1);
  return out;
}

TEST(SeqnetDnnControl, GroupsOfFourSharingAndTrees) {
  world w;
  test_model m{1, 3, 1}, tree{1, 3, 2};
  seqnet::CMlpDNNTaskControl c;
  c.init(4, false);
  SeqnetHandleRec* a = w.handle(&m, MLP_RES_DNN);
  SeqnetHandleRec* b = w.handle(&m, MLP_RES_DNN);
  c.start(a);
  c.start(b);
  // Three tasks stay staged, the fourth makes a group of four; two handles share the key.
  EXPECT_FALSE(c.add_task(w.task(a)));
  EXPECT_FALSE(c.add_task(w.task(b)));
  EXPECT_FALSE(c.add_task(w.task(a)));
  EXPECT_TRUE(c.isIdle());
  EXPECT_TRUE(c.add_task(w.task(b)));
  EXPECT_FALSE(c.isIdle());
  EXPECT_EQ(c.find(a), c.find(b));
  EXPECT_EQ(c.find(a)->ready.size(), 4u);
  MlpTask* out[16];
  int n = 0;
  c.getAlignTask(out, &n);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(out[0]->eMlpTaskType, 0);
  EXPECT_TRUE(c.isIdle());
  // A block model of two blocks: its own key, groups and batches of 8.
  SeqnetHandleRec* t = w.handle(&tree, MLP_RES_DNN_TREE);
  SeqnetHandleRec* t2 = w.handle(&tree, MLP_RES_DNN_TREE);
  c.start(t);
  EXPECT_NE(c.find(t), c.find(t2));
  for (int i = 0; i < 7; ++i) EXPECT_FALSE(c.add_task(w.task(t)));
  EXPECT_TRUE(c.add_task(w.task(t)));
  c.getAlignTask(out, &n);
  EXPECT_EQ(n, 8);
  // A low-rank model's tasks are of type 2; a recurrent kind is refused.
  SeqnetHandleRec* lr = w.handle(&m, MLP_RES_DNN_LR);
  MlpTask* lt = w.task(lr);
  c.add_task(lt);
  EXPECT_EQ(lt->eMlpTaskType, 2);
  pexapi_test::test_log log;
  EXPECT_FALSE(c.add_task(w.task(w.handle(&m, MLP_RES_UBRNN))));
  EXPECT_NE(log.text().find("CMlpDNNTaskControl::add_task, res_type = 12 don't support in this control."),
            std::string::npos);
}

TEST(SeqnetDnnControl, FlushOrdersTheFlushingHandleFirst) {
  world w;
  test_model m{1, 3, 1};
  seqnet::CMlpDNNTaskControl c;
  c.init(4, false);
  SeqnetHandleRec* a = w.handle(&m, MLP_RES_DNN);
  SeqnetHandleRec* b = w.handle(&m, MLP_RES_DNN);
  // The ready queue A1 B1 A2 B2, staging B5 B6 (seq numbers name them: A 1, 2; B 1, 2, 5, 6).
  a->task_counter = 1;
  b->task_counter = 1;
  c.add_task(w.task(a));
  c.add_task(w.task(b));
  c.add_task(w.task(a));
  c.add_task(w.task(b));
  b->task_counter = 5;
  c.add_task(w.task(b));
  c.add_task(w.task(b));
  const auto* g = c.find(a);
  ASSERT_EQ(seqs(g->ready), (std::vector<int>{1, 1, 2, 2}));
  EXPECT_FALSE(c.flush(a));
  EXPECT_EQ(seqs(g->ready), (std::vector<int>{1, 2, 1, 2}));
  EXPECT_EQ(g->ready[0]->handle, a);
  EXPECT_EQ(g->ready[0]->flushed, 1);
  EXPECT_EQ(g->ready[1]->flushed, 1);
  EXPECT_EQ(g->ready[2]->flushed, 0);
  ASSERT_EQ(g->staged, 2);
  EXPECT_EQ(g->staging[0]->seq, 6);  // back to staging last-first
  EXPECT_EQ(g->staging[1]->seq, 5);
  // A handle whose two staged tasks are the key's only ones: both stay ready.
  test_model m2{1, 3, 1};
  SeqnetHandleRec* lone = w.handle(&m2, MLP_RES_DNN);
  c.add_task(w.task(lone));
  c.add_task(w.task(lone));
  EXPECT_TRUE(c.flush(lone));
  EXPECT_EQ(c.find(lone)->ready.size(), 2u);
  EXPECT_EQ(c.find(lone)->staged, 0);
}

TEST(SeqnetRnnControl, WindowsFlushAndTheGrid) {
  world w;
  test_model m{4, 5, 1};
  seqnet::CMlpRNNTaskControlComposite c;
  c.init(4, false);
  SeqnetHandleRec* a = w.handle(&m, MLP_RES_UBRNN);
  c.start(a);
  for (int i = 0; i < 10; ++i) c.add_task(w.task(a));
  const auto* s = c.find(a);
  EXPECT_EQ(s->ready.size(), 4u);
  EXPECT_EQ(s->waited.size(), 6u);
  a->flush_mark = a->task_counter;
  EXPECT_TRUE(c.flush(a));
  EXPECT_EQ(s->waited.size(), 8u);
  EXPECT_EQ(s->waited[7], nullptr);
  EXPECT_EQ(s->waited[6], nullptr);
  // Three windows: a grid of one window and three of nulls each time, refilled at the
  // intermediate callback; the third window holds 2 tasks and 2 nulls.
  MlpTask* out[64];
  int doing = 0;
  for (int window = 0; window < 3; ++window) {
    int n = 0;
    ASSERT_FALSE(c.isIdle()) << window;
    c.getAlignTask(out, &n);
    ASSERT_EQ(n, 16) << window;
    EXPECT_EQ(out[4], nullptr);
    EXPECT_EQ(out[0]->state, 2);
    if (window == 2) {
      EXPECT_NE(out[1], nullptr);
      EXPECT_EQ(out[2], nullptr);
      EXPECT_EQ(out[3], nullptr);
    }
    c.getAlignTask(out + 16, &n);
    EXPECT_EQ(n, 0);  // the stream's window is in flight
    seqnet::rnn_batch_info info{1, 4};
    out[0]->callback_phase = 1;
    ++doing;
    c.TaskCallBack(out, 16, &doing, &info);
    out[0]->callback_phase = 0;
    c.TaskCallBack(out, 16, &doing, &info);
    EXPECT_EQ(doing, 0);
  }
  EXPECT_TRUE(c.isIdle());
}

TEST(SeqnetRnnControl, TwoStreamsFlushingFirstAndEightInFlight) {
  world w;
  test_model m{2, 5, 1};
  seqnet::CMlpRNNTaskControlComposite c;
  c.init(2, false);
  SeqnetHandleRec* a = w.handle(&m, MLP_RES_UBRNN);
  SeqnetHandleRec* b = w.handle(&m, MLP_RES_UBRNN);
  c.start(a);
  c.start(b);
  // a: one window ready; b: one ready and a backlog. Both full: one batch of both windows.
  for (int i = 0; i < 2; ++i) c.add_task(w.task(a));
  for (int i = 0; i < 6; ++i) c.add_task(w.task(b));
  MlpTask* out[16];
  int n = 0;
  c.getAlignTask(out, &n);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(out[0]->handle, b);  // the longer backlog first
  EXPECT_EQ(out[2]->handle, a);
  // Only b full now: its window and one window of nulls. A flushing a is served before b.
  seqnet::rnn_batch_info info{1, 2};
  int doing = 1;
  out[0]->callback_phase = 1;
  c.TaskCallBack(out, 4, &doing, &info);
  c.add_task(w.task(a));
  c.add_task(w.task(a));
  a->flush_mark = a->task_counter;
  int n2 = 0;
  MlpTask* grid[16];
  c.getAlignTask(grid, &n2);
  ASSERT_EQ(n2, 4);
  EXPECT_EQ(grid[0]->handle, a);
  EXPECT_EQ(grid[2]->handle, b);
  // Eight batches of the model in flight: idle, nothing returned.
  seqnet::CMlpRNNTaskControlComposite busy;
  busy.init(1, false);
  SeqnetHandleRec* h = w.handle(&m, MLP_RES_UBRNN);
  busy.start(h);
  for (int i = 0; i < 40; ++i) busy.add_task(w.task(h));
  MlpTask* o[2];
  for (int batch = 0; batch < 8; ++batch) {
    int k = 0;
    busy.getAlignTask(o, &k);
    ASSERT_EQ(k, 2) << batch;
    o[0]->callback_phase = 1;
    busy.TaskCallBack(o, 2, nullptr, &info);  // the next window becomes ready
  }
  EXPECT_EQ(busy.doing(), 8);
  EXPECT_TRUE(busy.isIdle());
  int k = 0;
  busy.getAlignTask(o, &k);
  EXPECT_EQ(k, 0);
  o[0]->callback_phase = 0;
  busy.TaskCallBack(o, 2, nullptr, &info);
  EXPECT_FALSE(busy.isIdle());
  for (int i = 0; i < 7; ++i) busy.TaskCallBack(o, 2, nullptr, &info);
}

TEST(SeqnetDispatcher, MaskRoundRobinAndRouting) {
  seqnet::CMlpTaskControler c;
  c.build(15);
  EXPECT_NE(c.controller(0), nullptr);
  EXPECT_NE(c.controller(1), nullptr);
  EXPECT_NE(c.controller(2), nullptr);
  c.build(2);
  EXPECT_EQ(c.controller(0), nullptr);
  EXPECT_FALSE(c.routes(MLP_RES_DNN));
  EXPECT_TRUE(c.routes(MLP_RES_UBRNN));
  EXPECT_FALSE(c.routes(MLP_RES_BN));
  c.build(1);
  EXPECT_EQ(c.controller(2), nullptr);  // low rank needs bit 3 too
  // Round robin: with work in DNN and low-rank DNN, batches alternate.
  c.build(9);
  c.init(4, false);
  world w;
  test_model m{1, 3, 1};
  SeqnetHandleRec* d = w.handle(&m, MLP_RES_DNN);
  SeqnetHandleRec* lr = w.handle(&m, MLP_RES_DNN_LR);
  for (int i = 0; i < 8; ++i) c.add_task(w.task(d)), c.add_task(w.task(lr));
  MlpTask* out[8];
  std::vector<int> types;
  for (int i = 0; i < 4; ++i) {
    int n = 0;
    c.getAlignTask(out, &n);
    ASSERT_EQ(n, 4);
    types.push_back(out[0]->eMlpTaskType);
  }
  EXPECT_EQ(types, (std::vector<int>{0, 2, 0, 2}));
}

TEST(SeqnetTaskSystem, UnknownTypeShutdownInFlightAndMasks) {
  pexapi_test::test_log log;
  // A batch whose first task has type 3: 17016, logged by the decoder set and the product.
  seqnet::MlpDecoders decoders;
  seqnet::MlpTaskMgr mgr;
  auto* t = new MlpTask;
  SeqnetHandleRec h;
  h.AddPending(1);
  t->handle = &h;
  seqnet::CMlpTaskProduct product(&mgr, &t, 1);
  EXPECT_EQ(product.svc(&decoders, 0, seqnet::ProductTaskCallBack, &product), 17016);
  const std::string text = log.text();
  EXPECT_NE(text.find("MlpDecoders::decode | decode err, eMlpTaskType = 3, ret = 17016"), std::string::npos);
  EXPECT_NE(text.find("CMlpTaskProduct::svc | decode err, eMlpTaskType = 3."), std::string::npos);
  EXPECT_TRUE(t->finished);

  // Shutdown with a batch in flight (its product queued on a pool that never runs it).
  std::vector<seqnet::Tsk_i*> queued;
  seqnet::MlpTaskMgr m2;
  m2.init(15, false, [&](seqnet::Tsk_i* p) { queued.push_back(p); });
  test_model model{1, 3, 1};
  SeqnetHandleRec dh;
  dh.model = &model;
  dh.res_type = MLP_RES_DNN;
  dh.useType = 1;
  dh.shape = seqnet_test::read_test_model(&model, MLP_RES_DNN);
  m2.start(&dh);
  std::vector<std::unique_ptr<seqnet::done_record>> records;
  for (int i = 0; i < 5; ++i) {
    auto* task = new MlpTask;
    task->handle = &dh;
    records.push_back(std::make_unique<seqnet::done_record>());
    task->done_record_ = records.back().get();
    dh.AddPending(1);
    m2.push(task);
  }
  for (int i = 0; i < 200 && m2.doing() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(m2.doing(), 1);
  m2.unInit();
  EXPECT_NE(log.text().find("MlpTaskMgr::unInit | tsk_doing_count_ = 1 should =0"), std::string::npos);
  EXPECT_TRUE(records[4]->Done() && records[4]->Failed());  // the staged fifth ended failed
  for (seqnet::Tsk_i* p : queued) delete p;  // the four batched with it

  EXPECT_EQ(seqnet::shared_mask(1), 0u);
  EXPECT_EQ(seqnet::shared_mask(2), 1u);
  EXPECT_EQ(seqnet::shared_mask(4), 3u);
  EXPECT_EQ(seqnet::shared_mask(8), 31u);
  EXPECT_FALSE(seqnet::bind_thread(0));
}

// A task that counts its runs, abandons and ends, and may wait for a gate while it runs.
struct counted_task final : seqnet::Tsk_i {
  struct tally {
    std::mutex m;
    std::condition_variable cv;
    bool open = true;
    std::multiset<int> indices;
    int running = 0, abandoned = 0, deleted = 0;
  };
  explicit counted_task(tally* t) : t_(t) {}
  ~counted_task() override {
    std::lock_guard<std::mutex> g(t_->m);
    ++t_->deleted;
    t_->cv.notify_all();
  }
  int svc(seqnet::MlpDecoders*, int index, seqnet::task_callback, void*) override {
    std::unique_lock<std::mutex> g(t_->m);
    t_->indices.insert(index);
    ++t_->running;
    t_->cv.notify_all();
    t_->cv.wait(g, [&] { return t_->open; });
    return 0;
  }
  void abandon() override {
    std::lock_guard<std::mutex> g(t_->m);
    ++t_->abandoned;
  }
  tally* t_;
};

TEST(SeqnetThreadPool, WorkersRunTasksWithTheirIndicesAndAStopAbandonsWhatIsLeft) {
  counted_task::tally tally;
  std::mutex mask_lock;
  std::multiset<int> masked;
  seqnet::Thread_pool<seqnet::Tsk_i> pool;
  pool.init(
      3, [](seqnet::Tsk_i* t, int index) { t->run(nullptr, index); },
      [&](int index) -> std::uint64_t {
        std::lock_guard<std::mutex> g(mask_lock);
        masked.insert(index);
        return 0;  // no binding made
      },
      true, true);
  EXPECT_EQ(pool.thread_count(), 3);
  for (int i = 0; i < 30; ++i) pool.push(new counted_task(&tally));
  {
    std::unique_lock<std::mutex> g(tally.m);
    ASSERT_TRUE(tally.cv.wait_for(g, std::chrono::seconds(30), [&] { return tally.deleted == 30; }));
    EXPECT_EQ(tally.indices.size(), 30u);
    EXPECT_GE(*tally.indices.begin(), 0);
    EXPECT_LE(*tally.indices.rbegin(), 2);
  }
  // The workers start in their own time: one may have run all thirty before another began
  // (a loaded machine's run saw only worker 0's mask here).
  for (int i = 0; i < 6000; ++i) {
    {
      std::lock_guard<std::mutex> g(mask_lock);
      if (masked.size() >= 3) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  {
    std::lock_guard<std::mutex> g(mask_lock);
    EXPECT_EQ(masked, (std::multiset<int>{0, 1, 2})) << "each worker's mask, once, at its start";
  }

  // Every worker held by a task, five more queued: the stop lets the three end and abandons the five.
  {
    std::lock_guard<std::mutex> g(tally.m);
    tally.open = false;
    tally.running = 0;
  }
  for (int i = 0; i < 8; ++i) pool.push(new counted_task(&tally));
  {
    std::unique_lock<std::mutex> g(tally.m);
    ASSERT_TRUE(tally.cv.wait_for(g, std::chrono::seconds(30), [&] { return tally.running == 3; }));
  }
  std::thread stopper([&] { pool.stop_and_join(); });
  for (int i = 0; i < 200 && pool.thread_count() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(pool.thread_count(), 0);
  {
    std::lock_guard<std::mutex> g(tally.m);
    tally.open = true;
  }
  tally.cv.notify_all();
  stopper.join();
  {
    std::lock_guard<std::mutex> g(tally.m);
    EXPECT_EQ(tally.running, 3);
    EXPECT_EQ(tally.abandoned, 5);
    EXPECT_EQ(tally.deleted, 38);
  }
  // A task given to a stopped pool is abandoned at once, not kept unrun.
  pool.push(new counted_task(&tally));
  std::lock_guard<std::mutex> g(tally.m);
  EXPECT_EQ(tally.abandoned, 6);
  EXPECT_EQ(tally.deleted, 39);
}

}  // namespace
