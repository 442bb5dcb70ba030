// acblob: reading and quantising a model desc.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>
#include <tuple>

#include "tools/acblob/acblob.h"

namespace acblob {

namespace {

// Dimensions 13-25 and 26-38 are stored as tenths and hundredths of the scale.
double divisor(int32_t d) {
  // The bounds count from 0, so 13 is the fourteenth dimension. Dimensions 0 to 12 and 39 fall
  // through to 1.
  if (d >= 13 && d <= 25) return 10.0;
  if (d >= 26 && d <= 38) return 100.0;
  return 1.0;
}

// The constant covers 39 terms whatever dims is. log_weight() in the sampler adds the same amount
// back to recover a weight, so the two must change together.
constexpr double kLn2Pi39 = 39.0 * 1.8378770664093453;  // 39 ln(2 pi)

// Splits on spaces, tabs and carriage returns, so a desc with CRLF line ends reads the same. The
// views point into the caller's text and hold only as long as it does.
std::vector<std::string_view> tokens(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    std::size_t b = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > b) out.push_back(line.substr(b, i - b));
  }
  return out;
}

// strtod needs a terminated string, which a view is not, hence the copy. The whole token must be
// used up: "1.5x" fails, as do overflow, inf and nan. *v is written even on failure.
bool to_double(std::string_view t, double* v) {
  std::string s(t);
  char* end = nullptr;
  errno = 0;
  *v = std::strtod(s.c_str(), &end);
  return !s.empty() && end == s.c_str() + s.size() && errno == 0 && std::isfinite(*v);
}

// Both bounds are inclusive. A number too large for strtoll sets errno, so it is refused and not
// clamped.
bool to_int(std::string_view t, int64_t lo, int64_t hi, int64_t* v) {
  std::string s(t);
  char* end = nullptr;
  errno = 0;
  *v = std::strtoll(s.c_str(), &end, 10);
  return !s.empty() && end == s.c_str() + s.size() && errno == 0 && *v >= lo && *v <= hi;
}

// Mantissa and shift of a scale: k is the smallest value in 0 ... 30 with 2^k c / div above
// 32768; the shift is k - 1 and the mantissa 2^shift c / div, rounded.
bool scale_to_stored(double c, int32_t d, int32_t* mantissa, int16_t* shift) {
  // For c = 3 in dimension 0, 2^13 * 3 = 24576 is not above 32768 but 2^14 * 3 = 49152 is, so k =
  // 14, the shift is 13 and the mantissa 24576.
  const double v = c / divisor(d);
  int k = 0;
  while (k <= 30 && std::ldexp(v, k) <= 32768.0) ++k;
  // k = 0 means v is already above 32768 and would need a negative shift; k = 31 means that even
  // 2^30 v does not get there, so v is 2^-15 or less.
  if (k == 0 || k > 30) return false;
  *shift = static_cast<int16_t>(k - 1);
  *mantissa = static_cast<int32_t>(std::llround(std::ldexp(v, k - 1)));
  return true;
}

// A Gaussian as the desc gives it, held back until finish() because the scale line that quantise()
// needs may follow the state lines.
struct FloatGauss {
  double weight;
  std::vector<double> mean, var;
};

// Reads the desc in one pass: run() hands each line to line(), which picks the method for its
// keyword, and finish() settles what depends on the whole text. The members are not reset between
// runs, so one Parser serves one desc.
class Parser {
 public:
  bool run(std::string_view text, Model* m, std::string* error);

 private:
  bool fail(const std::string& what) {
    *error_ = "line " + std::to_string(line_no_) + ": " + what;
    return false;
  }
  bool line(const std::vector<std::string_view>& t);
  bool scale_line(const std::vector<std::string_view>& t);
  bool phone_line(const std::vector<std::string_view>& t);
  bool state_line(const std::vector<std::string_view>& t);
  bool tri_line(const std::vector<std::string_view>& t);
  bool state_id(std::string_view t, int32_t* id);
  bool finish();
  Gaussian quantise(const FloatGauss& g) const;

  Model* m_ = nullptr;
  std::string* error_ = nullptr;
  int line_no_ = 0;
  bool have_scale_ = false;
  // Entry k of a state here belongs to entry k of the same state in m_->states; state_line()
  // appends to both together.
  std::map<int32_t, std::vector<FloatGauss>> float_states_;
  std::map<int32_t, int> state_line_;                        // where each state was defined
  std::vector<std::pair<int32_t, int>> referenced_;          // state ids and their lines
  std::set<std::tuple<int32_t, int32_t, int32_t>> tri_seen_;
};

bool Parser::run(std::string_view text, Model* m, std::string* error) {
  m_ = m;
  error_ = error;
  *m = Model{};
  std::size_t at = 0;
  // After a final newline, or for an empty text, at equals the size and one empty line is read; at
  // then becomes size + 1 and the loop ends.
  while (at <= text.size()) {
    std::size_t nl = text.find('\n', at);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view l = text.substr(at, nl - at);
    at = nl + 1;
    ++line_no_;
    // A # starts a comment anywhere on a line, so a phone name cannot hold one.
    if (std::size_t hash = l.find('#'); hash != std::string_view::npos) l = l.substr(0, hash);
    const std::vector<std::string_view> t = tokens(l);
    if (!t.empty() && !line(t)) return false;
  }
  return finish();
}

bool Parser::line(const std::vector<std::string_view>& t) {
  int64_t v = 0;
  if (t[0] == "dims") {
    // 0 stands for "not given yet", as 1 is the least value accepted. A second dims line would
    // change the value counts that earlier scale and state lines were checked against.
    if (m_->dims != 0) return fail("dims given twice");
    if (t.size() != 2 || !to_int(t[1], 1, trvd::FEATURE_DIMS, &v)) return fail("dims must be 1 to 40");
    m_->dims = static_cast<int32_t>(v);
    return true;
  }
  if (t[0] == "shift") {
    if (t.size() != 2 || !to_int(t[1], 0, 11, &v)) return fail("shift must be 0 to 11");
    m_->score_shift = static_cast<int32_t>(v);
    return true;
  }
  if (t[0] == "scale") return scale_line(t);
  if (t[0] == "phone") return phone_line(t);
  if (t[0] == "state") return state_line(t);
  if (t[0] == "tri") return tri_line(t);
  return fail("unknown keyword \"" + std::string(t[0]) + "\"");
}

bool Parser::scale_line(const std::vector<std::string_view>& t) {
  if (m_->dims == 0) return fail("scale before dims");
  if (have_scale_) return fail("scale given twice");
  const bool raw = t.size() > 1 && t[1] == "raw";
  const std::size_t first = raw ? 2 : 1;
  const std::size_t want = static_cast<std::size_t>(m_->dims) * (raw ? 2 : 1);
  // The subtraction cannot wrap: first is 2 only when t[1] exists. With dims 3 a plain line needs
  // 3 values and a raw one 6.
  if (t.size() - first != want) return fail("scale needs " + std::to_string(want) + " values");
  for (int32_t d = 0; d < m_->dims; ++d) {
    if (raw) {
      int64_t mant = 0, sh = 0;
      if (!to_int(t[first + 2 * d], 1, INT32_MAX, &mant) || !to_int(t[first + 2 * d + 1], 0, 30, &sh)) {
        return fail("scale raw needs a mantissa above 0 and a shift 0 to 30 per dimension");
      }
      // Raw values are stored untouched, with the divisor of dimensions 13 to 38 already applied,
      // so a dumped model gets its own mantissas back.
      m_->mantissa[d] = static_cast<int32_t>(mant);
      m_->scale_shift[d] = static_cast<int16_t>(sh);
    } else {
      double c = 0;
      if (!to_double(t[first + d], &c) || c <= 0 ||
          !scale_to_stored(c, d, &m_->mantissa[d], &m_->scale_shift[d])) {
        return fail("scale of dimension " + std::to_string(d) + " is out of range");
      }
    }
  }
  have_scale_ = true;
  return true;
}

bool Parser::state_id(std::string_view t, int32_t* id) {
  int64_t v = 0;
  if (!to_int(t, 0, kMaxStateId - 1, &v)) return fail("state id must be 0 to 9999");
  *id = static_cast<int32_t>(v);
  // The state line may still follow, so the id is only noted here and looked up in finish().
  referenced_.emplace_back(*id, line_no_);
  return true;
}

bool Parser::phone_line(const std::vector<std::string_view>& t) {
  if (t.size() < 3) return fail("phone needs a name and its states");
  const std::string_view name = t[1];
  if (name.size() >= static_cast<std::size_t>(trvd::PHONE_NAME_BYTES)) return fail("phone name longer than 25 bytes");
  for (char ch : name) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 names
    // would be refused.
    if (static_cast<unsigned char>(ch) < 0x20) return fail("phone name with a control byte");
  }
  // The order is by bytes, so "K" comes before "sil". Being strict it also rules out duplicates,
  // which leaves phone_index() one answer per name.
  if (!m_->phones.empty() && !(m_->phones.back().name < name)) return fail("phone names must be strictly ascending");
  if (static_cast<int32_t>(m_->phones.size()) == trvd::MAX_PHONES) return fail("more than 92 phones");
  const bool raw = t[2] == "raw";
  const std::size_t first = raw ? 3 : 2;
  const std::size_t group = raw ? 3 : 2;
  const std::size_t n = (t.size() - first) / group;
  // The remainder is tested because the division drops it: "phone A 0 0.5 1" has 3 values in
  // groups of 2, which gives n = 1 with one left over.
  if ((t.size() - first) % group != 0 || (n != 1 && n != 3)) return fail("a phone model has 1 or 3 states");
  Phone p;
  p.name = std::string(name);
  for (std::size_t j = 0; j < n; ++j) {
    int32_t id = 0;
    if (!state_id(t[first + group * j], &id)) return false;
    p.states.push_back(id);
    if (raw) {
      int64_t self = 0, exit = 0;
      if (!to_int(t[first + group * j + 1], 0, 65535, &self) || !to_int(t[first + group * j + 2], 0, 65535, &exit)) {
        return fail("costs must be 0 to 65535");
      }
      p.self_cost.push_back(static_cast<uint16_t>(self));
      p.exit_cost.push_back(static_cast<uint16_t>(exit));
    } else {
      double prob = 0;
      if (!to_double(t[first + group * j + 1], &prob) || prob <= 0 || prob >= 1) {
        return fail("a self-loop probability lies between 0 and 1");
      }
      // Costs are negative natural logs in steps of 1/256: a probability of 0.7 gives a self cost
      // of 91 and an exit cost of 308.
      const double self = std::round(-256.0 * std::log(prob));
      const double exit = std::round(-256.0 * std::log(1.0 - prob));
      if (self > 65535 || exit > 65535) return fail("a self-loop probability too close to 0 or 1");
      p.self_cost.push_back(static_cast<uint16_t>(self));
      p.exit_cost.push_back(static_cast<uint16_t>(exit));
    }
  }
  m_->phones.push_back(std::move(p));
  return true;
}

bool Parser::state_line(const std::vector<std::string_view>& t) {
  if (m_->dims == 0) return fail("state before dims");
  if (t.size() < 3) return fail("state needs an id and Gaussians");
  int64_t id = 0;
  // Read with to_int() and not state_id(), so that defining a state does not count as a reference
  // to it.
  if (!to_int(t[1], 0, kMaxStateId - 1, &id)) return fail("state id must be 0 to 9999");
  if (state_line_.count(static_cast<int32_t>(id))) return fail("state " + std::to_string(id) + " given twice");
  const bool raw = t[2] == "raw";
  const std::size_t first = raw ? 3 : 2;
  const std::size_t D = static_cast<std::size_t>(m_->dims);
  const std::size_t group = 1 + 2 * D;
  // The first test catches "state 0 raw" with nothing after it, since 0 values would pass the
  // remainder test. With dims 2 a group is 5 values: weight or constant, 2 means, 2 variances or
  // scales.
  if (t.size() == first || (t.size() - first) % group != 0) {
    return fail("each Gaussian needs " + std::to_string(group) + " values");
  }
  const int32_t sid = static_cast<int32_t>(id);
  state_line_[sid] = line_no_;
  std::vector<Gaussian>& out = m_->states[sid];
  if ((t.size() - first) / group > 65535) return fail("more than 65535 Gaussians in a state");
  for (std::size_t g = first; g < t.size(); g += group) {
    if (raw) {
      Gaussian q;
      int64_t v = 0;
      if (!to_int(t[g], INT32_MIN, INT32_MAX, &v)) return fail("a Gaussian constant is an int32");
      q.qconst = static_cast<int32_t>(v);
      for (std::size_t d = 0; d < D; ++d) {
        if (!to_int(t[g + 1 + d], -32768, 32767, &v)) return fail("a quantised mean is an int16");
        q.mean[d] = static_cast<int16_t>(v);
        if (!to_int(t[g + 1 + D + d], 0, 65535, &v)) return fail("a quantised scale is a uint16");
        q.prec[d] = static_cast<uint16_t>(v);
      }
      out.push_back(q);
    } else {
      FloatGauss f;
      if (!to_double(t[g], &f.weight) || f.weight <= 0) return fail("a Gaussian weight is above 0");
      f.mean.resize(D);
      f.var.resize(D);
      for (std::size_t d = 0; d < D; ++d) {
        if (!to_double(t[g + 1 + d], &f.mean[d])) return fail("a mean is a number");
        if (!to_double(t[g + 1 + D + d], &f.var[d]) || f.var[d] <= 0) return fail("a variance is above 0");
      }
      // A placeholder that keeps the count and order; finish() replaces it with the quantised
      // values.
      out.push_back(Gaussian{});
      float_states_[sid].push_back(std::move(f));
    }
  }
  return true;
}

bool Parser::tri_line(const std::vector<std::string_view>& t) {
  if (t.size() < 5) return fail("tri needs three phones and their states");
  int32_t ids[3];
  for (int k = 0; k < 3; ++k) {
    // The phone lines must come first. An index is final as soon as it is given, because phones
    // are only appended.
    ids[k] = m_->phone_index(t[1 + k]);
    if (ids[k] < 0) return fail("unknown phone \"" + std::string(t[1 + k]) + "\"");
  }
  if (!tri_seen_.emplace(ids[0], ids[1], ids[2]).second) return fail("triphone given twice");
  const std::size_t n = m_->phones[ids[1]].states.size();
  if (t.size() - 4 != n) return fail("the triphone needs " + std::to_string(n) + " states, as its centre's model");
  Triphone tri{ids[0], ids[1], ids[2], {}};
  for (std::size_t j = 0; j < n; ++j) {
    int32_t id = 0;
    if (!state_id(t[4 + j], &id)) return false;
    tri.states.push_back(id);
  }
  m_->tris.push_back(std::move(tri));
  return true;
}

// Turns a desc Gaussian into the stored integers. The constant is worked out from the rounded
// precisions, not from the desc's variances, so that it fits the values stored beside it.
Gaussian Parser::quantise(const FloatGauss& f) const {
  Gaussian q;
  double log_ivar = 0;
  for (int32_t d = 0; d < m_->dims; ++d) {
    // This is the scale as rounded into mantissa and shift, so the scale lines must be settled
    // before the call.
    const double c = m_->scale(d);
    const double mean = std::round(f.mean[d] * c * 16384.0);
    // The clamp must come before the cast, which is undefined for a value outside int16. A mean of
    // 10 at scale 3 would be 491520 and becomes 16383.
    q.mean[d] = static_cast<int16_t>(std::fmax(-16383.0, std::fmin(16383.0, mean)));
    const double ivar = 1.0 / f.var[d];
    // The cap of 200 acts as a variance floor of 0.005. A variance of 0.001 at scale 3 gives
    // sqrt(200) * 64 / 3 = 301.7, stored as 302.
    q.prec[d] = static_cast<uint16_t>(std::round(std::fmin(std::sqrt(std::fmin(ivar, 200.0)) * 64.0 / c, 16383.0)));
    const double dq = q.prec[d] * c / 64.0;
    // A precision rounded to 0 makes this minus infinity, which carries through to a qc of minus
    // infinity and a constant of INT32_MIN.
    log_ivar += std::log(dq * dq);
  }
  const double gconst = kLn2Pi39 - log_ivar;
  const double qc = std::round(1024.0 * (2.0 * std::log(f.weight) - gconst));
  // Written as a negation so that a NaN would also end here and not reach the cast.
  if (!(qc > INT32_MIN)) {
    q.qconst = INT32_MIN;
  } else if (qc > INT32_MAX) {
    q.qconst = INT32_MAX;
  } else {
    q.qconst = static_cast<int32_t>(qc);
  }
  return q;
}

bool Parser::finish() {
  line_no_ = 0;
  if (m_->dims == 0) return fail("no dims line");
  if (m_->phones.empty()) return fail("no phone line");
  if (!have_scale_) {
    // A scale of 1 fits in each dimension, so the result needs no check. Dimension 26 stores 0.01:
    // 2^21 * 0.01 = 20971.52, hence shift 21 and mantissa 20972.
    for (int32_t d = 0; d < m_->dims; ++d) scale_to_stored(1.0, d, &m_->mantissa[d], &m_->scale_shift[d]);
  }
  for (const auto& [id, at] : referenced_) {
    if (!m_->states.count(id)) {
      // Names the line that refers to the state, the first such line in the desc.
      line_no_ = at;
      return fail("state " + std::to_string(id) + " has no state line");
    }
  }
  for (auto& [id, gs] : float_states_) {
    std::vector<Gaussian>& out = m_->states[id];
    std::size_t k = 0;
    for (Gaussian& g : out) {
      // Raw and float Gaussians do not mix on one line: every entry of a float state is float.
      g = quantise(gs[k++]);
    }
  }
  return true;
}

}  // namespace

// Undoes scale_to_stored(): mantissa 32768 with shift 16 is 0.5, which in dimension 13 stands for
// a scale of 5. Dimensions outside the model give 0.
double Model::scale(int32_t d) const {
  if (d < 0 || d >= dims) return 0.0;
  return std::ldexp(static_cast<double>(mantissa[d]), -(scale_shift[d] & 0xff)) * divisor(d);
}

int32_t Model::phone_index(std::string_view name) const {
  for (std::size_t i = 0; i < phones.size(); ++i) {
    if (phones[i].name == name) return static_cast<int32_t>(i);
  }
  return -1;
}

// The model is overwritten even when parsing fails, and may then be partly filled. A null error is
// allowed.
bool parse_desc(std::string_view text, Model* out, std::string* error) {
  std::string ignored;
  Parser p;
  return p.run(text, out, error ? error : &ignored);
}

}  // namespace acblob
