#include "engine/nn/phone/phone_align.h"

#include <cmath>

namespace phone {
namespace {

constexpr double k_none = -INFINITY;

// A stand-in's cost a frame below the frame's best: a frame a phone of the sequence fits as well
// stays that phone's.
constexpr double k_any_phone_cost = 0.01;

// The score of state id on a frame: its log posterior; for k_any_phone the frame's best less its cost.
double emission(const float* row, int phones, int id) {
  if (id != k_any_phone) return row[id];
  double best = row[0];
  for (int k = 1; k < phones; ++k) best = row[k] > best ? row[k] : best;
  return best - k_any_phone_cost;
}

// The sequence's states: blank, phone 0, blank, phone 1, ..., blank.
std::vector<int> extended(const std::vector<int>& seq) {
  std::vector<int> ext(2 * seq.size() + 1, 0);
  for (std::size_t i = 0; i < seq.size(); ++i) ext[2 * i + 1] = seq[i];
  return ext;
}

// The best path over frames [t0, t1] entering at one of states [first_state, first_state +
// enter) and leaving from the last or the one before it; its states into *states when given.
// A tie keeps the state held, then the step of one, then the skip; at the end the last state.
double viterbi(const phone_posteriors& post, const std::vector<int>& ext, int t0, int t1, int first_state, int enter,
               std::vector<int>* states) {
  const int S = static_cast<int>(ext.size());
  const int T = t1 - t0 + 1;
  std::vector<double> d(S, k_none), next(S, k_none);
  std::vector<int> back;
  if (states) back.assign(static_cast<std::size_t>(T) * S, 0);
  for (int s = first_state; s < first_state + enter && s < S; ++s) d[s] = emission(post.row(t0), post.phones, ext[s]);
  for (int t = 1; t < T; ++t) {
    const float* row = post.row(t0 + t);
    for (int s = 0; s < S; ++s) {
      double best = d[s];
      int arg = s;
      if (s >= 1 && d[s - 1] > best) {
        best = d[s - 1];
        arg = s - 1;
      }
      if (s >= 2 && ext[s] != 0 && ext[s] != ext[s - 2] && d[s - 2] > best) {
        best = d[s - 2];
        arg = s - 2;
      }
      next[s] = best == k_none ? k_none : best + emission(row, post.phones, ext[s]);
      if (states) back[static_cast<std::size_t>(t) * S + s] = arg;
    }
    d.swap(next);
  }
  int end = S - 1;
  if (S >= 2 && d[S - 2] > d[S - 1]) end = S - 2;
  if (d[end] == k_none) return k_none;
  if (states) {
    states->assign(T, 0);
    int s = end;
    for (int t = T - 1; t >= 0; --t) {
      (*states)[t] = s;
      if (t > 0) s = back[static_cast<std::size_t>(t) * S + s];
    }
  }
  return d[end];
}

bool valid_sequence(const phone_posteriors& post, const std::vector<int>& seq) {
  if (seq.empty()) return false;
  for (int p : seq)
    if (p != k_any_phone && (p <= 0 || p >= post.phones)) return false;
  return true;
}

}  // namespace

bool align_phones(const phone_posteriors& post, const std::vector<int>& seq, phone_alignment* out) {
  if (!out || !valid_sequence(post, seq) || post.frames <= 0) return false;
  const std::vector<int> ext = extended(seq);
  std::vector<int> states;
  const double score = viterbi(post, ext, 0, post.frames - 1, 0, 2, &states);
  if (score == k_none) return false;
  out->score = score;
  out->spans.assign(seq.size(), phone_span{-1, -1});
  for (int t = 0; t < post.frames; ++t) {
    const int s = states[t];
    if (s % 2 == 0) continue;
    phone_span& span = out->spans[s / 2];
    if (span.first < 0) span.first = t;
    span.last = t;
  }
  return true;
}

double local_path_score(const phone_posteriors& post, const std::vector<int>& seq, int t0, int t1, int enter_states) {
  if (!valid_sequence(post, seq) || t0 < 0 || t1 < t0 || t1 >= post.frames) return k_none;
  const std::vector<int> ext = extended(seq);
  // Entering at the first phone's state (1) alone, or at the blank before it and that state (0, 1).
  return enter_states >= 2 ? viterbi(post, ext, t0, t1, 0, 2, nullptr) : viterbi(post, ext, t0, t1, 1, 1, nullptr);
}

}  // namespace phone
