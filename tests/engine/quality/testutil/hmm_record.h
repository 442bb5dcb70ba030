#pragma once
// HMM sets for the rate and noise check's tests: models "A" (non-speech) and "B" (speech), one
// emitting state each, diagonal mixtures on 39 values, written by tools/hmmimage (form 0) and
// wrapped in the image record the engine takes for resource 1.
#include <cstdint>
#include <vector>

#include "tests/engine/quality/testutil/image_record.h"
#include "tools/hmmimage/hmmimage.h"

namespace tonal_testutil {

struct HmmModel {
  std::vector<std::vector<float>> means;  // one 39-value mean per mixture (weights equal)
  float var = 1.0f;
};

inline hmmimage::Desc hmm_desc(const HmmModel& a, const HmmModel& b) {
  hmmimage::Desc d;
  d.vec = 39;
  d.packed = 40;
  for (const auto& [name, m] : {std::pair{"A", &a}, std::pair{"B", &b}}) {
    hmmimage::Hmm h;
    h.name = name;
    hmmimage::State s;
    for (const auto& mean : m->means) {
      hmmimage::Mixture x;
      x.weight = 1.0f / static_cast<float>(m->means.size());
      x.mean = mean;
      x.var.assign(39, m->var);
      s.mixes.push_back(x);
    }
    h.states.push_back(s);
    d.hmms.push_back(h);
  }
  return d;
}

inline std::vector<uint8_t> hmm_record(const hmmimage::Desc& d) {
  const std::vector<uint8_t> file = hmmimage::write_resource(d);
  return image_record(file.data(), file.size());
}

// Model A centred on `a`, model B on `b` in every dimension.
inline std::vector<uint8_t> hmm_record(float a = 0.0f, float b = 5.0f) {
  return hmm_record(hmm_desc(HmmModel{{std::vector<float>(39, a)}}, HmmModel{{std::vector<float>(39, b)}}));
}

}  // namespace tonal_testutil
