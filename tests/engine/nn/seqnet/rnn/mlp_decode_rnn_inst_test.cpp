// The recurrent decode instance and the shared decode sequence over batches built directly: batch
// checks, gathering, the decoder choice, the two reports and the signals after them.
#include "engine/nn/seqnet/rnn/mlp_decode_rnn_inst.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/nn/seqnet/rnn/rnn_stream_state.h"
#include "tools/seqnetfix/seqnetfix.h"

namespace {

using seqnet::MlpTask;
using seqnet::MLPDecodeRnnInst;

// One stream: a handle bound to a network, and its pushed frames as tasks.
struct stream {
  SeqnetHandleRec h;
  std::vector<std::unique_ptr<MlpTask>> tasks;
  std::vector<std::unique_ptr<seqnet::done_record>> records;
  std::vector<std::vector<float>> in, out;
  stream(const seqnet::RnnNetRes* net, int use) {
    h.useType = use;
    h.res_type = net->kind;
    h.model = const_cast<seqnet::RnnNetRes*>(net);
    h.rnn_state = std::make_shared<seqnet::RnnStreamState>(true);
    h.rnn_state->bind(net->kind, nullptr, net, nullptr);
  }
  // A task whose frame is all `value` (frame index = its number in the stream).
  MlpTask* push(float value, int width, int outputs) {
    in.emplace_back(static_cast<std::size_t>(width), value);
    out.emplace_back(static_cast<std::size_t>(outputs), -99.0f);
    records.push_back(std::make_unique<seqnet::done_record>());
    auto t = std::make_unique<MlpTask>();
    t->in_frame = in.back().data();
    t->out_scores = out.back().data();
    t->done_record_ = records.back().get();
    t->seq = static_cast<int>(tasks.size());
    t->model = h.model;
    t->handle = &h;
    t->eMlpTaskType = 1;
    tasks.push_back(std::move(t));
    h.AddPending(1);
    return tasks.back().get();
  }
};

struct report {
  int phase;
  seqnet::RnnDecodeInfo info;
  int finished;  // tasks finished when it came
};
struct reports {
  std::vector<report> seen;
  std::vector<MlpTask*>* batch = nullptr;
};
void on_report(void* param, const void* rec) {
  auto* r = static_cast<reports*>(param);
  report x{(*r->batch)[0]->callback_phase, {}, 0};
  std::memcpy(&x.info, rec, x.phase == 1 ? 8 : sizeof x.info);
  for (MlpTask* t : *r->batch) x.finished += t && t->finished;
  r->seen.push_back(x);
}

// A decoder that records what the sequence hands its steps.
class probe final : public seqnet::Decode_rnn_imp {
 public:
  using Decode_rnn_imp::Decode_rnn_imp;
  int N = -1, F = -1, width = -1, distance = -1;
  std::vector<float> rows;
  int layer_passes = 0, outputs = 0;

 protected:
  void normalize_input(int n, int f, int w, int d) override {
    N = n, F = f, width = w, distance = d;
    rows.assign(input_rows_, input_rows_ + 4 * d);
  }
  void forward_layers(int, seqnet::task_callback cb, void* param, MlpTask** tasks) override {
    ++layer_passes;
    report_layer_pass(cb, param, tasks);
  }
  void put_outputs(MlpTask**, int) override { ++outputs; }
};

struct Instance : ::testing::Test {
  seqnetfix::fixture fix{seqnetfix::net_shape{}};  // F = 3, frames of 16
  const seqnet::RnnNetRes* net = fix.net();
  MLPDecodeRnnInst inst{seqnet::kernels_sse::table()};
  probe dec{seqnet::kernels_sse::table()};
  Instance() { dec.bind_buffers(inst); }
};

TEST_F(Instance, BatchChecksAndGathering) {
  stream a(net, 0);
  std::vector<MlpTask*> batch(12, nullptr);
  for (int s = 0; s < 3; ++s) batch[s] = a.push(static_cast<float>(s + 1), 16, 12);
  reports r;
  r.batch = &batch;
  // One slot short of four groups: refused, nothing reported or signalled.
  EXPECT_EQ(dec.decode(batch.data(), 11, on_report, &r), 17009);
  EXPECT_TRUE(r.seen.empty());
  EXPECT_EQ(dec.layer_passes, 0);
  EXPECT_FALSE(batch[0]->finished);

  // Group 0 present with its last two slots empty, group 1's first slot empty: one group, padded
  // with copies of the last present frame.
  batch[1] = batch[2] = nullptr;
  batch[4] = a.push(9.0f, 16, 12);  // not a group: its group's first slot is empty
  ASSERT_EQ(dec.decode(batch.data(), 12, on_report, &r), 0);
  EXPECT_EQ(dec.N, 1);
  EXPECT_EQ(dec.F, 3);
  EXPECT_EQ(dec.width, 16);
  EXPECT_EQ(dec.distance, 48);
  for (int k = 0; k < 48; ++k) EXPECT_EQ(dec.rows[k], 1.0f) << k;
  // Two reports: during the layer pass with (use type, F), then the full record; tasks signalled
  // only after the second.
  ASSERT_EQ(r.seen.size(), 2u);
  EXPECT_EQ(r.seen[0].phase, 1);
  EXPECT_EQ(r.seen[0].info.use_type, 0);
  EXPECT_EQ(r.seen[0].info.frames, 3);
  EXPECT_EQ(r.seen[1].phase, 0);
  EXPECT_EQ(r.seen[1].info.tasks, 12);
  EXPECT_EQ(r.seen[1].info.frame_width, 16);
  EXPECT_EQ(r.seen[1].info.row_distance, 48);
  EXPECT_EQ(r.seen[0].finished, 0);
  EXPECT_EQ(r.seen[1].finished, 0);
  EXPECT_TRUE(batch[0]->finished && batch[4]->finished);
  EXPECT_EQ(a.h.Pending(), 2) << "the two tasks left out of the batch stay pending";

  // A task of another network in the call.
  seqnetfix::fixture other{seqnetfix::net_shape{}};
  stream b(other.net(), 0);
  std::vector<MlpTask*> mixed(12, nullptr);
  mixed[0] = a.push(1.0f, 16, 12);
  mixed[3] = b.push(1.0f, 16, 12);
  r.batch = &mixed;
  r.seen.clear();
  EXPECT_EQ(dec.decode(mixed.data(), 12, on_report, &r), 17009);
  EXPECT_TRUE(r.seen.empty());
}

TEST_F(Instance, UseTypesChooseTheDecoder) {
  struct {
    int use;
    int rc;
  } const cases[] = {{3, 17016}, {-1, 17016}, {2, 17016}, {0, 0}};
  for (const auto& c : cases) {
    stream a(net, c.use);
    std::vector<MlpTask*> batch(12, nullptr);
    for (int s = 0; s < 3; ++s) batch[s] = a.push(0.5f, 16, 12);
    reports r;
    r.batch = &batch;
    EXPECT_EQ(inst.decode(batch.data(), 12, on_report, &r), c.rc) << c.use;
    EXPECT_EQ(r.seen.size(), c.rc == 0 ? 2u : 0u) << c.use;
  }
}

TEST_F(Instance, TwoHandlesOnOneNetworkAreComputedTogether) {
  // Each stream alone, then both in one call: the same scores, block after block.
  auto frames = [](int stream_no, int i) { return 0.1f * static_cast<float>(i + 1) * (stream_no ? -1.0f : 1.0f); };
  std::vector<std::vector<float>> alone[2];
  for (int which = 0; which < 2; ++which) {
    stream s(net, 0);
    for (int block = 0; block < 2; ++block) {
      std::vector<MlpTask*> batch(12, nullptr);
      for (int i = 0; i < 3; ++i) batch[i] = s.push(frames(which, 3 * block + i), 16, 4);
      ASSERT_EQ(inst.decode(batch.data(), 12, nullptr, nullptr), 0);
    }
    alone[which] = s.out;
  }
  stream a(net, 0), b(net, 0);
  for (int block = 0; block < 2; ++block) {
    std::vector<MlpTask*> batch(12, nullptr);
    for (int i = 0; i < 3; ++i) {
      batch[i] = a.push(frames(0, 3 * block + i), 16, 4);
      batch[3 + i] = b.push(frames(1, 3 * block + i), 16, 4);
    }
    ASSERT_EQ(inst.decode(batch.data(), 12, nullptr, nullptr), 0);
  }
  EXPECT_EQ(a.out, alone[0]);
  EXPECT_EQ(b.out, alone[1]);
  EXPECT_NE(a.out, b.out);
  EXPECT_NE(a.out[0], a.out[3]) << "the second block differs from the first";
}

}  // namespace
