#pragma once
// Tests only: the LibriVox utterance of pocketsphinx-testdata that the aligner's real-speech tests
// measure ("he was not an ill disposed young man"), its engine features, a dictionary of its words
// and pocketsphinx's word starts (frames).
#include <string>
#include <vector>

#include "tools/acmodel/refalign/aligner.h"
#include "tools/acmodel/refalign/features.h"

namespace refalign_test {

struct librivox_case {
  refalign::Frames frames;
  refalign::Dictionary dict{{"he", {{"hh", "iy"}}},
                            {"was", {{"w", "aa", "z"}, {"w", "ah", "z"}}},
                            {"not", {{"n", "aa", "t"}}},
                            {"an", {{"ae", "n"}, {"ah", "n"}}},
                            {"ill", {{"ih", "l"}}},
                            {"disposed", {{"d", "ih", "s", "p", "ow", "z", "d"}}},
                            {"young", {{"y", "ah", "ng"}}},
                            {"man", {{"m", "ae", "n"}}}};
  std::vector<std::string> words{"he", "was", "not", "an", "ill", "disposed", "young", "man"};
  std::vector<int> pocketsphinx{21, 33, 56, 115, 130, 148, 212, 233};

  // Reads the recording and computes its features: false with the reason.
  bool load(std::string* error) {
    std::vector<std::int16_t> samples;
    return refalign::read_wav16k("/usr/share/pocketsphinx/test/data/librivox/"
                                 "sense_and_sensibility_01_austen_64kb-0880.wav",
                                 &samples, error) &&
           refalign::engine_features(samples, &frames, error);
  }
};

}  // namespace refalign_test
