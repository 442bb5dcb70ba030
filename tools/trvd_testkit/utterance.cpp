// trvd_testkit: acblob descs of context-independent models and utterances sampled from them.
#include <cstdio>
#include <random>

#include "tools/trvd_testkit/trvd_testkit.h"

namespace trvd_testkit {

// Emits the text in three stages: the dims and shift head, a line per phone listing its state ids,
// then a line per state with its weighted Gaussians. Means come from one generator in state,
// Gaussian, dimension order, so changing the loop order changes the model a seed gives.
std::string ci_model_desc(const std::vector<std::string>& phones, int states, int gaussians, int dims, uint32_t seed,
                          double variance) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> mean(-0.75, 0.75);
  std::string s = "dims " + std::to_string(dims) + "\nshift 8\n";
  char buf[64];
  for (std::size_t p = 0; p < phones.size(); ++p) {
    s += "phone " + phones[p];
    for (int j = 0; j < states; ++j) {
      std::snprintf(buf, sizeof buf, " %d %.2f", static_cast<int>(p) * states + j, 0.6);
      s += buf;
    }
    s += "\n";
  }
  // Features beyond dimension 12 are stored in tenths and hundredths: keep the model there.
  const int used = std::min(dims, 13);
  for (std::size_t p = 0; p < phones.size(); ++p) {
    for (int j = 0; j < states; ++j) {
      s += "state " + std::to_string(static_cast<int>(p) * states + j);
      for (int g = 0; g < gaussians; ++g) {
        std::snprintf(buf, sizeof buf, " %.4f", 1.0 / gaussians);
        s += buf;
        for (int d = 0; d < dims; ++d) {
          // The generator runs only below `used`, so 13 and 39 dimensions give the same first 13
          // means for a seed; the rest are 0.
          std::snprintf(buf, sizeof buf, " %.4f", d < used ? mean(rng) : 0.0);
          s += buf;
        }
        std::snprintf(buf, sizeof buf, " %.6f", variance);
        for (int d = 0; d < dims; ++d) s += buf;
      }
      s += "\n";
    }
  }
  return s;
}

// Turns the phones into (state, frame count) pairs and samples them in one call. phone_end is
// filled before sampling, so it is set even when false is returned.
bool sample_phones(const acblob::Model& m, const std::vector<int32_t>& phone_ids, int states,
                   const std::vector<int32_t>& frames_per_state, uint32_t seed, Utterance* out, std::string* error) {
  std::vector<std::pair<int32_t, int32_t>> plan;
  out->phone_end.clear();
  int32_t frame = 0;
  for (std::size_t k = 0; k < phone_ids.size(); ++k) {
    // Counts are per state, and a phone without one gets 1. With 3 states and counts {2, 4} the
    // phones take 6 and 12 frames, so phone_end is {5, 17}.
    const int32_t n = k < frames_per_state.size() ? frames_per_state[k] : 1;
    for (int j = 0; j < states; ++j) plan.emplace_back(phone_ids[k] * states + j, n);
    frame += n * states;
    out->phone_end.push_back(frame - 1);
  }
  return acblob::sample_frames(m, plan, seed, &out->frames, error);
}

}  // namespace trvd_testkit
