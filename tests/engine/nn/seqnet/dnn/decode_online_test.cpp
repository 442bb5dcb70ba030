// The DNN decode instance over batches built directly (its buffers, failures and reports), and
// the fixed-point steps' edges.
#include "engine/nn/seqnet/dnn/decode_online.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "engine/nn/seqnet/dnn/dnn_steps.h"
#include "engine/nn/seqnet/kernels/kernels.h"
#include "tools/seqnetfix/dnnfix.h"

namespace {

TEST(DnnSteps, EdgesOfTheFixedPointSteps) {
  using namespace seqnet::dnn;
  // The numbers after a value are its fraction bits. With 16 bits in, 5 << 15 is 2.5, and with 6
  // bits out that is 160. The 16-bit bias step takes 1000 from 20 bits to 16 as 62.5, adds 7 and
  // cuts 69.5 to 69. The 8-bit one halves -1001 to -500.5, cuts that to -500 and then adds 5,
  // giving -495.
  struct {
    const char* what;
    int got, want;
  } const cases[] = {
      // s_in 16: index = (acc + 2^20) >> 8.
      {"logistic index 8191: the table", sigmoid_fix16(8191 * 256 - (1 << 20), 16, 12), 4095},
      {"logistic index 8192: 2^s_out", sigmoid_fix16(1 << 20, 16, 12), 4096},
      {"logistic far above", sigmoid_fix16(INT32_MAX, 16, 12), 4096},
      {"logistic index 0: 0", sigmoid_fix16(-(1 << 20), 16, 12), 0},
      {"logistic far below", sigmoid_fix16(INT32_MIN, 16, 12), 0},
      {"logistic at 0: one half", sigmoid_fix16(0, 16, 12), 2048},
      {"8-bit logistic at 0, rounded", sigmoid_fix8(0, 16, 7), 64},
      {"8-bit logistic index 8192", sigmoid_fix8(1 << 20, 16, 7), 128},
      {"clipped linear above 8", clip_relu_fix16(9 << 16, 16, 10), 8192},
      {"clipped linear below 0", clip_relu_fix16(-(1 << 16), 16, 10), 0},
      {"clipped linear 2.5", clip_relu_fix8(5 << 15, 16, 6), 160},
      {"linear requantised, half away from zero", requant_linear16(5 << 15, 16, 1), 5},
      {"linear requantised, negative", requant_linear16(-(5 << 15), 16, 1), -5},
      {"linear requantised, saturated", requant_linear16(INT32_MAX, 8, 14), 32767},
      {"16-bit bias step (single precision, truncated)", add_bias_fix16(1000, 7, 20, 16), 69},
      {"8-bit bias step truncates the product first", add_bias_fix8(-1001, 5, 13, 12), -495},
      {"shift past the width", shift32(12345, 40), 0},
      {"right shift past the width keeps the sign", shift32(-12345, -40), -1},
      {"input conversion keeps the low 16 bits", trunc_low16(40000.7), 40000 - 65536},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  seqnet::CFG_MLP cfg;
  cfg.is_softmax = false;
  cfg.acmodel_factor = 100;
  // Without softmax the score is the value times 256, so 1.5 gives 384 and the 9.0 has no effect.
  // 200 would give 51200, beyond 16 bits, and is held at 32767; a NaN gives 0.
  EXPECT_EQ(seqnet::dnn_score(1.5, 9.0, cfg), 384) << "without softmax the factors play no part";
  EXPECT_EQ(seqnet::dnn_score(-200.0, 0.0, cfg), -32768) << "held at the range's end";
  EXPECT_EQ(seqnet::dnn_score(200.0, 0.0, cfg), 32767);
  EXPECT_EQ(seqnet::dnn_score(std::nan(""), 0.0, cfg), 0);
}

// Owns everything that its tasks point to: inputs, outputs, completion records and the handle. The
// tasks hold raw pointers into these members, so a batch has to outlive the decode call and must
// not be copied. The task list gets its full size at the start, which keeps the addresses in ptrs
// valid.
struct batch {
  SeqnetHandleRec handle;
  std::vector<std::vector<float>> in;
  std::vector<std::vector<std::int16_t>> out;
  std::vector<seqnet::MlpTask> tasks;
  std::vector<seqnet::MlpTask*> ptrs;
  batch(const seqnet::DnnModelRes* m, int n, int use) : tasks(static_cast<std::size_t>(n)) {
    handle.useType = use;
    handle.cfg.is_softmax = false;
    for (int i = 0; i < n; ++i) {
      in.emplace_back(static_cast<std::size_t>(m->in_dim), 0.25f);
      // Scores start at -1, not 0, so an output that was never written does not look like a zero
      // score.
      out.emplace_back(static_cast<std::size_t>(m->out_dim), -1);
    }
    for (int i = 0; i < n; ++i) {
      seqnet::MlpTask& t = tasks[static_cast<std::size_t>(i)];
      t.in_frame = in[static_cast<std::size_t>(i)].data();
      t.out_scores = out[static_cast<std::size_t>(i)].data();
      t.done_record_ = handle.completion_pool.take();
      t.model = m;
      t.eMlpTaskType = 0;
      t.handle = &handle;
      ptrs.push_back(&t);
    }
    // The count is set by hand because no push took place; a successful decode has to bring it
    // down to 0.
    handle.pending = n;
  }
};

int g_reports = 0;
// Counts the reports of a decode call; each has to arrive with a null report pointer.
void count_report(void*, const void* report) {
  EXPECT_EQ(report, nullptr);
  ++g_reports;
}

// One instance goes through all the rows, so their order matters: the wide model, whose 400 times
// 25 is 10000, raises the capacity from 9024, and the small model after it has to find it still at
// 10000.
TEST(DecodeOnline, BuffersGrowToTheLargestModelAndFailedCallsSignalNothing) {
  seqnet::Decode_online inst(seqnet::kernels_sse::table());
  EXPECT_EQ(inst.capacity, 9024);
  EXPECT_EQ(inst.use_type, MLP_USE_UNSET);
  seqnetfix::dnn_fixture small(seqnetfix::dnn_shape{});
  seqnetfix::dnn_fixture wide(seqnetfix::dnn_shape{MLP_RES_DNN, 400, 25, {16}, 4, 2, 8, false, 4});
  seqnetfix::dnn_fixture tree(seqnetfix::dnn_shape{MLP_RES_DNN_TREE, 16, 3, {32, 32}, 6, 3, 8, false, 5});
  struct {
    const seqnet::DnnModelRes* model;
    int tasks;
    int capacity, block_cap;
  } const steps[] = {
      {small.model(), 4, 9024, 1},
      {wide.model(), 3, 10000, 1},
      {small.model(), 6, 10000, 1},  // more than four tasks: scored four at a time; nothing shrinks
      {tree.model(), 12, 10000, 3},
  };
  for (const auto& s : steps) {
    batch b(s.model, s.tasks, MLP_USE_FLOAT);
    g_reports = 0;
    EXPECT_EQ(inst.decode(b.ptrs.data(), s.tasks, count_report, nullptr), 0);
    EXPECT_EQ(g_reports, 1);
    EXPECT_EQ(inst.capacity, s.capacity);
    EXPECT_EQ(inst.block_cap, s.block_cap);
    // The buffers have room for four windows at the current block capacity: 4 * 1 * 9024 elements
    // after the first row and 4 * 3 * 10000 after the last.
    EXPECT_EQ(inst.buffers.elems, static_cast<std::size_t>(4 * s.block_cap * s.capacity));
    for (const auto& t : b.tasks) EXPECT_TRUE(t.finished && t.done_record_->Done() && !t.done_record_->Failed());
    EXPECT_EQ(b.handle.Pending(), 0);
    // Equal windows, equal scores (the fifth and sixth come from a second pass of the call); a
    // block network's sub-frame takes the factors of the even sub-frame at or before it.
    const int K = s.model->res_type == MLP_RES_DNN_TREE ? s.model->block_frames : 1;
    // The index is worked out from left to right: the place within the block, rounded down to an
    // even number. With a K of 3, task 4 is compared with output 0 and task 5 with output 2; with
    // a K of 1 every task is compared with the first.
    for (std::size_t i = 0; i < b.out.size(); ++i) EXPECT_EQ(b.out[i], b.out[i % K / 2 * 2]) << "task " << i;
  }
  // An unknown use type: 17016, no report, nothing signalled (the task manager fails the tasks).
  batch bad(small.model(), 4, 7);
  // Reset because the last successful decode left it at 1; the refused call must not add a report.
  g_reports = 0;
  EXPECT_EQ(inst.decode(bad.ptrs.data(), 4, count_report, nullptr), SEQNET_ERROR_DONNT_SUPPORT);
  EXPECT_EQ(g_reports, 0);
  for (const auto& t : bad.tasks) EXPECT_FALSE(t.finished || t.done_record_->Done());
}

}  // namespace
