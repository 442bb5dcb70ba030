#pragma once
// The scoring goals on real human speech, each figure of a scorer's run over the real-speech set
// (real_set.h) set against its target, for the engine with and without its neural speech model
// and for the pocketsphinx recognise-and-compare baseline of the same run. A goal is met when the
// engine with the model reaches the target and does no worse than the baseline on the same
// answers.
#include <string>

#include "tools/scorefit/real_set.h"

namespace scorefit {

// What a run of a scorer cost (NaN or 0 where it was not measured).
struct real_cost {
  int answers = 0;                // the answers timed: each of a recording the run had not scored before
  double audio_seconds = 0;       // their audio
  double scoring_seconds = -1;    // wall time scoring them (in process: on `threads` processors)
  int threads = 0;                // the processors the run was held to (0: not held)
  double start_ms = -1;           // engine start (the host's "callback", or the interface's initialisation)
  double first_answer_extra_ms = 0;  // the first answer's time over the median's (what is loaded at first use)
  long peak_kb = 0;               // peak resident memory of the scoring process
  // Scoring time over audio length; -1 when not measured or when no answer was timed (a run that
  // scored nothing meets no goal).
  double share_of_audio() const;
};

// One goal: its text, its target, which way is better, and its value in a set of figures.
struct real_goal {
  const char* name;
  double target;
  bool higher_is_better;
  double (*value)(const real_figures& f);
};

// The quality goals in the order of the table.
const std::vector<real_goal>& real_quality_goals();

// A share of a kind's error words marked ("misread", ...; NaN without such answers), of the
// correct readings' words marked ("correct_words"), of a kind's answers rejected.
double real_marked_share(const real_figures& f, const std::string& kind);
double real_rejected_share(const real_figures& f, const std::string& kind);

// The goals as Markdown: one line a goal with the engine's value with the model, without it (when
// given), the baseline's (when given), the target and whether it is met; then the cost goals, each
// "-" and not met when nothing was timed: scoring time as a share of the audio (<= 6 % in process
// on two processors, over distinct recordings), the engine's time against the baseline's whole run
// on the same recordings (>= 6x faster), engine start with the model (<= 0.3 s: the start and the
// first answer's time over the median answer's, what is loaded at first use) and the memory the
// model adds (<= 400 MB). baseline_seconds < 0: the baseline was not run.
std::string real_goals_table(const real_figures& neural, const real_cost& neural_cost, const real_figures* plain,
                             const real_cost* plain_cost, const real_figures* baseline, double baseline_seconds);

}  // namespace scorefit
