#pragma once
// Speech and nonspeech models for the model-VAD tests: an HMM set of one-Gaussian "speech" and
// "nonspeech" models over 39 values with unit variances and means +1 and -1 in the first value,
// so that the log-likelihood ratio of a frame is exactly twice its first value. A test writes the
// score sequence it wants as frames whose first value is half the score.
#include <string>
#include <vector>

#include "engine/res/acoustic/hmm_res.h"
#include "tools/hmmimage/hmmimage.h"

namespace speech_test {

inline std::string vad_model_desc(bool with_nonspeech = true, int dims = 39) {
  auto mix = [dims](double first) {
    std::string s = "mix 1 " + std::to_string(first);
    for (int d = 1; d < dims; ++d) s += " 0";
    for (int d = 0; d < dims; ++d) s += " 1";
    return s + "\n";
  };
  std::string desc = "form 0\nvecsize " + std::to_string(dims) + "\nname mvad_hmm\n";
  desc += "hmm speech\nstate 0.5 0.5\n" + mix(1.0);
  if (with_nonspeech) desc += "hmm nonspeech\nstate 0.5 0.5\n" + mix(-1.0);
  return desc;
}

// Loads the models into r: 0 or the loader's code (-100 for a desc the writer refuses).
inline int load_vad_models(sres::hmm_res& r, bool with_nonspeech = true, int dims = 39) {
  hmmimage::Desc d;
  std::string error;
  if (!hmmimage::parse_desc(vad_model_desc(with_nonspeech, dims), &d, &error)) return -100;
  const std::vector<std::uint8_t> file = hmmimage::write_resource(d);
  return r.LoadFromBinaryImage(file.data(), file.size());
}

// One 39-value frame whose score under those models is s.
inline std::vector<float> frame_with_score(float s) {
  std::vector<float> f(39, 0.0f);
  f[0] = s / 2.0f;
  return f;
}

}  // namespace speech_test
