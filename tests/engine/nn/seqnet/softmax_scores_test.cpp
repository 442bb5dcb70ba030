// The 16-bit scores of an LSTM handle: rows the log-domain sum treats apart (all negative, a term
// cut at -6, terms below -5e9), the prior and factors, saturation, no frames and refused kinds.
#include "engine/nn/seqnet/softmax_scores.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/nn/seqnet/rnn/rnn_net.h"
#include "engine/nn/seqnet/seqnet_handle.h"

namespace {

TEST(SoftmaxScores, LogAdd) {
  EXPECT_FLOAT_EQ(seqnet::log_add(-1e10f, 3.0f), 3.0f);   // the starting value always gives way
  EXPECT_FLOAT_EQ(seqnet::log_add(-1.0f, -7.5f), -1.0f);  // more than 6 below adds nothing
  EXPECT_NEAR(seqnet::log_add(0.0f, 0.0f), std::log(2.0f), 1e-6);
  EXPECT_NEAR(seqnet::log_add(-2.0f, -1.0f), -1.0f + std::log1p(std::exp(-1.0f)), 1e-6);
  EXPECT_FLOAT_EQ(seqnet::log_add(-1e10f, -6e9f), -1e10f);  // both below -5e9
}

TEST(SoftmaxScores, RowsOfAnLstmHandle) {
  const float prior[2] = {-1.0f, 0.5f};
  seqnet::RnnNetRes net{};
  net.kind = MLP_RES_RNN;
  net.prior = prior;
  const struct {
    const char* what;
    std::vector<float> row;
    float A, R;
    std::vector<int> want;
  } cases[] = {
      {"equal outputs with the prior and both factors", {0.0f, 0.0f}, 0.5f, 2.0f, {-344, 39}},
      // ln(1 + e^-7) is cut: the first output reads exactly 0 instead of -23.
      {"a term more than 6 below is cut", {-1.0f, -8.0f}, 100.0f, 0.0f, {0, -32768}},
      // The maximum starts from 0: every term is below -5e9, the sum stays -1e10 and the scores
      // are far above the range.
      {"all outputs negative and below -5e9", {-6e9f, -6e9f}, 1.0f, 0.0f, {32767, 32767}},
      {"a score below the range saturates instead of wrapping", {1000.0f, 0.0f}, 1.0f, 0.0f, {0, -32768}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SeqnetHandleRec h;
    h.res_type = MLP_RES_RNN_CTC;
    h.model = &net;
    h.cfg.acmodel_factor = c.A;
    h.cfg.acmodel_prior_factor = c.R;
    std::vector<float> in = c.row;
    void* p = in.data();
    ASSERT_EQ(seqnet::calc_softmax_scores(&h, &p, 1, 2), 0);
    ASSERT_EQ(p, h.score_buf.get());
    const auto* s = static_cast<const std::int16_t*>(p);
    EXPECT_EQ(s[0], c.want[0]);
    EXPECT_EQ(s[1], c.want[1]);
  }
}

TEST(SoftmaxScores, NoFramesAndRefusedKinds) {
  seqnet::RnnNetRes net{};
  SeqnetHandleRec h;
  h.res_type = MLP_RES_RNN;
  h.model = &net;
  std::vector<float> rows = {1.0f, 2.0f, 3.0f, 4.0f};
  void* p = rows.data();
  ASSERT_EQ(seqnet::calc_softmax_scores(&h, &p, 2, 2), 0);
  // Without a prior the scores of one row are its log-softmax: ln(e / (e + e^2)) = -1.313.
  EXPECT_EQ(static_cast<const std::int16_t*>(p)[2], -336);
  float none = 0.0f;
  p = &none;
  ASSERT_EQ(seqnet::calc_softmax_scores(&h, &p, 0, 2), 0);
  EXPECT_EQ(p, h.score_buf.get());
  EXPECT_NE(p, nullptr);
  for (std::int32_t kind : {MLP_RES_UBRNN, MLP_RES_DNN, MLP_RES_NONE}) {
    h.res_type = kind;
    void* before = h.score_buf.get();
    p = rows.data();
    EXPECT_EQ(seqnet::calc_softmax_scores(&h, &p, 2, 2), 17016);
    EXPECT_EQ(p, rows.data());
    EXPECT_EQ(h.score_buf.get(), before);
  }
}

}  // namespace
