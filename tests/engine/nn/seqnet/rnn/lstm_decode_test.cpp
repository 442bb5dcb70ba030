// The LSTM decoders over batches built directly: adaptation and the i-vector on one group of a
// call only, two calls of one stream on two threads taking its blocks in order, and the 16-bit
// form's per-group output-gate peephole with and without its job pools.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "engine/nn/seqnet/rnn/decode_rnn_16bit.h"
#include "engine/nn/seqnet/rnn/mlp_decode_rnn_inst.h"
#include "engine/nn/seqnet/rnn/rnn_stream_state.h"
#include "tools/seqnetfix/reference.h"
#include "tools/seqnetfix/seqnetfix.h"

namespace {

using seqnet::MlpTask;

struct frame_stream {
  SeqnetHandleRec h;
  seqnetfix::frames_t in;
  std::vector<std::vector<float>> out;
  std::vector<std::unique_ptr<MlpTask>> tasks;
  frame_stream(const seqnet::RnnNetRes* net, int frames, unsigned seed, const void* adapt = nullptr, const void* ivec = nullptr) {
    h.useType = MLP_USE_FLOAT;
    h.res_type = net->kind;
    h.model = const_cast<seqnet::RnnNetRes*>(net);
    h.rnn_state = std::make_shared<seqnet::RnnStreamState>(true);
    h.rnn_state->bind(net->kind, ivec, net, adapt);
    unsigned s = seed;
    for (int i = 0; i < frames; ++i) {
      in.emplace_back(static_cast<std::size_t>(net->frame_width));
      for (float& v : in.back()) {
        s = s * 1103515245u + 12345u;
        v = static_cast<float>((s >> 9) % 1000) / 250.0f - 2.0f;
      }
    }
    out.assign(in.size(), std::vector<float>(static_cast<std::size_t>(net->out_width), -99.0f));
    for (int i = 0; i < frames; ++i) {
      auto t = std::make_unique<MlpTask>();
      t->in_frame = in[i].data();
      t->out_scores = out[i].data();
      t->seq = i;
      t->model = h.model;
      t->handle = &h;
      t->eMlpTaskType = 1;
      tasks.push_back(std::move(t));
      ++h.pending;
    }
  }
  // Block b of the frame_stream placed as group g of a batch.
  void place(std::vector<MlpTask*>& batch, int g, int b, int F) {
    for (int s = 0; s < F; ++s) batch[g * F + s] = tasks[b * F + s].get();
  }
};

void expect_near(const std::vector<std::vector<float>>& got, const std::vector<std::vector<double>>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    for (std::size_t k = 0; k < want[i].size(); ++k) EXPECT_NEAR(got[i][k], want[i][k], 1e-4) << i << " " << k;
}

TEST(LstmFloatDecoder, AdaptationAndIvecApplyToTheirOwnGroupOnly) {
  seqnetfix::net_shape shape;
  shape.adapt_tables = true;
  seqnetfix::fixture fix(shape);
  const seqnet::RnnNetRes* net = fix.net();
  const void* adapt = fix.adaptation(4);
  const seqnet::IvecRes* iv = fix.ivec(6);
  seqnet::MLPDecodeRnnInst inst(seqnet::kernels_sse::table());
  // Alone, without records: the plain pass.
  frame_stream plain(net, 6, 1);
  for (int b = 0; b < 2; ++b) {
    std::vector<MlpTask*> batch(12, nullptr);
    plain.place(batch, 0, b, 3);
    ASSERT_EQ(inst.decode(batch.data(), 12, nullptr, nullptr), 0);
  }
  // Together: an adapted frame_stream, one with an i-vector, and the plain frames again.
  frame_stream adapted(net, 6, 2, adapt), with_ivec(net, 6, 3, nullptr, iv), again(net, 6, 1);
  for (int b = 0; b < 2; ++b) {
    std::vector<MlpTask*> batch(12, nullptr);
    adapted.place(batch, 0, b, 3);
    with_ivec.place(batch, 1, b, 3);
    again.place(batch, 2, b, 3);
    ASSERT_EQ(inst.decode(batch.data(), 12, nullptr, nullptr), 0);
  }
  expect_near(adapted.out, seqnetfix::float_reference(*net, adapted.in, adapt));
  expect_near(with_ivec.out, seqnetfix::float_reference(*net, with_ivec.in, nullptr, iv));
  expect_near(plain.out, seqnetfix::float_reference(*net, plain.in));
  EXPECT_EQ(again.out, plain.out) << "a group without records uses the defaults and its own biases";
  // An i-vector whose length does not match the gate width is not added.
  frame_stream wrong(net, 3, 3, nullptr, fix.ivec(6, 12));
  std::vector<MlpTask*> batch(12, nullptr);
  wrong.place(batch, 0, 0, 3);
  ASSERT_EQ(inst.decode(batch.data(), 12, nullptr, nullptr), 0);
  expect_near(wrong.out, seqnetfix::float_reference(*net, wrong.in));
}

TEST(LstmFloatDecoder, TwoCallsOfOneStreamTakeItsBlocksInOrder) {
  seqnetfix::fixture fix{seqnetfix::net_shape{}};
  const seqnet::RnnNetRes* net = fix.net();
  // Two decoder sets, as two workers would hold.
  seqnet::MLPDecodeRnnInst first(seqnet::kernels_sse::table()), second(seqnet::kernels_sse::table());
  frame_stream s(net, 6, 8);
  std::vector<MlpTask*> b0(12, nullptr), b1(12, nullptr);
  s.place(b0, 0, 0, 3);
  s.place(b1, 0, 1, 3);
  // The second block's call starts first; its layers wait for the first block's.
  std::thread later([&] { EXPECT_EQ(second.decode(b1.data(), 12, nullptr, nullptr), 0); });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(s.out[3][0], -99.0f) << "block 1 waits for block 0";
  EXPECT_EQ(first.decode(b0.data(), 12, nullptr, nullptr), 0);
  later.join();
  expect_near(s.out, seqnetfix::float_reference(*net, s.in));
}

TEST(LstmSixteenBitDecoder, AGroupWithoutRecordKeepsItsOwnPeepholeAndJobPoolsChangeNothing) {
  seqnetfix::net_shape shape;
  shape.fc_rows = {12};
  shape.sixteen_bit = true;
  shape.seed = 21;
  seqnetfix::fixture fix(shape);
  const seqnet::RnnNetRes* net = fix.net();
  const char* misfit = seqnet::rnn_net_misfit(net, MLP_USE_16BIT);
  ASSERT_EQ(misfit, nullptr) << misfit;
  const void* adapt = fix.adaptation(4);
  std::vector<std::vector<float>> first_adapted, first_plain;
  for (bool pool : {false, true}) {
    SCOPED_TRACE(pool ? "jobs on a started pool" : "jobs on the calling thread");
    if (pool) seqnet::start_lstm16_jobs(2);
    seqnet::MLPDecodeRnnInst inst(seqnet::kernels_sse::table());
    frame_stream adapted(net, 9, 2, adapt), plain(net, 9, 1);
    for (frame_stream* s : {&adapted, &plain}) {
      s->h.useType = MLP_USE_16BIT;
      s->h.cfg.is_softmax = false;
    }
    for (int b = 0; b < 3; ++b) {
      std::vector<MlpTask*> batch(12, nullptr);
      adapted.place(batch, 0, b, 3);
      plain.place(batch, 1, b, 3);
      ASSERT_EQ(inst.decode(batch.data(), 12, nullptr, nullptr), 0);
    }
    EXPECT_EQ(adapted.out, seqnetfix::int16_reference(*net, adapted.in, adapt));
    // In a call with adaptation, the group without a record takes the layer's own peephole.
    EXPECT_EQ(plain.out, seqnetfix::int16_reference(*net, plain.in, nullptr, true));
    EXPECT_NE(adapted.out, seqnetfix::int16_reference(*net, adapted.in, nullptr, true)) << "the record's peephole counts";
    if (pool) {
      seqnet::stop_lstm16_jobs();
      EXPECT_EQ(adapted.out, first_adapted);
      EXPECT_EQ(plain.out, first_plain);
    } else {
      first_adapted = adapted.out;
      first_plain = plain.out;
    }
  }
}

}  // namespace
