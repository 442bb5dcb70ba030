#pragma once
// Tests only: a stand-in n-gram toolkit. Training records the text and order and keeps a small
// fixed ARPA text (its first line names the order); copy-out hands it over. A failing step can be
// scripted (the paper tests bind it in place of the real toolkit to make training fail).
#include <string>
#include <vector>

#include "engine/lm/ngram.h"

namespace fake_ngram {

struct record {
  std::vector<std::string> texts;  // training texts in call order
  std::vector<int> orders;
  bool fail_train = false;
  bool fail_copy = false;
};
record& calls();

// The ARPA text a model of the order gets.
std::string arpa_of(int order);

const ngram_toolkit* toolkit();

}  // namespace fake_ngram
