#pragma once
// The score fitter's models and the text forms the engine's resource loaders read: ridge linear
// regression (the "cost_weight" form with its "ADD" intercept), a monotone piecewise-linear map
// by pool-adjacent-violators (the "pw" form, at most ten pieces over [-32767, 32767]) and logistic
// regression (a linear model whose value is the log-odds, in the "cost_weight" form too). All
// fits are deterministic: the same data give the same bytes.
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace scorefit {

// A linear model: value = sum(weights[i] * x[i]) + bias.
struct linear_model {
  std::vector<std::string> names;
  std::vector<double> weights;
  double bias = 0.0;
  double value(const std::vector<double>& x) const;
};

// Least squares with an L2 penalty lambda on the weights (not on the intercept). Rows of X are
// samples; every row has names.size() values. An empty set gives a zero model.
linear_model fit_ridge(const std::vector<std::string>& names, const std::vector<std::vector<double>>& x,
                       const std::vector<double>& y, double lambda);

// Logistic regression by full-batch gradient descent from zero (iterations steps of size rate,
// L2 penalty lambda on the weights): the model's value is the log-odds of label true.
linear_model fit_logistic(const std::vector<std::string>& names, const std::vector<std::vector<double>>& x,
                          const std::vector<bool>& label, double lambda, int iterations = 2000, double rate = 0.5);

// An epsilon-SVR model with an RBF kernel over min-max normalised features, as the engine's smor
// strategy computes it: value = sum(coef[k] * exp(-gamma * |z - sv[k]|^2)) - rho, where
// z[i] = (x[i] - min[i]) / (max[i] - min[i]) (0 for max = min).
struct svr_model {
  std::vector<std::string> names;
  std::vector<double> min, max;
  double gamma = 0.0, rho = 0.0;
  std::vector<double> coef;
  std::vector<std::vector<double>> sv;  // normalised, every dimension
  double value(const std::vector<double>& x) const;
};

// Fits the model with libsvm (epsilon-SVR, RBF with gamma 1 / dimensions, cost c, tube epsilon).
svr_model fit_svr(const std::vector<std::string>& names, const std::vector<std::vector<double>>& x,
                  const std::vector<double>& y, double c = 1.0, double epsilon = 0.1);

// A regression tree with linear leaves, as the engine's cart strategy reads it: each path is a list
// of conditions "name < threshold" or "name >= threshold" ending in the index of its leaf model.
struct cart_model {
  struct condition {
    std::string name;
    float threshold = 0.0f;
    bool at_least = false;  // ">=" (else "<")
  };
  struct path {
    std::vector<condition> conditions;
    std::size_t leaf = 0;
  };
  std::vector<path> paths;
  std::vector<linear_model> leaves;
  double value(const std::vector<std::string>& names, const std::vector<double>& x) const;
};

// Grows the tree to depth max_depth at most, each split the feature and float threshold that
// lowers the squared error of the two sides' means the most, with at least min_leaf samples a
// side; every leaf is a ridge model (penalty lambda) over its samples.
cart_model fit_cart(const std::vector<std::string>& names, const std::vector<std::vector<double>>& x,
                    const std::vector<double>& y, int max_depth = 3, std::size_t min_leaf = 20, double lambda = 1.0);

// A split-linear model as the engine's split-linear strategy computes it: grades over score
// ranges, each a linear model around centres mu with the inverse cross-product matrix of its
// centred samples; every grade's prediction sum(beta[i] * (x[i] - mu[i])) is weighted by the chance
// that it lies in the grade's range, and offset is added to the weighted mean (then clamped to
// [0, 5]). The centres carry the grade's intercept: beta . (mean - mu) is the grade's mean target
// less offset.
struct split_linear_model {
  struct grade {
    double lo = 0.0, hi = 0.0;  // the range of the grade's predictions (before offset)
    int count = 0;
    double var = 0.0;  // residual variance
    std::vector<double> beta, mu;
    std::vector<std::vector<double>> inverse;  // D x D, raw units
  };
  std::vector<std::string> names;
  double exponent = 1.0;
  double offset = 0.0;
  std::vector<grade> grades;
  double value(const std::vector<double>& x) const;
};

// Fits one ridge grade (penalty lambda on standardised columns) over the samples whose target
// lies in each range [lo, hi] of ranges; offset is the mean target. A range with fewer samples
// than features plus two is left out.
split_linear_model fit_split_linear(const std::vector<std::string>& names, const std::vector<std::vector<double>>& x,
                                    const std::vector<double>& y, const std::vector<std::pair<double, double>>& ranges,
                                    double lambda = 1.0);

// One piece of a piecewise-linear map: y = slope * x + intercept on [begin, end].
struct piece {
  double begin, end, slope, intercept;
};

// A non-decreasing map of x onto y: pool-adjacent-violators over the points sorted by x, its
// blocks' means joined by straight pieces, merged down to at most max_pieces pieces (the
// neighbouring pair whose merge changes the fit least goes first), flat below the first and above
// the last block, over [-32767, 32767]. No points give the identity.
std::vector<piece> fit_monotone(std::vector<double> x, std::vector<double> y, int max_pieces = 10);
double map_pieces(const std::vector<piece>& pieces, double x);

// Resource files of the engine's text form ("Norvane Resource File", a head, then the data).
std::string cost_weight_file(const std::string& name, const std::string& description, const linear_model& m);
std::string cart_file(const std::string& name, const std::string& description, const cart_model& m);
std::string svm_file(const std::string& name, const std::string& description, const svr_model& m);
// The split-linear text form ("Global:" with exponent, D and one group, then one "GradeN:" section
// a grade); the offset is the caller's and is not in the file.
std::string split_linear_file(const std::string& name, const std::string& description, const split_linear_model& m);
std::string pw_file(const std::string& name, const std::string& description, const std::string& item,
                    const std::vector<piece>& pieces);

// Spearman's rank correlation (average ranks for ties); 0 for fewer than two points or a constant
// side.
double spearman(const std::vector<double>& a, const std::vector<double>& b);

// ---- the answer set -------------------------------------------------------------------------

enum class edit_kind { substitution, omission, insertion, silence };

// One word of an answer: a word to speak, or a pause of pause_ms milliseconds.
struct spoken {
  std::string word;
  int pause_ms = 0;
};

// The words of text (letters, digits and apostrophes; lower-cased).
std::vector<std::string> words_of(const std::string& text);

// The answer to the words with round(rate * words) words edited by kind, the edited places drawn
// by rng; substitutes and insertions are drawn from pool, pauses last 400 to 800 ms.
std::vector<spoken> edit_answer(const std::vector<std::string>& words, double rate, edit_kind kind,
                                const std::vector<std::string>& pool, std::mt19937* rng);

// Indices of the sentences that go into training: 70 % of the distinct texts, drawn with seed
// (every copy of a text lands on the same side).
std::vector<bool> training_split(const std::vector<std::string>& texts, std::uint32_t seed);

}  // namespace scorefit
