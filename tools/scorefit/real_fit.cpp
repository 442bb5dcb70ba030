/*
 * Fits support-vector models that tell on-topic speech from off-topic speech on labelled real
 * recordings, and measures or chooses the cut on their values. Rows pass through one filter that
 * keeps either the training or the held-out side and drops kinds without a label, so every
 * function here agrees on which rows count. Values at or below the threshold mean off-topic
 * throughout. Fitting shifts the model's rho so that 0 suits the training readings, while the
 * threshold fit leaves the model alone and moves the cut instead. Held-out rows are only counted,
 * never used to choose anything.
 */
#include "tools/scorefit/real_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "tools/scorefit/manifest.h"

namespace scorefit {

const std::vector<std::string> k_real_rej_features = {
    "correct_phone_ratio", "delete_ratio", "gppp", "gwpp_bad_ratio", "gwpp_good_ratio", "integrity", "likelihood", "ros",
    "rsp_gwpp", "short_phone_rate", "speech_frm_ratio", "std_paper_word_cnt", "time_len", "time_len_dp_right", "word_gwpp"};

const std::vector<std::string> k_real_word_rej_features = {"ctc_heard_ratio", "ctc_foreign_ratio", "ctc_word_loss", "ctc_gop",
                                                          "ctc_ear_lead"};

// The last field, empty here, is the set filter: this model trains on the rows of every set,
// single words included, while the one below takes the "word" set alone.
const real_nonsense_model k_real_rej_svm{
    "rej_svm", "Off-topic check: RBF support-vector classifier fitted by the score fitter on the real-speech set", ""};
const real_nonsense_model k_real_rej_svm_word{
    "rej_svm_word", "Off-topic check of single words: RBF support-vector classifier fitted by the score fitter on the real-speech set's words",
    "word"};

// True is on-topic, false off-topic, and no value keeps the row out of fitting and counting.
// Faulty readings such as "misread" or "skipped" are still on-topic, since the speaker was reading
// the paper.
std::optional<bool> real_nonsense_label(const real_manifest_row& r) {
  if (r.kind == "offtopic" || r.kind == "other") return false;
  if (r.kind == "correct" || r.kind == "misread" || r.kind == "mispronounced" || r.kind == "skipped" ||
      r.kind == "inserted" || r.kind == "incomplete" || r.kind == "partner")
    return true;
  return std::nullopt;
}

namespace {

// The rows that teach or measure (real_score.h) and have an off-topic label, of one set (empty:
// every set).
template <class F>
void for_labelled(const std::vector<real_table_row>& rows, bool held_out, const std::string& only_set, F f) {
  // The label is tested for having a value, not for being true, so off-topic rows pass this filter
  // too.
  for (const real_table_row& r : rows)
    if ((held_out ? real_score_measured(r) : real_score_training(r)) && real_nonsense_label(r.label) &&
        (only_set.empty() || r.label.set == only_set))
      f(r);
}

// Returns one value per name in the order of `names`, which must be the order the model was fitted
// with. A name found in neither map gives 0, so a misspelt feature shows up as a constant column
// and not as an error.
std::vector<double> values(const score_row& s, const std::vector<std::string>& names) {
  std::vector<double> x;
  for (const std::string& n : names) {
    // A feature the chain computes but does not list for the check (the network's, before the
    // shipped list named them) is read from the score features.
    auto it = s.rej_features.find(n);
    if (it != s.rej_features.end()) {
      x.push_back(it->second);
      continue;
    }
    it = s.score_features.find(n);
    x.push_back(it == s.score_features.end() ? 0.0 : it->second);
  }
  return x;
}

}  // namespace

real_nonsense_fit fit_real_nonsense(const std::vector<real_table_row>& rows, const std::vector<std::string>& names,
                                    const labelled_rows& more, const real_nonsense_model& model) {
  real_nonsense_fit out;
  out.names = names;
  std::vector<std::vector<double>> x;
  std::vector<bool> on;
  std::vector<bool> must_pass;
  for_labelled(rows, false, model.only_set, [&](const real_table_row& t) {
    x.push_back(values(t.row, names));
    on.push_back(*real_nonsense_label(t.label));
    // Narrower than on-topic: a misread or skipped text teaches the classifier but has no say in
    // the rho shift below.
    must_pass.push_back(t.label.kind == "correct" || t.label.kind == "incomplete");
    (on.back() ? out.on_rows : out.off_rows) += 1;
  });
  // The extra rows carry rejection features only, so a name that exists just among the score
  // features is 0 for them. They shape the classifier but never the shift.
  for (std::size_t i = 0; i < more.rej.size() && i < more.on_topic.size(); ++i) {
    score_row r;
    r.rej_features = more.rej[i];
    x.push_back(values(r, names));
    on.push_back(more.on_topic[i]);
    must_pass.push_back(false);
    (on.back() ? out.on_rows : out.off_rows) += 1;
  }
  out.svm = fit_svc(names, x, on, k_kernel_rbf, 1.0);
  // At most one in a hundred training readings of the paper's text, whole or stopped early, at or
  // below 0 (the worst takes, under the heaviest noise, may still be).
  std::vector<double> v;
  // The readings are scored with the model they helped to train, before any shift.
  for (std::size_t i = 0; i < x.size(); ++i)
    if (must_pass[i]) v.push_back(out.svm.value(x[i]));
  if (!v.empty()) {
    std::sort(v.begin(), v.end());
    // The index is the number of readings that may stay rejected. With a share of 0.01 and 250
    // readings it is 2, so the third lowest must pass. If that one is at -0.2, rho falls by 0.201
    // and its value becomes 0.001; if it is already above 0, the model stays as fitted.
    const double at = v[static_cast<std::size_t>(k_real_must_pass_miss * static_cast<double>(v.size()))];
    // Values rise by what rho falls; a margin of 1e-3 keeps that reading above 0 in the engine's
    // float arithmetic.
    if (at <= 0.0) out.svm.rho -= -at + 1e-3;
  }
  // Written after the shift, so that the text carries the final rho.
  out.text = svc_file(model.name, model.title, out.svm);
  return out;
}

// Keys are "set kind", such as "sentence correct"; each pair holds the rows seen and the rows
// rejected. A high second number is good for off-topic kinds and bad for the others.
std::map<std::string, std::pair<int, int>> real_rejections(const svc_model& m, const std::vector<real_table_row>& rows,
                                                           bool held_out, double threshold,
                                                           const std::string& only_set) {
  std::map<std::string, std::pair<int, int>> out;
  for_labelled(rows, held_out, only_set, [&](const real_table_row& t) {
    auto& k = out[t.label.set + " " + t.label.kind];
    ++k.first;
    k.second += m.value(values(t.row, m.names)) <= threshold;
  });
  return out;
}

svm_threshold_fit fit_real_svm_threshold(const std::vector<real_table_row>& rows, double shipped_threshold,
                                         const svc_model& rej_svm) {
  std::vector<double> off, on, held_off, held_on;
  // Both sides are gathered in one pass over `held`, giving four lists: training and held-out,
  // each split into on-topic and off-topic.
  for (const bool held : {false, true})
    for_labelled(rows, held, "", [&](const real_table_row& t) {
      // The single words are checked by their own model (rej_svm_word): rej_svm's value of theirs is
      // computed from their features, as the engine computes it.
      const double v = t.label.set == "sentence" ? t.row.svm_value : rej_svm.value(values(t.row, rej_svm.names));
      // A NaN would break the ordering std::sort relies on, so such a row enters none of the
      // lists.
      if (std::isnan(v)) return;
      (*real_nonsense_label(t.label) ? (held ? held_on : on) : (held ? held_off : off)).push_back(v);
    });
  svm_threshold_fit f;
  // Filled before the early return, so the shipped threshold's rates are there even when the
  // training rows lack one class and `train` stays empty.
  f.held_at_shipped = threshold_rates(shipped_threshold, held_off, held_on, threshold_side::flag_at_or_below);
  if (off.empty() || on.empty()) return f;
  std::vector<double> sorted = on;
  std::sort(sorted.begin(), sorted.end());
  // At most `allowed` on-topic values at or below the threshold: it lies below the next one.
  const std::size_t allowed = static_cast<std::size_t>(k_real_on_topic_rejected * static_cast<double>(sorted.size()));
  // `above` is the lowest on-topic value that must pass. With 200 values and a share of 0.02,
  // `allowed` is 4, so it is sorted[4] and `below` is sorted[3]. The min keeps the index valid if
  // the share ever covers the whole list.
  const double above = sorted[std::min(allowed, sorted.size() - 1)];
  // With no rejection allowed there is no lower neighbour, so the cut falls about 0.5 under the
  // lowest on-topic value.
  double below = allowed == 0 ? above - 1.0 : sorted[allowed - 1];
  // A tie across the boundary must pass whole. For 0.1, 0.3, 0.3 with two allowed, the cut goes
  // just under 0.3 and only 0.1 is rejected. Rounding to float can land on `above` again, hence
  // the stepping down that follows.
  if (below == above) below = std::nextafter(above, -1e300);
  // The float halfway that still lies below the value that must pass.
  float t = static_cast<float>(below + (above - below) / 2);
  while (static_cast<double>(t) >= above) t = std::nextafterf(t, -1e30f);
  threshold_point p = threshold_rates(t, off, on, threshold_side::flag_at_or_below);
  // Read back from its printed form, so the held-out rates below are measured at the number the
  // manifest shows.
  p.threshold = std::strtod(float_text(t).c_str(), nullptr);
  f.train = p;
  f.held = threshold_rates(p.threshold, held_off, held_on, threshold_side::flag_at_or_below);
  return f;
}

const std::vector<std::string> k_real_threshold_tool_sources = {"tools/scorefit/real_fit.cpp", "tools/scorefit/real_fit.h",
                                                                 "tools/scorefit/nonsense.cpp", "tools/scorefit/nonsense.h"};

// The digests tie the figures to the exact table and model text they came from. Rates are written
// as counts, such as "45 of 50", which keeps the sample size visible.
std::string real_threshold_manifest_section(const std::string& tool_hash, const std::string& table_text,
                                            const std::string& rej_svm_text, double shipped, const svm_threshold_fit& f) {
  auto share = [](int n, int of) { return std::to_string(n) + " of " + std::to_string(of); };
  std::vector<std::pair<std::string, std::string>> keys = {{"tool_hash", tool_hash},
                                                           {"table_digest", digest(table_text)},
                                                           {"rej_svm.txt", digest(rej_svm_text)},
                                                           {"svm_threshold", float_text(shipped)},
                                                           {"held_out_off_topic_found", share(f.held_at_shipped.flagged_found, f.held_at_shipped.flagged)},
                                                           {"held_out_on_topic_rejected", share(f.held_at_shipped.passed_flagged, f.held_at_shipped.passed)}};
  // The fitted keys appear only when a threshold was fitted; without one the section ends with the
  // shipped threshold's rates.
  if (f.train)
    keys.insert(keys.end(), {{"fitted_threshold", float_text(f.train->threshold)},
                             {"fitted_training_off_topic_found", share(f.train->flagged_found, f.train->flagged)},
                             {"fitted_training_on_topic_rejected", share(f.train->passed_flagged, f.train->passed)},
                             {"fitted_held_out_off_topic_found", share(f.held.flagged_found, f.held.flagged)},
                             {"fitted_held_out_on_topic_rejected", share(f.held.passed_flagged, f.held.passed)}});
  return manifest_section("svm threshold", keys);
}

}  // namespace scorefit
