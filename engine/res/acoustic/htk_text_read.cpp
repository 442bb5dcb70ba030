// The HTK text readers of the HMM-set resource (see htk_text.h): the text is parsed into plain
// records first, then placed into one image in two passes (count, then fill).
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/acoustic/hmm_image.h"
#include "engine/res/acoustic/htk_text.h"
#include "engine/res/acoustic/phone_ids.h"
#include "engine/res/res_head.h"

namespace sres::htk_text {

namespace {

// ---- parsed records ----

struct tx_mix {
  float term = 0.0f;  // log weight
  float gconst = 0.0f;
  // These may be shorter than the packed size; the rest of the placed vector stays zero.
  std::vector<float> mean, ivar;
};

// States are held once in tx_set and named by index, which lets several HMMs of a macro text share
// one.
struct tx_state {
  std::vector<tx_mix> mixes;
};

struct tx_matrix {
  std::uint32_t side = 0;
  std::vector<float> v;  // log probabilities, row-major
};

struct tx_hmm {
  std::string name;
  // Includes the entry and exit states, so 5 means three entries in the list below.
  std::uint32_t n = 0;
  std::vector<int> states;  // indexes into tx_set::states
  // Stays -1 until a matrix is assigned, which is how the macro reader notices an HMM without one.
  int matrix = -1;
};

enum class tx_kind { matrix, state, hmm };

struct tx_set {
  std::uint32_t vec = 0;
  std::vector<tx_state> states;
  std::vector<tx_matrix> matrices;
  std::vector<tx_hmm> hmms;
  std::vector<std::pair<tx_kind, int>> order;  // where each record was met (macro reader)
  // Macro names lead to indexes rather than pointers, because the vectors may move their elements
  // as they grow.
  std::map<std::string, int> state_names, matrix_names;
};

int fail_code() { return scom::ret_code(scom::ec::fail); }
int load_failed() { return scom::ret_code(scom::ec::load_resource); }
int invalid() { return scom::ret_code(scom::ec::invalid_arg); }

float log_prob(double p) { return p > 0.0 ? static_cast<float>(std::log(p)) : k_log_zero; }

// A number as the C library reads it: leading white space skipped, the longest prefix, 0 when none.
double number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

long integer(const std::string& text) {
  const long v = std::strtol(text.c_str(), nullptr, 10);
  // Keeps the value within int where long is wider. Text without a leading number gives 0, which
  // callers then refuse by their own range tests.
  return std::clamp<long>(v, INT_MIN, INT_MAX);
}

// Lines of a text file without their line end (LF, and the CR of CRLF).
class line_source {
 public:
  // The file is borrowed and is not closed here.
  line_source(std::FILE* f, std::size_t max) : f_(f), max_(max) {}
  // getline allocates and enlarges this buffer, so it has to be released with free.
  ~line_source() { std::free(buf_); }
  line_source(const line_source&) = delete;
  line_source& operator=(const line_source&) = delete;

  // False at the end of the file, or for a line longer than the limit (too_long() then).
  bool next(std::string* line) {
    // The same buffer serves each call, so the line is copied out before the next read replaces
    // it.
    const ssize_t n = ::getline(&buf_, &cap_, f_);
    if (n < 0) return false;
    std::size_t len = static_cast<std::size_t>(n);
    // The LF goes first and only then the CR before it: the five bytes of "abc" with CRLF become
    // three.
    if (len && buf_[len - 1] == '\n') --len;
    if (len && buf_[len - 1] == '\r') --len;
    // The limit applies to the length without the line end. A refused line is not counted, so
    // number_ stays at the last line delivered.
    if (len > max_) {
      too_long_ = true;
      return false;
    }
    line->assign(buf_, len);
    ++number_;
    return true;
  }
  // Separates the two reasons for which next() gives false.
  bool too_long() const { return too_long_; }
  std::size_t line_number() const { return number_; }

 private:
  std::FILE* f_;
  std::size_t max_;
  char* buf_ = nullptr;
  std::size_t cap_ = 0;
  bool too_long_ = false;
  std::size_t number_ = 0;
};

// ---- placement ----

struct placed {
  // Entries are added in the order of the parsed records, so an index into tx_set is valid here
  // too. During the counting pass the entries are null.
  std::vector<hmm_state*> states;
  std::vector<float*> matrices;
  std::vector<hmm_def*> hmms;
};

void place_matrix(const tx_matrix& m, hmm_image::placer& p, placed* at) {
  float* v = p.floats(m.v.size(), 4);
  // Null in the counting pass, where only the space is reserved.
  if (v) std::copy(m.v.begin(), m.v.end(), v);
  at->matrices.push_back(v);
}

void place_state(const tx_state& s, int id, std::size_t packed, hmm_image::placer& p, placed* at) {
  // Both passes must ask the placer for the same pieces in the same order, otherwise the counted
  // size would not match what the fill writes.
  auto* st = p.record<hmm_state>();
  hmm_mix** mixes = p.pointers<hmm_mix>(s.mixes.size());
  if (st) {
    st->size = sizeof(hmm_state);
    st->mix_count = static_cast<std::uint32_t>(s.mixes.size());
    st->id = id;
    st->mixes = mixes;
  }
  for (std::size_t x = 0; x < s.mixes.size(); ++x) {
    const tx_mix& from = s.mixes[x];
    auto* mx = p.record<hmm_mix>();
    // Full packed length on a 16-byte boundary, whatever number of values the text gave. Space for
    // 40 floats is taken for a 39-value mean.
    float* mean = p.floats(packed, 16);
    float* ivar = p.floats(packed, 16);
    // Comes after the vector requests, so the counting pass still includes their space.
    if (!mx) continue;
    mx->size = sizeof(hmm_mix);
    mx->term = from.term;
    mx->gconst = from.gconst;
    std::copy(from.mean.begin(), from.mean.end(), mean);
    std::copy(from.ivar.begin(), from.ivar.end(), ivar);
    mx->mean = mean;
    mx->ivar = ivar;
    mixes[x] = mx;
  }
  at->states.push_back(st);
}

// An HMM record and its state array (filled by link()).
void place_hmm(const tx_hmm& h, hmm_image::placer& p, placed* at) {
  auto* hmm = p.record<hmm_def>();
  if (hmm) {
    hmm->size = sizeof(hmm_def);
    // Both readers limit names to 63 characters, so the terminator fits in the 64-byte field.
    std::memcpy(hmm->name, h.name.c_str(), h.name.size() + 1);
    hmm->state_count = h.n;
  }
  at->hmms.push_back(hmm);
}

void place_state_array(const tx_hmm& h, hmm_image::placer& p, placed* at) {
  // The readers accept no count below 2, so the subtraction cannot wrap; an HMM of 2 states gets
  // an array of no entries. The array goes to the HMM placed last, so place_hmm must run directly
  // before this.
  hmm_state** states = p.pointers<hmm_state>(h.n - 2);
  if (at->hmms.back()) at->hmms.back()->states = states;
}

// Lays the set out; with a block, fills it. Sequential: per HMM its record, matrix, state array
// and states (the layout of the binary form, which relocation of plain sets walks); otherwise
// every record where the text defined it, HMMs followed by their state arrays.
void place_all(const tx_set& t, const read_in& in, bool sequential, hmm_image::placer& p, placed* at) {
  auto* head = p.record<hmm_set_head>();
  // The pointer array must follow the header at once: RelocateHMMSet works out the distance of a
  // move from that position.
  hmm_def** table = p.pointers<hmm_def>(t.hmms.size());
  const auto packed = static_cast<std::size_t>(in.packed);
  if (sequential) {
    for (std::size_t h = 0; h < t.hmms.size(); ++h) {
      const tx_hmm& hm = t.hmms[h];
      place_hmm(hm, p, at);
      place_matrix(t.matrices[static_cast<std::size_t>(hm.matrix)], p, at);
      place_state_array(hm, p, at);
      // The plain reader adds states HMM by HMM, so placing them in this order gives each the
      // index it had when parsed.
      for (const int s : hm.states) place_state(t.states[static_cast<std::size_t>(s)], s, packed, p, at);
    }
  } else {
    // An HMM's inline states come after the HMM in this list, as hmm() enters the HMM before it
    // reads its body.
    for (const auto& [kind, index] : t.order) {
      const auto i = static_cast<std::size_t>(index);
      if (kind == tx_kind::matrix) place_matrix(t.matrices[i], p, at);
      else if (kind == tx_kind::state) place_state(t.states[i], index, packed, p, at);
      else {
        place_hmm(t.hmms[i], p, at);
        place_state_array(t.hmms[i], p, at);
      }
    }
  }
  // The counting pass ends here; its records are null and cannot be linked.
  if (!p.writing()) return;
  head->size = sizeof(hmm_set_head);
  // A path over 127 characters is cut to fit and still terminated.
  std::snprintf(head->name, sizeof head->name, "%s", in.path ? in.path : "");
  head->hmm_count = static_cast<std::uint32_t>(t.hmms.size());
  head->hmms = table;
  head->vec_size = t.vec;
  // Links: placed records are indexed as the parsed ones were (sequential: in HMM order, which is
  // the order the plain reader parsed them in).
  for (std::size_t h = 0; h < t.hmms.size(); ++h) {
    const tx_hmm& hm = t.hmms[h];
    hmm_def* hmm = at->hmms[h];
    table[h] = hmm;
    hmm->transp = at->matrices[static_cast<std::size_t>(hm.matrix)];
    for (std::size_t s = 0; s < hm.states.size(); ++s) {
      hmm_state* st = at->states[static_cast<std::size_t>(hm.states[s])];
      hmm->states[s] = st;
      // The state's own transitions: row s + 1 of the matrix, columns s + 1 and s + 2. A shared
      // state keeps those of the last HMM that uses it.
      st->self_loop = hmm->transp[(s + 1) * hm.n + s + 1];
      st->forward = hmm->transp[(s + 1) * hm.n + s + 2];
    }
  }
}

// Sorts the HMMs by name, gives each its id and fills the pair table (names that fit a row).
int finish(hmm_set_head* set) {
  // Only the pointers change places. The records stay where they are, so addresses collected
  // during placement remain valid.
  if (set->hmm_count > 1) hmm_image::sort_range(set->hmms, 0, static_cast<int>(set->hmm_count) - 1);
  std::vector<hmm_dict_pair> rows;
  for (std::uint32_t h = 0; h < set->hmm_count; ++h) {
    hmm_def* hmm = set->hmms[h];
    hmm->id = phone_ids::builtin_hmm_id(hmm->name);
    // An HMM without a built-in id, or with a name of 16 or more characters, gets no pair row but
    // stays in the set and can be found by name.
    if (hmm->id == -1 || std::strlen(hmm->name) >= static_cast<std::size_t>(k_pair_name_bytes)) continue;
    hmm_dict_pair row{};
    row.id = hmm->id;
    std::memcpy(row.name, hmm->name, std::strlen(hmm->name) + 1);
    row.hmm = hmm;
    rows.push_back(row);
  }
  // Being stable, the sort leaves rows of equal id in name order.
  std::stable_sort(rows.begin(), rows.end(), [](const hmm_dict_pair& a, const hmm_dict_pair& b) { return a.id < b.id; });
  if (rows.empty()) return 0;
  // The table is a separate allocation owned by the header and released by free_hmm_image. A set
  // without rows keeps a null table and a count of 0.
  set->pairs = static_cast<hmm_dict_pair*>(std::malloc(sizeof(hmm_dict_pair) * rows.size()));
  if (!set->pairs) return fail_code();
  std::memcpy(set->pairs, rows.data(), sizeof(hmm_dict_pair) * rows.size());
  set->pair_count = static_cast<std::uint32_t>(rows.size());
  return 0;
}

int build(const tx_set& t, const read_in& in, bool sequential, read_out* out) {
  // Without a block the placer only adds up sizes, alignment included, which gives the exact size
  // to allocate.
  hmm_image::placer count;
  placed none;
  place_all(t, in, sequential, count, &none);
  // The image size is handed out as a signed 32-bit number, so anything larger is refused before
  // allocation.
  if (count.used() > 0x7FFFFFFF) {
    log_error("hmm_res | the text set %s needs %zu bytes; refused.", in.path, count.used());
    return load_failed();
  }
  auto* block = static_cast<unsigned char*>(hmm_image::alloc_block(count.used()));
  if (!block) return fail_code();
  hmm_image::placer fill(block);
  placed at;
  place_all(t, in, sequential, fill, &at);
  auto* set = reinterpret_cast<hmm_set_head*>(block);
  // Runs after linking, since it sorts and reads the HMM table that place_all filled.
  const int rc = finish(set);
  if (rc != 0) {
    free_hmm_image(set);
    return rc;
  }
  out->set = set;
  out->size = static_cast<std::int32_t>(fill.used());
  out->state_count = static_cast<std::uint32_t>(t.states.size());
  // These pointers lead into the image and are valid only as long as it lives.
  for (const auto& [name, i] : t.state_names) out->state_macros[name] = at.states[static_cast<std::size_t>(i)];
  for (const auto& [name, i] : t.matrix_names) out->transp_macros[name] = at.matrices[static_cast<std::size_t>(i)];
  if (!sequential) {
    for (const auto& [name, i] : t.state_names) log_debug("hmm_res | state_to_id %s\t%d", name.c_str(), i);
    for (std::uint32_t h = 0; h < set->hmm_count; ++h)
      log_debug("hmm_res | hmm_to_id %s\t%d", set->hmms[h]->name, set->hmms[h]->id);
  }
  return 0;
}

// ---- the plain reader ----

constexpr std::size_t k_plain_line = 1023;
// Enough for the 64 values of the largest matrix, 8 by 8. It also limits a vector line to 127
// values.
constexpr std::size_t k_plain_parts = 127;

// Parts of a line split at every single blank (two blanks make an empty part).
bool split_single(const std::string& line, std::size_t from, std::vector<std::string>* parts) {
  parts->clear();
  // Starting exactly at the end is allowed and gives one empty part; starting beyond it would make
  // substr throw.
  if (from > line.size()) return false;
  std::size_t at = from;
  for (;;) {
    const std::size_t blank = line.find(' ', at);
    parts->push_back(line.substr(at, blank == std::string::npos ? std::string::npos : blank - at));
    if (parts->size() > k_plain_parts) return false;
    if (blank == std::string::npos) return true;
    at = blank + 1;
  }
}

// Reads a strict line sequence: head() finds the vector size and stops at the first "~h", then
// definition() consumes one HMM per call. The pieces of the current line are in parts_, which the
// next call to keyed() or values() replaces.
class plain_parser {
 public:
  plain_parser(std::FILE* f, const read_in& in, tx_set* t) : src_(f, k_plain_line), in_(in), t_(t) {}

  int run() {
    int rc = head();
    if (rc != 0) return rc;
    if (in_.hmm_count <= 0) {
      log_error("hmm_res::LoadFromTextFile | %s: data_size %d names no HMM; nothing kept.", in_.path, in_.hmm_count);
      return load_failed();
    }
    // Exactly hmm_count definitions are read; text after the last one is not looked at.
    for (std::int32_t h = 0; h < in_.hmm_count; ++h) {
      if (!definition()) {
        std::printf("Load HMM [%s] failed!\n", name_.c_str());
        log_error("hmm_res::LoadFromTextFile | %s: HMM definition %d (\"%s\") does not match at line %zu%s; nothing kept.",
                  in_.path, h + 1, name_.c_str(), src_.line_number(), src_.too_long() ? " (line too long)" : "");
        return load_failed();
      }
    }
    return 0;
  }

 private:
  // Lines up to the first "~h" line; a "<VECSIZE>" line gives the set's vector size.
  int head() {
    std::string line;
    bool have_vec = false;
    while (src_.next(&line)) {
      if (line.compare(0, 2, "~h") == 0) {
        // This line is already consumed, so it is kept for the first call of definition().
        look_ahead_ = line;
        break;
      }
      if (line.compare(0, 9, "<VECSIZE>") != 0) continue;
      std::vector<std::string> parts;
      // Cutting at both brackets and blanks makes empty parts: "<VECSIZE> 39<MFCC>" gives "",
      // "VECSIZE", "", "39", "MFCC", "", so the number is part 3.
      std::size_t at = 0;
      for (;;) {
        const std::size_t cut = line.find_first_of("<> ", at);
        parts.push_back(line.substr(at, cut == std::string::npos ? std::string::npos : cut - at));
        if (cut == std::string::npos) break;
        at = cut + 1;
      }
      if (parts.size() > 3) {
        t_->vec = static_cast<std::uint32_t>(std::max<long>(integer(parts[3]), 0));
        have_vec = true;
      }
    }
    // A missing line and a differing size fail alike, before any HMM is read.
    if (!have_vec || t_->vec != in_.vec_size) {
      log_error("hmm_res::load_HMMSet_head vector_size in head isn't equal <VECSIZE> in hmm model!");
      return fail_code();
    }
    return 0;
  }

  bool line(std::string* out) { return src_.next(out); }

  // The next line split at single blanks, its first part equal to `key`, with at least `min` parts.
  bool keyed(const char* key, std::size_t min) {
    std::string text;
    if (!line(&text) || !split_single(text, 0, &parts_)) return false;
    // The size is tested first so that parts_[0] exists. On success the caller reads its arguments
    // from parts_.
    return parts_.size() >= min && parts_[0] == key;
  }

  // A value line of exactly n values (its first character, a blank, skipped).
  bool values(std::size_t n, std::vector<double>* out) {
    std::string text;
    // For n = 2 the line " 0.5 1.5" matches. A trailing blank would add an empty third part and
    // fail the count.
    if (!line(&text) || text.empty() || !split_single(text, 1, &parts_) || parts_.size() != n) return false;
    out->clear();
    for (const std::string& p : parts_) out->push_back(number(p));
    return true;
  }

  bool vector(const char* key, bool inverse, std::vector<float>* out) {
    if (!keyed(key, 2)) return false;
    // Taken out of parts_ now, because values() splits the next line into the same vector.
    const long n = integer(parts_[1]);
    // The values are later copied into packed floats, so a larger count would run past the placed
    // vector.
    if (n < 1 || n > in_.packed) return false;
    std::vector<double> v;
    if (!values(static_cast<std::size_t>(n), &v)) return false;
    out->resize(static_cast<std::size_t>(n));
    // The reciprocal is formed in double and narrowed once: a variance of 4 is stored as 0.25.
    for (std::size_t i = 0; i < v.size(); ++i) (*out)[i] = static_cast<float>(inverse ? 1.0 / v[i] : v[i]);
    return true;
  }

  bool definition() {
    std::string text;
    // Cleared so that a failure before the name is read is not logged under the previous HMM's
    // name.
    name_.clear();
    if (!look_ahead_.empty()) {
      text = look_ahead_;
      look_ahead_.clear();
    } else if (!line(&text)) {
      return false;
    }
    if (text.compare(0, 2, "~h") != 0 || text.size() < 4) return false;
    // The name starts at character 4, after ~h, a blank and the opening quote. For ~h "sil" the
    // closing quote is at 7, which leaves three characters.
    const std::size_t quote = text.find('"', 4);
    if (quote == std::string::npos) return false;
    tx_hmm h;
    h.name = name_ = text.substr(4, quote - 4);
    if (h.name.empty() || h.name.size() >= static_cast<std::size_t>(k_hmm_name_bytes)) return false;
    if (!line(&text) || text.compare(0, 10, "<BEGINHMM>") != 0) return false;
    if (!keyed("<NUMSTATES>", 2) || parts_.size() != 2) return false;
    const long n = integer(parts_[1]);
    if (n < k_min_states || n > k_max_states) return false;
    h.n = static_cast<std::uint32_t>(n);
    // Emitting states are numbered from 2 to n - 1 and must appear in that order; with n = 2 the
    // loop does not run.
    for (long k = 2; k < n; ++k) {
      if (!keyed("<STATE>", 2) || integer(parts_[1]) != k) return false;
      if (!keyed("<NUMMIXES>", 2)) return false;
      const long m = integer(parts_[1]);
      if (m < 1) return false;
      tx_state st;
      for (long x = 1; x <= m; ++x) {
        tx_mix mix;
        // Mixtures must be numbered 1 to m without gaps.
        if (!keyed("<MIXTURE>", 3) || integer(parts_[1]) != x) return false;
        mix.term = log_prob(number(parts_[2]));
        if (!vector("<MEAN>", false, &mix.mean) || !vector("<VARIANCE>", true, &mix.ivar)) return false;
        if (!keyed("<GCONST>", 2)) return false;
        mix.gconst = static_cast<float>(number(parts_[1]));
        st.mixes.push_back(std::move(mix));
      }
      // The index is the size before the push, the place the state is about to take.
      h.states.push_back(static_cast<int>(t_->states.size()));
      t_->states.push_back(std::move(st));
    }
    // <TRANSP> T, then T rows joined and split from their second character on.
    if (!keyed("<TRANSP>", 2) || integer(parts_[1]) != n) return false;
    // Each row starts with a blank, which separates it from the row before once they are joined.
    // The rows " a b" and " c d" become " a b c d", and splitting from character 1 gives four
    // parts.
    std::string joined;
    for (long r = 0; r < n; ++r) {
      if (!line(&text)) return false;
      joined += text;
    }
    // The length limit is 32 characters for each value, so 288 for a matrix of side 3.
    if (joined.size() > static_cast<std::size_t>(32 * n * n) || !split_single(joined, 1, &parts_) ||
        parts_.size() != static_cast<std::size_t>(n * n))
      return false;
    tx_matrix m;
    m.side = h.n;
    for (const std::string& p : parts_) m.v.push_back(log_prob(number(p)));
    if (!line(&text) || text.compare(0, 8, "<ENDHMM>") != 0) return false;
    h.matrix = static_cast<int>(t_->matrices.size());
    t_->matrices.push_back(std::move(m));
    t_->hmms.push_back(std::move(h));
    return true;
  }

  line_source src_;
  const read_in& in_;
  tx_set* t_;
  std::string look_ahead_, name_;
  std::vector<std::string> parts_;
};

// ---- the macro reader ----

constexpr std::size_t k_macro_line = 102399;

// Control characters are removed along with blanks. The unsigned comparison keeps bytes above 127
// from counting as negative and being cut; a line of blanks becomes empty.
std::string trimmed(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  return s.substr(a, b - a);
}

// Parts split at blanks (and quotes), empty parts dropped.
std::vector<std::string> split_blanks(const std::string& s, bool quotes) {
  std::vector<std::string> parts;
  std::string cur;
  for (const char c : s) {
    if (c == ' ' || c == '\t' || (quotes && c == '"')) {
      if (!cur.empty()) parts.push_back(std::move(cur));
      // A moved-from string has unspecified contents, so it is cleared before reuse.
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(std::move(cur));
  return parts;
}

// The decimal number after `key` in a line (blanks skipped); false when there is none.
bool digits_after(const std::string& line, const char* key, long* out) {
  const std::size_t at = line.find(key);
  if (at == std::string::npos) return false;
  // Reading starts right after the key and stops at the first non-digit, so "<VECSIZE> 39<MFCC>"
  // gives 39. A sign counts as no number.
  std::size_t i = at + std::strlen(key);
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  long v = 0;
  bool any = false;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    any = true;
    v = std::min<long>(v * 10 + (line[i] - '0'), 1000000000L);
  }
  *out = v;
  // Tells a written 0 from a missing number, as both leave *out at 0.
  return any;
}

// Dispatches on the top-level macro letter; each handler then consumes lines up to the end of its
// own definition. References resolve only to macros defined earlier in the text. Results collect
// in tx_set, where order records the sequence for placement.
class macro_parser {
 public:
  macro_parser(std::FILE* f, const read_in& in, tx_set* t) : src_(f, k_macro_line), in_(in), t_(t) {}

  int run() {
    std::string text;
    while (next(&text)) {
      const std::vector<std::string> parts = split_blanks(text, true);
      // Lines outside a definition that do not begin with a tilde are passed over.
      if (parts.empty() || parts[0].size() < 2 || parts[0][0] != '~') continue;
      const std::string name = parts.size() > 1 ? parts[1] : std::string();
      int rc = 0;
      switch (parts[0][1]) {
        case 'o': rc = options(text); break;
        case 't': rc = matrix(name, nullptr); break;
        case 's': rc = state(name, nullptr, nullptr); break;
        case 'h': rc = hmm(name); break;
        default: break;
      }
      if (rc != 0) return rc;
    }
    if (src_.too_long()) return refuse("a line is longer than %zu characters", "");
    // The hmm() method already refuses one definition too many, so a difference here means that
    // there were too few.
    if (static_cast<std::int32_t>(t_->hmms.size()) != in_.hmm_count)
      return refuse("%s: data_size differs from the HMM definitions", std::to_string(t_->hmms.size()).c_str());
    // A text without a vector size in its options takes the one from the head.
    if (t_->vec == 0) t_->vec = in_.vec_size;
    if (t_->vec > static_cast<std::uint32_t>(in_.packed)) {
      log_error("hmm_res::LoadTriPhoneFromTxtFile | %s: vector size %u above the packed size %d; nothing kept.", in_.path,
                t_->vec, in_.packed);
      return invalid();
    }
    return 0;
  }

 private:
  bool next(std::string* out) {
    std::string raw;
    if (!src_.next(&raw)) return false;
    *out = trimmed(raw);
    return true;
  }

  int refuse(const char* what, const char* name) {
    char why[256];
    std::snprintf(why, sizeof why, what, name);
    log_error("hmm_res::LoadTriPhoneFromTxtFile | %s: %s (line %zu); nothing kept.", in_.path, why, src_.line_number());
    return load_failed();
  }

  int options(const std::string& first) {
    // The search begins on the "~o" line itself and reads on until a positive size is found, so
    // the size may stand on a later line.
    std::string text = first;
    long v = 0;
    for (;;) {
      if (digits_after(text, "<VECSIZE>", &v) && v > 0) {
        t_->vec = static_cast<std::uint32_t>(v);
        return 0;
      }
      if (!next(&text)) {
        log_error("hmm_res::LoadTriPhoneFromTxtFile | %s: \"~o\" without <VECSIZE>; nothing kept.", in_.path);
        return fail_code();
      }
    }
  }

  // LoadOneTransp: "<TRANSP>" T and T rows of T probabilities.
  int matrix(const std::string& name, int* index) {
    std::string text;
    long side = 0;
    if (!next(&text) || text.find("<TRANSP>") == std::string::npos) {
      log_error("hmm_res::LoadOneTransp | %s: \"~t %s\" without <TRANSP>; nothing kept.", in_.path, name.c_str());
      return fail_code();
    }
    // The side is limited before any row is read, which holds a matrix to at most 64 values.
    if (!digits_after(text, "<TRANSP>", &side) || side < k_min_states || side > k_max_states)
      return refuse("matrix %s: side outside 2 to 8", name.c_str());
    tx_matrix m;
    m.side = static_cast<std::uint32_t>(side);
    for (long r = 0; r < side; ++r) {
      if (!next(&text)) return refuse("matrix %s ends early", name.c_str());
      const std::vector<std::string> parts = split_blanks(text, false);
      if (parts.size() != static_cast<std::size_t>(side)) {
        log_error("hmm_res::LoadOneTransp %s error format.", text.c_str());
        return load_failed();
      }
      for (const std::string& p : parts) m.v.push_back(log_prob(number(p)));
    }
    if (!name.empty()) {
      // Repeats are refused rather than replaced, since earlier HMMs may already hold the first
      // index.
      if (t_->matrix_names.count(name)) {
        log_error("hmm_res::LoadOneTransp %s has been loaded.", name.c_str());
        return load_failed();
      }
      // The size before the push is the index of the new matrix; the name map, the caller's index
      // and the order list must all read it before the push below.
      t_->matrix_names[name] = static_cast<int>(t_->matrices.size());
    }
    if (index) *index = static_cast<int>(t_->matrices.size());
    t_->order.emplace_back(tx_kind::matrix, static_cast<int>(t_->matrices.size()));
    t_->matrices.push_back(std::move(m));
    return 0;
  }

  // A vector line after "<MEAN>" n or "<VARIANCE>" n.
  int vector(const std::string& key_line, const char* key, bool inverse, std::vector<float>* out) {
    long n = 0;
    std::string text;
    // The tests run left to right, so the value line is read only after its count is found to be
    // within 1 and the packed size.
    if (!digits_after(key_line, key, &n) || n < 1 || n > in_.packed || !next(&text)) {
      log_error("hmm_res::LoadTriPhoneFromTxtFile | %s: %s count outside 1 to %d (line %zu); nothing kept.", in_.path, key,
                in_.packed, src_.line_number());
      return invalid();
    }
    const std::vector<std::string> parts = split_blanks(text, false);
    if (parts.size() != static_cast<std::size_t>(n)) {
      log_error("hmm_res::LoadTriPhoneFromTxtFile | %s: %zu values where %s gives %ld (line %zu); nothing kept.", in_.path,
                parts.size(), key, n, src_.line_number());
      return invalid();
    }
    out->clear();
    for (const std::string& p : parts) {
      const double v = number(p);
      out->push_back(static_cast<float>(inverse ? 1.0 / v : v));
    }
    return 0;
  }

  int mixture(tx_mix* mix) {
    std::string text;
    // Keys are taken in any order until <GCONST>, which ends the mixture; unknown keys are passed
    // over.
    while (next(&text)) {
      const std::vector<std::string> parts = split_blanks(text, false);
      if (parts.empty()) continue;
      int rc = 0;
      // A missing weight counts as 1, whose logarithm is 0. That equals the default term, so a
      // mixture without a <MIXTURE> line has the same weight.
      if (parts[0] == "<MIXTURE>") mix->term = log_prob(parts.size() > 2 ? number(parts[2]) : 1.0);
      else if (parts[0] == "<MEAN>") rc = vector(text, "<MEAN>", false, &mix->mean);
      else if (parts[0] == "<VARIANCE>") rc = vector(text, "<VARIANCE>", true, &mix->ivar);
      else if (parts[0] == "<GCONST>") {
        mix->gconst = parts.size() > 1 ? static_cast<float>(number(parts[1])) : 0.0f;
        return 0;
      }
      if (rc != 0) return rc;
    }
    return refuse("a mixture ends without <GCONST>", "");
  }

  // A state whose "<NUMMIXES>" line is `first` (read here when null).
  int state(const std::string& name, const std::string* first, int* index) {
    std::string text;
    // An inline state hands over the line that hmm() had to read to see whether it was a "~s"
    // reference.
    if (first) text = *first;
    else if (!next(&text)) return refuse("state %s ends early", name.c_str());
    long m = 0;
    if (!digits_after(text, "<NUMMIXES>", &m) || m < 1) return refuse("state %s without <NUMMIXES>", name.c_str());
    const std::size_t id = t_->states.size();
    // Ids run from 0 to 9999; the next state is refused before its mixtures are read.
    if (id >= static_cast<std::size_t>(k_state_table_size)) {
      log_error("hmm_res::LoadTriPhoneFromTxtFile | %s: more than %d states; nothing kept.", in_.path, k_state_table_size);
      return invalid();
    }
    if (!name.empty() && t_->state_names.count(name)) return refuse("state %s defined twice", name.c_str());
    tx_state st;
    for (long x = 0; x < m; ++x) {
      tx_mix mix;
      const int rc = mixture(&mix);
      if (rc != 0) return rc;
      st.mixes.push_back(std::move(mix));
    }
    // The name is entered only after the mixtures have parsed, together with the index that the
    // push below fills.
    if (!name.empty()) t_->state_names[name] = static_cast<int>(id);
    if (index) *index = static_cast<int>(id);
    t_->order.emplace_back(tx_kind::state, static_cast<int>(id));
    t_->states.push_back(std::move(st));
    return 0;
  }

  int hmm(const std::string& name) {
    if (name.empty() || name.size() >= static_cast<std::size_t>(k_hmm_name_bytes))
      return refuse("HMM name \"%s\" empty or over 63 characters", name.c_str());
    if (static_cast<std::int32_t>(t_->hmms.size()) >= in_.hmm_count)
      return refuse("more HMM definitions than data_size (at %s)", name.c_str());
    tx_hmm h;
    h.name = name;
    const int index = static_cast<int>(t_->hmms.size());
    // Entered before the body is read, so inline states follow their HMM in the image. The index
    // becomes valid at <ENDHMM>, when the HMM is stored.
    t_->order.emplace_back(tx_kind::hmm, index);
    std::string text;
    while (next(&text)) {
      const std::vector<std::string> parts = split_blanks(text, true);
      if (parts.empty()) continue;
      if (parts[0] == "<NUMSTATES>") {
        const long n = parts.size() > 1 ? integer(parts[1]) : 0;
        if (n < k_min_states || n > k_max_states) return refuse("HMM %s: state count outside 2 to 8", name.c_str());
        h.n = static_cast<std::uint32_t>(n);
      } else if (parts[0] == "<STATE>") {
        if (h.n == 0) return refuse("HMM %s: <STATE> before <NUMSTATES>", name.c_str());
        // The count is at least 2 by now, so the subtraction cannot wrap. The number after <STATE>
        // is not read; states fill the list in the order they are met.
        if (h.states.size() >= h.n - 2) {
          log_error("hmm_res::LoadTriPhoneFromTxtFile | %s: HMM %s has more states than <NUMSTATES> allows; nothing kept.",
                    in_.path, name.c_str());
          return invalid();
        }
        // The end of the text here leaves the loop and is reported as a missing <ENDHMM>.
        if (!next(&text)) break;
        const std::vector<std::string> ref = split_blanks(text, true);
        if (!ref.empty() && ref[0] == "~s") {
          const auto at = ref.size() > 1 ? t_->state_names.find(ref[1]) : t_->state_names.end();
          if (at == t_->state_names.end())
            return refuse("undefined state macro \"%s\"", ref.size() > 1 ? ref[1].c_str() : "");
          // Stores the shared state's index, so HMMs with the same macro end up pointing to one
          // record.
          h.states.push_back(at->second);
        } else {
          int s = -1;
          const int rc = state(std::string(), &text, &s);
          if (rc != 0) return rc;
          h.states.push_back(s);
        }
      } else if (parts[0] == "~t") {
        const auto at = parts.size() > 1 ? t_->matrix_names.find(parts[1]) : t_->matrix_names.end();
        if (at == t_->matrix_names.end())
          return refuse("undefined transition macro \"%s\"", parts.size() > 1 ? parts[1].c_str() : "");
        h.matrix = at->second;
      } else if (parts[0] == "<ENDHMM>") {
        // Exactly n - 2 states are required, as place_all links only the states listed here.
        if (h.n == 0 || h.states.size() != h.n - 2) return refuse("HMM %s: states missing", name.c_str());
        if (h.matrix < 0) return refuse("HMM %s: no \"~t\" matrix", name.c_str());
        // The transition lookup in place_all uses n as the row length, so a matrix of another side
        // would be read at the wrong elements.
        if (t_->matrices[static_cast<std::size_t>(h.matrix)].side != h.n)
          return refuse("HMM %s: the matrix side differs from <NUMSTATES>", name.c_str());
        t_->hmms.push_back(std::move(h));
        return 0;
      }
    }
    return refuse("HMM %s ends without <ENDHMM>", name.c_str());
  }

  line_source src_;
  const read_in& in_;
  tx_set* t_;
};

}  // namespace

int read_plain(std::FILE* f, const read_in& in, read_out* out) {
  *out = read_out{};
  if (!f || in.packed <= 0) return fail_code();
  // The parsed records are local, so a failed parse drops them all and leaves *out in its reset
  // state.
  tx_set t;
  plain_parser parser(f, in, &t);
  const int rc = parser.run();
  return rc != 0 ? rc : build(t, in, true, out);
}

int read_macro(std::FILE* f, const read_in& in, read_out* out) {
  *out = read_out{};
  if (!f || in.packed <= 0) return fail_code();
  find_data_section(f);
  tx_set t;
  macro_parser parser(f, in, &t);
  const int rc = parser.run();
  // Passing false selects placement by definition order, which shared records need, and fills the
  // macro maps for the caller.
  return rc != 0 ? rc : build(t, in, false, out);
}

}  // namespace sres::htk_text
