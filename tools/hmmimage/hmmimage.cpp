/*
 * Turns a line-based text description of an HMM set into a binary resource. parse_desc checks the
 * text and fills a Desc; write_image lays out header, HMMs, states and mixtures in one growing
 * byte buffer; write_body appends the pair rows, and write_resource wraps the result with a head.
 * The writers do not repeat the parser's checks, so they rely on a Desc that meets its rules, such
 * as positive weights and variances and a packed size not below the vector size.
 */
#include "tools/hmmimage/hmmimage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <sstream>

#include "engine/res/acoustic/hmm_res_head.h"
#include "engine/res/acoustic/hmm_set.h"
#include "engine/res/acoustic/phone_ids.h"

namespace hmmimage {

namespace {

namespace f = sres::hmm_file;

// Returns false so that callers can report and leave in one statement; error may be null.
bool fail(std::string* error, int line, const std::string& what) {
  if (error) *error = "line " + std::to_string(line) + ": " + what;
  return false;
}

bool to_float(const std::string& t, float* out) {
  std::istringstream in(t);
  in >> *out;
  // Requiring end of input rejects trailing characters, so "1.5x" fails although 1.5 was read.
  return in && in.eof() && std::isfinite(*out);
}

bool to_int(const std::string& t, std::int32_t* out) {
  std::istringstream in(t);
  // Reading into long and then checking the range catches values that do not fit 32 bits; out
  // stays untouched on failure.
  long v = 0;
  in >> v;
  if (!in || !in.eof() || v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<std::int32_t>(v);
  return true;
}

// Zero and negative probabilities map to the log-zero constant, so log never sees them.
float log_or_zero(float p) { return p > 0.0f ? std::log(p) : sres::k_log_zero; }

// The file image under construction: records appended at the end.
class image_writer {
 public:
  // Records are remembered as offsets, not pointers, because zeros may reallocate the buffer.
  std::size_t at() const { return bytes_.size(); }
  void zeros(std::size_t n) { bytes_.resize(bytes_.size() + n, 0); }
  template <class T>
  void put(std::size_t record, std::size_t off, T v) {
    // The target bytes must already exist through zeros, as nothing here grows the buffer or
    // checks bounds. Copying bytes also lets a value sit at an unaligned offset.
    std::memcpy(bytes_.data() + record + off, &v, sizeof v);
  }
  void text(std::size_t record, std::size_t off, const std::string& s, std::size_t width) {
    // Copies at most width - 1 bytes; the terminator is the zero left there by zeros.
    std::memcpy(bytes_.data() + record + off, s.data(), std::min(s.size(), width - 1));
  }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// The pointers refer into s.hmms, so the Desc must outlive them. HMMs with equal names keep their
// input order.
std::vector<const Hmm*> sorted_hmms(const Desc& s) {
  std::vector<const Hmm*> out;
  for (const Hmm& h : s.hmms) out.push_back(&h);
  std::stable_sort(out.begin(), out.end(), [](const Hmm* a, const Hmm* b) { return a->name < b->name; });
  return out;
}

std::vector<std::uint8_t> write_image(const Desc& s) {
  image_writer w;
  const auto hmms = sorted_hmms(s);
  w.zeros(f::head_size);
  w.put<std::uint32_t>(0, 0, f::head_size);
  w.text(0, f::h_name, s.name, sres::k_set_name_bytes);
  w.put<std::uint32_t>(0, f::h_hmm_count, static_cast<std::uint32_t>(hmms.size()));
  w.put<std::uint32_t>(0, f::h_vec_size, static_cast<std::uint32_t>(s.vec));
  w.put<std::uint32_t>(0, f::h_pair_count, static_cast<std::uint32_t>(s.pairs.size()));
  // One slot per HMM follows the header; these bytes stay zero in the image.
  w.zeros(f::slot * hmms.size());
  const double two_pi = 2.0 * 3.14159265358979323846;
  // Numbering runs on across HMMs in name order: two HMMs of three states get 0-2 and 3-5. Adding
  // an HMM that sorts earlier therefore shifts the ids after it.
  std::int32_t state_id = 0;
  for (const Hmm* h : hmms) {
    // Two extra states, an entry and an exit, surround the described ones.
    const std::uint32_t n = static_cast<std::uint32_t>(h->states.size()) + 2;
    const std::size_t rec = w.at();
    w.zeros(f::hmm_size);
    w.put<std::uint32_t>(rec, 0, f::hmm_size);
    w.text(rec, f::m_name, h->name, sres::k_hmm_name_bytes);
    w.put<std::int32_t>(rec, f::m_id, h->id);
    w.put<std::uint32_t>(rec, f::m_state_count, n);
    const std::size_t matrix = w.at();
    w.zeros(sizeof(float) * n * n);
    for (std::uint32_t k = 0; k < n * n; ++k) w.put<float>(matrix, 4 * k, sres::k_log_zero);
    // Log of 1: the entry state always moves to the first described state.
    w.put<float>(matrix, 4 * 1, 0.0f);
    // Row i belongs to described state i - 1. With one state n is 3, so self goes to element 4 and
    // forward, into the exit, to element 5. The exit row stays at log zero.
    for (std::uint32_t i = 1; i + 1 < n; ++i) {
      w.put<float>(matrix, 4 * (i * n + i), log_or_zero(h->states[i - 1].self));
      w.put<float>(matrix, 4 * (i * n + i + 1), log_or_zero(h->states[i - 1].forward));
    }
    w.zeros(f::slot * (n - 2));
    for (const State& st : h->states) {
      const std::size_t srec = w.at();
      w.zeros(f::state_size);
      w.put<std::uint32_t>(srec, 0, f::state_size);
      w.put<std::uint32_t>(srec, f::s_mix_count, static_cast<std::uint32_t>(st.mixes.size()));
      w.put<std::int32_t>(srec, f::s_id, state_id++);
      w.put<float>(srec, f::s_self, log_or_zero(st.self));
      w.put<float>(srec, f::s_forward, log_or_zero(st.forward));
      w.zeros(f::slot * st.mixes.size());
      for (const Mixture& m : st.mixes) {
        const std::size_t xrec = w.at();
        // Padding makes the mixture record end on a multiple of 16 from the image start, which is
        // where the means begin. If the record would end at offset 100, pad is 12.
        const std::size_t pad = (16 - (xrec + f::mix_size) % 16) % 16;
        w.zeros(f::mix_size + pad);
        // Log of the Gaussian normaliser for a diagonal covariance: vec * log(2 pi) plus the sum
        // of log variances, summed in double before narrowing.
        double gconst = s.vec * std::log(two_pi);
        for (float v : m.var) gconst += std::log(static_cast<double>(v));
        // The stored size includes the padding but not the vectors that follow.
        w.put<std::uint32_t>(xrec, 0, static_cast<std::uint32_t>(f::mix_size + pad));
        w.put<float>(xrec, f::x_term, std::log(m.weight));
        w.put<float>(xrec, f::x_gconst, static_cast<float>(gconst));
        const std::size_t mean = w.at();
        w.zeros(2 * sizeof(float) * static_cast<std::size_t>(s.packed));
        for (int j = 0; j < s.vec; ++j) {
          w.put<float>(mean, 4 * j, m.mean[j]);
          // Inverse variances start after packed means, not after vec. With vec 39 and packed 40
          // they begin at byte 160, and the unused element of each array stays zero.
          w.put<float>(mean, 4 * (s.packed + j), 1.0f / m.var[j]);
        }
      }
    }
  }
  return w.take();
}

}  // namespace

// Works on a local Desc and assigns out only at the end, so a failed parse leaves out unchanged.
bool parse_desc(std::string_view text, Desc* out, std::string* error) {
  Desc s;
  std::istringstream lines{std::string(text)};
  std::string line;
  int no = 0;
  bool packed_given = false;
  while (std::getline(lines, line)) {
    ++no;
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream in(line);
    std::vector<std::string> t;
    for (std::string tok; in >> tok;) t.push_back(tok);
    if (t.empty()) continue;
    const std::string& key = t[0];
    if (key == "form") {
      if (t.size() != 2 || (t[1] != "0" && t[1] != "2")) return fail(error, no, "form is 0 or 2");
      s.form = t[1][0] - '0';
    } else if (key == "vecsize" || key == "packed") {
      std::int32_t v = 0;
      if (t.size() != 2 || !to_int(t[1], &v) || v < 1 || v > sres::k_max_packed_vector)
        return fail(error, no, key + " is a number from 1 to 64");
      if (key == "vecsize") {
        // Mix lines are measured against vecsize, so it may not change once an HMM exists.
        if (!s.hmms.empty()) return fail(error, no, "vecsize comes before the HMMs");
        s.vec = v;
      } else {
        s.packed = v;
        packed_given = true;
      }
    } else if (key == "name") {
      if (t.size() != 2 || t[1].size() > 31) return fail(error, no, "name is one word of at most 31 characters");
      s.name = t[1];
    } else if (key == "fil_penalty") {
      if (t.size() != 2 || !to_float(t[1], &s.fil_penalty)) return fail(error, no, "fil_penalty is a number");
    } else if (key == "hmm") {
      if (t.size() < 2 || t.size() > 3 || t[1].size() > 63) return fail(error, no, "hmm NAME [ID], the name at most 63 characters");
      Hmm h;
      h.name = t[1];
      // The built-in id for the name is the default; an explicit third word replaces it.
      h.id = sres::phone_ids::builtin_hmm_id(h.name.c_str());
      if (t.size() == 3 && !to_int(t[2], &h.id)) return fail(error, no, "the HMM id is a number");
      s.hmms.push_back(h);
    } else if (key == "state") {
      State st;
      if (s.hmms.empty()) return fail(error, no, "state before any hmm");
      if (s.hmms.back().states.size() >= 6) return fail(error, no, "at most 6 states");
      if (t.size() != 3 || !to_float(t[1], &st.self) || !to_float(t[2], &st.forward))
        return fail(error, no, "state SELF FWD");
      s.hmms.back().states.push_back(st);
    } else if (key == "mix") {
      if (s.hmms.empty() || s.hmms.back().states.empty()) return fail(error, no, "mix before any state");
      if (s.vec <= 0) return fail(error, no, "vecsize comes first");
      // With vecsize 2 a mix line has 6 words: the key, the weight, two means and two variances.
      if (t.size() != 2 + 2 * static_cast<std::size_t>(s.vec)) return fail(error, no, "mix W, then vecsize means and variances");
      Mixture m;
      std::vector<float> v(t.size() - 1);
      for (std::size_t i = 1; i < t.size(); ++i)
        if (!to_float(t[i], &v[i - 1])) return fail(error, no, "mix values are numbers");
      m.weight = v[0];
      m.mean.assign(v.begin() + 1, v.begin() + 1 + s.vec);
      m.var.assign(v.begin() + 1 + s.vec, v.end());
      if (m.weight <= 0.0f || std::any_of(m.var.begin(), m.var.end(), [](float x) { return x <= 0.0f; }))
        return fail(error, no, "weights and variances are positive");
      s.hmms.back().states.back().mixes.push_back(m);
    } else if (key == "pair") {
      if (t.size() < 2 || t.size() > 3 || t[1].size() > 15) return fail(error, no, "pair WORD [ID], the word at most 15 characters");
      Pair p{t[1], sres::phone_ids::builtin_hmm_id(t[1].c_str())};
      if (t.size() == 3 && !to_int(t[2], &p.id)) return fail(error, no, "the pair id is a number");
      s.pairs.push_back(p);
    } else {
      return fail(error, no, "unknown line " + key);
    }
  }
  if (s.vec <= 0) return fail(error, no, "vecsize is missing");
  // Rounds up to a multiple of 4, so 39 gives 40. Doing this after the loop lets packed and
  // vecsize come in either order.
  if (!packed_given) s.packed = (s.vec + 3) / 4 * 4;
  if (s.packed < s.vec || s.packed % 4 != 0) return fail(error, no, "packed is a multiple of 4 not below vecsize");
  // Orders pairs by id, with equal ids in input order; write_body emits them as they stand.
  std::stable_sort(s.pairs.begin(), s.pairs.end(), [](const Pair& a, const Pair& b) { return a.id < b.id; });
  *out = s;
  return true;
}

// Builds the whole image to measure it; pair rows are not counted.
std::size_t image_size(const Desc& desc) { return write_image(desc).size(); }

std::vector<std::uint8_t> write_body(const Desc& desc) {
  std::vector<std::uint8_t> out = write_image(desc);
  for (const Pair& p : desc.pairs) {
    // Zero-filled first, so unused bytes are defined and a shortened word stays terminated.
    std::uint8_t row[f::pair_size] = {};
    std::memcpy(row + f::p_id, &p.id, 4);
    std::memcpy(row + f::p_name, p.word.data(), std::min<std::size_t>(p.word.size(), sres::k_pair_name_bytes - 1));
    out.insert(out.end(), row, row + sizeof row);
  }
  return out;
}

std::vector<std::uint8_t> write_resource(const Desc& desc) {
  const std::vector<std::uint8_t> body = write_body(desc);
  sres::hmm_head_desc head;
  head.name = desc.name;
  head.res_type_ex = desc.form + 1;
  // Covers the image alone, although body also carries the pair rows after it.
  head.data_size = static_cast<std::int32_t>(image_size(desc));
  head.values.packed_vector_size = desc.packed;
  head.values.vector_size = desc.vec;
  head.values.fil_penalty = desc.fil_penalty;
  return sres::make_hmm_res_file(head, body);
}

}  // namespace hmmimage
