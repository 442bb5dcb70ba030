// A CRF model image as the taggers' init reads it from a resource's bytes: read, and when it
// reads, tag a short sequence of as many columns as the model has (labels and marginals).
#include <string>

#include "engine/features/alg/crf.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  alg::crf_model model;
  std::string why;
  if (!alg::crf_model::read(data, size, &model, &why)) return 0;
  alg::crf_tagger tagger(&model);
  for (const char* word : {"the", "cat", "sat"}) {
    std::string line = word;
    for (int c = 1; c < model.columns; ++c) line += " NN";
    tagger.add(line);
  }
  if (!tagger.parse()) return 0;
  for (std::size_t t = 0; t < tagger.size(); ++t) {
    (void)tagger.label(t);
    for (int y = 0; y < static_cast<int>(model.labels.size()); ++y) (void)tagger.prob(t, y);
  }
  return 0;
}
