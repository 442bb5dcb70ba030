// The block-RNN decoder over batches built directly (one super-frame of up to four streams a
// call): which frames each call answers (windows at w = 14, 19, the flush), short last
// super-frames, fewer than four streams, the report after layer 0; the float form against the
// double-precision oracle of the dequantised network, the 8-bit form bit for bit against the
// integer reference in both kernel sets. The model view's refusals.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/nn/seqnet/rnn/mlp_decode_rnn_inst.h"
#include "engine/nn/seqnet/rnn/rnn_stream_state.h"
#include "engine/nn/seqnet/seqnet_handle.h"
#include "engine/nn/seqnet/task_control.h"
#include "engine/nn/seqnet/ubrnn/ubrnn_model.h"
#include "platform/win/cpuid.h"
#include "tools/netblob/ubrnn_record.h"

namespace {

using seqnet::MlpTask;

struct stream {
  SeqnetHandleRec h;
  std::vector<std::vector<float>> in, out;
  std::vector<std::unique_ptr<MlpTask>> tasks;
  std::vector<seqnet::done_record*> records;
  std::shared_ptr<const seqnet::ubrnn::view> view;
  int next = 0;  // next super-frame to decode
  stream(netblob::ubrnn_record& net, int frames, unsigned seed, std::int32_t use = MLP_USE_FLOAT) {
    const auto& s = net.shape();
    h.useType = use;
    h.res_type = MLP_RES_UBRNN;
    h.model = net.holder();
    view = seqnet::ubrnn::view_of(net.holder());
    h.net_view = view.get();
    h.rnn_state = std::make_shared<seqnet::RnnStreamState>(true);
    h.rnn_state->bind(MLP_RES_UBRNN, nullptr, net.holder(), nullptr);
    unsigned r = seed;
    for (int i = 0; i < frames; ++i) {
      in.emplace_back(static_cast<std::size_t>(s.fea_dim));
      for (float& v : in.back()) {
        r = r * 1103515245u + 12345u;
        v = static_cast<float>((r >> 9) % 1000) / 250.0f - 2.0f;
      }
    }
    out.assign(in.size(), std::vector<float>(static_cast<std::size_t>(s.n), -99.0f));
    for (int i = 0; i < frames; ++i) {
      auto t = std::make_unique<MlpTask>();
      t->in_frame = in[static_cast<std::size_t>(i)].data();
      t->out_scores = out[static_cast<std::size_t>(i)].data();
      t->seq = i;
      t->model = h.model;
      t->handle = &h;
      t->eMlpTaskType = 1;
      t->done_record_ = h.completion_pool.take();
      records.push_back(t->done_record_);
      tasks.push_back(std::move(t));
      ++h.pending;
    }
  }
  int superframes() const { return (static_cast<int>(in.size()) + 3) / 4; }
  bool ended() const { return next >= superframes(); }
  // Its next super-frame as group g of a batch; the flush mark is set before the last one.
  void place(std::vector<MlpTask*>& batch, int g) {
    if (next == superframes() - 1) h.flush_mark = static_cast<std::int32_t>(in.size());
    for (int s = 0; s < 4; ++s) {
      const std::size_t f = static_cast<std::size_t>(next * 4 + s);
      batch[static_cast<std::size_t>(g * 4 + s)] = f < tasks.size() ? tasks[f].get() : nullptr;
    }
    ++next;
  }
  int answered() const {
    int n = 0;
    for (auto* r : records) n += r->Done() ? 1 : 0;
    return n;
  }
  bool prefix_answered(int n) const {
    for (int i = 0; i < static_cast<int>(records.size()); ++i)
      if (records[static_cast<std::size_t>(i)]->Done() != (i < n)) return false;
    return true;
  }
};

struct reports {
  int layer_pass = 0, final_ = 0;
  static void cb(void* p, const void* info) {
    auto* r = static_cast<reports*>(p);
    const auto* i = static_cast<const seqnet::rnn_batch_info*>(info);
    if (i && i->window == 4 && r->final_ == r->layer_pass) ++r->layer_pass;
    else ++r->final_;
  }
};

void expect_near(const stream& s, const std::vector<std::vector<double>>& want) {
  ASSERT_EQ(s.out.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i)
    for (std::size_t k = 0; k < want[i].size(); ++k) ASSERT_NEAR(s.out[i][k], want[i][k], 1e-4) << i << " " << k;
}

// One call over the streams that have super-frames left, packed from the front.
void decode_round(seqnet::MLPDecodeRnnInst& inst, std::vector<stream*> streams, reports* rep) {
  std::vector<MlpTask*> batch(16, nullptr);
  int g = 0;
  for (stream* s : streams)
    if (!s->ended()) s->place(batch, g++);
  ASSERT_EQ(inst.decode(batch.data(), 16, &reports::cb, rep), 0);
}

TEST(BlockRnnFloatDecoder, WindowsAndTheFlushAnswerInOrder) {
  netblob::ubrnn_record net{netblob::ubrnn_shape{}};
  seqnet::MLPDecodeRnnInst inst(seqnet::kernels_sse::table());
  // 78 frames: 20 super-frames, the last of two frames (its other two records have no buffer).
  stream s(net, 78, 3);
  reports rep;
  // Answered frames after each super-frame: none before w = 14, then 0-4 (frames 0-19), w = 19
  // closes 5-9 and, flushed, answers everything from 10 on.
  for (int w = 0; w < 20; ++w) {
    decode_round(inst, {&s}, &rep);
    const int want = w < 14 ? 0 : w < 19 ? 20 : 78;
    ASSERT_TRUE(s.prefix_answered(want)) << "after super-frame " << w << ": " << s.answered();
  }
  EXPECT_EQ(rep.layer_pass, 20);  // after layer 0 of every call, answering or not
  expect_near(s, netblob::ubrnn_reference(*net.record(), s.in));
  EXPECT_EQ(s.h.Pending(), 0);
}

TEST(BlockRnnFloatDecoder, ShortStreamsAnswerAllAtTheFlushBesideLongerOnes) {
  netblob::ubrnn_record net{netblob::ubrnn_shape{}};
  seqnet::MLPDecodeRnnInst inst(seqnet::kernels_sse::table());
  // Three streams in one batch: fewer than 15 super-frames (answered only by the flush), a
  // window and a flush, and one that ends on a whole super-frame right after a window.
  stream a(net, 54, 5), b(net, 94, 6), c(net, 60, 7);
  reports rep;
  while (!a.ended() || !b.ended() || !c.ended()) {
    const bool a_open = !a.ended();
    decode_round(inst, {&b, &a, &c}, &rep);
    if (a_open && !a.ended()) {
      EXPECT_EQ(a.answered(), 0);
    }
  }
  for (stream* s : {&a, &b, &c}) {
    SCOPED_TRACE(s->in.size());
    EXPECT_EQ(s->answered(), static_cast<int>(s->in.size()));
    expect_near(*s, netblob::ubrnn_reference(*net.record(), s->in));
  }
}

// The fixed-point fixture: output layer 0 takes two joined parts (175 bytes, or 300 values for
// the 16-bit form); small 8-bit weights keep every pair sum of the 8-bit products within 16 bits
// (both kernel sets exact).
netblob::ubrnn_shape fixed_shape(int dense0_in = 352) {
  netblob::ubrnn_shape s;
  s.dense0_in = dense0_in;
  s.int8_range = 16;
  s.int8_exponent = 4;
  s.seed = 4;
  return s;
}

TEST(BlockRnnFixedDecoders, EqualTheIntegerReferenceInBothKernelSets) {
  const struct {
    const char* form;
    std::int32_t use;
    int dense0_in;
    bool wide;
  } forms[] = {{"8-bit", MLP_USE_8BIT, 352, false}, {"16-bit", MLP_USE_16BIT, 600, true}};
  const seqnet::kernel_set* sets[] = {&seqnet::kernels_sse::table(), &seqnet::kernels_avx2::table()};
  for (const auto& form : forms) {
    netblob::ubrnn_record net{fixed_shape(form.dense0_in)};
    for (const seqnet::kernel_set* ks : sets) {
      if (ks->avx2 && !win::GetCpuidInfo().Avx2Usable()) continue;
      SCOPED_TRACE(std::string(form.form) + (ks->avx2 ? " avx2" : " sse"));
      seqnet::MLPDecodeRnnInst inst(*ks);
      // A window at 14 and 19 then the flush with a short last super-frame; the flush alone; a
      // whole last super-frame right after a window.
      stream a(net, 78, 3, form.use), b(net, 23, 4, form.use), c(net, 80, 5, form.use);
      for (stream* s : {&a, &b, &c}) s->h.cfg.is_softmax = false;
      reports rep;
      int calls = 0;
      while (!a.ended() || !b.ended() || !c.ended()) {
        decode_round(inst, {&a, &b, &c}, &rep);
        ++calls;
        if (calls == 15) {
          EXPECT_TRUE(a.prefix_answered(20));
          EXPECT_TRUE(c.prefix_answered(20));
        }
      }
      EXPECT_EQ(rep.layer_pass, calls);
      for (stream* s : {&a, &b, &c}) {
        SCOPED_TRACE(s->in.size());
        const auto want = netblob::ubrnn_fixed_reference(*net.record(), s->in, form.wide);
        ASSERT_EQ(s->answered(), static_cast<int>(want.size()));
        std::size_t changes = 0;
        for (std::size_t i = 0; i < want.size(); ++i) {
          ASSERT_EQ(s->out[i].size(), want[i].size());
          for (std::size_t k = 0; k < want[i].size(); ++k) ASSERT_EQ(s->out[i][k], want[i][k]) << "frame " << i << " output " << k;
          changes += i > 0 && want[i] != want[i - 1] ? 1 : 0;
        }
        EXPECT_GT(changes, want.size() / 2);  // the outputs follow the input, not a constant
      }
    }
  }
}

TEST(BlockRnnFixedDecoders, SixteenBitFormAddsThePriorWithTheSoftmaxParameter) {
  netblob::ubrnn_record net{fixed_shape(600)};
  seqnet::MLPDecodeRnnInst inst(seqnet::kernels_sse::table());
  stream s(net, 30, 6, MLP_USE_16BIT);
  s.h.cfg.is_softmax = true;
  s.h.cfg.acmodel_prior_factor = 0.5f;
  s.h.cfg.acmodel_factor = 2.0f;
  reports rep;
  while (!s.ended()) decode_round(inst, {&s}, &rep);
  const auto want = netblob::ubrnn_fixed_reference(*net.record(), s.in, true);
  const float* prior = net.record()->layers->pri;
  for (std::size_t i = 0; i < want.size(); ++i)
    for (std::size_t k = 0; k < want[i].size(); ++k)
      ASSERT_EQ(s.out[i][k], (prior[(i % 4) * 3 + k] * 0.5f + want[i][k]) * 2.0f) << i << " " << k;
}

TEST(BlockRnnModelView, RefusedNetworks) {
  const struct {
    const char* what;
    netblob::ubrnn_shape shape;
    void (*edit)(sres::nnblob::network_record*);
  } cases[] = {
      {"a super-frame of 3 frames", [] { netblob::ubrnn_shape s; s.b = 3; s.fea_dim = 8; return s; }(), nullptr},
      {"one output layer", [] { netblob::ubrnn_shape s; s.dense_out = {}; return s; }(), nullptr},
      {"output layer 0 narrower than the joined parts", [] { netblob::ubrnn_shape s; s.dense0_in = 12; return s; }(), nullptr},
      {"a layer width that is not a multiple of 4", [] { netblob::ubrnn_shape s; s.joined = 6; return s; }(), nullptr},
      {"no backward layer", netblob::ubrnn_shape{}, [](sres::nnblob::network_record* r) { r->layers->backward = 0; }},
      {"a layer's input is not the layer before", netblob::ubrnn_shape{},
       [](sres::nnblob::network_record* r) { r->blocks[1].in_rows = 8; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    netblob::ubrnn_record net{c.shape};
    if (c.edit) c.edit(net.record());
    const auto v = seqnet::ubrnn::view_of(net.holder());
    ASSERT_NE(v, nullptr);
    EXPECT_NE(v->misfit, nullptr);
  }
  netblob::ubrnn_record good{netblob::ubrnn_shape{}};
  auto v = seqnet::ubrnn::view_of(good.holder());
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->misfit, nullptr) << v->misfit;
  EXPECT_EQ(seqnet::ubrnn::view_of(good.holder()), v);  // shared while held
  const std::weak_ptr<const seqnet::ubrnn::view> held = v;
  v.reset();
  EXPECT_TRUE(held.expired());  // gone with its last holder
  EXPECT_EQ(seqnet::ubrnn::view_of(nullptr), nullptr);
  // The fixed-point forms need output layer 0 of two joined parts: 350 columns (8-bit) and 600
  // (16-bit); the float form takes the narrow layer.
  auto narrow = seqnet::ubrnn::view_of(good.holder());
  EXPECT_EQ(seqnet::ubrnn::misfit_for(*narrow, MLP_USE_FLOAT), nullptr);
  EXPECT_NE(seqnet::ubrnn::misfit_for(*narrow, MLP_USE_8BIT), nullptr);
  netblob::ubrnn_record wide{fixed_shape(352)}, wider{fixed_shape(600)};
  auto v8 = seqnet::ubrnn::view_of(wide.holder());
  EXPECT_EQ(seqnet::ubrnn::misfit_for(*v8, MLP_USE_8BIT), nullptr);
  EXPECT_NE(seqnet::ubrnn::misfit_for(*v8, MLP_USE_16BIT), nullptr);
  auto v16 = seqnet::ubrnn::view_of(wider.holder());
  EXPECT_EQ(seqnet::ubrnn::misfit_for(*v16, MLP_USE_16BIT), nullptr);
  seqnet::ubrnn::release_views();
}

}  // namespace
