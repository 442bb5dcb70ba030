#pragma once
// Tests only: the tally of the tone checks on held-out readings. Each phrase is judged twice
// against the paper's tones: read right and read with one syllable in another tone. A final is
// right when its recognised tone is the one read; a changed syllable's goodness (tgpp) should be
// lower in the wrong reading than in the right one.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/decode/submods/tone_evaluate.h"

namespace submods_test {

// A final's verdict: the centre digit of its rec_tone (-1 when none) and its tgpp.
struct tone_verdict {
  int rec = -1;
  float tgpp = 1.0f;
};

inline int centre_digit(const std::string& label) {
  std::string l, c, r;
  decinvoke::tone_rec_base::split_tone_label(label, &l, &c, &r);
  return c.size() == 1 ? c[0] - '0' : -1;
}

struct tone_tally {
  int right = 0, finals = 0, lower = 0, pairs = 0;

  // One phrase: the verdicts on the right and on the wrong reading, the tones read in each.
  void add(const std::string& name, const std::vector<tone_verdict>& ok, const std::vector<tone_verdict>& bad,
           const std::vector<int>& tones, const std::vector<int>& bad_tones) {
    std::string line = name + ":";
    for (std::size_t k = 0; k < ok.size() && k < tones.size(); ++k) {
      ++finals;
      right += ok[k].rec == tones[k];
      line += " " + std::to_string(tones[k]) + "->" + std::to_string(ok[k].rec);
      if (k < bad.size() && k < bad_tones.size() && bad_tones[k] != tones[k]) {
        ++pairs;
        lower += bad[k].tgpp < ok[k].tgpp;
        char text[64];
        std::snprintf(text, sizeof text, " [tgpp %.2f, read as %d: %.2f]", ok[k].tgpp, bad_tones[k], bad[k].tgpp);
        line += text;
      }
    }
    std::printf("%s\n", line.c_str());
  }
  void print() const {
    std::printf("tones right: %d of %d finals; wrong-tone goodness lower: %d of %d\n", right, finals, lower, pairs);
  }
};

}  // namespace submods_test
