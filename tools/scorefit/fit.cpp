/*
 * Fits small regression models, applies them and writes them out as text resources. The linear
 * fits standardise their columns with moments, get their weights from solve or by gradient
 * descent, and turn them back to raw units, so that value() and the files take unscaled features.
 * The tree puts a ridge model in each leaf, and the split model blends one linear model per target
 * range. Columns are matched by position, so x must keep the order of names both in fitting and in
 * use. Several steps narrow to float on purpose, because the engine holds these numbers as floats.
 * The remaining helpers rank values, split text into words, edit answers and choose training
 * texts, with randomness coming only from a generator or seed given by the caller.
 */
#include "tools/scorefit/fit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <set>

#include <libsvm/svm.h>

namespace scorefit {

namespace {

// The outer bounds of a piecewise map; fit_monotone clamps its points into this range and runs its
// flat ends out to it.
constexpr double k_low = -32767.0, k_high = 32767.0;

// Solves a x = b in place (Gaussian elimination, partial pivoting); a near-zero pivot leaves that
// unknown 0.
std::vector<double> solve(std::vector<std::vector<double>> a, std::vector<double> b) {
  const std::size_t n = b.size();
  std::vector<double> x(n, 0.0);
  std::vector<bool> dead(n, false);
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t p = c;
    // Taking the largest remaining entry of the column as pivot keeps the factors f at or below 1
    // in size, which limits the growth of rounding errors.
    for (std::size_t r = c + 1; r < n; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
    if (std::fabs(a[p][c]) < 1e-12) {
      dead[c] = true;
      continue;
    }
    std::swap(a[p], a[c]);
    std::swap(b[p], b[c]);
    for (std::size_t r = c + 1; r < n; ++r) {
      const double f = a[r][c] / a[c][c];
      if (f == 0.0) continue;
      for (std::size_t k = c; k < n; ++k) a[r][k] -= f * a[c][k];
      b[r] -= f * b[c];
    }
  }
  // Back substitution from the last unknown. The test c-- > 0 lets the unsigned index reach 0
  // without wrapping. Dead unknowns hold 0 and so drop out of the sums.
  for (std::size_t c = n; c-- > 0;) {
    if (dead[c]) continue;
    double s = b[c];
    for (std::size_t k = c + 1; k < n; ++k) s -= a[c][k] * x[k];
    x[c] = s / a[c][c];
  }
  return x;
}

// Column means and standard deviations (0 for a constant column).
void moments(const std::vector<std::vector<double>>& x, std::size_t d, std::vector<double>* mean,
             std::vector<double>* sd) {
  mean->assign(d, 0.0);
  sd->assign(d, 0.0);
  // Without rows both vectors stay at zero, so callers see d constant columns and nothing is
  // divided by zero.
  if (x.empty()) return;
  for (const auto& row : x)
    for (std::size_t j = 0; j < d; ++j) (*mean)[j] += row[j];
  for (double& m : *mean) m /= static_cast<double>(x.size());
  for (const auto& row : x)
    for (std::size_t j = 0; j < d; ++j) (*sd)[j] += (row[j] - (*mean)[j]) * (row[j] - (*mean)[j]);
  // Divides by the row count, not by one less. Rounding in the mean can leave a tiny deviation on
  // a constant column, and dividing by it would blow the column up, so it is set to exactly 0, the
  // value callers test for. The limit grows with the mean: for a mean of 5000 it is 5e-6.
  for (std::size_t j = 0; j < d; ++j) {
    (*sd)[j] = std::sqrt((*sd)[j] / static_cast<double>(x.size()));
    // A column constant but for rounding is constant.
    if (!std::isfinite((*sd)[j]) || (*sd)[j] <= 1e-9 * std::max(1.0, std::fabs((*mean)[j]))) (*sd)[j] = 0.0;
  }
}

// Nine significant digits are enough for a 32-bit float to survive being written and read back.
std::string number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

// The common head of the resource files, ending where the data begins. svm_file builds its own
// because it needs more keys ahead of [data].
std::string head(const std::string& name, int type, const std::string& description) {
  return "Norvane Resource File\n[head]\nname = " + name + "\nres_type = " + std::to_string(type) +
         "\nversion = 1.0.0.0\ndescription = " + description + "\n\n[data]\n";
}

// Ranks from 1, with tied values sharing the average of their places: 10, 20, 20, 30 gives 1, 2.5,
// 2.5, 4. For the tie i = 1 and j = 2, so avg is 1.5 + 1.
std::vector<double> ranks(const std::vector<double>& v) {
  std::vector<std::size_t> order(v.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return v[a] < v[b]; });
  std::vector<double> r(v.size());
  for (std::size_t i = 0; i < order.size();) {
    std::size_t j = i;
    while (j + 1 < order.size() && v[order[j + 1]] == v[order[i]]) ++j;
    const double avg = (static_cast<double>(i) + static_cast<double>(j)) / 2.0 + 1.0;
    for (std::size_t k = i; k <= j; ++k) r[order[k]] = avg;
    i = j + 1;
  }
  return r;
}

}  // namespace

double linear_model::value(const std::vector<double>& x) const {
  double s = bias;
  // Stops at the shorter of the two vectors, so a feature absent from the end of x counts as 0.
  for (std::size_t i = 0; i < weights.size() && i < x.size(); ++i) s += weights[i] * x[i];
  return s;
}

// Solves the normal equations (Z'Z + lambda I) w = Z'(y - mean) on standardised columns Z. The
// sums are not divided by the row count, so a given lambda weighs less as rows are added. The
// intercept carries no penalty. Empty input or unequal sizes give a model with zero weights.
linear_model fit_ridge(const std::vector<std::string>& names, const std::vector<std::vector<double>>& x,
                       const std::vector<double>& y, double lambda) {
  const std::size_t d = names.size();
  linear_model m;
  m.names = names;
  m.weights.assign(d, 0.0);
  if (x.empty() || y.size() != x.size()) return m;
  std::vector<double> mean, sd;
  moments(x, d, &mean, &sd);
  const double ybar = std::accumulate(y.begin(), y.end(), 0.0) / static_cast<double>(y.size());
  // On standardised columns, so that one penalty fits every scale; a constant column stays 0.
  std::vector<std::vector<double>> a(d, std::vector<double>(d, 0.0));
  std::vector<double> b(d, 0.0);
  for (std::size_t n = 0; n < x.size(); ++n) {
    for (std::size_t i = 0; i < d; ++i) {
      if (sd[i] == 0.0) continue;
      const double zi = (x[n][i] - mean[i]) / sd[i];
      b[i] += zi * (y[n] - ybar);
      for (std::size_t j = 0; j < d; ++j)
        if (sd[j] != 0.0) a[i][j] += zi * (x[n][j] - mean[j]) / sd[j];
    }
  }
  // A constant column has only lambda on its diagonal and 0 on the right, so its weight comes out
  // 0. With lambda 0 it meets the near-zero pivot rule in solve, with the same result.
  for (std::size_t i = 0; i < d; ++i) a[i][i] += lambda;
  const std::vector<double> w = solve(a, b);
  // Back to raw units: w (x - mean) / sd splits into a weight w / sd and a shift of the bias. With
  // w = 2, sd = 4, mean = 10 and ybar = 3 the weight is 0.5 and the bias 3 - 5 = -2, so x = 10
  // gives 3 again.
  m.bias = ybar;
  for (std::size_t i = 0; i < d; ++i) {
    if (sd[i] == 0.0) continue;
    m.weights[i] = w[i] / sd[i];
    m.bias -= m.weights[i] * mean[i];
  }
  return m;
}

// Logistic regression by gradient descent over the full set of rows, from zero weights and for a
// fixed number of iterations without a convergence test, so equal input gives equal weights.
// value() of the result is the log-odds; the caller has to apply the logistic function to get a
// probability.
linear_model fit_logistic(const std::vector<std::string>& names, const std::vector<std::vector<double>>& x,
                          const std::vector<bool>& label, double lambda, int iterations, double rate) {
  const std::size_t d = names.size();
  linear_model m;
  m.names = names;
  m.weights.assign(d, 0.0);
  if (x.empty() || label.size() != x.size()) return m;
  std::vector<double> mean, sd;
  moments(x, d, &mean, &sd);
  std::vector<double> w(d, 0.0);
  double b = 0.0;
  const double n = static_cast<double>(x.size());
  for (int it = 0; it < iterations; ++it) {
    std::vector<double> g(d, 0.0);
    double gb = 0.0;
    for (std::size_t k = 0; k < x.size(); ++k) {
      double z = b;
      for (std::size_t j = 0; j < d; ++j)
        if (sd[j] != 0.0) z += w[j] * (x[k][j] - mean[j]) / sd[j];
      const double p = 1.0 / (1.0 + std::exp(-z));
      // The derivative of the log loss by z is the predicted probability minus the label. In the
      // first round p is 0.5, so a positive row contributes -0.5 and a negative one 0.5.
      const double e = p - (label[k] ? 1.0 : 0.0);
      gb += e;
      for (std::size_t j = 0; j < d; ++j)
        if (sd[j] != 0.0) g[j] += e * (x[k][j] - mean[j]) / sd[j];
    }
    // Weights and bias change only after the whole pass, so row order matters no more than
    // rounding. The gradient is averaged over the rows, which makes lambda independent of their
    // number, unlike in fit_ridge; the bias is not penalised.
    b -= rate * gb / n;
    for (std::size_t j = 0; j < d; ++j) w[j] -= rate * (g[j] / n + lambda * w[j]);
  }
  m.bias = b;
  for (std::size_t j = 0; j < d; ++j) {
    if (sd[j] == 0.0) continue;
    m.weights[j] = w[j] / sd[j];
    m.bias -= m.weights[j] * mean[j];
  }
  return m;
}

double cart_model::value(const std::vector<std::string>& names, const std::vector<double>& x) const {
  // The first path whose conditions hold decides. The chosen leaf receives the whole of x, so x
  // must have a value for each of names, in the order the leaf was fitted with.
  for (const path& p : paths) {
    bool all = true;
    for (const condition& c : p.conditions) {
      const auto at = std::find(names.begin(), names.end(), c.name);
      // A condition on an unknown name sees 0. The value is narrowed to float because grow chose
      // its thresholds and divided its rows on floats; comparing doubles could send a value next
      // to a threshold to the other side.
      const float v = at == names.end() ? 0.0f : static_cast<float>(x[static_cast<std::size_t>(at - names.begin())]);
      all = all && (c.at_least ? v >= c.threshold : v < c.threshold);
    }
    if (all) return leaves[p.leaf].value(x);
  }
  // Reached when there are no paths, or when a NaN feature fails both kinds of comparison.
  return 0.0;
}

namespace {

// Grows the tree depth first. A node takes the split that most reduces the squared error around
// the two side means, although the leaves are then fitted as ridge models. conditions is the route
// from the root to this node. The lower side is grown first, which fixes the order of paths and
// leaves.
void grow(const std::vector<std::string>& names, const std::vector<std::vector<double>>& x, const std::vector<double>& y,
          const std::vector<std::size_t>& rows, std::vector<cart_model::condition> conditions, int depth,
          std::size_t min_leaf, double lambda, cart_model* out) {
  struct best_split {
    double gain = 0.0;
    std::size_t feature = 0;
    float threshold = 0.0f;
  } best;
  if (depth > 0 && rows.size() >= 2 * min_leaf) {
    double total = 0, total_sq = 0;
    for (std::size_t r : rows) {
      total += y[r];
      total_sq += y[r] * y[r];
    }
    const double n = static_cast<double>(rows.size());
    // The squared error around the mean comes from running sums, so a feature needs one pass after
    // sorting. For y = 1, 1, 5, 5 it is 52 - 144 / 4 = 16; cutting in the middle leaves 0 on both
    // sides, a gain of 16.
    const double sse = total_sq - total * total / n;
    for (std::size_t f = 0; f < names.size(); ++f) {
      std::vector<std::pair<float, double>> v;
      for (std::size_t r : rows) v.push_back({static_cast<float>(x[r][f]), y[r]});
      std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      double left = 0, left_sq = 0;
      for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        left += v[i].second;
        left_sq += v[i].second * v[i].second;
        const std::size_t nl = i + 1, nr = v.size() - nl;
        // Equal floats cannot be told apart by a threshold, so a cut between them is no candidate.
        // Neither is one that leaves a side with fewer than min_leaf rows.
        if (v[i].first == v[i + 1].first || nl < min_leaf || nr < min_leaf) continue;
        const double right = total - left, right_sq = total_sq - left_sq;
        const double split_sse = (left_sq - left * left / static_cast<double>(nl)) +
                                 (right_sq - right * right / static_cast<double>(nr));
        const double gain = sse - split_sse;
        // The small margin makes ties keep the earlier feature and the lower cut, and stops
        // rounding noise from passing as a gain.
        if (gain > best.gain + 1e-12) {
          // A float threshold between the two sides: the midpoint, or the upper side's smallest.
          float mid = static_cast<float>((static_cast<double>(v[i].first) + v[i + 1].first) / 2);
          // Between adjacent floats the midpoint can round down to the lower value; the test v <
          // threshold would then send the lower rows to the upper side.
          if (!(mid > v[i].first)) mid = v[i + 1].first;
          best = {gain, f, mid};
        }
      }
    }
  }
  // No gain means that depth or rows ran out, or that no cut helped. The node then becomes a leaf
  // with its own ridge model, and its path records the leaf's index.
  if (best.gain <= 0.0) {
    std::vector<std::vector<double>> lx;
    std::vector<double> ly;
    for (std::size_t r : rows) {
      lx.push_back(x[r]);
      ly.push_back(y[r]);
    }
    out->leaves.push_back(fit_ridge(names, lx, ly, lambda));
    out->paths.push_back({std::move(conditions), out->leaves.size() - 1});
    return;
  }
  std::vector<std::size_t> below, above;
  // Divides the rows with the same float comparison that cart_model::value uses, so a training row
  // later reaches the leaf it was fitted in.
  for (std::size_t r : rows) (static_cast<float>(x[r][best.feature]) < best.threshold ? below : above).push_back(r);
  auto with = [&](bool at_least) {
    std::vector<cart_model::condition> c = conditions;
    c.push_back({names[best.feature], best.threshold, at_least});
    return c;
  };
  grow(names, x, y, below, with(false), depth - 1, min_leaf, lambda, out);
  grow(names, x, y, above, with(true), depth - 1, min_leaf, lambda, out);
}

}  // namespace

cart_model fit_cart(const std::vector<std::string>& names, const std::vector<std::vector<double>>& x,
                    const std::vector<double>& y, int max_depth, std::size_t min_leaf, double lambda) {
  cart_model m;
  std::vector<std::size_t> rows(x.size());
  std::iota(rows.begin(), rows.end(), 0);
  // Depth is capped at 3, hence at most 8 leaves, whatever the caller asks for. A min_leaf of 0
  // becomes 1, so that no side of a split is empty. Without rows the tree is one leaf with zero
  // weights.
  grow(names, x, y, rows, {}, std::min(max_depth, 3), std::max<std::size_t>(min_leaf, 1), lambda, &m);
  return m;
}

double svr_model::value(const std::vector<double>& x) const {
  std::vector<double> z(names.size(), 0.0);
  // Scales with the bounds kept from training and the same float rounding as fit_svr. Values
  // beyond those bounds are not clipped, so z may lie outside 0 to 1; a constant feature gives 0.
  for (std::size_t i = 0; i < z.size() && i < x.size(); ++i) {
    const double span = max[i] - min[i];
    z[i] = span == 0 ? 0.0 : static_cast<double>(static_cast<float>((x[i] - min[i]) / span));
  }
  // libsvm's decision function is the sum of coefficient times kernel, minus rho. Without support
  // vectors the result is just -rho.
  double s = -rho;
  for (std::size_t k = 0; k < sv.size(); ++k) {
    double d = 0.0;
    for (std::size_t i = 0; i < z.size(); ++i) d += (z[i] - sv[k][i]) * (z[i] - sv[k][i]);
    s += coef[k] * std::exp(-gamma * d);
  }
  return s;
}

svr_model fit_svr(const std::vector<std::string>& names, const std::vector<std::vector<double>>& x,
                  const std::vector<double>& y, double c, double epsilon) {
  svr_model m;
  m.names = names;
  const std::size_t d = names.size();
  m.min.assign(d, 0.0);
  m.max.assign(d, 0.0);
  // One over the number of features suits columns scaled to 0 to 1: the squared distance between
  // two training rows then grows with d, and gamma cancels that growth.
  m.gamma = d ? 1.0 / static_cast<double>(d) : 0.0;
  if (x.empty() || y.size() != x.size() || d == 0) return m;
  for (std::size_t i = 0; i < d; ++i) {
    m.min[i] = m.max[i] = x[0][i];
    for (const auto& r : x) {
      m.min[i] = std::min(m.min[i], r[i]);
      m.max[i] = std::max(m.max[i], r[i]);
    }
    // The engine keeps the bounds as floats.
    m.min[i] = static_cast<float>(m.min[i]);
    m.max[i] = static_cast<float>(m.max[i]);
  }
  // Dense rows (every dimension, zeros too) so that every support vector lists every dimension.
  std::vector<std::vector<svm_node>> nodes(x.size(), std::vector<svm_node>(d + 1));
  std::vector<svm_node*> rows(x.size());
  // libsvm takes the targets through a pointer to non-const double, hence the copy of y.
  std::vector<double> targets(y);
  for (std::size_t n = 0; n < x.size(); ++n) {
    for (std::size_t i = 0; i < d; ++i) {
      const double span = m.max[i] - m.min[i];
      nodes[n][i] = {static_cast<int>(i) + 1, span == 0 ? 0.0 : static_cast<double>(static_cast<float>((x[n][i] - m.min[i]) / span))};
    }
    // libsvm reads a row up to the node with index -1, which is why rows have d + 1 nodes; feature
    // indices start at 1.
    nodes[n][d] = {-1, 0.0};
    rows[n] = nodes[n].data();
  }
  svm_problem problem{static_cast<int>(x.size()), targets.data(), rows.data()};
  svm_parameter p{};
  p.svm_type = EPSILON_SVR;
  p.kernel_type = RBF;
  p.gamma = m.gamma;
  p.C = c;
  // p is the width of the tube within which errors cost nothing, while eps is the solver's
  // stopping tolerance; the epsilon argument belongs to p.
  p.p = epsilon;
  p.eps = 1e-3;
  p.cache_size = 64;
  p.shrinking = 1;
  // Silences the solver's progress output. The setting is global to libsvm, so it holds for later
  // training in the process too.
  svm_set_print_string_function([](const char*) {});
  // A message instead of null means that libsvm rejects the parameters, for example c = 0. The
  // model returned then has its bounds and gamma but no support vectors.
  if (svm_check_parameter(&problem, &p) != nullptr) return m;
  svm_model* model = svm_train(&problem, &p);
  if (!model) return m;
  m.rho = model->rho[0];
  // The support vectors of a freshly trained model point into nodes, so their values are copied
  // out while nodes is still alive.
  for (int k = 0; k < model->l; ++k) {
    m.coef.push_back(model->sv_coef[0][k]);
    std::vector<double> v(d, 0.0);
    for (const svm_node* node = model->SV[k]; node->index != -1; ++node)
      if (node->index >= 1 && static_cast<std::size_t>(node->index) <= d) v[static_cast<std::size_t>(node->index) - 1] = node->value;
    m.sv.push_back(std::move(v));
  }
  svm_free_and_destroy_model(&model);
  return m;
}

// Isotonic regression turned into line pieces. Neighbouring groups whose means fall are pooled
// until the means no longer decrease, each group becomes a knot, knots are thinned to the number
// of pieces wanted, and straight lines join them with flat ends outside. Empty or unequal input,
// or max_pieces below 1, gives the identity map.
std::vector<piece> fit_monotone(std::vector<double> x, std::vector<double> y, int max_pieces) {
  if (x.empty() || x.size() != y.size() || max_pieces < 1) return {{k_low, k_high, 1.0, 0.0}};
  // Points by x, equal x pooled: (x, sum y, count).
  // The engine keeps 32-bit floats: points are pooled by their float value.
  auto as_float = [](double v) { return static_cast<double>(static_cast<float>(v)); };
  std::map<double, std::pair<double, double>> by_x;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double xi = as_float(std::clamp(x[i], k_low, k_high));
    by_x[xi].first += y[i];
    by_x[xi].second += 1.0;
  }
  struct block {
    double xsum, ysum, w;
  };
  std::vector<block> blocks;
  for (const auto& [xi, s] : by_x) {
    // Works through x upwards. For x = 1, 2, 3 with y = 1, 3, 2 the last two groups fall from 3 to
    // 2 and merge into a knot at x = 2.5, y = 2.5. The loop then looks further back, because a
    // merge lowers the mean and can put it below an earlier group; here 1 <= 2.5 ends it.
    blocks.push_back({xi * s.second, s.first, s.second});
    while (blocks.size() > 1) {
      const block& a = blocks[blocks.size() - 2];
      const block& c = blocks.back();
      if (a.ysum / a.w <= c.ysum / c.w) break;
      const block merged{a.xsum + c.xsum, a.ysum + c.ysum, a.w + c.w};
      blocks.pop_back();
      blocks.back() = merged;
    }
  }
  struct knot {
    double x, y, w;
  };
  std::vector<knot> knots;
  for (const block& b : blocks) {
    const double kx = as_float(b.xsum / b.w);
    if (!knots.empty() && kx <= knots.back().x) {
      // The same float as the knot before: one knot (the pooled y stays non-decreasing).
      knot& k = knots.back();
      k.y = (k.y * k.w + b.ysum) / (k.w + b.w);
      k.w += b.w;
      continue;
    }
    knots.push_back({kx, b.ysum / b.w, b.w});
  }
  // At most max_pieces - 1 knots (two flat ends and the joins between knots).
  const std::size_t keep = static_cast<std::size_t>(std::max(1, max_pieces - 1));
  while (knots.size() > keep) {
    if (knots.size() <= 2) {
      // With two knots left there is no inner one to judge, so the one resting on fewer points
      // goes, and on equal weight the second.
      knots.erase(knots.begin() + (knots[0].w < knots[1].w ? 0 : 1));
      continue;
    }
    std::size_t best = 1;
    double best_cost = -1.0;
    for (std::size_t k = 1; k + 1 < knots.size(); ++k) {
      // The cost of dropping an inner knot is its weight times its vertical distance from the line
      // between its neighbours. Removing knots cannot break the rise, since what remains of a
      // non-decreasing sequence is still non-decreasing.
      const knot &l = knots[k - 1], &c = knots[k], &r = knots[k + 1];
      const double t = (c.x - l.x) / (r.x - l.x);
      const double cost = c.w * std::fabs(c.y - (l.y + t * (r.y - l.y)));
      if (best_cost < 0 || cost < best_cost) {
        best_cost = cost;
        best = k;
      }
    }
    knots.erase(knots.begin() + static_cast<std::ptrdiff_t>(best));
  }
  std::vector<piece> out;
  if (knots.front().x > k_low) out.push_back({k_low, knots.front().x, 0.0, knots.front().y});
  for (std::size_t k = 0; k + 1 < knots.size(); ++k) {
    const knot &a = knots[k], &b = knots[k + 1];
    // Knots have strictly increasing x after the float pooling above, so the divisor is not zero.
    // The intercept makes the line pass through both knots, and neighbouring pieces meet there.
    const double slope = (b.y - a.y) / (b.x - a.x);
    out.push_back({a.x, b.x, slope, a.y - slope * a.x});
  }
  if (knots.back().x < k_high) out.push_back({knots.back().x, k_high, 0.0, knots.back().y});
  if (out.empty()) out.push_back({k_low, k_high, 0.0, knots.front().y});
  return out;
}

namespace {

// Written with erfc because 1 + erf would lose its digits to cancellation far down the lower tail.
double normal_cdf(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

}  // namespace

// Blends the predictions of the grades. A grade counts for more when its prediction is likely to
// fall in its own target range and when x lies near the data it was fitted on. Predictions and
// range bounds are relative to offset, which is added at the end before the result is held within
// 0 to 5.
double split_linear_model::value(const std::vector<double>& x) const {
  const std::size_t d = names.size();
  double num = 0.0, den = 0.0;
  bool any = false;
  for (const grade& g : grades) {
    std::vector<double> dev(d, 0.0);
    double y = 0.0;
    for (std::size_t i = 0; i < d && i < x.size(); ++i) {
      dev[i] = x[i] - g.mu[i];
      y += g.beta[i] * dev[i];
    }
    double q = 0.0;
    for (std::size_t i = 0; i < d; ++i)
      for (std::size_t j = 0; j < d; ++j) q += dev[i] * g.inverse[j][i] * dev[j];
    // v is the variance of the fitted mean in units of the residual variance: 1 / count for the
    // centre plus a term that grows with the distance of x from mu.
    const double v = (g.count != 0 ? 1.0 / g.count : 0.0) + q;
    const double vv = v * g.var;
    if (!(vv > 0)) continue;
    // Adding the residual variance turns the spread of the mean into the spread of a single new
    // answer, which is what the range probability needs.
    const double se = std::sqrt(vv + g.var);
    double p = normal_cdf((g.hi - y) / se) - normal_cdf((g.lo - y) / se);
    // A grade with less than a 2.5 % chance of holding the answer gets weight 0.
    if (p < 0.025) p = 0.0;
    // As vv is v times var, this equals sqrt(p / v): p = 0.5 and v = 0.02 give a weight of 5.
    const double w = std::sqrt(g.var * p / vv);
    if (w > 0) any = true;
    const double u = std::pow(w, exponent);
    num += u * y;
    den += u;
  }
  // When no grade has a positive weight there is nothing to average, and the result is 0 without
  // the offset.
  if (!any || den == 0.0) return 0.0;
  return std::clamp(num / den + offset, 0.0, 5.0);
}

split_linear_model fit_split_linear(const std::vector<std::string>& names, const std::vector<std::vector<double>>& x,
                                    const std::vector<double>& y, const std::vector<std::pair<double, double>>& ranges,
                                    double lambda) {
  const std::size_t d = names.size();
  split_linear_model m;
  m.names = names;
  if (x.empty() || y.size() != x.size()) return m;
  m.offset = std::accumulate(y.begin(), y.end(), 0.0) / static_cast<double>(y.size());
  for (const auto& [lo, hi] : ranges) {
    std::vector<std::vector<double>> gx;
    std::vector<double> gy;
    // Both ends of a range are included, so a target on a bound shared by two ranges trains both
    // grades.
    for (std::size_t n = 0; n < x.size(); ++n)
      if (y[n] >= lo && y[n] <= hi) {
        gx.push_back(x[n]);
        gy.push_back(y[n]);
      }
    std::vector<double> mean, sd;
    moments(gx, d, &mean, &sd);
    const std::size_t live = static_cast<std::size_t>(std::count_if(sd.begin(), sd.end(), [](double v) { return v != 0.0; }));
    // Requires at least one degree of freedom for the residual variance after the intercept and
    // the live weights. It also passes over a range without rows before the division below. A
    // range passed over leaves no grade, so grades can be fewer than ranges.
    if (gx.size() < live + 2) continue;
    const double ybar = std::accumulate(gy.begin(), gy.end(), 0.0) / static_cast<double>(gy.size());
    // Ridge on standardised columns, as fit_ridge; the inverse of the penalised cross-product
    // matrix goes back to raw units with the columns' deviations.
    std::vector<std::vector<double>> a(d, std::vector<double>(d, 0.0));
    std::vector<double> b(d, 0.0);
    for (std::size_t n = 0; n < gx.size(); ++n)
      for (std::size_t i = 0; i < d; ++i) {
        if (sd[i] == 0.0) continue;
        const double zi = (gx[n][i] - mean[i]) / sd[i];
        b[i] += zi * (gy[n] - ybar);
        for (std::size_t j = 0; j < d; ++j)
          if (sd[j] != 0.0) a[i][j] += zi * (gx[n][j] - mean[j]) / sd[j];
      }
    // A constant column has a row and column of zeros; a 1 on the diagonal keeps the matrix
    // invertible without touching the other unknowns.
    for (std::size_t i = 0; i < d; ++i) a[i][i] += sd[i] == 0.0 ? 1.0 : lambda;
    const std::vector<double> w = solve(a, b);
    split_linear_model::grade g;
    g.lo = lo - m.offset;
    g.hi = hi - m.offset;
    g.count = static_cast<int>(gx.size());
    g.beta.assign(d, 0.0);
    g.inverse.assign(d, std::vector<double>(d, 0.0));
    for (std::size_t i = 0; i < d; ++i)
      if (sd[i] != 0.0) g.beta[i] = w[i] / sd[i];
    // Solving against unit vector j gives column j of the inverse. Dividing by both deviations
    // lets value() use raw differences: z_i is dev_i / sd_i, so the factors move into the matrix.
    for (std::size_t j = 0; j < d; ++j) {
      if (sd[j] == 0.0) continue;
      std::vector<double> unit(d, 0.0);
      unit[j] = 1.0;
      const std::vector<double> col = solve(a, unit);
      for (std::size_t i = 0; i < d; ++i)
        if (sd[i] != 0.0) g.inverse[j][i] = col[i] / (sd[i] * sd[j]);
    }
    double sse = 0.0;
    for (std::size_t n = 0; n < gx.size(); ++n) {
      double r = gy[n] - ybar;
      for (std::size_t i = 0; i < d; ++i) r -= g.beta[i] * (gx[n][i] - mean[i]);
      sse += r * r;
    }
    // Divides by rows less live columns less one. The floor keeps a perfect fit from having zero
    // variance, which value() would pass over as a grade.
    g.var = std::max(sse / static_cast<double>(std::max<std::size_t>(1, gx.size() - live - 1)), 1e-6);
    // The centres move along beta so that the grade's prediction carries its mean target.
    double norm = 0.0;
    for (double v : g.beta) norm += v * v;
    g.mu = mean;
    if (norm > 0.0)
      for (std::size_t i = 0; i < d; ++i) g.mu[i] = mean[i] - g.beta[i] * (ybar - m.offset) / norm;
    m.grades.push_back(std::move(g));
  }
  return m;
}

// At a bound shared by two pieces the first one is used. An x outside the pieces comes back
// unchanged.
double map_pieces(const std::vector<piece>& pieces, double x) {
  for (const piece& p : pieces)
    if (x >= p.begin && x <= p.end) return p.slope * x + p.intercept;
  return x;
}

std::string cost_weight_file(const std::string& name, const std::string& description, const linear_model& m) {
  std::string text = head(name, 2, description);
  for (std::size_t i = 0; i < m.names.size(); ++i) text += m.names[i] + "\t" + number(m.weights[i]) + "\n";
  // The bias is written as a row named ADD after the features.
  text += "ADD\t" + number(m.bias) + "\n";
  return text;
}

std::string cart_file(const std::string& name, const std::string& description, const cart_model& m) {
  std::string text = head(name, 28, description);
  for (const cart_model::path& p : m.paths) {
    std::string line;
    for (const auto& c : p.conditions)
      line += c.name + (c.at_least ? ">=" : "<") + number(c.threshold) + "|";
    // A path without conditions (one leaf) holds for every answer.
    if (p.conditions.empty() && !m.leaves[p.leaf].names.empty())
      line += m.leaves[p.leaf].names.front() + ">=" + number(-3.4028234e38) + "|";
    // The substr drops the "|" after the last condition, giving lines such as "a<0.5|b>=2", a tab
    // and LR3. Labels count from 1 and leaves from 0; the leaf sections below use the same
    // numbering.
    text += line.substr(0, line.size() - 1) + "\tLR" + std::to_string(p.leaf + 1) + "\n";
  }
  for (std::size_t k = 0; k < m.leaves.size(); ++k) {
    text += "LR" + std::to_string(k + 1) + ":\n";
    const linear_model& l = m.leaves[k];
    for (std::size_t i = 0; i < l.names.size(); ++i) text += l.names[i] + "\t" + number(l.weights[i]) + "\n";
    text += "ADD\t" + number(l.bias) + "\n";
  }
  return text;
}

std::string svm_file(const std::string& name, const std::string& description, const svr_model& m) {
  // The head: kernel 2 (RBF) with gamma as the second parameter, the sizes and rho.
  std::string text = "Norvane Resource File\n[head]\nname = " + name + "\nres_type = 10\nversion = 1.0.0.0\ndescription = " +
                     description + "\nparameter_list = 2 0 " + number(m.gamma) + " 0 0 0\ndim_count = " +
                     std::to_string(m.names.size()) + "\ntrain_sample_amount = 0\nsupport_vector = " +
                     std::to_string(m.coef.size()) + "\nthreshold = " + number(m.rho) + "\n\n[data]\n";
  // Writes one line of values by feature, such as "max = 1:0.5 2:3", counting from 1 as in the
  // support vector lines.
  auto list = [&](const char* key, auto value) {
    text += std::string(key) + " =";
    for (std::size_t i = 0; i < m.names.size(); ++i) text += " " + std::to_string(i + 1) + ":" + value(i);
    text += "\n";
  };
  list("ftrname", [&](std::size_t i) { return m.names[i]; });
  list("max", [&](std::size_t i) { return number(m.max[i]); });
  list("min", [&](std::size_t i) { return number(m.min[i]); });
  text += "threshold = " + number(m.rho) + "\n";
  // A line per support vector: its coefficient, then each dimension with its index, zeros
  // included.
  for (std::size_t k = 0; k < m.coef.size(); ++k) {
    text += number(m.coef[k]);
    for (std::size_t i = 0; i < m.sv[k].size(); ++i) text += " " + std::to_string(i + 1) + ":" + number(m.sv[k][i]);
    text += "\n";
  }
  return text;
}

// Writes the grades with headings from 1 and the prefix Model_ from 0. Range bounds and mu are
// relative to the model's offset, which is not part of this text. A feature's line holds its beta,
// its mu and its row of the inverse matrix.
std::string split_linear_file(const std::string& name, const std::string& description, const split_linear_model& m) {
  std::string text = head(name, 12, description) + "Global:\n" + number(m.exponent) + " " +
                     std::to_string(m.names.size()) + " 1\n";
  for (std::size_t k = 0; k < m.grades.size(); ++k) {
    const split_linear_model::grade& g = m.grades[k];
    const std::string p = "Model_" + std::to_string(k) + "_";
    text += "Grade" + std::to_string(k + 1) + ":\n" + p + "Score_Range::\n" + number(g.lo) + " " + number(g.hi) + "\n" + p +
            "Case_Count::\n" + std::to_string(g.count) + "\n" + p + "Var::\n" + number(g.var) + "\n" + p + "Coeffients::\n";
    for (std::size_t i = 0; i < m.names.size(); ++i) {
      text += m.names[i] + " " + number(g.beta[i]) + " " + number(g.mu[i]);
      for (std::size_t j = 0; j < m.names.size(); ++j) text += " " + number(g.inverse[i][j]);
      text += "\n";
    }
    text += "ADD 0\n";
  }
  return text;
}

std::string pw_file(const std::string& name, const std::string& description, const std::string& item,
                    const std::vector<piece>& pieces) {
  std::string text = head(name, 26, description) + "~s " + item + "\n";
  // The line order is slope, intercept, begin, end, while a piece is built with its bounds first.
  for (const piece& p : pieces)
    text += number(p.slope) + " " + number(p.intercept) + " " + number(p.begin) + " " + number(p.end) + "\n";
  return text;
}

// The ordinary correlation of the two rank lists. For 1, 2, 3 against 10, 30, 20 the ranks are 1,
// 2, 3 and 1, 3, 2, giving 1 / sqrt(2 * 2) = 0.5. Unequal sizes, fewer than two values or a list
// with one repeated value give 0.
double spearman(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size() || a.size() < 2) return 0.0;
  const std::vector<double> ra = ranks(a), rb = ranks(b);
  const double n = static_cast<double>(a.size());
  const double ma = std::accumulate(ra.begin(), ra.end(), 0.0) / n;
  const double mb = std::accumulate(rb.begin(), rb.end(), 0.0) / n;
  double sab = 0, saa = 0, sbb = 0;
  for (std::size_t i = 0; i < ra.size(); ++i) {
    sab += (ra[i] - ma) * (rb[i] - mb);
    saa += (ra[i] - ma) * (ra[i] - ma);
    sbb += (rb[i] - mb) * (rb[i] - mb);
  }
  return saa == 0 || sbb == 0 ? 0.0 : sab / std::sqrt(saa * sbb);
}

// Lower-cases runs of letters, digits and apostrophes: "Don't stop-it" gives don't, stop, it.
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  for (char ch : text) {
    // std::isalnum is undefined for negative values, which a plain char can have, hence the cast.
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || ch == '\'') {
      cur += static_cast<char>(std::tolower(c));
    } else if (!cur.empty()) {
      out.push_back(cur);
      cur.clear();
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

std::vector<spoken> edit_answer(const std::vector<std::string>& words, double rate, edit_kind kind,
                                const std::vector<std::string>& pool, std::mt19937* rng) {
  const std::size_t n = words.size();
  // Rounds halves away from zero: a rate of 0.25 on 10 words edits 3.
  auto count = static_cast<std::size_t>(std::lround(rate * static_cast<double>(n)));
  count = std::min(count, n);
  // The edited places: the first count of a seeded shuffle (portable: rng() modulo, not a
  // library distribution).
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  // The shuffle comes before the draws that depend on kind. A generator in the same state
  // therefore picks the same places for the different kinds, and a lower rate picks a subset of
  // the places of a higher one.
  for (std::size_t i = n; i > 1; --i) std::swap(order[i - 1], order[(*rng)() % i]);
  const std::set<std::size_t> edited(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count));
  // Tries up to eight times for a word other than the given one, then settles for the first of the
  // pool, which may be the same word. An empty pool returns the word unchanged.
  auto draw = [&](const std::string& not_this) {
    if (pool.empty()) return not_this;
    for (int tries = 0; tries < 8; ++tries) {
      const std::string& w = pool[(*rng)() % pool.size()];
      if (w != not_this) return w;
    }
    return pool.front();
  };
  std::vector<spoken> out;
  for (std::size_t i = 0; i < n; ++i) {
    if (!edited.count(i)) {
      out.push_back({words[i], 0});
      continue;
    }
    switch (kind) {
      case edit_kind::substitution:
        out.push_back({draw(words[i]), 0});
        break;
      case edit_kind::omission:
        break;
      case edit_kind::insertion:
        // The extra word goes before the original, which is kept.
        out.push_back({draw(words[i]), 0});
        out.push_back({words[i], 0});
        break;
      case edit_kind::silence:
        // An empty word with a length of 400 to 800 takes the place of the original, since the
        // remainder by 401 runs from 0 to 400.
        out.push_back({"", 400 + static_cast<int>((*rng)() % 401)});
        break;
    }
  }
  return out;
}

// Splits by distinct text, so that repeats of a text fall on the same side and training does not
// see a held-out one. Sorting first makes the choice depend on the set of texts and the seed, not
// on the order given.
std::vector<bool> training_split(const std::vector<std::string>& texts, std::uint32_t seed) {
  std::vector<std::string> distinct(texts.begin(), texts.end());
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  std::mt19937 rng(seed);
  for (std::size_t i = distinct.size(); i > 1; --i) std::swap(distinct[i - 1], distinct[rng() % i]);
  // Rounds up: of 5 distinct texts 3.5 becomes 4 for training, leaving 1.
  const auto train_count = static_cast<std::size_t>(std::ceil(0.7 * static_cast<double>(distinct.size())));
  const std::set<std::string> train(distinct.begin(), distinct.begin() + static_cast<std::ptrdiff_t>(train_count));
  std::vector<bool> out;
  for (const std::string& t : texts) out.push_back(train.count(t) > 0);
  return out;
}

}  // namespace scorefit
