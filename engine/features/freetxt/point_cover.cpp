/*
 * Scores a heard answer against reference answers by meaning. Both sides first lose the word runs
 * they share with the question, and the heard answer is cut into overlapping clauses, each with
 * its span of word places. point_similarities embeds clauses and points, lowers the cosines where
 * a rival is closer and gives points their clauses; cover_of turns the result into the share of
 * the best reference. The overlap tests compare those spans, so all places must count in the same
 * marker-free word list.
 */
#include "engine/features/freetxt/point_cover.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

namespace eftr {

namespace {

// The points searched for their best clauses together (more are given theirs best first), and
// the clauses of each point tried.
constexpr std::size_t k_search_points = 5, k_search_clauses = 8;
// The words two points' clauses may share (a word at the seam of two clauses said in one).
constexpr std::size_t k_shared_words = 1;

std::string lower(std::string w) {
  for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return w;
}

bool marker(const std::string& w) { return w.empty() || w == "<s>" || w == "</s>" || w == "sil" || w == "fil"; }

std::string joined(const point_words& words) {
  std::string s;
  for (const std::string& w : words) {
    if (marker(w)) continue;
    if (!s.empty()) s += ' ';
    s += lower(w);
  }
  return s;
}

// The words that open a clause: a cut falls before each.
bool opens_clause(const std::string& w) {
  static const char* const k_openers[] = {"and",   "but",  "because", "so",    "then",  "when",     "while",
                                          "where", "which", "who",     "after", "before", "or",      "if",
                                          "since", "though", "although", "until", "also"};
  for (const char* o : k_openers)
    if (w == o) return true;
  return false;
}

// Vectors of different length, empty ones and zero vectors give 0, which keeps the division from
// meeting a zero norm.
double cosine(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size() || a.empty()) return 0.0;
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    ab += static_cast<double>(a[i]) * b[i];
    aa += static_cast<double>(a[i]) * a[i];
    bb += static_cast<double>(b[i]) * b[i];
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// With the shipped ramp from 0 to 0.35, 0.14 gives 0.4, and the -1 of a point without a clause
// gives 0. When hi is not above lo the ramp becomes a step at hi, which avoids dividing by zero.
float ramp(double v, float lo, float hi) {
  if (!std::isfinite(v)) return 0.0f;
  if (hi <= lo) return v >= hi ? 1.0f : 0.0f;
  return static_cast<float>(std::clamp((v - lo) / (hi - lo), 0.0, 1.0));
}

}  // namespace

const point_cover_rule& shipped_point_cover_rule() {
  static const point_cover_rule rule;
  return rule;
}

namespace {

// The runs of words left when what the answer shares with the question is taken out, each with
// the place of its first word among the answer's words (markers left out).
std::vector<std::pair<std::size_t, point_words>> runs_without(const point_words& words, const point_words& question,
                                                             bool short_echo) {
  point_words w, q;
  for (const std::string& x : words)
    if (!marker(x)) w.push_back(lower(x));
  for (const std::string& x : question)
    if (!marker(x)) q.push_back(lower(x));
  // Every start in the answer is tried against every start in the question, and a matching stretch
  // is marked when it reaches k_echo_run. For "i want to be a doctor in the future" against "what
  // do you want to be in the future", "want to be" and "in the future" are marked, leaving the
  // runs "i" at place 0 and "a doctor" at place 4.
  std::vector<bool> echo(w.size(), false);
  for (std::size_t i = 0; i < w.size(); ++i)
    for (std::size_t j = 0; j < q.size(); ++j) {
      std::size_t n = 0;
      while (i + n < w.size() && j + n < q.size() && w[i + n] == q[j + n]) ++n;
      if (n >= k_echo_run)
        for (std::size_t k = i; k < i + n; ++k) echo[k] = true;
    }
  std::vector<std::pair<std::size_t, point_words>> runs;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (echo[i]) continue;
    if (i == 0 || echo[i - 1]) runs.push_back({i, {}});
    runs.back().second.push_back(w[i]);
  }
  if (short_echo) {
    // A short run beside an echo is what is left of the question.
    std::vector<std::pair<std::size_t, point_words>> kept;
    for (auto& run : runs) {
      const std::size_t b = run.first, e = b + run.second.size();
      // Runs are as long as they can be, so a run has no echo beside it only when it is the whole
      // answer. A two-word answer therefore survives this step.
      const bool beside = (b > 0 && echo[b - 1]) || (e < w.size() && echo[e]);
      if (!(beside && run.second.size() < k_echo_run)) kept.push_back(std::move(run));
    }
    runs = std::move(kept);
  }
  return runs;
}

// A clause: its text and the words it spans, [begin, end).
struct span_clause {
  std::string text;
  std::size_t begin = 0, end = 0;
};

std::vector<span_clause> clauses_of(const point_words& heard, const point_words& question, std::size_t most,
                                    const point_options& options) {
  const auto runs = runs_without(heard, question, options.short_echo);
  std::vector<span_clause> whole, pieces, pairs, windows;
  point_words all;
  for (const auto& [at, run] : runs) {
    all.insert(all.end(), run.begin(), run.end());
    std::vector<std::pair<std::size_t, point_words>> cut;  // each piece's first place and words
    for (std::size_t i = 0; i < run.size(); ++i) {
      // A cut before an opener, unless the piece so far is a lone word (it joins the next).
      if (cut.empty() || (opens_clause(run[i]) && cut.back().second.size() > 1)) cut.push_back({at + i, {}});
      cut.back().second.push_back(run[i]);
    }
    // A last piece of one word, such as a closing "also", goes back to the piece before it. Its
    // span needs no change, as the end is worked out later from the piece's size.
    if (cut.size() > 1 && cut.back().second.size() == 1) {
      cut[cut.size() - 2].second.push_back(cut.back().second.front());
      cut.pop_back();
    }
    whole.push_back({joined(run), at, at + run.size()});
    // Windows start every second word, and the last one is pulled back to end on the run's last
    // word. Counted from the run's start, 7 words give the windows [0,4), [2,6), [3,7) and [0,6),
    // [1,7). A run no longer than the width gives none, since the run itself is already a clause.
    if (options.windows)
      for (std::size_t width : {std::size_t{4}, std::size_t{6}})
        for (std::size_t i = 0; run.size() > width && i + width <= run.size(); i = i + 2 + width > run.size() && i + width < run.size() ? run.size() - width : i + 2)
          windows.push_back({joined(point_words(run.begin() + i, run.begin() + i + width)), at + i, at + i + width});
    if (cut.size() > 1)
      for (std::size_t i = 0; i < cut.size(); ++i) {
        const std::size_t b = cut[i].first, e = b + cut[i].second.size();
        pieces.push_back({joined(cut[i].second), b, e});
        if (i + 1 < cut.size()) {
          point_words two = cut[i].second;
          two.insert(two.end(), cut[i + 1].second.begin(), cut[i + 1].second.end());
          pairs.push_back({joined(two), b, e + cut[i + 1].second.size()});
        }
      }
  }
  std::vector<span_clause> out;
  auto add = [&](const span_clause& c) {
    // The order of the calls below decides what `most` cuts off, with the windows lost first. Of
    // clauses with equal text only the first one's span is kept.
    if (c.text.empty() || out.size() >= most) return;
    for (const span_clause& o : out)
      if (o.text == c.text) return;
    out.push_back(c);
  };
  if (runs.size() > 1) add({joined(all), runs.front().first, runs.back().first + runs.back().second.size()});
  for (const span_clause& c : whole) add(c);
  for (const span_clause& c : pieces) add(c);
  for (const span_clause& c : pairs) add(c);
  for (const span_clause& c : windows) add(c);
  return out;
}

}  // namespace

std::vector<point_words> without_question(const point_words& words, const point_words& question, bool short_echo) {
  std::vector<point_words> out;
  for (auto& run : runs_without(words, question, short_echo)) out.push_back(std::move(run.second));
  return out;
}

std::vector<std::string> answer_clauses(const point_words& heard, const point_words& question, std::size_t most,
                                       const point_options& options) {
  std::vector<std::string> out;
  for (const span_clause& c : clauses_of(heard, question, most, options)) out.push_back(c.text);
  return out;
}

std::vector<point_words> reference_points(const std::vector<point_words>& sentences) {
  std::vector<point_words> out;
  for (const point_words& s : sentences) {
    point_words words;
    for (const std::string& w : s)
      if (!marker(w)) words.push_back(lower(w));
    if (!words.empty()) out.push_back(std::move(words));
  }
  if (out.size() != 1) return out;
  std::vector<point_words> cut{point_words{}};
  for (const std::string& w : out.front()) {
    // "he ran home because it rained" gives two points, as three words stand before the opener.
    // With "because rain" at the end, the two-word tail is put back below and one point remains.
    if (opens_clause(w) && cut.back().size() >= 3) cut.emplace_back();
    cut.back().push_back(w);
  }
  if (cut.size() > 1 && cut.back().size() < 3) {
    cut[cut.size() - 2].insert(cut[cut.size() - 2].end(), cut.back().begin(), cut.back().end());
    cut.pop_back();
  }
  return cut;
}

point_similarity point_similarities(const point_words& heard, const std::vector<std::vector<point_words>>& answers,
                                    const point_words& question, const point_embedder& embed,
                                    const point_options& options) {
  point_similarity out;
  if (!embed) return out;
  const std::string question_text = joined(question);
  std::vector<float> qv;
  if (!question_text.empty() && !embed(question_text, &qv)) return out;
  struct clause {
    std::vector<float> v;
    double to_question = 0.0;
    std::size_t begin = 0, end = 0;
  };
  std::vector<clause> clauses;
  for (const span_clause& sc : clauses_of(heard, question, 40, options)) {
    clause c;
    if (!embed(sc.text, &c.v)) return out;
    c.to_question = qv.empty() ? 0.0 : cosine(c.v, qv);
    c.begin = sc.begin;
    c.end = sc.end;
    clauses.push_back(std::move(c));
  }
  for (const std::vector<point_words>& answer : answers) {
    // Each point's similarity to each clause.
    std::vector<std::vector<double>> sim;
    std::vector<float> weight;
    for (const point_words& p : answer) {
      // The point without what it shares with the question (whole when nothing else is left).
      point_words own;
      for (const point_words& run : without_question(p, question)) own.insert(own.end(), run.begin(), run.end());
      const std::string text = joined(own.empty() ? p : own);
      if (text.empty()) continue;
      std::vector<float> pv;
      // A fresh result is returned because an earlier point may already have set out.valid, and
      // earlier answers may have filled out.best.
      if (!embed(text, &pv)) return point_similarity{};
      sim.emplace_back();
      for (const clause& c : clauses) sim.back().push_back(cosine(c.v, pv));
      // The weight counts the point's words before the question is taken out: the doctor sentence
      // weighs 9, although only three of its words are embedded.
      weight.push_back(static_cast<float>(std::count_if(p.begin(), p.end(), [](const std::string& w) { return !marker(w); })));
      out.valid = true;
    }
    // What counts of a clause for a point: its similarity less what its similarity to the
    // question (or, with contrast, to another point) exceeds it by.
    std::vector<std::vector<double>> eff = sim;
    for (std::size_t p = 0; p < sim.size(); ++p)
      for (std::size_t c = 0; c < clauses.size(); ++c) {
        double rival = clauses[c].to_question;
        if (options.contrast)
          for (std::size_t o = 0; o < sim.size(); ++o)
            if (o != p) rival = std::max(rival, sim[o][c]);
        // A clause at 0.5 with a rival at 0.6 keeps 0.4, since the excess of 0.1 is taken off;
        // with a rival at 0.3 it keeps the full 0.5.
        eff[p][c] = sim[p][c] - std::max(0.0, rival - sim[p][c]);
        // Ties with the question drop the clause too. The -1 takes it out of both assignments
        // below, as they accept only values above 0.
        if (options.question_drops && clauses[c].to_question >= sim[p][c]) eff[p][c] = -1.0;
      }
    std::vector<float> best(sim.size(), -1.0f);
    if (!options.assign) {
      for (std::size_t p = 0; p < sim.size(); ++p)
        for (std::size_t c = 0; c < clauses.size(); ++c) best[p] = std::max(best[p], static_cast<float>(eff[p][c]));
    } else if (sim.size() <= k_search_points) {
      // Each point its own part of the answer: the clauses, one a point and no two sharing a word,
      // that make the most of the points (each point's weight times its similarity, taken as
      // whole at `enough`), searched over each point's best clauses.
      std::vector<std::vector<std::size_t>> order(sim.size());
      for (std::size_t p = 0; p < sim.size(); ++p) {
        for (std::size_t c = 0; c < clauses.size(); ++c)
          if (eff[p][c] > 0.0) order[p].push_back(c);
        std::sort(order[p].begin(), order[p].end(), [&](std::size_t x, std::size_t y) { return eff[p][x] > eff[p][y]; });
        // This cut bounds the search: with five points and nine choices each, leaving the point
        // uncovered included, at most 9^5 = 59049 full picks are weighed for one reference.
        if (order[p].size() > k_search_clauses) order[p].resize(k_search_clauses);
      }
      std::vector<int> pick(sim.size(), -1), top_pick = pick;
      double top = -1.0;
      std::function<void(std::size_t, double)> search = [&](std::size_t p, double sum) {
        if (p == sim.size()) {
          // The margin keeps sums that differ only by rounding from replacing an earlier pick. The
          // first full pick, with no point covered, scores 0 and beats the initial -1.
          if (sum > top + 1e-12) top = sum, top_pick = pick;
          return;
        }
        search(p + 1, sum);  // the point left uncovered
        for (std::size_t c : order[p]) {
          bool free = true;
          for (std::size_t o = 0; o < p && free; ++o)
            if (pick[o] >= 0) {
              const clause& t = clauses[static_cast<std::size_t>(pick[o])];
              // Spans [0,4) and [3,7) share one word and pass, as 4 <= 3 + 1; [0,4) and [2,6)
              // share two and fail, as 4 > 2 + 1.
              free = std::min(clauses[c].end, t.end) <= std::max(clauses[c].begin, t.begin) + k_shared_words;
            }
          if (!free) continue;
          pick[p] = static_cast<int>(c);
          // Similarity beyond `enough` earns nothing: a five-word point at 0.6 adds 5 * 0.35 =
          // 1.75, the same as at 0.35, so a closer clause can go to another point that needs it.
          // The value recorded in best afterwards is not capped.
          search(p + 1, sum + weight[p] * std::min(eff[p][c], static_cast<double>(options.enough)));
          // The branch that leaves this point uncovered runs again for other picks of the earlier
          // points and relies on finding -1 here.
          pick[p] = -1;
        }
      };
      search(0, 0.0);
      for (std::size_t p = 0; p < sim.size(); ++p)
        if (top_pick[p] >= 0) best[p] = static_cast<float>(eff[p][static_cast<std::size_t>(top_pick[p])]);
    } else {
      // Many points: the best pair first, then the best of the points left over clauses that
      // share no word with those taken.
      std::vector<bool> done(sim.size(), false);
      std::vector<std::pair<std::size_t, std::size_t>> taken;
      for (std::size_t round = 0; round < sim.size(); ++round) {
        // Starting at 0 with a strict comparison keeps out clauses worth nothing, and the rounds
        // end when no free pair is above it. Weights play no part here, unlike in the search
        // above.
        double top = 0.0;
        std::size_t tp = 0, tc = 0;
        bool any = false;
        for (std::size_t p = 0; p < sim.size(); ++p) {
          if (done[p]) continue;
          for (std::size_t c = 0; c < clauses.size(); ++c) {
            bool free = true;
            for (const auto& [b, e] : taken)
              if (std::min(clauses[c].end, e) > std::max(clauses[c].begin, b) + k_shared_words) free = false;
            if (free && eff[p][c] > top) top = eff[p][c], tp = p, tc = c, any = true;
          }
        }
        if (!any) break;
        done[tp] = true;
        best[tp] = static_cast<float>(top);
        taken.push_back({clauses[tc].begin, clauses[tc].end});
      }
    }
    // A row goes in for each reference, even one without points, so that the index in cover_of is
    // the reference's own.
    out.best.push_back(std::move(best));
    out.weight.push_back(std::move(weight));
  }
  return out;
}

point_cover cover_of(const point_similarity& s, const point_cover_rule& rule) {
  point_cover out;
  for (std::size_t a = 0; a < s.best.size(); ++a) {
    if (s.best[a].empty()) continue;
    std::vector<float> covers;
    double weighed = 0.0, weights = 0.0;
    for (std::size_t p = 0; p < s.best[a].size(); ++p) {
      covers.push_back(ramp(s.best[a][p], rule.low, rule.high));
      // Points of weight 6 and 2 covered 1 and 0.2 give (6 + 0.4) / 8 = 0.8.
      weighed += s.weight[a][p] * covers.back();
      weights += s.weight[a][p];
    }
    const float share = weights > 0 ? static_cast<float>(weighed / weights) : 0.0f;
    // On equal shares the earlier reference stays. Testing out.valid lets the first reference with
    // points in even at share 0, so that answer and points are filled.
    if (!out.valid || share > out.share) {
      out.share = share;
      out.answer = static_cast<int>(a);
      out.points = std::move(covers);
    }
    out.valid = true;
  }
  return out;
}

point_cover cover_points(const point_words& heard, const std::vector<std::vector<point_words>>& answers,
                         const point_words& question, const point_embedder& embed, const point_cover_rule& rule) {
  // The options are the defaults here, so a rule with another `high` moves the ramp but leaves
  // `enough` in the assignment at 0.35.
  return cover_of(point_similarities(heard, answers, question, embed), rule);
}

}  // namespace eftr
