// The score fitter's table of rejection features (scorefit --target nonsense reads it): the table
// read for the answers of a small set, then, when both classes are there, the off-topic models
// fitted on what was read.
#include <string>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "tools/scorefit/answer_set.h"
#include "tools/scorefit/nonsense.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::string text = in.rest();
  static const std::vector<scorefit::answer> set = scorefit::answer_set(2);
  std::vector<bool> found;
  const auto rej = scorefit::read_rej_table(text, set.size(), &found);
  scorefit::fit_nonsense(set, rej, found);
  return 0;
}
