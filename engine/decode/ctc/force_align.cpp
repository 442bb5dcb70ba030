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

}  // namespace

forced_alignment force_align(const w2v::letter_posteriors& posteriors, const w2v::letter_set& letters,
                             const std::vector<spelling>& words, const align_bounds& bounds) {
  forced_alignment out;
  out.words.resize(words.size());
  for (std::size_t w = 0; w < words.size(); ++w)
    if (words[w].ok) out.words[w].letters.resize(words[w].tokens.size());
  const int frames = posteriors.frames;
  if (frames <= 0) {
    out.aligned = words.empty();
    return out;
  }
  const topology t = build(words, letters.blank, letters.word_delimiter);
  const std::size_t n = t.states.size();
  const auto frame_count = static_cast<std::size_t>(frames);
  if (frame_count > bounds.max_cells / n) return out;

  std::vector<double> best_of_frame(frame_count);
  for (int f = 0; f < frames; ++f) {
    const float* row = posteriors.row(f);
    best_of_frame[static_cast<std::size_t>(f)] = *std::max_element(row, row + posteriors.tokens);
  }
  auto emit = [&](const state& s, int f) {
    return s.token == k_filler ? best_of_frame[static_cast<std::size_t>(f)] - k_filler_penalty
                               : static_cast<double>(posteriors.row(f)[s.token]);
  };
  // Frame f's scores from frame f - 1's, the choices into bp when given.
  auto step = [&](int f, const std::vector<double>& prev, std::vector<double>* cur, std::uint8_t* bp) {
    for (std::size_t s = 0; s < n; ++s) {
      const state& st = t.states[s];
      double best = prev[static_cast<std::size_t>(st.pred[0])];
      std::uint8_t from = 0;
      for (std::uint8_t p = 1; p < st.preds; ++p) {
        const double v = prev[static_cast<std::size_t>(st.pred[p])];
        if (v > best) {
          best = v;
          from = p;
        }
      }
      if (bp) bp[s] = from;
      (*cur)[s] = best == k_minus_inf ? k_minus_inf : best + emit(st, f);
    }
  };

  // Back-pointers of every frame when they fit the direct store; else the scores of every
  // segment's first frame are kept, and each segment is run again, the last first, for its own.
  const bool direct = frame_count <= bounds.direct_bytes / n;
  const std::size_t segment =
      direct ? frame_count : std::max<std::size_t>(1, static_cast<std::size_t>(std::sqrt(8.0 * frames)));
  std::vector<std::uint8_t> back((direct ? frame_count : segment + 1) * n, 0);
  std::vector<std::vector<double>> checkpoints;
  std::vector<double> prev(n, k_minus_inf), cur(n, k_minus_inf);
  for (std::size_t s = 0; s < n; ++s)
    if (t.states[s].start) prev[s] = emit(t.states[s], 0);
  if (!direct) checkpoints.push_back(prev);
  for (int f = 1; f < frames; ++f) {
    step(f, prev, &cur, direct ? back.data() + static_cast<std::size_t>(f) * n : nullptr);
    prev.swap(cur);
    if (!direct && static_cast<std::size_t>(f) % segment == 0) checkpoints.push_back(prev);
  }
  double best = k_minus_inf;
  std::size_t at = 0;
  for (std::size_t s = 0; s < n; ++s)
    if (t.states[s].end && prev[s] > best) {
      best = prev[s];
      at = s;
    }
  if (best == k_minus_inf) return out;

  std::vector<int> path(frame_count);
  if (direct) {
    for (int f = frames - 1; f >= 0; --f) {
      path[static_cast<std::size_t>(f)] = static_cast<int>(at);
      if (f > 0) at = static_cast<std::size_t>(t.states[at].pred[back[static_cast<std::size_t>(f) * n + at]]);
    }
  } else {
    std::size_t last = frame_count - 1;  // the frame whose state is `at`
    for (std::size_t k = checkpoints.size(); k-- > 0;) {
      const std::size_t first = k * segment;  // the checkpoint's frame
      prev = checkpoints[k];
      for (std::size_t f = first + 1; f <= last; ++f) {
        step(static_cast<int>(f), prev, &cur, back.data() + (f - first) * n);
        prev.swap(cur);
      }
      for (std::size_t f = last; f > first; --f) {
        path[f] = static_cast<int>(at);
        at = static_cast<std::size_t>(t.states[at].pred[back[(f - first) * n + at]]);
      }
      path[first] = static_cast<int>(at);
      last = first;
    }
  }
  out.aligned = true;
  out.total = best;
  // Spans: a spelt word from its first letter's first frame to its last letter's last frame, a
  // filler over its own frames.
  for (int f = 0; f < frames; ++f) {
    const state& st = t.states[static_cast<std::size_t>(path[static_cast<std::size_t>(f)])];
    if (st.word < 0 || (st.letter < 0 && st.token != k_filler)) continue;
    forced_word& w = out.words[static_cast<std::size_t>(st.word)];
    if (w.first_frame < 0) w.first_frame = f;
    w.last_frame = f;
    if (st.letter >= 0) {
      letter_frames& l = w.letters[static_cast<std::size_t>(st.letter)];
      if (l.first_frame < 0) l.first_frame = f;
      l.last_frame = f;
    }
  }
  out.frame_score.resize(frame_count);
  for (int f = 0; f < frames; ++f)
    out.frame_score[static_cast<std::size_t>(f)] =
        static_cast<float>(emit(t.states[static_cast<std::size_t>(path[static_cast<std::size_t>(f)])], f));
  for (forced_word& w : out.words)
    for (int f = w.first_frame; f >= 0 && f <= w.last_frame; ++f)
      w.forced += emit(t.states[static_cast<std::size_t>(path[static_cast<std::size_t>(f)])], f);
  return out;
}

}  // namespace ctc
