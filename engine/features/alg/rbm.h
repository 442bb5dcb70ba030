#pragma once
// The restricted-Boltzmann-machine transform of the word-vector features: one pass from the
// visible layer (a hit vector over a model's vocabulary) to its hidden units. Hidden unit i is
// f(b[i] + sum over j < D of v[j] * W[i][j]) with D the length of the input; the sum starts from
// the bias and is rounded to single precision after every product is added, in visible order, so
// a given input gives the same activations bit for bit. No training, sampling or downward pass.
//
// The model is the caller's: every weight row must hold at least D values and the bias one value
// per row (freetxt_calculator_base::rbm_regression refuses other models before the pass; a row
// shorter than the input adds only the products it has).
#include <cmath>
#include <cstddef>
#include <vector>

namespace alg {

// The logistic activation 1 / (e^(-x) + 1) in single precision.
struct sigmoid {
  float operator()(float x) const { return 1.0f / (std::exp(-x) + 1.0f); }
};

template <class Activation>
class rbm {
 public:
  virtual ~rbm() = default;

  // The activations of the weight rows' hidden units for input v, one per row.
  std::vector<float> propagate_up(const std::vector<std::vector<float>>& weights, const std::vector<float>& bias,
                                  const std::vector<float>& v) const {
    std::vector<float> h;
    h.reserve(weights.size());
    const Activation f;
    for (std::size_t i = 0; i < weights.size(); ++i) {
      const std::vector<float>& row = weights[i];
      float s = i < bias.size() ? bias[i] : 0.0f;
      const std::size_t d = v.size() < row.size() ? v.size() : row.size();
      for (std::size_t j = 0; j < d; ++j) {
        const float product = v[j] * row[j];
        s = s + product;
      }
      h.push_back(f(s));
    }
    return h;
  }
  // The same for a model holding `weights` and `bias`.
  template <class Model>
  std::vector<float> propagate_up(const Model& model, const std::vector<float>& v) const {
    return propagate_up(model.weights, model.bias, v);
  }
};

}  // namespace alg
