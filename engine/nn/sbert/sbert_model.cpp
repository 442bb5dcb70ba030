/*
 * Passes loading on to bert_net with an error pointer that is never null, and compares two vectors
 * by their direction alone.
 */
#include "engine/nn/sbert/sbert_model.h"

#include <cmath>

#include "engine/nn/sbert/bert_net.h"

namespace sbert {

std::unique_ptr<model> model::load(const std::string& folder, std::string* error) { return load(folder, "", error); }

std::unique_ptr<model> model::load(const std::string& folder, const std::string& record_folder, std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  return bert_net::open(folder, record_folder, error);
}

double cosine(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size() || a.empty()) return 0.0;
  double ab = 0.0, aa = 0.0, bb = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Widened to double before multiplying, so rounding stays small over many dimensions.
    ab += static_cast<double>(a[i]) * b[i];
    aa += static_cast<double>(a[i]) * a[i];
    bb += static_cast<double>(b[i]) * b[i];
  }
  if (aa <= 0.0 || bb <= 0.0) return 0.0;
  // [3, 4] and [4, 3] give 24 / sqrt(25 * 25) = 0.96.
  return ab / std::sqrt(aa * bb);
}

}  // namespace sbert
