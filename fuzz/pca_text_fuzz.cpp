// The paper's principal-component mapping text of the single-phone posterior features: the model
// parsed (names, means, rows) and applied to a fixed set of inputs.
#include <map>
#include <string>

#include "engine/features/fixtxt/fixtxt_posterior.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::map<std::string, float> input{{"aa", 0.5f}, {"b", -1.0f}, {"zh", 2.0f}};
  std::map<std::string, float> output;
  eftr::mapping_coef_prep::reduce_ftr_pca(in.rest(), input, &output);
  return 0;
}
