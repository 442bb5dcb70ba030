#include "engine/decode/ctc/ctc_beam.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "engine/decode/ctc/force_align.h"

namespace ctc {

namespace {

constexpr double k_neg_inf = -std::numeric_limits<double>::infinity();
constexpr double k_ln10 = 2.302585092994046;

double log_add(double a, double b) {
  if (a == k_neg_inf) return b;
  if (b == k_neg_inf) return a;
  const double hi = std::max(a, b);
  return hi + std::log1p(std::exp(std::min(a, b) - hi));
}

// The upper-case spelling of a dictionary word in token ids (ids: a character's token, -1 none),
// or empty when a character has no token (the apostrophe is a token of its own in the letters).
void spell(const std::string& word, const std::array<int, 256>& ids, std::vector<int>* out) {
  out->clear();
  for (char ch : word) {
    const int id = ids[static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(ch)))];
    if (id < 0) {
      out->clear();
      return;
    }
    out->push_back(id);
  }
}

}  // namespace

beam_vocabulary::beam_vocabulary(const std::vector<std::string>& words, const w2v::letter_set& letters) : words_(words) {
  std::array<int, 256> ids;
  ids.fill(-1);
  for (int i = 0; i < letters.size(); ++i) {
    const std::string& t = letters.tokens[static_cast<std::size_t>(i)];
    if (i == letters.blank || i == letters.word_delimiter || t.size() != 1) continue;
    ids[static_cast<unsigned char>(t[0])] = i;
  }
  // Every spelt word's letters, then the words in the order of their spellings: the tree grows
  // along them in one pass (a word shares with the one before it the part they spell alike), and
  // each node's children come in token order.
  spelling_at_.assign(words.size(), -1);
  std::vector<int> order;
  std::vector<int> letters_of;
  for (std::size_t w = 0; w < words.size(); ++w) {
    spell(words[w], ids, &letters_of);
    if (letters_of.empty()) continue;
    spelling_at_[w] = static_cast<int>(letters_.size());
    letters_.insert(letters_.end(), letters_of.begin(), letters_of.end());
    letters_.push_back(-1);
    order.push_back(static_cast<int>(w));
  }
  spelt_ = static_cast<int>(order.size());
  auto at = [&](int w) { return letters_.data() + spelling_at_[static_cast<std::size_t>(w)]; };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const int *x = at(a), *y = at(b);
    while (*x >= 0 && *x == *y) ++x, ++y;
    return *x < *y;  // the end (-1) sorts first
  });
  struct made_edge {
    int parent, token, child;
  };
  std::vector<made_edge> made;
  std::vector<int> ends(1, -1);
  std::vector<int> path{0};  // the nodes along the previous word's letters
  const int* prev = nullptr;
  for (int w : order) {
    const int* x = at(w);
    std::size_t common = 0;
    if (prev)
      while (x[common] >= 0 && x[common] == prev[common]) ++common;
    path.resize(common + 1);
    for (std::size_t k = common; x[k] >= 0; ++k) {
      const int node = static_cast<int>(ends.size());
      ends.push_back(-1);
      made.push_back({path.back(), x[k], node});
      path.push_back(node);
    }
    if (ends[static_cast<std::size_t>(path.back())] < 0) ends[static_cast<std::size_t>(path.back())] = w;
    prev = x;
  }
  // Words of equal spelling: the sort kept the dictionary's order, so the first of them ends there.
  std::stable_sort(made.begin(), made.end(), [](const made_edge& a, const made_edge& b) { return a.parent < b.parent; });
  nodes_.resize(ends.size());
  for (std::size_t n = 0; n < ends.size(); ++n) nodes_[n].word = ends[n];
  for (std::size_t e = 0; e < made.size(); ++e) {
    node& p = nodes_[static_cast<std::size_t>(made[e].parent)];
    if (p.first_child < 0) p.first_child = static_cast<int>(e);
    ++p.children;
    edges_.push_back({made[e].token, made[e].child});
  }
}

std::vector<int> beam_vocabulary::letters_of(int word) const {
  std::vector<int> out;
  const int at = word >= 0 && static_cast<std::size_t>(word) < spelling_at_.size() ? spelling_at_[static_cast<std::size_t>(word)] : -1;
  if (at < 0) return out;
  for (std::size_t k = static_cast<std::size_t>(at); letters_[k] >= 0; ++k) out.push_back(letters_[k]);
  return out;
}

int beam_vocabulary::child(int node, int token) const {
  const beam_vocabulary::node& n = nodes_[static_cast<std::size_t>(node)];
  if (n.first_child < 0) return -1;
  const auto first = edges_.begin() + n.first_child, last = first + n.children;
  const auto it = std::lower_bound(first, last, token, [](const edge& e, int t) { return e.token < t; });
  return it != last && it->token == token ? it->target : -1;
}

namespace {

// A prefix: the letters so far, the words they closed and the language model's part of its score.
struct prefix_node {
  int parent = -1;
  int token = -1;        // the last token emitted (-1 at the root)
  int trie = 0;          // where the current word stands in the letter tree (0: between words)
  int w1 = beam_lm::k_sentence_start, w2 = beam_lm::k_sentence_start;  // the last two words
  int words = -1;        // the last closed word in the word store
  double lm = 0;         // weighted language model and bonuses of the closed words
};

struct closed_word {
  int prev;
  int word;
};

struct hypothesis {
  int node;
  double pb, pnb;
};

struct candidate {
  int node;    // an existing prefix, or -1 for a new one (parent, token, joined)
  int parent;
  int token;
  bool joined = false;  // token starts a new word right after the parent's word, no delimiter between
  double pb = k_neg_inf, pnb = k_neg_inf;
  double lm = 0;  // the prefix's language-model part
  double score = 0;
};

class searcher {
 public:
  searcher(const w2v::letter_set& letters, const beam_vocabulary& vocabulary, const beam_lm* lm, const beam_options& o)
      : letters_(letters), vocab_(vocabulary), lm_(lm), o_(o) {
    nodes_.push_back(prefix_node{});
  }

  int run(const w2v::letter_posteriors& post, beam_result* out, std::string* error);

 private:
  // A surviving prefix closed at the answer's end.
  struct ending {
    std::vector<beam_word> words;
    double score, acoustic;
  };

  std::vector<int> active_tokens(const float* row, int tokens) const;
  void extend(const std::vector<hypothesis>& beams, const float* row, const std::vector<int>& active);
  bool prune(std::vector<hypothesis>* beams, std::string* error);
  std::vector<ending> close(const std::vector<hypothesis>& beams);
  bool write_nbest(const std::vector<ending>& ends, beam_result* out) const;
  void time_best_words(const w2v::letter_posteriors& post, std::vector<beam_word>* best) const;
  void write_slots(beam_result* out);

  double word_lm(int w1, int w2, int word) {
    const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(w1)) << 42) ^
                              (static_cast<std::uint64_t>(static_cast<std::uint32_t>(w2)) << 21) ^
                              static_cast<std::uint64_t>(static_cast<std::uint32_t>(word));
    const auto it = lm_cache_.find(key);
    if (it != lm_cache_.end() && it->second.first == std::make_tuple(w1, w2, word)) return it->second.second;
    double p = lm_ ? lm_->log10_prob(w1, w2, word) : 0.0;
    if (!std::isfinite(p) || p <= -98.0 || p > 0.0) p = p > 0.0 && std::isfinite(p) ? 0.0 : o_.unknown_log10;
    const double v = o_.lm_weight * k_ln10 * p + (word == beam_lm::k_sentence_end ? 0.0 : o_.word_bonus);
    lm_cache_[key] = {std::make_tuple(w1, w2, word), v};
    return v;
  }
  candidate& at_node(int node) {
    const auto [it, added] = index_.emplace(static_cast<std::uint64_t>(node), static_cast<int>(cands_.size()));
    if (added) cands_.push_back({node, -1, -1, false, k_neg_inf, k_neg_inf, nodes_[static_cast<std::size_t>(node)].lm, 0});
    return cands_[static_cast<std::size_t>(it->second)];
  }
  static std::uint64_t child_key(int parent, int token, bool joined) {
    return (1ull << 63) | (static_cast<std::uint64_t>(parent) << 9) | (joined ? 1ull << 8 : 0ull) | static_cast<std::uint64_t>(token);
  }
  // The prefix going on from parent with token; joined: the parent's word ends there without a
  // delimiter and token is the next word's first letter (the word's language model and the
  // join's cost are paid now).
  candidate& extension(int parent, int token, bool joined = false) {
    const std::uint64_t key = child_key(parent, token, joined);
    const auto known = children_.find(key);
    if (known != children_.end()) return at_node(known->second);
    const auto [it, added] = index_.emplace(key, static_cast<int>(cands_.size()));
    if (added) {
      const prefix_node& p = nodes_[static_cast<std::size_t>(parent)];
      double lm = p.lm;
      if (token == letters_.word_delimiter || joined) lm += word_lm(p.w1, p.w2, vocab_.word_at(p.trie));
      if (joined) lm -= o_.join_cost;
      cands_.push_back({-1, parent, token, joined, k_neg_inf, k_neg_inf, lm, 0});
    }
    return cands_[static_cast<std::size_t>(it->second)];
  }
  // The prefix of a surviving candidate, made when it is new; -1 past the store's bound.
  int materialise(const candidate& c) {
    if (c.node >= 0) return c.node;
    if (static_cast<std::int64_t>(nodes_.size()) >= o_.max_nodes) return -1;
    const prefix_node& p = nodes_[static_cast<std::size_t>(c.parent)];
    prefix_node n;
    n.parent = c.parent;
    n.token = c.token;
    n.lm = c.lm;
    n.w1 = p.w1;
    n.w2 = p.w2;
    n.words = p.words;
    if (c.token == letters_.word_delimiter || c.joined) {
      const int w = vocab_.word_at(p.trie);
      words_.push_back({p.words, w});
      n.words = static_cast<int>(words_.size()) - 1;
      n.w1 = p.w2;
      n.w2 = w;
      n.trie = c.joined ? vocab_.child(0, c.token) : 0;
    } else {
      n.trie = vocab_.child(p.trie, c.token);
    }
    nodes_.push_back(n);
    const int id = static_cast<int>(nodes_.size()) - 1;
    children_.emplace(child_key(c.parent, c.token, c.joined), id);
    return id;
  }

  const w2v::letter_set& letters_;
  const beam_vocabulary& vocab_;
  const beam_lm* lm_;
  const beam_options& o_;
  std::vector<prefix_node> nodes_;
  std::vector<closed_word> words_;
  std::unordered_map<std::uint64_t, int> children_;
  std::unordered_map<std::uint64_t, std::pair<std::tuple<int, int, int>, double>> lm_cache_;
  std::vector<candidate> cands_;
  std::unordered_map<std::uint64_t, int> index_;
};

// The word-level alignment of hyp against best (Levenshtein): for each word of best, the index of
// the word of hyp in its place, or -1.
std::vector<int> align_to_best(const std::vector<beam_word>& best, const std::vector<beam_word>& hyp) {
  const std::size_t n = best.size(), m = hyp.size();
  std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1, 0));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = static_cast<int>(i);
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= n; ++i)
    for (std::size_t j = 1; j <= m; ++j)
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (best[i - 1].word == hyp[j - 1].word ? 0 : 1)});
  std::vector<int> at(n, -1);
  std::size_t i = n, j = m;
  while (i > 0 && j > 0) {
    if (d[i][j] == d[i - 1][j - 1] + (best[i - 1].word == hyp[j - 1].word ? 0 : 1)) {
      at[i - 1] = static_cast<int>(j - 1);
      --i;
      --j;
    } else if (d[i][j] == d[i - 1][j] + 1) {
      --i;
    } else {
      --j;
    }
  }
  return at;
}

int searcher::run(const w2v::letter_posteriors& post, beam_result* out, std::string* error) {
  std::vector<hypothesis> beams{{0, 0.0, k_neg_inf}};
  for (int t = 0; t < post.frames; ++t) {
    const float* row = post.row(t);
    extend(beams, row, active_tokens(row, post.tokens));
    if (!prune(&beams, error)) return beam_too_large;
  }
  std::vector<ending> ends = close(beams);
  if (!write_nbest(ends, out)) return beam_ok;
  time_best_words(post, &out->nbest[0].words);
  write_slots(out);
  return beam_ok;
}

// The tokens worth trying in a frame: every token but the blank within token_floor of its best.
std::vector<int> searcher::active_tokens(const float* row, int tokens) const {
  float top = row[0];
  for (int k = 1; k < tokens; ++k) top = std::max(top, row[k]);
  std::vector<int> active;
  for (int k = 0; k < tokens; ++k)
    if (k != letters_.blank && row[k] >= top - o_.token_floor) active.push_back(k);
  return active;
}

// One frame of the search: the candidates every surviving prefix makes with the frame's blank
// and active tokens (cands_, indexed by index_).
void searcher::extend(const std::vector<hypothesis>& beams, const float* row, const std::vector<int>& active) {
  const int blank = letters_.blank, delim = letters_.word_delimiter;
  const bool joins = std::isfinite(o_.join_cost);
  cands_.clear();
  index_.clear();
  for (const hypothesis& h : beams) {
    const prefix_node node = nodes_[static_cast<std::size_t>(h.node)];
    const double total = log_add(h.pb, h.pnb);
    {
      candidate& c = at_node(h.node);
      c.pb = log_add(c.pb, total + row[blank]);
    }
    for (int k : active) {
      const double lp = row[k];
      if (k == delim) {
        if (node.trie == 0) {  // between words a delimiter is silence
          candidate& c = at_node(h.node);
          c.pb = log_add(c.pb, total + lp);
        } else if (vocab_.word_at(node.trie) >= 0) {
          candidate& c = extension(h.node, k);
          c.pnb = log_add(c.pnb, total + lp);
        }
        continue;
      }
      const bool repeat = node.trie != 0 && node.token == k;
      if (repeat) {  // the letter held on: the same prefix
        candidate& c = at_node(h.node);
        c.pnb = log_add(c.pnb, h.pnb + lp);
      }
      const double from = repeat ? h.pb : total;
      if (from == k_neg_inf) continue;
      if (vocab_.child(node.trie, k) >= 0) {
        candidate& c = extension(h.node, k);
        c.pnb = log_add(c.pnb, from + lp);
      }
      // The word may end here though the network heard no delimiter: the letters of words run
      // together ("FORTWALL") or a word the dictionary lacks would otherwise hold every letter
      // after it inside one long word. A letter repeated across the join still needs its blank.
      if (joins && node.trie != 0 && vocab_.word_at(node.trie) >= 0 && vocab_.child(0, k) >= 0) {
        candidate& c = extension(h.node, k, true);
        c.pnb = log_add(c.pnb, (node.token == k ? h.pb : total) + lp);
      }
    }
  }
}

// The frame's best `beam` candidates become the surviving prefixes; false (with *error) past the
// prefix store's bound.
bool searcher::prune(std::vector<hypothesis>* beams, std::string* error) {
  const int beam = std::max(1, o_.beam);
  for (candidate& c : cands_) c.score = log_add(c.pb, c.pnb) + c.lm;
  std::vector<int> order(cands_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  const std::size_t keep = std::min<std::size_t>(order.size(), static_cast<std::size_t>(beam));
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(keep), order.end(),
                    [&](int a, int b) { return cands_[static_cast<std::size_t>(a)].score > cands_[static_cast<std::size_t>(b)].score; });
  beams->clear();
  for (std::size_t i = 0; i < keep; ++i) {
    const candidate& c = cands_[static_cast<std::size_t>(order[i])];
    if (c.score == k_neg_inf) continue;
    const int id = materialise(c);
    if (id < 0) {
      if (error) *error = "the answer is too long for the recognition's bound of " + std::to_string(o_.max_nodes) + " prefixes";
      return false;
    }
    beams->push_back({id, c.pb, c.pnb});
  }
  return true;
}

// The answer's end closes the current word (when it is a word) and the sentence; the same words
// reached by several paths are one hypothesis. Best first.
std::vector<searcher::ending> searcher::close(const std::vector<hypothesis>& beams) {
  std::map<std::vector<int>, std::size_t> seen;
  std::vector<ending> ends;
  for (const hypothesis& h : beams) {
    const prefix_node& n = nodes_[static_cast<std::size_t>(h.node)];
    const double acoustic = log_add(h.pb, h.pnb);
    double lm = n.lm;
    int w1 = n.w1, w2 = n.w2;
    std::vector<beam_word> words;
    if (n.trie != 0) {
      const int w = vocab_.word_at(n.trie);
      if (w < 0) continue;  // stopped inside a word
      lm += word_lm(w1, w2, w);
      words.push_back({w, 0, 0, 0});
      w1 = w2;
      w2 = w;
    }
    lm += word_lm(w1, w2, beam_lm::k_sentence_end);
    for (int k = n.words; k >= 0; k = words_[static_cast<std::size_t>(k)].prev) {
      const closed_word& c = words_[static_cast<std::size_t>(k)];
      words.push_back({c.word, 0, 0, 0});
    }
    std::reverse(words.begin(), words.end());
    std::vector<int> key;
    for (const beam_word& w : words) key.push_back(w.word);
    const double score = acoustic + lm;
    const auto found = seen.find(key);
    if (found == seen.end()) {
      seen.emplace(key, ends.size());
      ends.push_back({std::move(words), score, acoustic});
    } else {  // the same words by another path: one hypothesis
      ending& e = ends[found->second];
      if (score > e.score) e.words = std::move(words);
      e.score = log_add(e.score, score);
      e.acoustic = log_add(e.acoustic, acoustic);
    }
  }
  std::sort(ends.begin(), ends.end(), [](const ending& a, const ending& b) { return a.score > b.score; });
  return ends;
}

// The n-best list with each hypothesis's share; false when no hypothesis closed (the result is
// then one empty hypothesis of weight 1 and no slots).
bool searcher::write_nbest(const std::vector<ending>& ends, beam_result* out) const {
  const int beam = std::max(1, o_.beam);
  const std::size_t n = std::min<std::size_t>(ends.size(), static_cast<std::size_t>(std::max(1, std::min(o_.nbest, beam))));
  out->nbest.clear();
  out->slots.clear();
  if (n == 0) {
    out->nbest.push_back({});
    out->nbest.back().weight = 1;
    return false;
  }
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    beam_hypothesis h;
    h.words = ends[i].words;
    h.score = ends[i].score;
    h.acoustic = ends[i].acoustic;
    h.weight = std::exp(o_.posterior_scale * (ends[i].score - ends[0].score));
    sum += h.weight;
    out->nbest.push_back(std::move(h));
  }
  for (beam_hypothesis& h : out->nbest) h.weight /= sum;
  return true;
}

// The best words' frames: the forced alignment of their letters (a prefix's own times are those
// of the path that first made it, often a weak one).
void searcher::time_best_words(const w2v::letter_posteriors& post, std::vector<beam_word>* best) const {
  std::vector<spelling> spelt;
  for (const beam_word& w : *best) {
    spelling s;
    s.ok = true;
    s.tokens = vocab_.letters_of(w.word);
    s.part_starts = {0};
    s.part_keys = {fold_key(vocab_.word(w.word))};
    spelt.push_back(std::move(s));
  }
  const forced_alignment fa = force_align(post, letters_, spelt);
  if (fa.aligned && fa.words.size() == best->size())
    for (std::size_t j = 0; j < best->size(); ++j) {
      (*best)[j].first_frame = fa.words[j].first_frame;
      (*best)[j].last_frame = fa.words[j].last_frame;
    }
}

// Each word of the best hypothesis: the weight of the hypotheses with the same word in its
// place (its posterior), and the alternatives in its place, most likely first.
void searcher::write_slots(beam_result* out) {
  std::vector<beam_word>& best = out->nbest[0].words;
  std::vector<std::map<int, beam_alternative>> alts(best.size());
  for (const beam_hypothesis& h : out->nbest) {
    const std::vector<int> at = align_to_best(best, h.words);
    for (std::size_t j = 0; j < best.size(); ++j) {
      beam_alternative a;
      if (at[j] >= 0) {
        const beam_word& w = h.words[static_cast<std::size_t>(at[j])];
        a = {w.word, 0, best[j].first_frame, best[j].last_frame};
      } else {
        a = {-1, 0, best[j].first_frame, best[j].last_frame};
      }
      auto [it, added] = alts[j].emplace(a.word, a);
      it->second.posterior += h.weight;
    }
  }
  for (std::size_t j = 0; j < best.size(); ++j) {
    beam_slot slot;
    const auto own = alts[j].find(best[j].word);
    best[j].posterior = std::clamp(own->second.posterior, 0.0, 1.0);
    slot.push_back(own->second);
    slot.back().posterior = best[j].posterior;
    std::vector<beam_alternative> others;
    for (const auto& [word, a] : alts[j])
      if (word != best[j].word) others.push_back(a);
    std::sort(others.begin(), others.end(), [](const beam_alternative& a, const beam_alternative& b) { return a.posterior > b.posterior; });
    slot.insert(slot.end(), others.begin(), others.end());
    out->slots.push_back(std::move(slot));
  }
}

}  // namespace

int beam_search(const w2v::letter_posteriors& posteriors, const w2v::letter_set& letters, const beam_vocabulary& vocabulary,
                const beam_lm* lm, const beam_options& options, beam_result* out, std::string* error) {
  auto refuse = [&](const std::string& why) {
    if (error) *error = why;
    if (out) *out = beam_result{};
    return beam_bad_input;
  };
  if (!out) return refuse("no place for the recognition");
  if (letters.blank < 0 || letters.blank >= letters.size()) return refuse("the letters have no valid blank");
  if (letters.word_delimiter < 0 || letters.word_delimiter >= letters.size() || letters.word_delimiter == letters.blank)
    return refuse("the letters have no word delimiter");
  if (letters.size() > 255) return refuse("the letters hold more than 255 tokens");
  if (posteriors.tokens != letters.size())
    return refuse("the posteriors hold " + std::to_string(posteriors.tokens) + " tokens a frame, the letters " +
                  std::to_string(letters.size()));
  if (posteriors.frames < 0 ||
      posteriors.logprob.size() != static_cast<std::size_t>(posteriors.frames) * static_cast<std::size_t>(posteriors.tokens))
    return refuse("the posteriors' values do not fill their frames");
  for (float v : posteriors.logprob)
    if (std::isnan(v) || v > 1e-4f) return refuse("the posteriors hold a value that is not a log probability");
  searcher s(letters, vocabulary, lm, options);
  *out = beam_result{};
  const int rc = s.run(posteriors, out, error);
  if (rc != beam_ok) *out = beam_result{};
  return rc;
}

}  // namespace ctc
