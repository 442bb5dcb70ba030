#include "engine/decode/ctc/force_align.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace ctc {
namespace {

constexpr double k_minus_inf = -std::numeric_limits<double>::infinity();
constexpr int k_filler = -1;  // a state's token: any, at the frame's best value less the penalty

struct state {
  int token = 0;
  int word = -1;    // the word whose span the state can be in, -1 for the gaps between words
  int letter = -1;  // the letter's index in its word, -1 for blanks, delimiters and fillers
  int pred[5] = {0, 0, 0, 0, 0};  // pred[0] is the state itself; gap entries and the letter before
  std::uint8_t preds = 1;
  bool start = false;
  bool end = false;
};

// The best of a state's predecessors in the frame before (the first on a tie) and which of them
// it is: the step of the whole pass and of the banded one alike.
struct best_pred {
  double score;
  std::uint8_t choice;
};

best_pred best_pred_of(const state& st, const std::vector<double>& prev) {
  best_pred out{prev[static_cast<std::size_t>(st.pred[0])], 0};
  for (std::uint8_t p = 1; p < st.preds; ++p) {
    const double v = prev[static_cast<std::size_t>(st.pred[p])];
    if (v > out.score) out = {v, p};
  }
  return out;
}

class topology {
 public:
  std::vector<state> states;

  int add(int token, int word, int letter) {
    state s;
    s.token = token;
    s.word = word;
    s.letter = letter;
    s.pred[0] = static_cast<int>(states.size());
    states.push_back(s);
    return s.pred[0];
  }
  void link(int to, int from) {
    if (from < 0) return;
    state& s = states[static_cast<std::size_t>(to)];
    s.pred[s.preds++] = from;
  }
};

// Blanks, a delimiter and blanks after `last` (the previous letter or filler, -1 at the start):
// the gap's entries into what follows.
struct gap {
  int blank = -1, delimiter = -1, blank_after = -1;
};

gap add_gap(topology* t, int last, int word, int blank, int delimiter_token) {
  gap g;
  g.blank = t->add(blank, word, -1);
  t->link(g.blank, last);
  if (delimiter_token >= 0) {
    g.delimiter = t->add(delimiter_token, word, -1);
    t->link(g.delimiter, last);
    t->link(g.delimiter, g.blank);
    g.blank_after = t->add(blank, word, -1);
    t->link(g.blank_after, g.delimiter);
  }
  if (last < 0) {
    for (int s : {g.blank, g.delimiter, g.blank_after})
      if (s >= 0) t->states[static_cast<std::size_t>(s)].start = true;
  }
  return g;
}

// Links the first state of what follows a gap: from the gap's states, and straight from `last`
// when the tokens differ (a repeated letter needs the blank between).
void enter_after_gap(topology* t, int to, const gap& g, int last) {
  t->link(to, g.blank);
  t->link(to, g.delimiter);
  t->link(to, g.blank_after);
  if (last >= 0) {
    const int a = t->states[static_cast<std::size_t>(last)].token;
    if (a == k_filler || a != t->states[static_cast<std::size_t>(to)].token) t->link(to, last);
  } else {
    t->states[static_cast<std::size_t>(to)].start = true;
  }
}

topology build(const std::vector<spelling>& words, int blank, int delimiter) {
  topology t;
  int last = -1;  // the last letter or filler so far
  gap g = add_gap(&t, last, -1, blank, delimiter);
  for (std::size_t w = 0; w < words.size(); ++w) {
    const int word = static_cast<int>(w);
    const spelling& sp = words[w];
    if (!sp.ok) {
      const int f = t.add(k_filler, word, -1);
      enter_after_gap(&t, f, g, last);
      last = f;
    } else {
      std::size_t part = 0;
      for (std::size_t k = 0; k < sp.tokens.size(); ++k) {
        const bool part_start = part < sp.part_starts.size() && static_cast<std::size_t>(sp.part_starts[part]) == k;
        if (part_start && part > 0) g = add_gap(&t, last, word, blank, delimiter);
        const int l = t.add(sp.tokens[k], word, static_cast<int>(k));
        if (part_start) {
          enter_after_gap(&t, l, g, last);
          ++part;
        } else {
          const int inner = t.add(blank, word, -1);
          t.link(inner, last);
          t.link(l, inner);
          if (t.states[static_cast<std::size_t>(last)].token != sp.tokens[k]) t.link(l, last);
        }
        last = l;
      }
    }
    g = add_gap(&t, last, -1, blank, delimiter);
  }
  if (last >= 0) t.states[static_cast<std::size_t>(last)].end = true;
  for (int s : {g.blank, g.delimiter, g.blank_after})
    if (s >= 0) t.states[static_cast<std::size_t>(s)].end = true;
  return t;
}

// The Viterbi pass of one alignment over a topology: its emission scores, the forward pass with
// its back-pointers (every frame's, or every segment's by running the segment again from its
// checkpoint) and the path back from the best end state.
class aligner {
 public:
  aligner(const w2v::letter_posteriors& posteriors, const topology& t, const align_bounds& bounds)
      : post_(posteriors), t_(t), n_(t.states.size()), frames_(static_cast<std::size_t>(posteriors.frames)),
        direct_(frames_ <= bounds.direct_bytes / n_),
        segment_(direct_ ? frames_ : std::max<std::size_t>(1, static_cast<std::size_t>(std::sqrt(8.0 * posteriors.frames)))),
        best_of_frame_(frames_) {
    for (std::size_t f = 0; f < frames_; ++f) {
      const float* row = post_.row(static_cast<int>(f));
      best_of_frame_[f] = *std::max_element(row, row + post_.tokens);
    }
  }

  // A state's score at frame f: its token's log posterior, a filler's the frame's best less the
  // filler's penalty.
  double emit(const state& s, std::size_t f) const {
    return s.token == k_filler ? best_of_frame_[f] - k_filler_penalty
                               : static_cast<double>(post_.row(static_cast<int>(f))[s.token]);
  }

  // The forward pass; false when no end state is reached (*total and *end otherwise).
  bool forward(double* total, std::size_t* end) {
    back_.assign((direct_ ? frames_ : segment_ + 1) * n_, 0);
    std::vector<double> prev(n_, k_minus_inf), cur(n_, k_minus_inf);
    for (std::size_t s = 0; s < n_; ++s)
      if (t_.states[s].start) prev[s] = emit(t_.states[s], 0);
    if (!direct_) checkpoints_.push_back(prev);
    for (std::size_t f = 1; f < frames_; ++f) {
      step(f, prev, &cur, direct_ ? back_.data() + f * n_ : nullptr);
      prev.swap(cur);
      if (!direct_ && f % segment_ == 0) checkpoints_.push_back(prev);
    }
    double best = k_minus_inf;
    std::size_t at = 0;
    for (std::size_t s = 0; s < n_; ++s)
      if (t_.states[s].end && prev[s] > best) {
        best = prev[s];
        at = s;
      }
    *total = best;
    *end = at;
    return best != k_minus_inf;
  }

  // The state of every frame on the best path ending in state `end`.
  std::vector<int> path(std::size_t end) {
    std::vector<int> path(frames_);
    std::size_t at = end;
    if (direct_) {
      for (std::size_t f = frames_; f-- > 0;) {
        path[f] = static_cast<int>(at);
        if (f > 0) at = pred(at, back_[f * n_ + at]);
      }
      return path;
    }
    std::vector<double> prev, cur(n_, k_minus_inf);
    std::size_t last = frames_ - 1;  // the frame whose state is `at`
    for (std::size_t k = checkpoints_.size(); k-- > 0;) {
      const std::size_t first = k * segment_;  // the checkpoint's frame
      prev = checkpoints_[k];
      for (std::size_t f = first + 1; f <= last; ++f) {
        step(f, prev, &cur, back_.data() + (f - first) * n_);
        prev.swap(cur);
      }
      for (std::size_t f = last; f > first; --f) {
        path[f] = static_cast<int>(at);
        at = pred(at, back_[(f - first) * n_ + at]);
      }
      path[first] = static_cast<int>(at);
      last = first;
    }
    return path;
  }

 private:
  std::size_t pred(std::size_t s, std::uint8_t choice) const {
    return static_cast<std::size_t>(t_.states[s].pred[choice]);
  }

  // Frame f's scores from frame f - 1's, the choices into bp when given.
  void step(std::size_t f, const std::vector<double>& prev, std::vector<double>* cur, std::uint8_t* bp) const {
    for (std::size_t s = 0; s < n_; ++s) {
      const state& st = t_.states[s];
      const best_pred from = best_pred_of(st, prev);
      if (bp) bp[s] = from.choice;
      (*cur)[s] = from.score == k_minus_inf ? k_minus_inf : from.score + emit(st, f);
    }
  }

  const w2v::letter_posteriors& post_;
  const topology& t_;
  const std::size_t n_, frames_;
  // Back-pointers of every frame when they fit the direct store; else the scores of every
  // segment's first frame are kept, and each segment is run again, the last first, for its own.
  const bool direct_;
  const std::size_t segment_;
  std::vector<double> best_of_frame_;
  std::vector<std::uint8_t> back_;
  std::vector<std::vector<double>> checkpoints_;
};

// The Viterbi pass over a band of states that follows the reading: at each frame only the states
// within `half` of the previous frame's best state are scored (back-pointers of the band alone).
// The path is the full pass's wherever it stays strictly inside the band; `touched` says it
// reached the band's edge at some frame (or no end state was in the band at the last frame), and
// the caller runs again with a wider band.
class banded_aligner {
 public:
  banded_aligner(const aligner& scores, const topology& t, std::size_t frames, std::size_t half)
      : scores_(scores), t_(t), n_(t.states.size()), frames_(frames), half_(half), width_(2 * half + 1),
        low_(frames), high_(frames), back_(frames * width_, 0) {}

  // False when no end state was reached within the band or the path touched its edge.
  bool run(double* total, std::vector<int>* path) {
    std::vector<double> prev(n_, k_minus_inf), cur(n_, k_minus_inf);
    std::size_t low = 0, high = 0;  // the band of the frame before: [low, high]
    bool any = false;
    for (std::size_t s = 0; s < n_; ++s)
      if (t_.states[s].start) {
        prev[s] = scores_.emit(t_.states[s], 0);
        if (!any) low = s;
        high = s;
        any = true;
      }
    if (!any) return false;
    low_[0] = low;
    high_[0] = high;
    for (std::size_t f = 1; f < frames_; ++f) {
      std::size_t best_at = low;
      for (std::size_t s = low; s <= high; ++s)
        if (prev[s] > prev[best_at]) best_at = s;
      const std::size_t lo = best_at > half_ ? best_at - half_ : 0;
      const std::size_t hi = std::min(n_ - 1, best_at + half_);
      low_[f] = lo;
      high_[f] = hi;
      std::uint8_t* bp = back_.data() + f * width_;
      for (std::size_t s = lo; s <= hi; ++s) {
        const state& st = t_.states[s];
        const best_pred from = best_pred_of(st, prev);
        bp[s - lo] = from.choice;
        cur[s] = from.score == k_minus_inf ? k_minus_inf : from.score + scores_.emit(st, f);
      }
      for (std::size_t s = low; s <= high; ++s) prev[s] = k_minus_inf;
      prev.swap(cur);
      low = lo;
      high = hi;
    }
    double best = k_minus_inf;
    std::size_t at = 0;
    for (std::size_t s = low; s <= high; ++s)
      if (t_.states[s].end && prev[s] > best) {
        best = prev[s];
        at = s;
      }
    if (best == k_minus_inf) return false;
    path->assign(frames_, 0);
    for (std::size_t f = frames_; f-- > 0;) {
      (*path)[f] = static_cast<int>(at);
      const std::size_t lo = low_[f], hi = high_[f];
      // At the band's edge a state outside it might have led to a better path.
      if (f > 0 && ((at == lo && lo > 0) || (at == hi && hi < n_ - 1))) return false;
      if (f > 0) at = static_cast<std::size_t>(t_.states[at].pred[back_[f * width_ + (at - lo)]]);
    }
    *total = best;
    return true;
  }

 private:
  const aligner& scores_;
  const topology& t_;
  const std::size_t n_, frames_, half_, width_;
  std::vector<std::size_t> low_, high_;  // each frame's band: its first and last state
  std::vector<std::uint8_t> back_;    // each frame's band's choices
};

// The words' spans on the path: a spelt word from its first letter's first frame to its last
// letter's last frame, a filler over its own frames; each frame's score and each word's sum.
void write_spans(const aligner& a, const topology& t, const std::vector<int>& path, forced_alignment* out) {
  const std::size_t frames = path.size();
  auto on_path = [&](std::size_t f) -> const state& { return t.states[static_cast<std::size_t>(path[f])]; };
  for (std::size_t f = 0; f < frames; ++f) {
    const state& st = on_path(f);
    if (st.word < 0 || (st.letter < 0 && st.token != k_filler)) continue;
    forced_word& w = out->words[static_cast<std::size_t>(st.word)];
    if (w.first_frame < 0) w.first_frame = static_cast<int>(f);
    w.last_frame = static_cast<int>(f);
    if (st.letter >= 0) {
      letter_frames& l = w.letters[static_cast<std::size_t>(st.letter)];
      if (l.first_frame < 0) l.first_frame = static_cast<int>(f);
      l.last_frame = static_cast<int>(f);
    }
  }
  out->frame_score.resize(frames);
  for (std::size_t f = 0; f < frames; ++f) out->frame_score[f] = static_cast<float>(a.emit(on_path(f), f));
  for (forced_word& w : out->words)
    for (int f = w.first_frame; f >= 0 && f <= w.last_frame; ++f)
      w.forced += a.emit(on_path(static_cast<std::size_t>(f)), static_cast<std::size_t>(f));
}

}  // namespace

forced_alignment force_align(const w2v::letter_posteriors& posteriors, const w2v::letter_set& letters,
                             const std::vector<spelling>& words, const align_bounds& bounds) {
  forced_alignment out;
  out.words.resize(words.size());
  for (std::size_t w = 0; w < words.size(); ++w)
    if (words[w].ok) out.words[w].letters.resize(words[w].tokens.size());
  if (posteriors.frames <= 0) {
    out.aligned = words.empty();
    return out;
  }
  const topology t = build(words, letters.blank, letters.word_delimiter);
  if (static_cast<std::size_t>(posteriors.frames) > bounds.max_cells / t.states.size()) return out;
  aligner a(posteriors, t, bounds);
  double total = 0;
  std::vector<int> path;
  // A band over the states first, twice as wide each time the path reaches its edge; the whole
  // pass once the band would hold most of the states.
  const std::size_t frames = static_cast<std::size_t>(posteriors.frames);
  bool banded = false;
  for (std::size_t half = bounds.band_half; half > 0 && 4 * half < t.states.size() &&
                                            frames <= bounds.direct_bytes / (2 * half + 1);
       half *= 2) {
    banded_aligner b(a, t, frames, half);
    if (b.run(&total, &path)) {
      banded = true;
      break;
    }
  }
  if (!banded) {
    std::size_t end = 0;
    if (!a.forward(&total, &end)) return out;
    path = a.path(end);
  }
  out.aligned = true;
  out.total = total;
  write_spans(a, t, path, &out);
  return out;
}

}  // namespace ctc
