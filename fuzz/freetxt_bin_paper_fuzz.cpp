// The free-text factory's reading of a binary paper: the directory, the word-vector model entry
// (names, weight rows, biases) and the regression vectors. The first byte chooses an old paper.
#include <string>
#include <vector>

#include "engine/features/freetxt/freetxt_factory.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const bool old_paper = (in.byte() & 1) != 0;
  const std::string paper = in.rest();
  eftr::rbm_ww_model model;
  std::vector<float> ww, lso;
  eftr::read_word_vector_entries(paper.data(), static_cast<std::int32_t>(paper.size()), old_paper, "uni_model",
                                 "uni_ww", "uni_lso", &model, &ww, &lso);
  // A model entry on its own as well.
  eftr::rbm_ww_model direct;
  eftr::read_rbm_ww_model(paper.data(), static_cast<std::int32_t>(paper.size()), &direct);
  return 0;
}
