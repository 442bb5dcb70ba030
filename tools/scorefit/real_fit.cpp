#include "tools/scorefit/real_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "tools/scorefit/manifest.h"

namespace scorefit {

const std::vector<std::string> k_real_rej_features = {"correct_phone_ratio", "gppp",          "gwpp_bad_ratio",
                                                      "gwpp_good_ratio",     "rsp_gwpp",      "short_phone_rate",
                                                      "speech_frm_ratio",    "time_len_dp_right", "word_gwpp"};

std::optional<bool> real_nonsense_label(const real_manifest_row& r) {
  if (r.kind == "offtopic" || r.kind == "other") return false;
  if (r.kind == "correct" || r.kind == "misread" || r.kind == "mispronounced" || r.kind == "skipped" ||
      r.kind == "inserted" || r.kind == "incomplete" || r.kind == "partner")
    return true;
  return std::nullopt;
}

std::map<std::size_t, score_row> read_real_table(const std::string& text) {
  std::size_t count = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::size_t i = std::strtoul(line.c_str(), nullptr, 10);
    count = std::max(count, i + 1);
  }
  std::map<std::size_t, score_row> out;
  const std::vector<score_row> rows = read_score_table(text, count);
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].exception >= 0) out[i] = rows[i];
  return out;
}

namespace {

// The rows that teach or measure: in the part, in the table, let through by the audio checks.
template <class F>
void for_labelled(const std::vector<real_manifest_row>& rows, const std::map<std::size_t, score_row>& table, bool held_out,
                  F f) {
  for (const real_manifest_row& r : rows) {
    if (r.held_out != held_out || !real_nonsense_label(r)) continue;
    const auto it = table.find(r.index);
    if (it == table.end() || (it->second.exception != 0 && it->second.exception != 28676)) continue;
    f(r, it->second);
  }
}

std::vector<double> values(const score_row& s, const std::vector<std::string>& names) {
  std::vector<double> x;
  for (const std::string& n : names) {
    const auto it = s.rej_features.find(n);
    x.push_back(it == s.rej_features.end() ? 0.0 : it->second);
  }
  return x;
}

}  // namespace

real_nonsense_fit fit_real_nonsense(const std::vector<real_manifest_row>& rows, const std::map<std::size_t, score_row>& table,
                                    const std::vector<std::string>& names, const labelled_rows& more) {
  real_nonsense_fit out;
  out.names = names;
  std::vector<std::vector<double>> x;
  std::vector<bool> on;
  std::vector<bool> must_pass;
  for_labelled(rows, table, false, [&](const real_manifest_row& r, const score_row& s) {
    x.push_back(values(s, names));
    on.push_back(*real_nonsense_label(r));
    must_pass.push_back(r.kind == "correct" || r.kind == "incomplete");
    (on.back() ? out.on_rows : out.off_rows) += 1;
  });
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
  for (std::size_t i = 0; i < x.size(); ++i)
    if (must_pass[i]) v.push_back(out.svm.value(x[i]));
  if (!v.empty()) {
    std::sort(v.begin(), v.end());
    const double at = v[static_cast<std::size_t>(k_real_must_pass_miss * static_cast<double>(v.size()))];
    // Values rise by what rho falls; a margin of 1e-3 keeps that reading above 0 in the engine's
    // float arithmetic.
    if (at <= 0.0) out.svm.rho -= -at + 1e-3;
  }
  out.text = svc_file("rej_svm",
                      "Off-topic check: RBF support-vector classifier fitted by the score fitter on the real-speech set",
                      out.svm);
  return out;
}

std::map<std::string, std::pair<int, int>> real_rejections(const svc_model& m, const std::vector<real_manifest_row>& rows,
                                                           const std::map<std::size_t, score_row>& table, bool held_out) {
  std::map<std::string, std::pair<int, int>> out;
  for_labelled(rows, table, held_out, [&](const real_manifest_row& r, const score_row& s) {
    auto& k = out[r.set + " " + r.kind];
    ++k.first;
    k.second += m.value(values(s, m.names)) <= 0.0;
  });
  return out;
}

}  // namespace scorefit
