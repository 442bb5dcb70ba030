// An SVM model's text as a paper carries it (the nonsense strategies load it into a new resource):
// the model read from the text, then, when it loads, one sample of its dimension scored by the
// classifier.
#include <string>
#include <vector>

#include "engine/res/models/svm_res.h"
#include "engine/res/svm/svm_classifier.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::string text = in.rest();
  sres::svm_res model;
  if (model.load_from_text_content(text.c_str()) != 0) return 0;
  const int dim = model.get_dim_count();
  if (dim <= 0 || dim > svm_sample::k_max_dim) return 0;
  std::vector<float> sample(static_cast<std::size_t>(dim), 0.5f);
  svm_classifier classifier;
  classifier.set_sample(sample.data(), dim);
  if (classifier.set_modul(&model) == 0) classifier.classify();
  return 0;
}
