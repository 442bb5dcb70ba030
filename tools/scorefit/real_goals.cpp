/*
 * Turns the figures and costs of scorer runs into a Markdown table that says, goal by goal,
 * whether the target is met. The quality goals are a fixed list of name, target, direction and a
 * function that reads the value from a set of figures; one loop applies the same function to the
 * engine with the model, the engine without it and the baseline. The cost lines follow, built by
 * hand from the timings and memory. A missing quality figure travels as NaN and a missing time
 * share as -1; both print as "-" and fail their goal.
 */
#include "tools/scorefit/real_goals.h"

#include <cmath>
#include <cstdio>

namespace scorefit {

// All three inputs must be above 0, so the division cannot meet a zero length and a run that timed
// nothing cannot pass as 0 % cost. 5 s of scoring over 100 s of audio gives 0.05.
double real_cost::share_of_audio() const {
  return answers > 0 && scoring_seconds > 0 && audio_seconds > 0 ? scoring_seconds / audio_seconds : -1;
}

// "correct_words" is not a key of the kinds map: it reads the "correct" entry and divides by all
// its words, while other kinds divide by their error words. 9 marked of 10 error words gives 0.9.
double real_marked_share(const real_figures& f, const std::string& kind) {
  const bool words = kind == "correct_words";
  const auto it = f.kinds.find(words ? "correct" : kind);
  if (it == f.kinds.end()) return std::nan("");
  const real_kind_figures& k = it->second;
  if (words) return k.words ? static_cast<double>(k.marked) / k.words : std::nan("");
  return k.error_words ? static_cast<double>(k.error_marked) / k.error_words : std::nan("");
}

double real_rejected_share(const real_figures& f, const std::string& kind) {
  const auto it = f.kinds.find(kind);
  if (it == f.kinds.end() || it->second.answers == 0) return std::nan("");
  return static_cast<double>(it->second.rejected) / it->second.answers;
}

namespace {

// An empty denominator gives NaN rather than 0, so a run without single words shows "-" instead of
// a measured 0 %.
double ratio(int a, int b) { return b ? static_cast<double>(a) / b : std::nan(""); }

}  // namespace

const std::vector<real_goal>& real_quality_goals() {
  // The names are more than labels: the table picks the number format by finding "AUC" or "rho" in
  // them, so rewording a goal can change how its values print. The lambdas must stay without
  // captures to convert to the plain function pointer.
  static const std::vector<real_goal> goals = {
      {"misread words marked", 0.90, true, [](const real_figures& f) { return real_marked_share(f, "misread"); }},
      {"skipped words marked", 0.90, true, [](const real_figures& f) { return real_marked_share(f, "skipped"); }},
      {"inserted words marked", 0.70, true, [](const real_figures& f) { return real_marked_share(f, "inserted"); }},
      {"one-phone changes marked", 0.60, true,
       [](const real_figures& f) { return real_marked_share(f, "mispronounced"); }},
      {"right readings' words marked", 0.05, false,
       [](const real_figures& f) { return real_marked_share(f, "correct_words"); }},
      {"AUC right vs misread", 0.95, true, [](const real_figures& f) { return f.auc("misread"); }},
      {"AUC right vs incomplete", 0.97, true, [](const real_figures& f) { return f.auc("incomplete"); }},
      {"Spearman rho of the total with the share read", 0.85, true,
       [](const real_figures& f) { return f.rho_share_read; }},
      {"off-topic answers rejected", 0.95, true, [](const real_figures& f) { return real_rejected_share(f, "offtopic"); }},
      {"right readings rejected", 0.02, false, [](const real_figures& f) { return real_rejected_share(f, "correct"); }},
      {"single words: right at or above the pass line", 0.95, true,
       [](const real_figures& f) { return ratio(f.word_right_pass, f.word_right); }},
      {"single words: other words below it", 0.95, true,
       [](const real_figures& f) { return ratio(f.word_other_below, f.word_other); }},
  };
  return goals;
}

namespace {

std::string goal_value_text(double x, bool share) {
  if (std::isnan(x)) return "-";
  char s[32];
  std::snprintf(s, sizeof s, share ? "%.1f %%" : "%.3f", share ? 100.0 * x : x);
  return s;
}

bool reaches(double x, double target, bool higher) { return !std::isnan(x) && (higher ? x >= target : x <= target); }

// Not worse than the baseline (met when there is no baseline figure).
bool not_worse(double x, double base, bool higher) {
  // A tie counts as not worse. When the baseline has a figure and the engine has none, the goal
  // fails.
  return std::isnan(base) || (!std::isnan(x) && (higher ? x >= base : x <= base));
}

}  // namespace

std::string real_goals_table(const real_figures& neural, const real_cost& neural_cost, const real_figures* plain,
                             const real_cost* plain_cost, const real_figures* baseline, double baseline_seconds) {
  std::string out =
      "\n| goal | target | engine with the model | engine without it | pocketsphinx | met |\n|---|---|---|---|---|---|\n";
  for (const real_goal& g : real_quality_goals()) {
    const bool share = std::string(g.name).find("AUC") == std::string::npos && std::string(g.name).find("rho") == std::string::npos;
    const double x = g.value(neural);
    const double base = baseline ? g.value(*baseline) : std::nan("");
    // Both tests use unrounded values. With 4 % of right words marked against a limit of 5 %, the
    // target is reached, but a baseline at 3 % still makes the goal "no".
    const bool met = reaches(x, g.target, g.higher_is_better) && not_worse(x, base, g.higher_is_better);
    out += std::string("| ") + g.name + " | " + (g.higher_is_better ? ">= " : "<= ") + goal_value_text(g.target, share) + " | " +
           goal_value_text(x, share) + " | " + (plain ? goal_value_text(g.value(*plain), share) : "-") + " | " +
           goal_value_text(base, share) + " | " + (met ? "yes" : "no") + " |\n";
  }
  // One buffer serves every cost line, so each must be appended to the output before the next is
  // formatted.
  char line[512];
  // Cost: the scoring time as a share of the audio.
  const double share = neural_cost.share_of_audio(), plain_share = plain_cost ? plain_cost->share_of_audio() : -1;
  // The baseline's time is divided by the audio of the run with the model, so the share only makes
  // sense when both runs covered the same answers.
  const double ps_share = baseline_seconds >= 0 && neural_cost.audio_seconds > 0 ? baseline_seconds / neural_cost.audio_seconds : -1;
  auto pct = [](double x) {
    if (x < 0) return std::string("-");
    char s[32];
    std::snprintf(s, sizeof s, "%.1f %%", 100.0 * x);
    return std::string(s);
  };
  const std::string held = neural_cost.threads > 0 ? " on " + std::to_string(neural_cost.threads) + " processors" : "";
  // The temporary strings behind the c_str() calls live until this whole call ends. The baseline's
  // share is also hidden when the engine's own was not measured.
  std::snprintf(line, sizeof line, "| scoring time / audio length%s, distinct recordings | <= 6 %% | %s | %s | %s | %s |\n",
                held.c_str(), pct(share).c_str(), pct(plain_share).c_str(), pct(share >= 0 ? ps_share : -1).c_str(),
                share >= 0 && share <= 0.06 ? "yes" : "no");
  out += line;
  // Against the baseline's whole run on the same answers.
  if (share >= 0 && baseline_seconds >= 0 && neural_cost.scoring_seconds > 0) {
    const double speedup = baseline_seconds / neural_cost.scoring_seconds;
    // The verdict uses the unrounded ratio: 30 s against 5 s is exactly 6 and passes, while 5.996
    // prints as 6.00x and fails. The figure without the model is cut to four characters, not
    // rounded: 15.000000 becomes "15.0x".
    std::snprintf(line, sizeof line, "| faster than pocketsphinx's whole run | >= 6x | %.2fx | %s | 1x | %s |\n", speedup,
                  plain_cost && plain_cost->share_of_audio() >= 0
                      ? (std::to_string(baseline_seconds / plain_cost->scoring_seconds).substr(0, 4) + "x").c_str()
                      : "-",
                  speedup >= 6 ? "yes" : "no");
    out += line;
  }
  // Engine start with the model, and the memory it adds.
  if (neural_cost.start_ms >= 0) {
    auto start = [&](const real_cost& c) {
      char s[96];
      if (c.first_answer_extra_ms > 0)
        std::snprintf(s, sizeof s, "%.2f s (%.2f s + first use %.2f s)", (c.start_ms + c.first_answer_extra_ms) / 1000.0,
                      c.start_ms / 1000.0, c.first_answer_extra_ms / 1000.0);
      else
        std::snprintf(s, sizeof s, "%.2f s", c.start_ms / 1000.0);
      return std::string(s);
    };
    // Loading put off to the first answer counts as start time: 200 ms plus 150 ms is 350 ms, over
    // the limit of 300.
    const double total_ms = neural_cost.start_ms + neural_cost.first_answer_extra_ms;
    std::snprintf(line, sizeof line, "| engine start | <= 0.3 s | %s | %s | - | %s |\n", start(neural_cost).c_str(),
                  plain_cost && plain_cost->start_ms >= 0 ? start(*plain_cost).c_str() : "-", total_ms <= 300 ? "yes" : "no");
    out += line;
  }
  if (neural_cost.peak_kb > 0) {
    // The added memory needs both peaks. Without the plain run's, the last column is "-", neither
    // "yes" nor "no". Peaks of 600 MB and 100 MB give +500 MB, which fails.
    const bool both = plain_cost && plain_cost->peak_kb > 0;
    const double more_mb = both ? (neural_cost.peak_kb - plain_cost->peak_kb) / 1024.0 : 0;
    std::snprintf(line, sizeof line, "| peak memory (the model adds <= 400 MB) | <= +400 MB | %.0f MB%s | %s | - | %s |\n",
                  neural_cost.peak_kb / 1024.0, both ? (" (+" + std::to_string(static_cast<long>(std::lround(more_mb))) + " MB)").c_str() : "",
                  both ? (std::to_string(plain_cost->peak_kb / 1024) + " MB").c_str() : "-",
                  both ? (more_mb <= 400 ? "yes" : "no") : "-");
    out += line;
  }
  return out;
}

}  // namespace scorefit
