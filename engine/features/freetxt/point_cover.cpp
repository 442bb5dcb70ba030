#include "engine/features/freetxt/point_cover.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace eftr {

namespace {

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
std::vector<std::pair<std::size_t, point_words>> runs_without(const point_words& words, const point_words& question) {
  point_words w, q;
  for (const std::string& x : words)
    if (!marker(x)) w.push_back(lower(x));
  for (const std::string& x : question)
    if (!marker(x)) q.push_back(lower(x));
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
  return runs;
}

// A clause: its text and the words it spans, [begin, end).
struct span_clause {
  std::string text;
  std::size_t begin = 0, end = 0;
};

std::vector<span_clause> clauses_of(const point_words& heard, const point_words& question, std::size_t most) {
  const auto runs = runs_without(heard, question);
  std::vector<span_clause> whole, pieces, pairs;
  point_words all;
  for (const auto& [at, run] : runs) {
    all.insert(all.end(), run.begin(), run.end());
    std::vector<std::pair<std::size_t, point_words>> cut;  // each piece's first place and words
    for (std::size_t i = 0; i < run.size(); ++i) {
      // A cut before an opener, unless the piece so far is a lone word (it joins the next).
      if (cut.empty() || (opens_clause(run[i]) && cut.back().second.size() > 1)) cut.push_back({at + i, {}});
      cut.back().second.push_back(run[i]);
    }
    if (cut.size() > 1 && cut.back().second.size() == 1) {
      cut[cut.size() - 2].second.push_back(cut.back().second.front());
      cut.pop_back();
    }
    whole.push_back({joined(run), at, at + run.size()});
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
    if (c.text.empty() || out.size() >= most) return;
    for (const span_clause& o : out)
      if (o.text == c.text) return;
    out.push_back(c);
  };
  if (runs.size() > 1) add({joined(all), runs.front().first, runs.back().first + runs.back().second.size()});
  for (const span_clause& c : whole) add(c);
  for (const span_clause& c : pieces) add(c);
  for (const span_clause& c : pairs) add(c);
  return out;
}

}  // namespace

std::vector<point_words> without_question(const point_words& words, const point_words& question) {
  std::vector<point_words> out;
  for (auto& run : runs_without(words, question)) out.push_back(std::move(run.second));
  return out;
}

std::vector<std::string> answer_clauses(const point_words& heard, const point_words& question, std::size_t most) {
  std::vector<std::string> out;
  for (const span_clause& c : clauses_of(heard, question, most)) out.push_back(c.text);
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
                                    const point_words& question, const point_embedder& embed, bool contrast,
                                    bool assign) {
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
  for (const span_clause& sc : clauses_of(heard, question, 24)) {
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
      if (!embed(text, &pv)) return point_similarity{};
      sim.emplace_back();
      for (const clause& c : clauses) sim.back().push_back(cosine(c.v, pv));
      weight.push_back(static_cast<float>(std::count_if(p.begin(), p.end(), [](const std::string& w) { return !marker(w); })));
      out.valid = true;
    }
    // What counts of a clause for a point: its similarity less what its similarity to the
    // question (or, with contrast, to another point) exceeds it by.
    std::vector<std::vector<double>> eff = sim;
    for (std::size_t p = 0; p < sim.size(); ++p)
      for (std::size_t c = 0; c < clauses.size(); ++c) {
        double rival = clauses[c].to_question;
        if (contrast)
          for (std::size_t o = 0; o < sim.size(); ++o)
            if (o != p) rival = std::max(rival, sim[o][c]);
        eff[p][c] = sim[p][c] - std::max(0.0, rival - sim[p][c]);
      }
    // Each point its own part of the answer: the best pair first, then the best of the points
    // left over clauses that share no word with those taken (-1 when none is left).
    std::vector<float> best(sim.size(), -1.0f);
    std::vector<bool> done(sim.size(), false);
    std::vector<std::pair<std::size_t, std::size_t>> taken;
    for (std::size_t round = 0; round < sim.size(); ++round) {
      double top = -2.0;
      std::size_t tp = 0, tc = 0;
      for (std::size_t p = 0; p < sim.size(); ++p) {
        if (done[p]) continue;
        for (std::size_t c = 0; c < clauses.size(); ++c) {
          bool free = true;
          for (const auto& [b, e] : taken)
            if (clauses[c].begin < e && b < clauses[c].end) free = false;
          if (free && eff[p][c] > top) top = eff[p][c], tp = p, tc = c;
        }
      }
      if (top < -1.5) break;
      done[tp] = true;
      best[tp] = static_cast<float>(top);
      if (assign) taken.push_back({clauses[tc].begin, clauses[tc].end});
    }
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
      weighed += s.weight[a][p] * covers.back();
      weights += s.weight[a][p];
    }
    const float share = weights > 0 ? static_cast<float>(weighed / weights) : 0.0f;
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
  return cover_of(point_similarities(heard, answers, question, embed), rule);
}

}  // namespace eftr
