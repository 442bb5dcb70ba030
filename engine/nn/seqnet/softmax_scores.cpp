/*
 * Normalises each frame in two passes. The first shifts the values by the frame's maximum and
 * folds them through log_add into the log of their summed exponentials; the second subtracts that
 * sum, applies the prior and factors, and saturates.
 */
#include "engine/nn/seqnet/softmax_scores.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/framework/log.h"
#include "engine/nn/seqnet/rnn/rnn_net.h"
#include "engine/nn/seqnet/seqnet_handle.h"
#include "engine/nn/seqnet/seqnet_log.h"

namespace seqnet {

float log_add(float x, float y) {
  const float hi = std::max(x, y);
  const float lo = std::min(x, y);
  const float d = lo - hi;
  // Dropping the smaller term costs at most ln(1 + e^-6), about 0.0025.
  if (d < -6.0f) return hi < -5e9f ? -1e10f : hi;
  return hi + std::log(1.0f + std::exp(d));
}

namespace {
// NaN gives 0.
std::int16_t saturate16(float v) {
  // A score past the 16-bit range would wrap and change its sign: the best state would read as
  // the worst. It stays at the range's end instead.
  if (!(v > -32768.0f)) return v != v ? 0 : -32768;
  if (v >= 32767.0f) return 32767;
  return static_cast<std::int16_t>(v);  // truncated toward zero
}
}  // namespace

int calc_softmax_scores(SeqnetHandleRec* h, void** scores, int frames, int dim) {
  if (h->res_type != MLP_RES_RNN && h->res_type != MLP_RES_RNN_CTC) {
    seqnet_log(LOG_LVL_ERR, " m_mlp_type = %d don't support.", h->res_type);
    seqnet_log_code("ret", SEQNET_ERROR_DONNT_SUPPORT);
    return SEQNET_ERROR_DONNT_SUPPORT;
  }
  const std::size_t rows = frames > 0 ? static_cast<std::size_t>(frames) : 0;
  const std::size_t cols = dim > 0 ? static_cast<std::size_t>(dim) : 0;
  const auto* in = static_cast<const float*>(scores ? *scores : nullptr);
  const auto* net = static_cast<const RnnNetRes*>(h->model);
  const float* prior = net ? net->prior : nullptr;
  const float A = h->cfg.acmodel_factor;
  const float R = h->cfg.acmodel_prior_factor;
  h->score_buf.reset();
  // The extra element keeps the array non-empty for zero rows or columns, and the zero fill is
  // what a null input returns.
  h->score_buf.reset(new std::int16_t[rows * cols + 1]());
  std::int16_t* out = h->score_buf.get();
  for (std::size_t f = 0; f < rows && in; ++f) {
    const float* x = in + f * cols;
    // For {1, 3}, m is 3 and s becomes ln(e^-2 + 1) = 0.127, so lse is 3.127. With A = 1 and no
    // prior, the second value scores 256 * -0.127, truncated to -32.
    float m = 0.0f;
    for (std::size_t i = 0; i < cols; ++i) m = std::max(m, x[i]);
    float s = -1e10f;
    for (std::size_t i = 0; i < cols; ++i) s = log_add(s, x[i] - m);
    const float lse = m + s;
    for (std::size_t i = 0; i < cols; ++i) {
      const float p = prior ? prior[i] : 0.0f;
      out[f * cols + i] = saturate16(256.0f * (((x[i] - lse) + R * p) * A));
    }
  }
  if (scores) *scores = out;
  return 0;
}

}  // namespace seqnet
