/*
 * Trains and scores linear-chain CRF taggers and prepares the text and labels they learn from.
 * read_trigrams has to fill a poslex before read_lexicon, because lexicon entries store indices
 * into its tag list; reference_tags then searches both for the best tag sequence. train fixes the
 * labels, features and weight positions, turns the sequences into ids once, and lets L-BFGS call
 * back into the likelihood code until it stops. boundary_sequences needs a trained tagger, whose
 * output becomes the second column of the sentence-boundary data.
 */
#include "tools/crfmodel/crfmodel.h"

#include <lbfgs.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <unordered_map>

namespace crfmodel {

namespace {

// Each guessed tag of an unknown word gets this same value, so it favours none of them and the
// trigram scores decide.
constexpr double k_unknown_emission = -14.0;  // ln P(word | tag) of a word the lexicon lacks
// Keeps the logarithm finite: with 38 tags, a context that was never counted gives each tag 0.1 /
// 3.8, which is 1/38.
constexpr double k_count_floor = 0.1;          // added to every trigram count
// Bounds the trigram table at 64 cubed, 262144 doubles or 2 MB.
constexpr std::size_t k_max_tags = 64;         // festlex-poslex has 38

// Runs of blanks give no empty items, and '\r' counts as a blank so that CRLF line ends leave
// nothing on the last item.
std::vector<std::string> split_blanks(const std::string& line) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : line) {
    if (c == ' ' || c == '\t' || c == '\r') {
      if (!cur.empty()) out.push_back(std::move(cur));
      // A moved-from string has an unspecified value, so this clear is what makes cur empty again.
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

// The tail must leave at least one character before it, so the word "ing" does not end with "ing"
// here.
bool ends_with(const std::string& s, const char* tail) {
  const std::size_t n = std::strlen(tail);
  return s.size() > n && s.compare(s.size() - n, n, tail) == 0;
}

// Open-class tags a word the lexicon lacks may take, by its ending.
std::vector<std::string> open_tags(const std::string& word) {
  // Digits are tested before the endings, so "1990s" is offered cd and nn, not the tags of a final
  // s. Names that the tag table lacks are dropped by reference_tags.
  if (std::any_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) return {"cd", "nn"};
  if (ends_with(word, "ing")) return {"vbg", "nn", "jj"};
  if (ends_with(word, "ed")) return {"vbd", "vbn", "jj"};
  if (ends_with(word, "ly")) return {"rb", "jj"};
  if (ends_with(word, "s")) return {"nns", "vbz"};
  return {"nn", "jj", "vb"};
}

}  // namespace

// A linear search that gives -1 for an unknown name; the index found is the coordinate used in the
// trigram table and in the lexicon entries.
int poslex::tag(const std::string& name) const {
  for (std::size_t i = 0; i < tags.size(); ++i)
    if (tags[i] == name) return static_cast<int>(i);
  return -1;
}

// Reads three text lines (signature, tags, contexts) and then a run-length coded table of v * v *
// v doubles. *out is assigned only after the last check, so a refused file leaves it as it was.
bool read_trigrams(const std::string& bytes, poslex* out, std::string* why) {
  auto fail = [why](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  std::size_t p = 0;
  std::string lines[3];
  for (std::string& line : lines) {
    const std::size_t nl = bytes.find('\n', p);
    if (nl == std::string::npos) return fail("the tag lists end early");
    line = bytes.substr(p, nl - p);
    p = nl + 1;
  }
  if (lines[0] != "NgramBin_2 3") return fail("not a binary tag trigram table");
  const std::vector<std::string> tags = split_blanks(lines[1]);
  // Both lists must agree in order as well as content, since one tag index serves for all three
  // positions of a trigram.
  if (tags.empty() || tags != split_blanks(lines[2])) return fail("the tag and context lists differ");
  if (tags.size() > k_max_tags) return fail("more tags than a tag set has");
  const std::size_t v = tags.size();
  // With whole groups of eight, the loop below can read bytes p to p + 7 without passing the end.
  if ((bytes.size() - p) % 8 != 0) return fail("the counts are not whole numbers of 8 bytes");
  std::vector<double> counts;
  counts.reserve(v * v * v);
  for (; p < bytes.size(); p += 8) {
    std::uint64_t bits = 0;
    // The first byte ends up in the highest bits whatever the host's byte order: 3F F0 and six
    // zero bytes become 0x3FF0000000000000, the double 1.0.
    for (int i = 0; i < 8; ++i) bits = bits << 8 | static_cast<unsigned char>(bytes[p + static_cast<std::size_t>(i)]);
    double x = 0.0;
    std::memcpy(&x, &bits, sizeof x);
    if (!std::isfinite(x)) return fail("a count that is not a number");
    if (x >= 0.0) {
      counts.push_back(x);
      continue;
    }
    if (counts.empty()) return fail("a run with no count before it");
    // A negative value -n marks a run of n equal counts, the first of which is already stored: 0
    // followed by -5 adds four more zeros, five in all.
    const double more = -x - 1.0;
    // Tested as a double before the cast, because converting a value out of range to size_t is
    // undefined; it also limits what a single run can allocate.
    if (more > static_cast<double>(v * v * v)) return fail("the counts overfill the table");
    counts.insert(counts.end(), static_cast<std::size_t>(more), counts.back());
    if (counts.size() > v * v * v) return fail("the counts overfill the table");
  }
  if (counts.size() != v * v * v) return fail("the counts do not fill the table");
  out->tags = tags;
  out->trigram = std::move(counts);
  return true;
}

// Takes one entry a line and passes over lines of any other shape. The old words are cleared
// first, so a failed read leaves the lexicon empty, and pairs are kept only for tags already in
// out->tags.
bool read_lexicon(const std::string& text, poslex* out, std::string* why) {
  out->words.clear();
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t nl = text.find('\n', p);
    // A last line without a newline still counts; p then passes the end and stops the loop.
    if (nl == std::string::npos) nl = text.size();
    const std::string line = text.substr(p, nl - p);
    p = nl + 1;
    // ("word" ((tag logp) (tag logp) ) () )
    if (line.size() < 4 || line[0] != '(' || line[1] != '"') continue;
    std::size_t i = 2;
    std::string word;
    while (i < line.size() && line[i] != '"') {
      // A backslash makes the next character literal, so an escaped quote joins the word and does
      // not close it.
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      word += line[i++];
    }
    if (i >= line.size() || word.empty()) continue;
    std::vector<std::pair<int, double>> entry;
    const std::size_t list = line.find("((", i);
    if (list == std::string::npos) continue;
    // Steps onto the second bracket of "((", the start of the first pair.
    i = list + 1;
    while (i < line.size() && line[i] == '(') {
      const std::size_t close = line.find(')', i);
      if (close == std::string::npos) break;
      const std::vector<std::string> pair = split_blanks(line.substr(i + 1, close - i - 1));
      // Moves past the pair before judging it, so a malformed pair is skipped and the next one is
      // still read.
      i = close + 1;
      while (i < line.size() && line[i] == ' ') ++i;
      if (pair.size() != 2) continue;
      char* end = nullptr;
      const double lp = std::strtod(pair[1].c_str(), &end);
      const int t = out->tag(pair[0]);
      // The number must parse to its last character, so "-1.5x" is refused, as are infinities and
      // unknown tags.
      if (end && *end == '\0' && std::isfinite(lp) && t >= 0) entry.emplace_back(t, lp);
    }
    // A word listed twice keeps its later entry.
    if (!entry.empty()) out->words[word] = std::move(entry);
  }
  if (out->words.empty()) {
    // Without tags no pair can be accepted, so an empty tag list points to the wrong call order.
    if (why) *why = out->tags.empty() ? "the tag table must be read first" : "no lexicon entry";
    return false;
  }
  return true;
}

// A second-order Viterbi search: a state is the pair of candidates at two neighbouring tokens, so
// that a trigram score can be added at each step. The sentence is padded with "punc" tags, two
// before it and one after. The result has one tag a token, or is empty when there are no tokens or
// the tables do not fit.
std::vector<std::string> reference_tags(const poslex& lex, const std::vector<std::string>& tokens) {
  const int v = static_cast<int>(lex.tags.size());
  const int punc = lex.tag("punc");
  if (tokens.empty() || v == 0 || punc < 0 || lex.trigram.size() != static_cast<std::size_t>(v * v * v)) return {};
  // ln P(c | a, b) with the floor, from the counts of the context (a, b).
  std::unordered_map<int, double> context_sums;
  auto logp = [&](int a, int b, int c) {
    // The table is laid out as a * v * v + b * v + c, so ctx * v is the start of the v counts of
    // one context.
    const int ctx = a * v + b;
    auto it = context_sums.find(ctx);
    if (it == context_sums.end()) {
      double s = 0.0;
      for (int k = 0; k < v; ++k) s += lex.trigram[static_cast<std::size_t>(ctx * v + k)];
      // The floor is added v times, once for each tag, so that the probabilities of a context
      // still sum to 1.
      it = context_sums.emplace(ctx, s + k_count_floor * v).first;
    }
    return std::log((lex.trigram[static_cast<std::size_t>(ctx * v + c)] + k_count_floor) / it->second);
  };
  // Candidates per token: (tag, emission).
  std::vector<std::vector<std::pair<int, double>>> cand(tokens.size());
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const auto it = lex.words.find(tokens[i]);
    // The lexicon goes first, so punctuation listed there keeps its own tags.
    if (it != lex.words.end()) {
      cand[i] = it->second;
    } else if (is_punctuation(tokens[i])) {
      // Emission 0 is ln 1: the tag is certain.
      cand[i] = {{punc, 0.0}};
    } else {
      for (const std::string& t : open_tags(tokens[i]))
        if (const int k = lex.tag(t); k >= 0) cand[i].emplace_back(k, k_unknown_emission);
    }
    // Each token needs at least one candidate, or no path could pass through it; without "nn" the
    // first tag has to do.
    if (cand[i].empty()) cand[i] = {{lex.tag("nn") >= 0 ? lex.tag("nn") : 0, k_unknown_emission}};
  }
  // delta[i][j][k]: the best score with token i - 1 at its candidate j and token i at its k.
  const double none = -std::numeric_limits<double>::infinity();
  const std::size_t n = tokens.size();
  std::vector<std::vector<std::vector<double>>> delta(n);
  std::vector<std::vector<std::vector<int>>> from(n);
  delta[0].assign(1, std::vector<double>(cand[0].size()));
  from[0].assign(1, std::vector<int>(cand[0].size(), 0));
  // Before the first token there is only the padding, so delta[0] has one row, j = 0.
  for (std::size_t k = 0; k < cand[0].size(); ++k)
    delta[0][0][k] = logp(punc, punc, cand[0][k].first) + cand[0][k].second;
  for (std::size_t i = 1; i < n; ++i) {
    const std::size_t jp = delta[i - 1].size();  // candidates of token i - 2 (1 before token 1)
    delta[i].assign(cand[i - 1].size(), std::vector<double>(cand[i].size(), none));
    from[i].assign(cand[i - 1].size(), std::vector<int>(cand[i].size(), 0));
    for (std::size_t j = 0; j < cand[i - 1].size(); ++j)
      for (std::size_t k = 0; k < cand[i].size(); ++k)
        for (std::size_t h = 0; h < jp; ++h) {
          // For token 1 the tag two back is still padding, and h runs over that single row.
          const int a = i >= 2 ? cand[i - 2][h].first : punc;
          const double s = delta[i - 1][h][j] + logp(a, cand[i - 1][j].first, cand[i][k].first) + cand[i][k].second;
          // The strict comparison keeps the earliest h on a tie, so the result does not vary
          // between runs.
          if (s > delta[i][j][k]) {
            delta[i][j][k] = s;
            from[i][j][k] = static_cast<int>(h);
          }
        }
  }
  // The best end (followed by a "punc"), then back.
  double top = none;
  // bj and bk are the candidates of the last two tokens on the best path; with a single token bj
  // stays 0, the padding row.
  std::size_t bj = 0, bk = 0;
  for (std::size_t j = 0; j < delta[n - 1].size(); ++j)
    for (std::size_t k = 0; k < cand[n - 1].size(); ++k) {
      const int b = n >= 2 ? cand[n - 2][j].first : punc;
      const double s = delta[n - 1][j][k] + logp(b, cand[n - 1][k].first, punc);
      if (s > top) {
        top = s;
        bj = j;
        bk = k;
      }
    }
  std::vector<std::string> out(n);
  // Going back one token shifts the pair: the earlier candidate bj becomes the current one, and
  // the stored h, a candidate of the token before it, takes its place. At token 0 the stored h is
  // 0.
  for (std::size_t i = n; i-- > 0;) {
    out[i] = lex.tags[static_cast<std::size_t>(cand[i][bk].first)];
    const std::size_t h = static_cast<std::size_t>(from[i][bj][bk]);
    bk = bj;
    bj = h;
  }
  return out;
}

// ---- material ----------------------------------------------------------------------------------------

bool is_punctuation(const std::string& token) {
  // Only lower-case letters and digits count as word characters, so the token has to be
  // lower-cased already, as tokenise does. An empty token is not punctuation.
  return !token.empty() && std::none_of(token.begin(), token.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

// Apostrophes and hyphens stay inside a word but are trimmed from its ends, and other ASCII marks
// become tokens of their own: "Don't stop -- 'now'." gives don't, stop, now and a full stop.
std::vector<std::string> tokenise(const std::string& text) {
  std::vector<std::string> out;
  std::string word;
  auto flush = [&] {
    while (!word.empty() && (word.back() == '\'' || word.back() == '-')) word.pop_back();
    std::size_t lead = 0;
    while (lead < word.size() && (word[lead] == '\'' || word[lead] == '-')) ++lead;
    // A word made only of apostrophes and hyphens has nothing left after trimming and is dropped.
    if (lead < word.size()) out.push_back(word.substr(lead));
    word.clear();
  };
  for (char ch : text) {
    // Lower-cases ASCII by hand, independent of the locale.
    const char c = ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '\'' || c == '-') {
      word += c;
      continue;
    }
    flush();
    // Bytes from 0x80 up, such as those of a UTF-8 dash, end the word but give no token.
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && static_cast<unsigned char>(c) < 0x80)
      out.emplace_back(1, c);
  }
  flush();
  return out;
}

// Quoted parts become examples and the others definitions: a large cat; "he ran; she hid" gives
// one definition and one example, whose inner ';' does not split it. Parts without tokens are left
// out.
gloss_parts split_gloss(const std::string& gloss) {
  gloss_parts out;
  std::size_t p = 0;
  // p ends at size + 1, one past the last part, so an empty gloss takes one round and yields
  // nothing.
  while (p <= gloss.size()) {
    // A part ends at a ';' outside quotes.
    std::size_t e = p;
    bool quoted = false;
    // An unclosed quote keeps quoted set, so that part runs to the end of the gloss.
    while (e < gloss.size() && (quoted || gloss[e] != ';')) {
      if (gloss[e] == '"') quoted = !quoted;
      ++e;
    }
    std::string part = gloss.substr(p, e - p);
    p = e + 1;
    const std::size_t first = part.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    if (part[first] == '"') {
      const std::size_t close = part.find('"', first + 1);
      // The example is the text between the quotes; whatever follows the closing quote in the same
      // part is ignored.
      std::vector<std::string> t = tokenise(part.substr(first + 1, close == std::string::npos ? std::string::npos
                                                                                             : close - first - 1));
      if (!t.empty()) out.examples.push_back(std::move(t));
    } else {
      std::vector<std::string> t = tokenise(part);
      if (!t.empty()) out.definitions.push_back(std::move(t));
    }
  }
  return out;
}

// ---- training -------------------------------------------------------------------------------------------

namespace {

// Feature ids depend on the feature names and not on the weights, so they are worked out once and
// reused for each evaluation of the objective.
struct prepared {
  std::vector<std::vector<std::vector<std::uint32_t>>> uni, bi;  // per sequence, per token
  std::vector<std::vector<int>> gold;
};

// Feature ids and gold labels of data under the model (features it lacks are left out); false
// when a label is not the model's.
bool prepare(const alg::crf_model& model, const std::vector<sequence>& data, prepared* out) {
  std::unordered_map<std::string, int> label_index;
  for (std::size_t i = 0; i < model.labels.size(); ++i) label_index[model.labels[i]] = static_cast<int>(i);
  alg::crf_lattice lattice;
  for (const sequence& s : data) {
    lattice.build(model, s.tokens);
    out->uni.push_back(lattice.unigram_features());
    out->bi.push_back(lattice.bigram_features());
    std::vector<int> g;
    for (const std::string& l : s.labels) {
      const auto it = label_index.find(l);
      // *out already holds the sequences before this one, so it is of no use after a false return.
      if (it == label_index.end()) return false;
      g.push_back(it->second);
    }
    out->gold.push_back(std::move(g));
  }
  return true;
}

// The negative log likelihood of sequences [from, to) step `step` and its gradient (added).
double likelihood_part(const alg::crf_model& model, const prepared& data, std::size_t from, std::size_t step,
                       std::vector<double>* gradient) {
  const int l = static_cast<int>(model.labels.size());
  const std::size_t ll = static_cast<std::size_t>(l);
  alg::crf_lattice lattice;
  double f = 0.0;
  // Worker `from` takes every step-th sequence: with three workers, worker 1 gets sequences 1, 4,
  // 7 and so on. No two workers share one.
  for (std::size_t s = from; s < data.uni.size(); s += step) {
    if (data.uni[s].empty()) continue;
    lattice.build_from_ids(model, data.uni[s], data.bi[s]);
    lattice.forward_backward();
    const std::vector<int>& gold = data.gold[s];
    // The negative log probability of the gold path: log of the sum over all paths minus the gold
    // path's score.
    f += lattice.log_z() - lattice.path_score(gold);
    std::vector<double>& g = *gradient;
    std::vector<double> pm(ll * ll);
    for (std::size_t t = 0; t < lattice.size(); ++t) {
      const auto& uni = lattice.unigram_features()[t];
      if (!uni.empty()) {
        std::vector<double> m(ll);
        for (int y = 0; y < l; ++y) m[static_cast<std::size_t>(y)] = lattice.marginal(t, y);
        // An id is the position of the feature's first weight, with one weight a label after it.
        // The gradient is expected minus observed count: a gold label with marginal 0.7 adds 0.7 -
        // 1 = -0.3.
        for (const std::uint32_t first : uni) {
          for (std::size_t y = 0; y < ll; ++y) g[first + y] += m[y];
          g[first + static_cast<std::size_t>(gold[t])] -= 1.0;
        }
      }
      const auto& bi = lattice.bigram_features()[t];
      // The first token has no label before it, hence no pair to score.
      if (t == 0 || bi.empty()) continue;
      for (int yp = 0; yp < l; ++yp)
        for (int y = 0; y < l; ++y)
          pm[static_cast<std::size_t>(yp) * ll + static_cast<std::size_t>(y)] = lattice.pair_marginal(t, yp, y);
      // Label pairs are laid out by previous label, then current: with 3 labels the pair (1, 2) is
      // at 1 * 3 + 2 = 5. The weights of a bigram feature follow the same layout.
      const std::size_t seen = static_cast<std::size_t>(gold[t - 1]) * ll + static_cast<std::size_t>(gold[t]);
      for (const std::uint32_t first : bi) {
        for (std::size_t k = 0; k < ll * ll; ++k) g[first + k] += pm[k];
        g[first + seen] -= 1.0;
      }
    }
  }
  return f;
}

// Each worker writes its own gradient and value while the weights are only read, so no lock is
// needed. The price is one gradient of n doubles a worker.
double full_objective(const alg::crf_model& model, const prepared& data, double sigma2, int threads,
                      std::vector<double>* gradient) {
  const std::size_t n = model.weights.size();
  const std::size_t k = static_cast<std::size_t>(std::max(1, threads));
  std::vector<std::vector<double>> parts(k, std::vector<double>(n, 0.0));
  std::vector<double> values(k, 0.0);
  std::vector<std::thread> pool;
  for (std::size_t i = 1; i < k; ++i)
    pool.emplace_back([&, i] { values[i] = likelihood_part(model, data, i, k, &parts[i]); });
  // The calling thread does part 0 itself, so one thread means no pool at all.
  values[0] = likelihood_part(model, data, 0, k, &parts[0]);
  for (std::thread& t : pool) t.join();
  double f = 0.0;
  gradient->assign(n, 0.0);
  for (std::size_t i = 0; i < k; ++i) {
    f += values[i];
    for (std::size_t j = 0; j < n; ++j) (*gradient)[j] += parts[i][j];
  }
  for (std::size_t j = 0; j < n; ++j) {
    const double w = model.weights[j];
    // The Gaussian prior, added once after the parts are summed: a weight of 2 with sigma2 = 4
    // adds 4 / 8 = 0.5 here and 2 / 4 = 0.5 to its gradient. A larger sigma2 restrains the weights
    // less.
    f += w * w / (2.0 * sigma2);
    (*gradient)[j] += w / sigma2;
  }
  return f;
}

// Reaches the callbacks through liblbfgs's untyped instance pointer. It points to the model and
// data without owning them, so both must outlive the solver call.
struct solver_state {
  alg::crf_model* model;
  const prepared* data;
  double sigma2;
  int threads;
  int iterations = 0;
};

// Called by the solver for each point it tries, line-search trials included. It overwrites the
// model's weights with x before measuring.
lbfgsfloatval_t evaluate(void* instance, const lbfgsfloatval_t* x, lbfgsfloatval_t* g, const int n,
                         const lbfgsfloatval_t) {
  auto* s = static_cast<solver_state*>(instance);
  // The model holds floats, so value and gradient are taken at the rounded point.
  for (int i = 0; i < n; ++i) s->model->weights[static_cast<std::size_t>(i)] = static_cast<float>(x[i]);
  std::vector<double> grad;
  const double f = full_objective(*s->model, *s->data, s->sigma2, s->threads, &grad);
  for (int i = 0; i < n; ++i) g[i] = grad[static_cast<std::size_t>(i)];
  return f;
}

int progress(void* instance, const lbfgsfloatval_t*, const lbfgsfloatval_t*, const lbfgsfloatval_t,
             const lbfgsfloatval_t, const lbfgsfloatval_t, const lbfgsfloatval_t, int, int k, int) {
  static_cast<solver_state*>(instance)->iterations = k;
  // Zero tells the solver to go on; any other value would cancel the run.
  return 0;
}

}  // namespace

// The value train minimises, on one thread, for a model and data given from outside. Labels are
// read by token index, so each sequence needs one for every token.
double objective(const alg::crf_model& model, const std::vector<sequence>& data, double sigma2,
                 std::vector<double>* gradient) {
  prepared p;
  // NaN marks a label the model does not know, which no real objective value can be mistaken for.
  if (!prepare(model, data, &p)) return std::numeric_limits<double>::quiet_NaN();
  return full_objective(model, p, sigma2, 1, gradient);
}

// Resets *out first, so a failed call leaves a partly built model there. Labels are numbered in
// order of first appearance, so the order of the data affects the weight layout.
bool train(const std::vector<sequence>& data, const train_options& options, alg::crf_model* out, train_result* result,
           std::string* why) {
  auto fail = [why](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  *out = alg::crf_model();
  out->columns = options.columns;
  out->template_texts = options.templates;
  if (!out->compile()) return fail("a template does not parse");
  if (data.empty()) return fail("no training sequence");
  std::unordered_map<std::string, int> seen_labels;
  for (const sequence& s : data) {
    if (s.labels.size() != s.tokens.size()) return fail("a sequence whose labels and tokens differ in number");
    for (const auto& cols : s.tokens)
      if (static_cast<int>(cols.size()) != options.columns) return fail("a token of another column count");
    for (const std::string& l : s.labels)
      if (seen_labels.emplace(l, static_cast<int>(out->labels.size())).second) out->labels.push_back(l);
  }
  // Features seen at least min_count times, their weights in name order.
  std::unordered_map<std::string, int> counts;
  for (const sequence& s : data)
    for (std::size_t t = 0; t < s.tokens.size(); ++t)
      for (const alg::crf_template& tpl : out->templates) {
        // Bigram templates are not counted at the first token, as likelihood_part gives them no
        // gradient there.
        if (tpl.bigram && t == 0) continue;
        ++counts[tpl.expand(s.tokens, t)];
      }
  std::vector<std::string> kept;
  for (const auto& [name, n] : counts)
    if (n >= options.min_count) kept.push_back(name);
  // The hash map has no fixed order; sorting makes the weight positions repeatable.
  std::sort(kept.begin(), kept.end());
  const std::size_t l = out->labels.size();
  std::size_t next = 0;
  for (const std::string& name : kept) {
    out->features.emplace(name, static_cast<std::uint32_t>(next));
    // With 3 labels a bigram feature takes 9 weights and any other 3. As 'B' sorts before 'U', a
    // lone "B" starts at 0, the first unigram feature at 9 and the second at 12.
    next += name[0] == 'B' ? l * l : l;
  }
  if (next == 0) return fail("no feature seen often enough");
  // Half the uint32 range is 2147483647, so the count also fits the int that the solver takes.
  if (next > std::numeric_limits<std::uint32_t>::max() / 2) return fail("too many weights");
  out->weights.assign(next, 0.0f);
  prepared p;
  if (!prepare(*out, data, &p)) return fail("a label the model lacks");

  const int n = static_cast<int>(next);
  // Memory from lbfgs_malloc must go back through lbfgs_free, which happens before the weights are
  // checked so that a refusal does not leak it.
  lbfgsfloatval_t* x = lbfgs_malloc(n);
  if (!x) return fail("no memory for the weights");
  for (int i = 0; i < n; ++i) x[i] = 0.0;
  lbfgs_parameter_t param;
  lbfgs_parameter_init(&param);
  param.max_iterations = options.max_iterations;
  param.past = 5;      // stop when the objective fell less than delta over five iterations
  param.delta = 1e-5;
  solver_state state{out, &p, options.sigma2, options.threads};
  lbfgsfloatval_t fx = 0.0;
  // A nonzero status is not treated as failure, since reaching max_iterations also gives one; it
  // is passed on in result.
  const int status = lbfgs(n, x, &fx, evaluate, progress, &state, &param);
  // The weights in the model are those of the last point evaluated, which may have been a rejected
  // trial, so the solver's final x is copied over them.
  for (int i = 0; i < n; ++i) out->weights[static_cast<std::size_t>(i)] = static_cast<float>(x[i]);
  lbfgs_free(x);
  for (float w : out->weights)
    if (!std::isfinite(w)) return fail("the solver left a weight that is not a number");
  if (result) {
    result->iterations = state.iterations;
    result->objective = fx;
    result->status = status;
  }
  return true;
}

// The share of tokens whose label on the best path equals the given one, counted over all
// sequences together, so long ones weigh more. Without tokens it is 0.
double tag_accuracy(const alg::crf_model& model, const std::vector<sequence>& data) {
  alg::crf_lattice lattice;
  std::size_t right = 0, all = 0;
  for (const sequence& s : data) {
    lattice.build(model, s.tokens);
    const std::vector<int> best = lattice.viterbi();
    for (std::size_t t = 0; t < best.size() && t < s.labels.size(); ++t) {
      right += model.labels[static_cast<std::size_t>(best[t])] == s.labels[t];
      ++all;
    }
  }
  return all ? static_cast<double>(right) / static_cast<double>(all) : 0.0;
}

// Judges each token by its own marginal instead of the best path, so the threshold can trade
// precision against recall. Both counts run over all sequences together.
boundary_score boundary_f1(const alg::crf_model& model, const std::vector<sequence>& data, double threshold) {
  alg::crf_lattice lattice;
  const int k = model.first_label_with('.');
  double hit = 0, said = 0, real = 0;
  for (const sequence& s : data) {
    lattice.build(model, s.tokens);
    lattice.forward_backward();
    for (std::size_t t = 0; t < s.tokens.size(); ++t) {
      // A marginal equal to the threshold does not count as a boundary.
      const bool predicted = lattice.marginal(t, k) > threshold;
      const bool gold = !s.labels[t].empty() && s.labels[t][0] == '.';
      said += predicted;
      real += gold;
      hit += predicted && gold;
    }
  }
  boundary_score r;
  r.precision = said > 0 ? hit / said : 0.0;
  r.recall = real > 0 ? hit / real : 0.0;
  // With 8 predicted, 12 real and 6 shared, precision is 0.75, recall 0.5 and F1 0.75 / 1.25 =
  // 0.6. The guards turn each empty denominator into 0.
  r.f1 = r.precision + r.recall > 0 ? 2 * r.precision * r.recall / (r.precision + r.recall) : 0.0;
  return r;
}

// ---- the two models --------------------------------------------------------------------------------

std::vector<std::string> pos_templates() {
  // These read column 0 only, so they suit tokens of one column, the word. The bare "B" reads no
  // column and gives one block of label-transition weights.
  return {"U00:%x[-2,0]",       "U01:%x[-1,0]",       "U02:%x[0,0]",    "U03:%x[1,0]",
          "U04:%x[2,0]",        "U05:%x[-1,0]/%x[0,0]", "U06:%x[0,0]/%x[1,0]", "U07:%s[0,0,1]",
          "U08:%s[0,0,2]",      "U09:%s[0,0,3]",      "U10:%s[0,0,4]",  "B"};
}

std::vector<std::string> boundary_templates() {
  // Column 0 is the word and column 1 its tag, the order in which boundary_sequences fills them.
  return {"U00:%x[-1,0]",         "U01:%x[0,0]",          "U02:%x[1,0]",          "U03:%x[0,0]/%x[1,0]",
          "U04:%x[-1,1]",         "U05:%x[0,1]",          "U06:%x[1,1]",          "U07:%x[0,1]/%x[1,1]",
          "U08:%x[-1,1]/%x[0,1]", "U09:%x[1,1]/%x[2,1]",  "U10:%x[-1,0]/%x[0,0]", "B"};
}

// Joins neighbouring sentences into one run of words, since a sequence of a single sentence would
// only ever show a boundary at its end. The tags come from the pos model, not from a reference, so
// training sees the tagger's own mistakes.
std::vector<sequence> boundary_sequences(const std::vector<std::vector<std::string>>& sentences,
                                         const alg::crf_model& pos, std::mt19937* rng) {
  std::vector<sequence> out;
  alg::crf_lattice lattice;
  std::size_t i = 0;
  while (i < sentences.size()) {
    // Draws 2 to 5 sentences; the last group takes what is left, which may be a single one. The
    // draws depend only on the generator's state, so the same seed gives the same groups.
    const std::size_t take = std::min<std::size_t>(2 + (*rng)() % 4, sentences.size() - i);
    std::vector<std::string> words, labels;
    for (std::size_t k = 0; k < take; ++k, ++i) {
      const auto& s = sentences[i];
      for (std::size_t w = 0; w < s.size(); ++w) {
        words.push_back(s[w]);
        // The last word of a sentence carries the "." label, the first character that boundary_f1
        // looks for.
        labels.push_back(w + 1 == s.size() ? "." : "O");
      }
    }
    // A group of empty sentences gives no sequence; i has already moved on, so the loop still
    // ends.
    if (words.empty()) continue;
    alg::crf_tokens one;
    for (const std::string& w : words) one.push_back({w});
    // The tagger sees the joined words without any mark between sentences, so the tags give away
    // no boundary.
    lattice.build(pos, one);
    const std::vector<int> tags = lattice.viterbi();
    sequence seq;
    for (std::size_t t = 0; t < words.size(); ++t)
      seq.tokens.push_back({words[t], pos.labels[static_cast<std::size_t>(tags[t])]});
    seq.labels = std::move(labels);
    out.push_back(std::move(seq));
  }
  return out;
}

}  // namespace crfmodel
