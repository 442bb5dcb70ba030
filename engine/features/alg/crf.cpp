/*
 * Reads and writes the binary model, turns tokens into feature names and scores label sequences
 * with them. crf_model::read checks the image and compiles its templates; crf_lattice::build
 * expands those templates at the tokens, looks the names up and sums their weights into per-token
 * and per-pair scores. viterbi and forward_backward work on these scores alone, so build or
 * build_from_ids must come first, and the marginals also need forward_backward. crf_tagger drives
 * that order from lines of text: clear, add, parse, then label or prob.
 */
#include "engine/features/alg/crf.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

namespace alg {

namespace {

constexpr char k_magic[8] = {'V', 'E', 'K', 'C', 'R', 'F', '0', '1'};
constexpr int k_max_columns = 16;
constexpr int k_max_row = 8;
constexpr std::size_t k_max_labels = 1024;

// A cursor over the image that checks the bytes left before it touches them. u32, text and bytes
// take their whole item or return false without moving. A null data pointer counts as zero bytes.
class reader {
 public:
  reader(const void* data, std::size_t size) : p_(static_cast<const std::uint8_t*>(data)), left_(data ? size : 0) {}
  bool u32(std::uint32_t* v) {
    if (left_ < 4) return false;
    *v = static_cast<std::uint32_t>(p_[0]) | static_cast<std::uint32_t>(p_[1]) << 8 |
         static_cast<std::uint32_t>(p_[2]) << 16 | static_cast<std::uint32_t>(p_[3]) << 24;
    p_ += 4;
    left_ -= 4;
    return true;
  }
  bool text(std::string* s) {
    if (left_ < 2) return false;
    const std::size_t n = static_cast<std::size_t>(p_[0]) | static_cast<std::size_t>(p_[1]) << 8;
    if (left_ - 2 < n) return false;
    s->assign(reinterpret_cast<const char*>(p_ + 2), n);
    p_ += 2 + n;
    left_ -= 2 + n;
    return true;
  }
  bool bytes(void* out, std::size_t n) {
    if (left_ < n) return false;
    std::memcpy(out, p_, n);
    p_ += n;
    left_ -= n;
    return true;
  }
  // A count of items of at least item_bytes each that the bytes left can hold.
  bool count(std::uint32_t* n, std::size_t item_bytes) { return u32(n) && *n <= left_ / item_bytes; }
  std::size_t left() const { return left_; }

 private:
  const std::uint8_t* p_;
  std::size_t left_;
};

void put_u32(std::vector<std::uint8_t>* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_text(std::vector<std::uint8_t>* out, const std::string& s) {
  // The length field has 16 bits, so a longer text is cut to 65535 bytes. The low byte goes first:
  // a length of 300 is written as 44, 1.
  const std::size_t n = std::min(s.size(), crf_model::k_max_text);
  out->push_back(static_cast<std::uint8_t>(n & 0xff));
  out->push_back(static_cast<std::uint8_t>(n >> 8));
  out->insert(out->end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
}

// Reads an integer at *p (an optional '-' and digits): false when there is none.
bool read_int(const std::string& s, std::size_t* p, int* v) {
  std::size_t i = *p;
  bool minus = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) minus = s[i++] == '-';
  const std::size_t start = i;
  // At most six digits are taken and a further digit refuses the number, so value cannot overflow:
  // "123456" reads, "1234567" does not. On failure neither *p nor *v changes.
  long value = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < 6) value = value * 10 + (s[i++] - '0');
  if (i == start || (i < s.size() && s[i] >= '0' && s[i] <= '9')) return false;
  *v = static_cast<int>(minus ? -value : value);
  *p = i;
  return true;
}

}  // namespace

// ---- templates --------------------------------------------------------------------------------

bool crf_template::parse(const std::string& text, int columns) {
  // texts starts with one empty entry and gains another after each macro, which keeps it one
  // longer than macros. With two columns, "U01:%x[0,0]/%x[-1,1]" gives the texts "U01:", "/" and
  // "" around the macros (0,0) and (-1,1).
  texts.assign(1, std::string());
  macros.clear();
  if (text.empty() || (text[0] != 'U' && text[0] != 'B')) return false;
  bigram = text[0] == 'B';
  if (text.find(':') == std::string::npos) {
    if (!bigram || text.size() != 1) return false;  // only the plain bigram has no observation
    texts[0] = text;
    return true;
  }
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '%') {
      texts.back() += text[i++];
      continue;
    }
    // There is no escape for '%': it must open a macro, or the whole template is refused.
    if (i + 1 >= text.size() || (text[i + 1] != 'x' && text[i + 1] != 's')) return false;
    const bool suffix = text[i + 1] == 's';
    std::size_t p = i + 2;
    if (p >= text.size() || text[p] != '[') return false;
    ++p;
    macro m;
    if (!read_int(text, &p, &m.row) || p >= text.size() || text[p] != ',') return false;
    ++p;
    if (!read_int(text, &p, &m.column)) return false;
    if (suffix) {
      if (p >= text.size() || text[p] != ',') return false;
      ++p;
      if (!read_int(text, &p, &m.suffix) || m.suffix < 1 || m.suffix > 64) return false;
    }
    if (p >= text.size() || text[p] != ']') return false;
    // expand indexes a token's columns without a check of its own, so a column the model does not
    // have must be refused here.
    if (m.row < -k_max_row || m.row > k_max_row || m.column < 0 || m.column >= columns) return false;
    macros.push_back(m);
    texts.emplace_back();
    i = p + 1;
  }
  return true;
}

std::string crf_template::expand(const crf_tokens& tokens, std::size_t t) const {
  std::string out = texts[0];
  for (std::size_t k = 0; k < macros.size(); ++k) {
    const macro& m = macros[k];
    // Signed, because a negative row can point before the first token. At token 0, row -2 gives
    // "_B-2"; in a sequence of 5, row 1 at token 4 gives at = 5 and so "_B+1".
    const long at = static_cast<long>(t) + m.row;
    if (at < 0) {
      out += "_B" + std::to_string(at);
    } else if (at >= static_cast<long>(tokens.size())) {
      out += "_B+" + std::to_string(at - static_cast<long>(tokens.size()) + 1);
    } else {
      const std::string& v = tokens[static_cast<std::size_t>(at)][static_cast<std::size_t>(m.column)];
      // With suffix 3, "running" adds "ing", while "at" is not longer than the suffix and is added
      // whole. The count is in bytes, not characters.
      const std::size_t n = static_cast<std::size_t>(m.suffix);
      out += m.suffix > 0 && v.size() > n ? v.substr(v.size() - n) : v;
    }
    out += texts[k + 1];
  }
  return out;
}

// ---- the model --------------------------------------------------------------------------------

bool crf_model::compile() {
  // Leaves templates either complete or empty: the old ones go first, and one bad text drops those
  // already parsed.
  templates.clear();
  if (columns < 1 || columns > k_max_columns) return false;
  for (const std::string& t : template_texts) {
    crf_template c;
    if (!c.parse(t, columns)) {
      templates.clear();
      return false;
    }
    templates.push_back(std::move(c));
  }
  return true;
}

int crf_model::first_label_with(char prefix) const {
  for (std::size_t i = 0; i < labels.size(); ++i)
    if (!labels[i].empty() && labels[i][0] == prefix) return static_cast<int>(i);
  return 0;
}

bool crf_model::read(const void* data, std::size_t size, crf_model* out, std::string* why) {
  *out = crf_model();
  // Each refusal empties *out again, so the caller is not left with a partly read model.
  auto fail = [&](const char* reason) {
    *out = crf_model();
    if (why) *why = reason;
    return false;
  };
  reader r(data, size);
  char magic[8] = {};
  if (!r.bytes(magic, sizeof magic) || std::memcmp(magic, k_magic, sizeof magic) != 0) return fail("not a model image");
  std::uint32_t columns = 0, n = 0;
  if (!r.u32(&columns) || columns < 1 || columns > static_cast<std::uint32_t>(k_max_columns))
    return fail("column count out of range");
  out->columns = static_cast<int>(columns);
  // A text takes at least its two length bytes, so a count that the bytes left cannot hold is
  // refused before the loop starts.
  if (!r.count(&n, 2) || n < 1 || n > k_max_labels) return fail("label count out of range");
  for (std::uint32_t i = 0; i < n; ++i) {
    std::string s;
    if (!r.text(&s)) return fail("a label leaves the image");
    out->labels.push_back(std::move(s));
  }
  if (!r.count(&n, 2)) return fail("template count leaves the image");
  for (std::uint32_t i = 0; i < n; ++i) {
    std::string s;
    if (!r.text(&s)) return fail("a template leaves the image");
    out->template_texts.push_back(std::move(s));
  }
  if (!out->compile()) return fail("a template does not parse");
  std::uint32_t features = 0;
  // A feature takes at least 6 bytes, 2 for the name's length and 4 for its first weight. With 60
  // bytes left a count above 10 is refused, which keeps the reserve below in proportion to the
  // image.
  if (!r.count(&features, 6)) return fail("feature count leaves the image");
  out->features.reserve(features);
  for (std::uint32_t i = 0; i < features; ++i) {
    std::string name;
    std::uint32_t first = 0;
    if (!r.text(&name) || !r.u32(&first)) return fail("a feature leaves the image");
    // The first letter is the feature's kind: it decides further down whether the feature owns one
    // weight per label or one per label pair.
    if (name.empty() || (name[0] != 'U' && name[0] != 'B')) return fail("a feature of no kind");
    if (!out->features.emplace(std::move(name), first).second) return fail("a feature given twice");
  }
  std::uint32_t w = 0;
  if (!r.count(&w, 4)) return fail("weight count leaves the image");
  out->weights.resize(w);
  if (w && !r.bytes(out->weights.data(), static_cast<std::size_t>(w) * 4)) return fail("weights leave the image");
  if (r.left() != 0) return fail("bytes after the weights");
  // This check lets build_from_ids add whole blocks of weights without testing offsets. With 3
  // labels a U feature spans 3 weights and a B feature 9. The sum is 64-bit because in 32 bits a
  // first of 4294967295 plus 9 would wrap to 8 and pass.
  const std::uint64_t l = out->labels.size();
  for (const auto& [name, first] : out->features) {
    const std::uint64_t span = name[0] == 'B' ? l * l : l;
    if (static_cast<std::uint64_t>(first) + span > w) return fail("a feature's weights leave the weights");
  }
  // A single NaN or infinity would spread through the lattice's sums and spoil the comparisons in
  // viterbi and the log partition.
  for (float v : out->weights)
    if (!std::isfinite(v)) return fail("a weight that is not a number");
  return true;
}

std::vector<std::uint8_t> crf_model::image() const {
  std::vector<std::uint8_t> out(k_magic, k_magic + sizeof k_magic);
  put_u32(&out, static_cast<std::uint32_t>(columns));
  put_u32(&out, static_cast<std::uint32_t>(labels.size()));
  for (const std::string& s : labels) put_text(&out, s);
  put_u32(&out, static_cast<std::uint32_t>(template_texts.size()));
  for (const std::string& s : template_texts) put_text(&out, s);
  // The hash map's iteration order is not fixed, so the pairs are sorted before writing.
  std::vector<std::pair<std::string, std::uint32_t>> sorted(features.begin(), features.end());
  std::sort(sorted.begin(), sorted.end());
  put_u32(&out, static_cast<std::uint32_t>(sorted.size()));
  for (const auto& [name, first] : sorted) {
    put_text(&out, name);
    put_u32(&out, first);
  }
  put_u32(&out, static_cast<std::uint32_t>(weights.size()));
  const auto* p = reinterpret_cast<const std::uint8_t*>(weights.data());
  out.insert(out.end(), p, p + weights.size() * 4);
  return out;
}

// ---- the lattice ------------------------------------------------------------------------------

void crf_lattice::build(const crf_model& model, const crf_tokens& tokens) {
  std::vector<std::vector<std::uint32_t>> uni(tokens.size()), bi(tokens.size());
  for (std::size_t t = 0; t < tokens.size(); ++t)
    for (const crf_template& tpl : model.templates) {
      if (tpl.bigram && t == 0) continue;
      const auto it = model.features.find(tpl.expand(tokens, t));
      // A name the model does not hold adds nothing to the scores; it is not an error.
      if (it == model.features.end()) continue;
      (tpl.bigram ? bi : uni)[t].push_back(it->second);
    }
  build_from_ids(model, uni, bi);
}

// The length of uni sets the number of tokens. Each id is the offset of a block in model.weights,
// so the ids must belong to this same model. A bigram block is laid out by previous label, then
// label: with 3 labels, id 10 covers weights 10 to 18, and the pair (2, 1) is weight 10 + 2 * 3 +
// 1 = 17.
void crf_lattice::build_from_ids(const crf_model& model, const std::vector<std::vector<std::uint32_t>>& uni,
                                 const std::vector<std::vector<std::uint32_t>>& bi) {
  alpha_.clear();  // no marginals until forward_backward runs on this sequence
  beta_.clear();
  n_ = uni.size();
  l_ = static_cast<int>(model.labels.size());
  const std::size_t l = static_cast<std::size_t>(l_);
  state_.assign(n_ * l, 0.0);
  trans_.assign(n_ * l * l, 0.0);
  uni_ = uni;
  bi_ = bi;
  bi_.resize(n_);
  if (n_ > 0) bi_[0].clear();  // the first token has no previous label
  for (std::size_t t = 0; t < n_; ++t) {
    double* row = &state_[t * l];
    for (const std::uint32_t first : uni_[t]) {
      const float* w = model.weights.data() + first;
      for (std::size_t k = 0; k < l; ++k) row[k] += w[k];
    }
    double* pairs = &trans_[t * l * l];
    for (const std::uint32_t first : bi_[t]) {
      const float* w = model.weights.data() + first;
      for (std::size_t k = 0; k < l * l; ++k) pairs[k] += w[k];
    }
  }
}

// delta holds the score of the best path that ends in label y at token t, and from the previous
// label on that path. If two previous labels have delta 1 and 0.5 and their transitions into y are
// 0 and 1, the sums are 1 and 1.5, so from records the second.
std::vector<int> crf_lattice::viterbi() const {
  std::vector<int> best(n_, 0);
  if (n_ == 0 || l_ == 0) return best;
  const std::size_t l = static_cast<std::size_t>(l_);
  std::vector<double> delta(n_ * l);
  std::vector<int> from(n_ * l, 0);
  for (int y = 0; y < l_; ++y) delta[static_cast<std::size_t>(y)] = state(0, y);
  for (std::size_t t = 1; t < n_; ++t)
    for (int y = 0; y < l_; ++y) {
      double top = -std::numeric_limits<double>::infinity();
      int arg = 0;
      for (int yp = 0; yp < l_; ++yp) {
        const double v = delta[(t - 1) * l + static_cast<std::size_t>(yp)] + trans(t, yp, y);
        // The strict comparison keeps the lower label index on a tie, as does the choice of the
        // last label below.
        if (v > top) {
          top = v;
          arg = yp;
        }
      }
      delta[t * l + static_cast<std::size_t>(y)] = top + state(t, y);
      from[t * l + static_cast<std::size_t>(y)] = arg;
    }
  int y = 0;
  for (int k = 1; k < l_; ++k)
    if (delta[(n_ - 1) * l + static_cast<std::size_t>(k)] > delta[(n_ - 1) * l + static_cast<std::size_t>(y)]) y = k;
  // Walks back from the last token: y is stored first, then replaced by its recorded predecessor.
  // Row 0 of from is not read, since the first token has none.
  for (std::size_t t = n_; t-- > 0;) {
    best[t] = y;
    if (t > 0) y = from[t * l + static_cast<std::size_t>(y)];
  }
  return best;
}

namespace {

// log(sum exp v[k]) over the first n values, from their largest (-inf when all are).
double log_sum_all(const double* v, std::size_t n) {
  // Taking the largest value out first keeps exp in range. For 1000 and 1000, exp(1000) would
  // overflow, but exp(0) + exp(0) = 2 gives 1000 + log 2, about 1000.693.
  double top = -std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k < n; ++k) top = std::max(top, v[k]);
  // Going on with -inf would compute -inf minus -inf, which is NaN.
  if (top == -std::numeric_limits<double>::infinity()) return top;
  double sum = 0.0;
  for (std::size_t k = 0; k < n; ++k) sum += std::exp(v[k] - top);
  return top + std::log(sum);
}

}  // namespace

// Works in log space. alpha at (t, y) sums over all paths up to and including token t's own score;
// beta sums over what follows t and leaves that score out. Adding the two therefore counts it
// once, which marginal and pair_marginal rely on.
void crf_lattice::forward_backward() {
  const std::size_t l = static_cast<std::size_t>(l_);
  const double none = -std::numeric_limits<double>::infinity();
  alpha_.assign(n_ * l, none);
  beta_.assign(n_ * l, none);
  log_z_ = 0.0;
  // An empty lattice must leave here, as n_ - 1 below would wrap around.
  if (n_ == 0 || l_ == 0) return;
  std::vector<double> v(l);
  for (int y = 0; y < l_; ++y) alpha_[static_cast<std::size_t>(y)] = state(0, y);
  for (std::size_t t = 1; t < n_; ++t)
    for (int y = 0; y < l_; ++y) {
      for (int yp = 0; yp < l_; ++yp)
        v[static_cast<std::size_t>(yp)] = alpha_[(t - 1) * l + static_cast<std::size_t>(yp)] + trans(t, yp, y);
      alpha_[t * l + static_cast<std::size_t>(y)] = log_sum_all(v.data(), l) + state(t, y);
    }
  for (int y = 0; y < l_; ++y) beta_[(n_ - 1) * l + static_cast<std::size_t>(y)] = 0.0;
  // Runs from token n_ - 2 down to 0, and not at all for a single token, whose beta row is already
  // set to 0.
  for (std::size_t t = n_ - 1; t-- > 0;)
    for (int y = 0; y < l_; ++y) {
      for (int yn = 0; yn < l_; ++yn)
        v[static_cast<std::size_t>(yn)] =
            trans(t + 1, y, yn) + state(t + 1, yn) + beta_[(t + 1) * l + static_cast<std::size_t>(yn)];
      beta_[t * l + static_cast<std::size_t>(y)] = log_sum_all(v.data(), l);
    }
  log_z_ = log_sum_all(&alpha_[(n_ - 1) * l], l);
}

// Returns 0 for an index out of range, and also before forward_backward has run, because a build
// empties alpha_. Otherwise the labels' values at one token add up to 1, apart from rounding.
double crf_lattice::marginal(std::size_t t, int y) const {
  if (t >= n_ || y < 0 || y >= l_ || alpha_.empty()) return 0.0;
  const std::size_t i = t * static_cast<std::size_t>(l_) + static_cast<std::size_t>(y);
  return std::exp(alpha_[i] + beta_[i] - log_z_);
}

// alpha stops at the previous token and beta starts after this one, so the transition and this
// token's own score are added explicitly.
double crf_lattice::pair_marginal(std::size_t t, int yp, int y) const {
  if (t == 0 || t >= n_ || alpha_.empty()) return 0.0;
  const std::size_t l = static_cast<std::size_t>(l_);
  return std::exp(alpha_[(t - 1) * l + static_cast<std::size_t>(yp)] + trans(t, yp, y) + state(t, y) +
                  beta_[t * l + static_cast<std::size_t>(y)] - log_z_);
}

// Subtracting log_z() from this sum gives the log probability of the sequence. Only the tokens
// that both the lattice and labels cover are scored.
double crf_lattice::path_score(const std::vector<int>& labels) const {
  double s = 0.0;
  for (std::size_t t = 0; t < n_ && t < labels.size(); ++t) {
    s += state(t, labels[t]);
    if (t > 0) s += trans(t, labels[t - 1], labels[t]);
  }
  return s;
}

// ---- the tagger -------------------------------------------------------------------------------

void crf_tagger::clear() {
  // columns_ok_ stays false once a bad line is added, so a tagger that refused a sequence needs
  // this call before it can tag another.
  tokens_.clear();
  best_.clear();
  columns_ok_ = true;
}

void crf_tagger::add(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> columns;
  std::string c;
  while (in >> c) columns.push_back(c);
  // A mismatch is only remembered here and reported by parse. An empty line splits into no columns
  // and so counts as a mismatch too.
  if (!model_ || static_cast<int>(columns.size()) != model_->columns) columns_ok_ = false;
  columns.resize(model_ ? static_cast<std::size_t>(model_->columns) : 1);
  tokens_.push_back(std::move(columns));
}

// best_ is emptied first, so after a refusal label returns the empty string instead of a tag from
// the sequence before. Without marginals, prob gives 0, since the build has dropped the previous
// sums.
bool crf_tagger::parse(bool marginals) {
  best_.clear();
  if (!model_ || !columns_ok_) return false;
  lattice_.build(*model_, tokens_);
  best_ = lattice_.viterbi();
  if (marginals) lattice_.forward_backward();
  return true;
}

// The reference points into the model or to a static empty string, so it must not be used after
// the model is gone.
const std::string& crf_tagger::label(std::size_t t) const {
  static const std::string none;
  if (!model_ || t >= best_.size()) return none;
  return model_->labels[static_cast<std::size_t>(best_[t])];
}

}  // namespace alg
