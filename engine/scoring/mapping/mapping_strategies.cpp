/*
 * Maps the named features of an answer to one score with a model taken from a resource package.
 * mapping_stra_ctrl::map() makes the strategy for a type number, hands it the features and offset,
 * lets it load its model and then runs process(). Weights are looked up by feature name, so the
 * features must be set before the resource. The linear, cdf, svm and cart strategies share
 * weighted_sum(), which works on whatever weights_ holds at that moment; split linear sums per
 * section, and smor passes normalised features to an SVM classifier. A result that is not finite
 * becomes 0.
 */
#include "engine/scoring/mapping/mapping_strategies.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/framework/log.h"
#include "engine/framework/trace.h"
#include "engine/res/lexical/list_res.h"
#include "engine/res/models/cart_res.h"
#include "engine/res/models/split_linear_res.h"
#include "engine/res/models/svm_res.h"
#include "engine/resmanage/res_pack_if.h"
#include "engine/res/svm/svm_classifier.h"
#include "engine/text/paper/paper_guards.h"

namespace map_stg {

namespace {

// The resource's typed interface when it is of kind I, else null.
template <class I>
I* typed(sres::SRes_Pack* package, const char* name) {
  // query_if yields an untyped pointer, read as res_if first because dynamic_cast needs a
  // polymorphic type; a resource of another kind then ends as null instead of a mistyped pointer.
  if (!package || !name) return nullptr;
  sres::SRes_Resource* res = package->find_resource(name, nullptr);
  void* p = nullptr;
  if (!res || res->query_if(nullptr, &p) != 0 || !p) return nullptr;
  return dynamic_cast<I*>(static_cast<sres::res_if*>(p));
}

// strnlen stops at the limit, so an unterminated name is not read beyond it.
bool refused_name(const char* name) { return !name || strnlen(name, k_name_limit) >= k_name_limit; }

// An item of a cost-weight resource; 0 when absent or the composed name does not fit 256 bytes.
float item(sres::cost_weight_res_i* res, const std::string& name) {
  if (!res || name.size() >= 256) return 0;
  const auto* it = static_cast<const sres::cost_weight_item*>(res->item_by_key(name.c_str()));
  return it ? it->weight : 0.0f;
}
float item(sres::cost_weight_res_i* res, const std::string& a, const char* b) { return item(res, a + "_" + b); }
// Builds numbered keys: "CDF_MACHINE" and 1 read the item "CDF_MACHINE_1".
float item(sres::cost_weight_res_i* res, const char* a, int k) { return item(res, std::string(a) + "_" + std::to_string(k)); }

// Input names and "ADD" with their weights from a cost-weight resource.
void fill_weights(feature_vector& w, sres::cost_weight_res_i* res, const feature_vector& features) {
  for (int i = 0; i < features.count(); ++i) w.add(features.name(i), item(res, features.name(i)));
  w.add("ADD", item(res, "ADD"));
}

float finite_or_zero(float v, const char* who) {
  if (std::isfinite(v)) return v;
  log_error("%s the score is not a finite number; 0 is used.", who);
  return 0;
}

// Expects a finite value. Both comparisons fail for a NaN, which would pass through, so callers
// apply finite_or_zero first.
float clamp05(float s) { return s > 5 ? 5.0f : (s < 0 ? 0.0f : s); }

// Standard normal distribution rounded to four decimals, built once. Entries 0 to 299 hold z =
// 0.00 to 2.99 in steps of 0.01, so index 196 is z = 1.96 with 0.9750; entries 300 to 309 hold z =
// 3.0 to 3.9 in steps of 0.1.
const std::array<double, 310>& phi_table() {
  static const std::array<double, 310> table = [] {
    std::array<double, 310> t{};
    for (int r = 0; r < 30; ++r)
      for (int c = 0; c < 10; ++c) {
        const double z = r / 10.0 + c / 100.0;
        t[static_cast<std::size_t>(r * 10 + c)] = std::round(0.5 * std::erfc(-z / std::sqrt(2.0)) * 10000) / 10000;
      }
    for (int c = 0; c < 10; ++c)
      t[static_cast<std::size_t>(300 + c)] = std::round(0.5 * std::erfc(-(3.0 + c / 10.0) / std::sqrt(2.0)) * 10000) / 10000;
    return t;
  }();
  return table;
}

}  // namespace

// Table lookup with z rounded to hundredths: r counts tenths, c hundredths, and a thousandths
// digit of 5 or more rounds up. For z = 1.237, r = 12 and c = 3 become index 124, which is 0.8925.
// Negative z uses the symmetry of the curve, since the table covers only z >= 0.
double normal_cdf(double z) {
  // Handled before the casts to long, which are undefined for such values; a NaN fails the
  // comparison and gives 0.
  if (!std::isfinite(z)) return z > 0 ? 1.0 : 0.0;
  if (z < 0) return 1 - normal_cdf(-z);
  long r = static_cast<long>(z / 0.1);
  const double rest = z - static_cast<double>(r) * 0.1;
  long c = static_cast<long>(rest / 0.01);
  // Rounding in the subtraction can leave a rest of almost 0.1, which would make c 10 and step
  // into the next row.
  if (c > 9) c = 9;
  const long m = static_cast<long>((rest - static_cast<double>(c) * 0.01) / 0.001);
  if (m >= 5) {
    c += 1;
    // Carry into the tenths: 1.297 moves from r = 12, c = 9 to r = 13, c = 0.
    if (c == 10) {
      c = 0;
      r += 1;
    }
  }
  // Runs after the carry, which may itself raise r to 31; larger z all read the last entry,
  // keeping the index below 310.
  if (r > 30) {
    r = 30;
    c = 9;
  }
  return phi_table()[static_cast<std::size_t>(r * 10 + c)];
}

// Sum of weight times value plus the intercept "ADD". In cdf mode the features and the sum are
// also clamped to their ranges, and the sum is then mapped through the points of the table. The
// offset is left to process().
float mapping_score_base::weighted_sum() {
  if (!weights_) return 0;
  float sum = 0;
  bool all_zero = true;
  for (int i = 0; i < features_.count(); ++i) {
    float x = features_.value(i);
    const float w = weights_->get(features_.name(i));
    // A feature that is 0, as an absent one reads, is not clamped: a positive minimum would
    // otherwise raise it and defeat the all-zero test below.
    if (cdf_mode_ && table_ && x != 0 && w != 0) {
      const auto it = table_->ranges.find(features_.name(i));
      if (it != table_->ranges.end()) {
        // In each range first is the maximum and second the minimum; the minimum is applied last
        // and wins if the two cross.
        if (it->second.first < x) x = it->second.first;
        if (it->second.second > x) x = it->second.second;
      }
    }
    sum += w * x;
    if (x != 0) all_zero = false;
  }
  // With no evidence the intercept is left out too, so such an answer does not earn the model's
  // base score.
  if (all_zero) return 0;
  sum += weights_->get("ADD");
  if (!cdf_mode_ || !table_) return sum;
  const auto add = table_->ranges.find("ADD");
  if (add != table_->ranges.end()) {
    if (add->second.first < sum) sum = add->second.first;
    if (add->second.second > sum) sum = add->second.second;
  }
  const auto& p = table_->cdf_points;
  // Relies on the points being in ascending order of machine score, since the first and last are
  // taken as the bounds.
  const float lo = p.empty() ? 0.0f : p.front().first, hi = p.empty() ? 0.0f : p.back().first;
  float y = sum < lo ? lo : sum;
  if (y > hi) y = hi;
  for (std::size_t k = 0; k + 1 < p.size(); ++k) {
    // Linear interpolation between neighbouring points. With points (1, 2) and (3, 3), y = 2 lies
    // halfway and gives 2 + 1/2 * 1 = 2.5. The strict upper bound also keeps the divisor above
    // zero.
    if (p[k].first <= y && y < p[k + 1].first) {
      return p[k].second + (y - p[k].first) / (p[k + 1].first - p[k].first) * (p[k + 1].second - p[k].second);
    }
  }
  return y;
}

// ---- linear ----------------------------------------------------------------------------------
void mapping_score_linear::set_feature_resource(sres::SRes_Pack* package, const char* name) {
  // A refused argument returns before weights_ is touched. A resource that is absent or of another
  // kind still replaces the weights, all with 0, so process() then yields just the offset.
  if (!package || refused_name(name)) return;
  weights_ = std::make_unique<feature_vector>();
  fill_weights(*weights_, typed<sres::cost_weight_res_i>(package, name), features_);
}

float mapping_score_linear::process() {
  // This score is not limited to 0 to 5. The offset is added outside weighted_sum(), so it counts
  // even when all features are 0.
  score_ = finite_or_zero(weighted_sum() + offset_, "mapping_score_linear::process");
  return score_;
}

// ---- cdf match -------------------------------------------------------------------------------
void mapping_score_cdf_match::set_feature_resource(sres::SRes_Pack* package, const char* name) {
  if (!package || refused_name(name)) return;
  weights_ = std::make_unique<feature_vector>();
  table_ = std::make_unique<cdf_table>();
  auto* res = typed<sres::cost_weight_res_i>(package, name);
  for (int i = 0; i < features_.count(); ++i) {
    const std::string& n = features_.name(i);
    weights_->add(n, item(res, n));
    // An absent "MAX" or "MIN" item reads as 0; with both absent, weighted_sum() clamps the
    // feature to 0.
    table_->ranges.emplace(n, std::make_pair(item(res, n, "MAX"), item(res, n, "MIN")));
  }
  weights_->add("ADD", item(res, "ADD"));
  table_->ranges.emplace("ADD", std::make_pair(item(res, "ADD", "MAX"), item(res, "ADD", "MIN")));
  for (int k = 1; res; ++k) {
    const float machine = item(res, "CDF_MACHINE", k);
    // Points are numbered from 1 without gaps. An absent item reads as 0, so the first missing
    // number ends the list, as does a machine score of exactly 0.
    if (machine == 0) break;
    table_->cdf_points.emplace_back(machine, item(res, "CDF_HUMAN", k));
  }
}

float mapping_score_cdf_match::process() {
  score_ = clamp05(finite_or_zero(weighted_sum() + offset_, "mapping_score_cdf_match::process"));
  return score_;
}

// ---- split linear ----------------------------------------------------------------------------
void mapping_score_split_linear::set_feature_resource(sres::SRes_Pack* package, const char* name) {
  if (!package || refused_name(name)) return;
  // Cleared before the lookup, so a failed load leaves no sections and process() answers 0 instead
  // of using an earlier model.
  subs_.clear();
  sets_.clear();
  auto* res = typed<sres::split_linear_res_i>(package, name);
  if (!res) return;
  exponent_ = res->get_confidence_weight();
  for (int k = 0;; ++k) {
    const auto* sub = static_cast<const sres::split_linear_section*>(res->item_at(k));
    if (!sub) break;
    // Only the pointer is kept: the sections belong to the resource, which must stay loaded until
    // process() has run.
    subs_.push_back(sub);
    auto set = std::make_unique<feature_vector>();
    for (int i = 0; i < features_.count(); ++i) {
      const auto it = sub->terms.find(features_.name(i));
      // In a term's pair, first is the coefficient and second the mean subtracted from the
      // feature. sets_[k] and subs_[k] must stay parallel.
      set->add(features_.name(i), it == sub->terms.end() ? 0.0f : static_cast<float>(it->second.first));
    }
    sets_.push_back(std::move(set));
  }
}

// Sums coefficient times the feature's distance from the section's mean: a coefficient of 0.5, a
// value of 4 and a mean of 3 add 0.5. Reads the coefficients from weights_, so process() has to
// put the section's set there first.
float mapping_score_split_linear::weighted_sum_with(const sres::split_linear_section& sub) {
  float sum = 0;
  for (int i = 0; i < features_.count(); ++i) {
    const auto it = sub.terms.find(features_.name(i));
    const double mu = it == sub.terms.end() ? 0.0 : it->second.second;
    sum += static_cast<float>(weights_->get(features_.name(i)) * (features_.value(i) - mu));
  }
  return sum;
}

// Scores the answer with each section, weights each score by how well the section fits the answer,
// and returns the weighted mean. A section left at weight 0 has too little spread, no range or too
// small a probability.
float mapping_score_split_linear::process() {
  if (sets_.empty()) return 0;
  std::vector<double> w(subs_.size(), 0.0);
  std::vector<float> y(subs_.size(), 0.0f);
  for (std::size_t k = 0; k < subs_.size(); ++k) {
    const sres::split_linear_section* sub = subs_[k];
    if (!sub) continue;
    // The set is lent to weights_ for the sum and moved back afterwards, without a copy.
    weights_ = std::move(sets_[k]);
    y[k] = weighted_sum_with(*sub);
    sets_[k] = std::move(weights_);
    // d = (x - mu); q = d' M d with M's (i, j) entry at feature i's position in feature j's row.
    const int n = features_.count();
    std::vector<double> d(static_cast<std::size_t>(n), 0.0);
    std::vector<const sres::split_linear_term*> t(static_cast<std::size_t>(n), nullptr);
    for (int i = 0; i < n; ++i) {
      const auto it = sub->terms.find(features_.name(i));
      // Intercept terms and features unknown to the section stay null and take no part in the
      // quadratic form.
      if (it != sub->terms.end() && !it->second.intercept) t[static_cast<std::size_t>(i)] = &it->second;
      d[static_cast<std::size_t>(i)] = features_.value(i) - (it == sub->terms.end() ? 0.0 : it->second.second);
    }
    double q = 0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const auto* ti = t[static_cast<std::size_t>(i)];
        const auto* tj = t[static_cast<std::size_t>(j)];
        // The position comes from the resource, so it is checked against the row's length before
        // it is used as an index.
        if (!ti || !tj || ti->position < 0 || static_cast<std::size_t>(ti->position) >= tj->coefs.size()) continue;
        q += d[static_cast<std::size_t>(i)] * tj->coefs[static_cast<std::size_t>(ti->position)] *
             d[static_cast<std::size_t>(j)];
      }
    const double var = sub->var;
    // Grows with the distance of the features from the section's means and shrinks with the number
    // of its cases; a count of 0 adds nothing instead of dividing by zero.
    const double v = (sub->case_count != 0 ? 1.0 / sub->case_count : 0.0) + q;
    const double vv = v * var;
    if (!(vv > 0) || sub->score_range.size() < 2) continue;  // no spread: weight 0
    const double se = std::sqrt(vv + var);
    // Probability that the score falls inside the section's range, for a normal distribution
    // around y[k] with standard error se. Below 0.025 the section is dropped.
    double p = normal_cdf((sub->score_range[1] - y[k]) / se) - normal_cdf((sub->score_range[0] - y[k]) / se);
    if (p < 0.025) p = 0;
    // var cancels out, leaving sqrt(p / v): p = 0.64 and v = 0.04 give a weight of 4.
    w[k] = std::sqrt(var * p / vv);
  }
  // The sets are used up here, so a further process() returns 0 until the resource is set again.
  sets_.clear();
  bool any = false;
  for (double x : w) any = any || x > 0;
  if (!any) return 0;
  float num = 0, den = 0;
  for (std::size_t k = 0; k < w.size(); ++k) {
    // The exponent sets how strongly the better sections dominate. With exponent 2, weights 2 and
    // 1 and scores 4 and 3, the mean is (4 * 4 + 1 * 3) / 5 = 3.8.
    const double u = std::pow(w[k], exponent_);
    num += static_cast<float>(u * y[k]);
    den += static_cast<float>(u);
  }
  if (den == 0) return 0;
  score_ = clamp05(finite_or_zero(num / den + offset_, "mapping_score_split_linear::process"));
  return score_;
}

// ---- svm regions -----------------------------------------------------------------------------
namespace {
std::string trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}
}  // namespace

// Takes five resource names in one string, separated by ',', ';' or ':'. The first two models
// choose a region and the last three score it, so the order of the names matters.
void mapping_score_svm::set_feature_resource(sres::SRes_Pack* package, const char* names) {
  if (!package || refused_name(names)) return;
  weights_ = std::make_unique<feature_vector>();
  for (auto& s : sets_) s.clear();
  std::vector<std::string> pieces(1);
  for (const char* p = names; *p; ++p) {
    if (*p == ',' || *p == ';' || *p == ':') pieces.emplace_back();
    else pieces.back() += *p;
  }
  // Any other number of names leaves the five sets empty; each sum is then 0 and process() returns
  // the clamped offset.
  if (pieces.size() != 5) return;
  for (int k = 0; k < 5; ++k) {
    auto* res = typed<sres::cost_weight_res_i>(package, trim(pieces[static_cast<std::size_t>(k)]).c_str());
    if (res) fill_weights(sets_[k], res, features_);
    // The thresholds are items of the first two resources, and 0 when the resource or the item is
    // absent.
    if (k == 0) threshold_a_ = item(res, "SVM_THRESHOLD");
    if (k == 1) threshold_b_ = item(res, "SVM_THRESHOLD");
  }
}

float mapping_score_svm::process() {
  // Copies the set instead of moving it, so that the five sets survive for another process().
  auto with = [&](int k) {
    *weights_ = sets_[k];
    return weighted_sum();
  };
  // Must precede the first use of the lambda, which assigns through weights_.
  if (!weights_) weights_ = std::make_unique<feature_vector>();
  const float a = with(0), b = with(1);
  // Set 4 scores an answer below both thresholds, set 2 one above both, and set 3 the rest,
  // including a sum equal to its threshold. With both thresholds 0, a = 0.4 and b = -0.2 pick set
  // 3.
  int pick = 3;
  if (a < threshold_a_ && b < threshold_b_) pick = 4;
  else if (a > threshold_a_ && b > threshold_b_) pick = 2;
  score_ = clamp05(finite_or_zero(with(pick) + offset_, "mapping_score_svm::process"));
  return score_;
}

// ---- cart ------------------------------------------------------------------------------------
void mapping_score_cart::set_feature_resource(sres::SRes_Pack* package, const char* name) {
  if (!package || refused_name(name)) return;
  cart_ = typed<sres::cart_res_i>(package, name);
}

namespace {
// The text fields have a fixed width and may fill it without a terminator, so the length is
// bounded by the width.
std::string fixed_text(const unsigned char* p, std::size_t width) {
  return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), width));
}
template <class T>
T read_at(const unsigned char* p) {
  // Copied bytewise because a field inside the raw record need not be aligned for T.
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
bool condition_holds(float x, float t, std::int32_t op) {
  // Near 1, neighbouring floats are about 6e-8 or more apart, so there the tolerance amounts to
  // exact equality. A NaN fails every operator.
  const float tol = 1e-8f;
  switch (op) {
    case 0: return std::fabs(x - t) < tol || x > t;
    case 1: return x > t;
    case 2: return std::fabs(x - t) < tol || x < t;
    case 3: return x < t;
    case 4: return std::fabs(x - t) > tol;
    case 5: return std::fabs(x - t) < tol;
    default: return false;  // an unknown operator fails the condition
  }
}
}  // namespace

// Takes the first path whose conditions all hold, then finds the linear model named by its leaf
// and applies that model's weights to the features. The order of the paths therefore decides when
// several match.
float mapping_score_cart::process() {
  namespace co = sres::cart_off;
  const unsigned char* rule = nullptr;
  const auto* paths = cart_ ? static_cast<const unsigned char*>(cart_->paths()) : nullptr;
  const int count = cart_ && paths ? cart_->path_count() : 0;
  for (int r = 0; r < count && !rule; ++r) {
    const unsigned char* p = paths + static_cast<std::size_t>(r) * co::path;
    std::int32_t n = read_at<std::int32_t>(p + co::path_count);
    // The count is read from the resource; the cap keeps the loop inside the slots of the record.
    // A path with no conditions matches any answer.
    if (n > co::max_slots) n = co::max_slots;
    bool all = true;
    for (std::int32_t c = 0; c < n && all; ++c) {
      const unsigned char* cond = p + co::path_conds + static_cast<std::size_t>(c) * co::cond;
      const float x = features_.get(fixed_text(cond + co::cond_name, co::text_width));
      all = condition_holds(x, read_at<float>(cond + co::cond_threshold), read_at<std::int32_t>(cond + co::cond_op));
    }
    if (all) rule = p;
  }
  // Also reached when no model is loaded, since count is then 0. The earlier score_ stays. Past
  // this point cart_ is known to be non-null.
  if (!rule) {
    log_error("mapping_score_cart::process The CART model is error!");
    return score_;
  }
  const std::string leaf = fixed_text(rule + co::path_leaf, co::text_width);
  weights_ = std::make_unique<feature_vector>();
  const auto* models = static_cast<const unsigned char*>(cart_->models());
  const unsigned char* model = nullptr;
  for (int m = 0; models && m < cart_->model_count() && !model; ++m) {
    const unsigned char* mp = models + static_cast<std::size_t>(m) * co::model;
    if (fixed_text(mp + co::model_name, co::model_name_width) == leaf) model = mp;
  }
  // Without a model the weights stay empty and the score becomes 0, unlike the case above, which
  // keeps score_.
  if (!model) {
    log_error("mapping_score_cart::process CART model cannot find %s item", leaf.c_str());
  } else {
    std::int32_t n = read_at<std::int32_t>(model + co::model_count);
    if (n > co::max_slots) n = co::max_slots;
    for (std::int32_t e = 0; e < n; ++e) {
      const unsigned char* ep = model + co::model_entries + static_cast<std::size_t>(e) * co::entry;
      // add() keeps the first weight of a repeated name. An entry named "ADD" serves as the
      // intercept in weighted_sum().
      weights_->add(fixed_text(ep + co::entry_name, co::text_width), read_at<float>(ep + co::entry_weight));
    }
  }
  // Neither the offset nor the limit of 0 to 5 is applied here.
  score_ = finite_or_zero(weighted_sum(), "mapping_score_cart::process");
  return score_;
}

// ---- smor ------------------------------------------------------------------------------------
void mapping_score_smor::set_feature_resource(sres::SRes_Pack* package, const char* name) {
  if (!package || refused_name(name)) return;
  model_ = typed<sres::svm_res_i>(package, name);
  if (!model_) log_error("mapping_score_smor::set_feature_resource Cannot find svm \"%s\" res ", name);
}

// Scales the features to the model's own ranges, in the model's order of names, and takes the
// classifier's decision value as the score. Each early return keeps the earlier score_.
float mapping_score_smor::process() {
  perf_timer timer("mapping_score_smor::process");
  if (!model_) return score_;
  const int dim = model_->get_dim_count();
  const auto& names = model_->get_ftrname();
  const auto& mx = model_->get_max();
  const auto& mn = model_->get_min();
  // The loop below indexes the three lists up to dim, so each must be at least that long, and the
  // sample holds at most k_max_dim values.
  if (dim < 0 || dim > svm_sample::k_max_dim || names.size() < static_cast<std::size_t>(dim) ||
      mx.size() < static_cast<std::size_t>(dim) || mn.size() < static_cast<std::size_t>(dim)) {
    log_error("mapping_score_smor::process The svm model of dimension %d is refused.", dim);
    return score_;
  }
  normalised_.assign(static_cast<std::size_t>(dim), 0.0f);
  all_zero_ = true;
  for (int i = 0; i < dim; ++i) {
    const auto u = static_cast<std::size_t>(i);
    const float x = features_.get(names[u]);
    if (x != 0) all_zero_ = false;
    // With minimum 1 and maximum 5, a value of 4 becomes 0.75. Values outside the range are not
    // clamped: 7 becomes 1.5. A feature that is constant in the model gives 0 instead of a
    // division by zero.
    const double span = mx[u] - mn[u];
    normalised_[u] = span == 0 ? 0.0f : static_cast<float>((x - mn[u]) / span);
  }
  // Tests the raw values, because a raw 0 may be normalised to something else: with minimum 1 and
  // maximum 5 it becomes -0.25.
  if (all_zero_) return score_;
  svm_classifier c;
  c.set_sample(normalised_.data(), dim);
  c.set_decision(0);
  c.set_modul(model_);
  const std::int32_t rc = c.classify();
  if (rc != 0) {
    log_error("mapping_score_smor::process The svm classify is error[0x%x]!", static_cast<unsigned>(rc));
    return score_;
  }
  score_ = finite_or_zero(static_cast<float>(c.decision()), "mapping_score_smor::process");
  return score_;
}

// The type numbers are the interface to callers of map(), so renumbering a case changes which
// model they get. An unknown type gives null.
std::unique_ptr<mapping_score_base> make_strategy(int type) {
  switch (type) {
    case 0: return std::make_unique<mapping_score_linear>();
    case 1: return std::make_unique<mapping_score_cdf_match>();
    case 2: return std::make_unique<mapping_score_split_linear>();
    case 3: return std::make_unique<mapping_score_svm>();
    case 4: return std::make_unique<mapping_score_cart>();
    case 5: return std::make_unique<mapping_score_smor>();
    default: return nullptr;
  }
}

// ---- controller ------------------------------------------------------------------------------
namespace {
sres::SRes_Pack_Mngr*& test_mngr() {
  static sres::SRes_Pack_Mngr* m = nullptr;
  return m;
}
}  // namespace

void mapping_stra_ctrl::set_pack_mngr_for_tests(sres::SRes_Pack_Mngr* m) { test_mngr() = m; }

// A manager set for tests takes precedence; setting null brings back the process-wide one.
sres::SRes_Pack_Mngr* pack_mngr() { return test_mngr() ? test_mngr() : res_pack_mngr_instance(); }

sres::SRes_Pack* find_package(const char* name) {
  sres::SRes_Pack_Mngr* m = pack_mngr();
  return m && name ? m->find_package(name) : nullptr;
}

// Replaces the earlier strategy even when the type is unknown, in which case none is left.
bool mapping_stra_ctrl::create_strategy(int type) {
  stg_ = make_strategy(type);
  return stg_ != nullptr;
}

void mapping_stra_ctrl::set_feature_resource(sres::SRes_Pack* package, const char* name) {
  if (!package || refused_name(name) || !stg_) return;
  stg_->set_feature_resource(package, name);
}

// Each call starts with a fresh strategy, so nothing carries over from the previous answer. An
// unknown type, no manager or a package that is not found returns 0, which a caller cannot tell
// from a real score of 0.
float mapping_stra_ctrl::map(int type, const char* package_name, const char* resource_name,
                             const feature_vector& features, float offset) {
  if (!create_strategy(type)) return 0;
  set_features(features);
  set_offset(offset);
  if (!package_name || strnlen(package_name, k_name_limit) < k_name_limit) {
    sres::SRes_Pack_Mngr* mngr = pack_mngr();
    if (!mngr) return 0;
    sres::SRes_Pack* package = package_name ? mngr->find_package(package_name) : nullptr;
    if (!package) return 0;
    set_feature_resource(package, resource_name);
  }
  return stg_->process();
}

}  // namespace map_stg
