/*
 * Averages phone posteriors and likelihoods over a reading. Most calculators take ready totals by
 * name through stat() and combine them in weighted(), passing one table of sums and one of counts.
 * The per-phone calculator walks the phone records of input_ instead, fills features_ in
 * compute(), may send that map through reduce_ftr_pca(), and writes it out as records in output().
 */
#include "engine/features/fixtxt/fixtxt_posterior.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/features/fixtxt/fixtxt_common.h"
#include "engine/features/fixtxt/fixtxt_input.h"
#include "engine/features/fixtxt/fixtxt_stats.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"

namespace eftr {

namespace {

using fixtxt::k_ph;
using fixtxt::k_ph_cnt;

// The position in each table is the outcome: right, delete, insert, repeat, replace. weighted()
// pairs sums, counts and parameters by that index, so the tables must keep the same order.
constexpr const char* k_gppp_sum[5] = {"RIGHT_PH_GPPP_SUM", "DELETE_PH_GPPP_SUM", "INSERT_PH_GPPP_SUM",
                                       "REPEAT_PH_GPPP_SUM", "REPLACE_PH_GPPP_SUM"};
constexpr const char* k_fgppp_sum[5] = {"RIGHT_PH_FGPPP_SUM", "DELETE_PH_FGPPP_SUM", "INSERT_PH_FGPPP_SUM",
                                        "REPEAT_PH_FGPPP_SUM", "REPLACE_PH_FGPPP_SUM"};
constexpr const char* k_time[5] = {"RIGHT_PH_TIME_LEN", "DELETE_PH_TIME_LEN", "INSERT_PH_TIME_LEN",
                                   "REPEAT_PH_TIME_LEN", "REPLACE_PH_TIME_LEN"};
constexpr const char* k_tn_sum[5] = {"RIGHT_TN_GPPP_SUM", "DELETE_TN_GPPP_SUM", "INSERT_TN_GPPP_SUM",
                                     "REPEAT_TN_GPPP_SUM", "REPLACE_TN_GPPP_SUM"};
constexpr const char* k_tn_cnt[5] = {"RIGHT_YM_PH_CNT", "DELETE_PH_CNT", "INSERT_YM_PH_CNT", "REPEAT_YM_PH_CNT",
                                     "REPLACE_YM_PH_CNT"};
constexpr const char* k_frame_avg[5] = {"RIGHT_FRAME_AVG_LIKE_SUM", "DELETE_FRAME_AVG_LIKE_SUM",
                                        "INSERT_FRAME_AVG_LIKE_SUM", "REPEAT_FRAME_AVG_LIKE_SUM",
                                        "REPLACE_FRAME_AVG_LIKE_SUM"};

// Right, inserted, repeated and replaced phones (deleted ones excluded).
float spoken_phones(const fixtxt_calculator_base& c) {
  return c.stat(k_ph, "INSERT_PH_CNT") + c.stat(k_ph, "RIGHT_PH_CNT") + c.stat(k_ph, "REPEAT_PH_CNT") +
         c.stat(k_ph, "REPLACE_PH_CNT");
}

int invalid_model() { return scom::ret_code(scom::ec::invalid_res_item_cfg); }

// Keeps empty fields, because callers compare the field count with the number of names: a tab at
// the end of a line adds one more field.
std::vector<std::string> split_tabs(const std::string& s) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (true) {
    const std::size_t t = s.find('\t', from);
    out.push_back(s.substr(from, t == std::string::npos ? std::string::npos : t - from));
    if (t == std::string::npos) break;
    from = t + 1;
  }
  return out;
}

// The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be negative
// there and be trimmed as control characters.
bool is_trim_char(char c) { return c == ' ' || (static_cast<unsigned char>(c) < 0x20) || c == 0x7f; }

}  // namespace

void fixtxt_weighted_avg_gppp::register_keys(cfg_keys k) {
  for (int i = 0; i < 5; ++i) {
    k.add_optional(fixtxt::k_weight_keys[i], &weight[i], weight[i], "the weight of that outcome's posterior sum (1)")
        .at_least(0);
    k.add_optional(fixtxt::k_const_keys[i], &gppp_const[i], gppp_const[i], "the constant per phone of that outcome (1)")
        .at_least(0);
    k.add_optional(fixtxt::k_select_keys[i], &select[i], select[i], "whether that outcome's phones join the divisor (1)")
        .within(0, 1);
  }
}

// With all parameters 1, 8 right phones with a sum of -4 and 2 deleted ones with a sum of 0 give
// (-4 + 8 + 0 + 2) / (8 + 2) = 0.6. A select of 0 leaves the outcome's sum and constant in the
// numerator; dropping it entirely needs weight and constant 0 too.
float fixtxt_weighted_avg_gppp::weighted(const char* const sums[5], const char* const counts[5]) const {
  float num = 0.0f, den = 0.0f;
  for (int k = 0; k < 5; ++k) {
    const float c = stat(k_ph, counts[k]);
    num += weight[k] * stat(k_ph, sums[k]) + gppp_const[k] * c;
    den += static_cast<float>(select[k]) * c;
  }
  return den == 0.0f ? 0.0f : num / den;
}

float fixtxt_weighted_avg_gppp::compute() {
  // Tests the spoken phones, not the divisor: 10 deleted phones alone, with a sum of 0 and a
  // constant of 1, would otherwise average 1.
  if (spoken_phones(*this) > 0.0f) return weighted(k_gppp_sum, k_ph_cnt);
  valid_ = false;
  return min_;
}

float fixtxt_weighted_avg_fgppp::compute() {
  // The counts are times here, so gppp_const is added once per frame, not once per phone.
  if (spoken_phones(*this) > 0.0f) return weighted(k_fgppp_sum, k_time);
  valid_ = false;
  return min_;
}

float fixtxt_weighted_avg_tgppp::compute() { return weighted(k_tn_sum, k_tn_cnt); }

float fixtxt_weighted_frm_avg_like::compute() { return weighted(k_frame_avg, k_ph_cnt); }

void fixtxt_gppp::register_keys(cfg_keys k) {
  k.add_optional("is_gppp_specific_process", &is_gppp_specific_process, is_gppp_specific_process,
                 "not 0: readings of at most two words take 0.7 of the value")
      .within(0, 1);
}

float fixtxt_gppp::compute() {
  const float n = stat(k_ph, "RIGHT_PH_CNT");
  const float r = n == 0.0f ? 0.0f : stat(k_ph, "RIGHT_PH_GPPP_SUM") / n;
  if (is_gppp_specific_process != 0) {
    const float words = stat(fixtxt::k_word, "RIGHT_WORD_CNT") + stat(fixtxt::k_word, "DELETE_WORD_CNT") +
                        stat(fixtxt::k_word, "INSERT_WORD_CNT") + stat(fixtxt::k_word, "REPEAT_WORD_CNT") +
                        stat(fixtxt::k_word, "REPLACE_WORD_CNT");
    // Deleted words count too: one right and one deleted word make 2, so r = 0.5 becomes 0.35,
    // while one more repeated word makes 3 and leaves r whole.
    if (static_cast<long long>(words) <= 2) return 0.7f * r;
  }
  return r;
}

const char* const fixtxt_single_phone_gppp::k_phone_set[k_phones] = {
    "aa", "ae", "ah", "ao", "ar", "aw", "ax", "ay", "b",  "ch", "d",  "dh", "dr", "dz", "eh", "er",
    "ey", "f",  "g",  "hh", "ih", "ir", "iy", "jh", "k",  "l",  "m",  "n",  "ng", "oo", "ow", "oy",
    "p",  "r",  "s",  "sh", "t",  "th", "tr", "ts", "uh", "ur", "uw", "v",  "w",  "y",  "z",  "zh"};

float fixtxt_single_phone_gppp::compute() {
  struct acc {
    float sum = 0.0f;
    int count = 0;
  };
  std::map<std::string, acc> accs;
  // Indexing creates a zero tally for each name, so phones that were not read still get an entry.
  for (const char* n : k_phone_set) accs[n];
  if (input_)
    for (const phone_rec& p : input_->phones) {
      auto it = accs.find(p.content);
      if (it == accs.end()) continue;  // also every silence, filler and short pause
      const int k = fixtxt::outcome_of(p.dp_message);
      // A negative k must be dropped before it indexes the tables. Unlike in weighted(), a select
      // of 0 skips the phone altogether, sum and count.
      if (k < 0 || select[k] == 0) continue;
      it->second.sum += p.gwpp * weight[k] + gppp_const[k];
      ++it->second.count;
    }
  features_.clear();
  for (const auto& [name, a] : accs) features_[name] = a.count != 0 ? a.sum / static_cast<float>(a.count) : 0.0f;
  if (input_ && input_->pca_content && !input_->pca_content->empty()) {
    std::map<std::string, float> reduced;
    // The result goes to a separate map so that a bad model leaves the plain averages in
    // features_; on success the reduced names replace them.
    if (mapping_coef_prep::reduce_ftr_pca(*input_->pca_content, features_, &reduced) == 0) features_.swap(reduced);
  }
  // Zeroing comes after the reduction, which can turn zeros into other values: 0 with a mean of
  // 0.5 and a coefficient of 2 gives -1.
  if (spoken_phones(*this) == 0.0f)
    for (auto& [name, v] : features_) v = 0.0f;
  return 0.0f;
}

int fixtxt_single_phone_gppp::output(score_list* list) {
  value();
  if (list)
    for (const auto& [name, v] : features_) list->push_back({name, score_struct{v, true}});
  valid_ = true;
  return 0;
}

namespace mapping_coef_prep {

// Checks the whole model before writing, so an error leaves output untouched. Lines with = are
// settings, the others matrix rows, one row per old name and one column per new name. old_ftrname
// has to precede mean, and new_ftrname the rows, as sizes are checked when each line is read.
int reduce_ftr_pca(const std::string& model, const std::map<std::string, float>& input,
                   std::map<std::string, float>* output) {
  std::size_t b = 0, e = model.size();
  while (b < e && is_trim_char(model[b])) ++b;
  while (e > b && is_trim_char(model[e - 1])) --e;
  const std::string text = model.substr(b, e - b);
  std::vector<std::string> old_names, new_names;
  std::vector<float> means;
  std::vector<std::vector<float>> rows;
  std::size_t from = 0;
  while (from <= text.size()) {
    std::size_t nl = text.find('\n', from);
    if (nl == std::string::npos) nl = text.size();
    const std::string line = text.substr(from, nl - from);
    from = nl + 1;
    if (line.empty()) continue;
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) {
      if (line.find('=', eq + 1) != std::string::npos) {
        log_error("mapping_coef_prep::reduce_ftr_pca pca model invalid, %s", line.c_str());
        return invalid_model();
      }
      const std::string key = line.substr(0, eq);
      const std::vector<std::string> values = split_tabs(line.substr(eq + 1));
      if (key == "old_ftrname") {
        old_names = values;
      } else if (key == "new_ftrname") {
        new_names = values;
      } else if (key == "mean") {
        if (values.size() != old_names.size()) {
          log_error("mapping_coef_prep::reduce_ftr_pca pca model invalid, mean num is not equal ftr num!");
          return invalid_model();
        }
        // A second mean line replaces the first, while matrix rows accumulate over the whole text.
        means.clear();
        for (const std::string& v : values) means.push_back(std::strtof(v.c_str(), nullptr));
      }
      continue;
    }
    const std::vector<std::string> values = split_tabs(line);
    if (values.size() != new_names.size()) {
      log_error("mapping_coef_prep::reduce_ftr_pca pca model invalid, pca mat column is not equal new ftr num! %s",
                line.c_str());
      return invalid_model();
    }
    std::vector<float> row;
    for (const std::string& v : values) row.push_back(std::strtof(v.c_str(), nullptr));
    rows.push_back(std::move(row));
  }
  if (rows.size() != old_names.size()) {
    log_error("mapping_coef_prep::reduce_ftr_pca pca model invalid, pca mat rows num is not equal old ftr num!");
    return invalid_model();
  }
  // Names given again after rows or means: the rows and means must still fit them.
  for (const auto& row : rows)
    if (row.size() != new_names.size()) {
      log_error("mapping_coef_prep::reduce_ftr_pca pca model invalid, pca mat column is not equal new ftr num! %s",
                "(names given again after the rows)");
      return invalid_model();
    }
  if (!means.empty() && means.size() != old_names.size()) {
    log_error("mapping_coef_prep::reduce_ftr_pca pca model invalid, mean num is not equal ftr num!");
    return invalid_model();
  }
  // A null output makes the call a check of the model alone.
  if (!output) return 0;
  // A model without a mean line centres nothing.
  means.resize(old_names.size(), 0.0f);
  // Inputs 1.5 and 2 with means 0.5 and 1 and column coefficients 2 and 3 give 1 * 2 + 1 * 3 = 5.
  // A missing input is still centred, so it adds minus its mean times the coefficient.
  for (std::size_t j = 0; j < new_names.size(); ++j) {
    double sum = 0.0;
    for (std::size_t i = 0; i < old_names.size(); ++i) {
      auto it = input.find(old_names[i]);
      const float x = it == input.end() ? 0.0f : it->second;
      sum += static_cast<double>(x - means[i]) * static_cast<double>(rows[i][j]);
    }
    (*output)[new_names[j]] = static_cast<float>(sum);
  }
  return 0;
}

}  // namespace mapping_coef_prep

}  // namespace eftr
