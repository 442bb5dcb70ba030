// acblob: feature frames drawn from a model's states.
#include <cmath>
#include <random>

#include "tools/acblob/acblob.h"

namespace acblob {

namespace {

constexpr double kLn2Pi39 = 39.0 * 1.8378770664093453;

// Uniform in (0, 1) from the generator's 32-bit outputs (the same on every platform).
double uniform(std::mt19937& rng) { return (static_cast<double>(rng()) + 0.5) / 4294967296.0; }

// The Box-Muller transform. Each value takes two generator outputs, and u1 is never 0, so its log
// is finite.
double normal(std::mt19937& rng) {
  const double u1 = uniform(rng), u2 = uniform(rng);
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
}

// ln w of a stored Gaussian: its constant is 1024 (2 ln w - gconst).
double log_weight(const Model& m, const Gaussian& g) {
  // A zero precision makes the sum minus infinity and the result plus infinity; sample_frames()
  // gives such a Gaussian no weight.
  double log_ivar = 0;
  for (int32_t d = 0; d < m.dims; ++d) {
    const double iv = g.prec[d] * m.scale(d) / 64.0;
    log_ivar += std::log(iv * iv);
  }
  return (g.qconst / 1024.0 + kLn2Pi39 - log_ivar) / 2.0;
}

}  // namespace

// Draws the listed number of frames for each state in turn from one generator, so the frames
// depend on the seed and on the order of the list. If a state is unknown, the frames of earlier
// entries stay in *out.
bool sample_frames(const Model& m, const std::vector<std::pair<int32_t, int32_t>>& states, uint32_t seed,
                   std::vector<Frame>* out, std::string* error) {
  out->clear();
  std::mt19937 rng(seed);
  for (const auto& [id, frames] : states) {
    auto it = m.states.find(id);
    if (it == m.states.end() || it->second.empty()) {
      if (error) *error = "state " + std::to_string(id) + " is not in the model";
      return false;
    }
    const std::vector<Gaussian>& gs = it->second;
    std::vector<double> weight(gs.size());
    // Subtracting the largest log weight makes the largest weight 1 and keeps exp() from
    // overflowing.
    double top = -INFINITY;
    for (std::size_t g = 0; g < gs.size(); ++g) {
      weight[g] = log_weight(m, gs[g]);
      if (std::isfinite(weight[g])) top = std::fmax(top, weight[g]);
    }
    double total = 0;
    for (double& w : weight) {
      w = std::isfinite(w) && std::isfinite(top) ? std::exp(w - top) : 0.0;
      total += w;
    }
    for (int32_t f = 0; f < frames; ++f) {
      std::size_t pick = 0;
      if (gs.size() > 1 && total > 0) {
        // With weights 1 and 0.111, a u of 1.05 loses 1 and lands in the second Gaussian.
        double u = uniform(rng) * total;
        while (pick + 1 < gs.size() && u >= weight[pick]) u -= weight[pick++];
      }
      const Gaussian& g = gs[pick];
      Frame frame{};
      for (int32_t d = 0; d < m.dims; ++d) {
        // In the stored units a feature's deviation is 2^20 / u.
        const double sd = g.prec[d] > 0 ? 1048576.0 / g.prec[d] : 0.0;
        // A variance of 0.04 at scale 1 is stored as 320, and 1048576 / 320 = 3276.8 is 0.2 *
        // 16384. With a deviation of 0 the mean itself comes out.
        const double x = std::round(g.mean[d] + sd * normal(rng));
        frame[d] = static_cast<int16_t>(std::fmax(-16383.0, std::fmin(16383.0, x)));
      }
      out->push_back(frame);
    }
  }
  return true;
}

}  // namespace acblob
