// The HMM-set writers: the HTK text resource, the binary resource (the set image in its 32-bit
// file form, then the sorted pair table), the HTK definition dumps and the dump of one triphone of
// the decoder model. Text is streamed to the file; a failed write removes what it wrote.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/acoustic/ac_model.h"
#include "engine/res/acoustic/hmm_dict_res.h"
#include "engine/res/acoustic/hmm_image.h"
#include "engine/res/acoustic/hmm_res.h"
#include "engine/res/acoustic/phone_ids.h"

namespace sres {

namespace {

int code_of(const scom::result& r) { return scom::ret_code(r); }

// A stored log probability as a probability (log zero -> 0), and an inverse variance as a variance.
double as_prob(float v) { return v == k_log_zero ? 0.0 : std::exp(static_cast<double>(v)); }
// A stored 0 gives infinity, printed as "inf"; read_inverse turns that back into 0, so even this
// value survives a write and a read.
double as_var(float v) { return 1.0 / static_cast<double>(v); }

// How the readers turn a written number back into the stored value.
using reader_fn = float (*)(double);
float read_as_is(double t) { return static_cast<float>(t); }
float read_inverse(double t) { return static_cast<float>(1.0 / t); }
// Mirrors as_prob: a written 0 becomes k_log_zero again instead of the minus infinity that log(0)
// would give.
float read_log(double t) { return t > 0.0 ? static_cast<float>(std::log(t)) : k_log_zero; }

// Writes " %e" of `shown`. Seven digits do not always read back to the float they came from: of
// the text and its two neighbours in the last digit, the nearest one that reads back to `stored`
// is written, so that a set read from a written text writes the same text again.
void put_value(std::FILE* f, double shown, float stored, reader_fn read) {
  // `read` must be the inverse of whatever conversion produced `shown`, otherwise the comparison
  // with `stored` means nothing and a wrong neighbour could be chosen.
  char best[32];
  std::snprintf(best, sizeof best, "%e", shown);
  const double first = std::strtod(best, nullptr);
  // Infinities and NaN skip the search: their text has no last digit to move. When neither
  // neighbour reads back to `stored` either, the plain %e text stays.
  if (read(first) != stored && std::isfinite(first)) {
    const char* e = std::strchr(best, 'e');
    // %e prints six digits after the point, so one unit in the last digit is 10^(exponent - 6).
    // For 1.234567e-03 the step is 10^(-3 - 6) = 1e-09, and the candidates are 1.234566e-03 and
    // 1.234568e-03.
    const double step = std::pow(10.0, (e ? std::atoi(e + 1) : 0) - 6);
    double nearest = -1.0;
    for (const double candidate : {first - step, first + step}) {
      char text[32];
      std::snprintf(text, sizeof text, "%e", candidate);
      const double back = std::strtod(text, nullptr);
      // The candidate is judged by its printed text, not by the computed double, because the text
      // is what a reader will see. A negative `nearest` means that no candidate has been accepted
      // yet.
      if (read(back) == stored && (nearest < 0.0 || std::fabs(back - shown) < nearest)) {
        nearest = std::fabs(back - shown);
        std::memcpy(best, text, sizeof text);
      }
    }
  }
  std::fputc(' ', f);
  std::fputs(best, f);
}

// `convert` selects the shown value and its reader together, and the two must stay paired. With
// it, the weight is written as a probability and the inverse variances as variances; without it,
// the stored numbers go out unchanged. Means and the constant are the same in both modes.
void write_mixture(std::FILE* f, const hmm_mix* mx, int number, std::uint32_t vec, bool convert) {
  std::fprintf(f, "<MIXTURE> %d", number);
  put_value(f, convert ? as_prob(mx->term) : mx->term, mx->term, convert ? read_log : read_as_is);
  std::fprintf(f, "\n<MEAN> %u\n", vec);
  // `vec` must not exceed the number of floats held in the vectors. It may be smaller, in which
  // case the trailing elements are left out of the text.
  for (std::uint32_t d = 0; d < vec; ++d) put_value(f, mx->mean[d], mx->mean[d], read_as_is);
  std::fprintf(f, "\n<VARIANCE> %u\n", vec);
  for (std::uint32_t d = 0; d < vec; ++d)
    put_value(f, convert ? as_var(mx->ivar[d]) : mx->ivar[d], mx->ivar[d], convert ? read_inverse : read_as_is);
  std::fputs("\n<GCONST>", f);
  put_value(f, mx->gconst, mx->gconst, read_as_is);
  std::fputc('\n', f);
}

// One HMM in HTK's definition language (every state and the matrix written out).
void write_hmm(std::FILE* f, const hmm_def* hmm, std::uint32_t vec, bool convert) {
  std::fprintf(f, "~h \"%s\"\n<BEGINHMM>\n<NUMSTATES> %u\n", hmm->name, hmm->state_count);
  // state_count includes the entry and exit states, which have no mixtures and no element in
  // `states`. A count of 5 writes states[0] to states[2] as states 2 to 4. Testing s + 2 < count,
  // rather than s < count - 2, avoids unsigned wrap-around for counts below 2.
  for (std::uint32_t s = 0; s + 2 < hmm->state_count; ++s) {
    const hmm_state* st = hmm->states[s];
    std::fprintf(f, "<STATE> %u\n<NUMMIXES> %u\n", s + 2, st->mix_count);
    for (std::uint32_t x = 0; x < st->mix_count; ++x) write_mixture(f, st->mixes[x], static_cast<int>(x + 1), vec, convert);
  }
  const std::uint32_t n = hmm->state_count;
  std::fprintf(f, "<TRANSP> %u\n", n);
  for (std::uint32_t r = 0; r < n; ++r) {
    for (std::uint32_t c = 0; c < n; ++c) {
      // The matrix is stored row by row, n floats to a row, and covers the entry and exit states
      // too: with n = 5, row 1, column 2 is element 7.
      const float v = hmm->transp[r * n + c];
      put_value(f, convert ? as_prob(v) : v, v, convert ? read_log : read_as_is);
    }
    std::fputc('\n', f);
  }
  std::fputs("<ENDHMM>\n", f);
}

// Closes a file written from `from` bytes on: on a failed write (or close) the file is cut back
// to those bytes, or removed when it was new.
int finish_file(std::FILE* f, const char* path, long from, bool created) {
  // The error flag has to be read before fclose, which ends the stream's life. fclose can fail by
  // itself because it flushes what is still buffered, so success needs both results. The writers
  // ignore the results of their own writes and rely on this check.
  const bool ok = !std::ferror(f);
  const bool closed = std::fclose(f) == 0;
  if (ok && closed) return 0;
  log_error("hmm_res | write file %s failed, error %d; nothing of it kept.", path, errno);
  struct stat st {};
  if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return code_of(scom::ec::write_file);  // a device or pipe stays
  // `from` matters only when `created` is false: content that was there before the append is kept
  // and only the new bytes are cut off.
  if (created) std::remove(path);
  else if (::truncate(path, from) != 0) log_error("hmm_res | %s cannot be cut back to %ld bytes.", path, from);
  return code_of(scom::ec::write_file);
}

// ---- the binary file form ----

class file_image {
 public:
  // The numbers are copied as they lie in memory, so the file has the byte order of the machine
  // that writes it.
  void u32(std::uint32_t v) { put(&v, 4); }
  void i32(std::int32_t v) { put(&v, 4); }
  void f32(float v) { put(&v, 4); }
  void u8(std::uint8_t v) { bytes_.push_back(v); }
  void zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  // Takes exactly `width` bytes whatever the length of the text. At most width - 1 characters are
  // copied, so a terminating zero is present even after a cut: "sil" in a width of 8 gives 3
  // letters and 5 zeros. `width` must be at least 1, since width - 1 is unsigned.
  void text(const char* s, std::size_t width) {
    const std::size_t n = std::min(std::strlen(s), width - 1);
    put(s, n);
    zeros(width - n);
  }
  void put(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
  }
  std::size_t size() const { return bytes_.size(); }
  const std::vector<unsigned char>& bytes() const { return bytes_; }

 private:
  std::vector<unsigned char> bytes_;
};

// Lays the set out depth first: head, one slot per HMM, then each HMM with its matrix and state
// slots, each state with its mixture slots, and each mixture with its two vectors. References are
// written as zeros, but their slots still take up space. The order and width of the fields are the
// file format, so a change here needs the same change in the readers and in the hmm_file sizes.
void image_of(const hmm_set_head* set, std::int32_t packed, std::uint32_t pair_count, file_image* out) {
  namespace f = hmm_file;
  out->u32(f::head_size);
  out->text(set->name, k_set_name_bytes);
  out->put(set->kept_a, sizeof set->kept_a);
  out->u32(set->hmm_count);
  out->u32(0);  // HMM array: readers rebuild every reference from the sizes
  out->u32(set->kept_b);
  out->u32(set->vec_size);
  out->put(set->kept_c, sizeof set->kept_c);
  out->zeros(4 * 4);  // triphone table, phone names, phone count, regression tree
  out->u32(0);        // pair table
  // Only the number of pairs belongs to the image; SaveToBinaryFile writes the rows themselves
  // after it.
  out->u32(pair_count);
  out->zeros(std::size_t{f::slot} * set->hmm_count);
  // The vectors go out at their packed length, not at vec_size, so padding elements are kept.
  // `packed` must not be negative, as it is converted to an unsigned size.
  const std::size_t vector_bytes = sizeof(float) * static_cast<std::size_t>(packed);
  for (std::uint32_t h = 0; h < set->hmm_count; ++h) {
    const hmm_def* hmm = set->hmms[h];
    const std::uint32_t n = hmm->state_count;
    out->u32(f::hmm_size);
    out->text(hmm->name, k_hmm_name_bytes);
    out->i32(hmm->id);
    out->u32(n);
    out->u32(0);
    out->i32(hmm->kept);
    out->u8(0);
    out->u32(0);
    out->put(hmm->transp, sizeof(float) * n * n);
    // One slot for each state between entry and exit. The HMM needs at least 2 states here,
    // because n - 2 is unsigned and would wrap.
    out->zeros(std::size_t{f::slot} * (n - 2));
    for (std::uint32_t s = 0; s + 2 < n; ++s) {
      const hmm_state* st = hmm->states[s];
      out->u32(f::state_size);
      out->u32(st->mix_count);
      out->i32(st->id);
      out->u32(0);
      out->i32(st->kept_a);
      out->i32(st->kept_b);
      out->f32(st->self_loop);
      out->f32(st->forward);
      out->zeros(16);  // occupancy, its count and two unused words
      out->zeros(std::size_t{f::slot} * st->mix_count);
      for (std::uint32_t x = 0; x < st->mix_count; ++x) {
        const hmm_mix* mx = st->mixes[x];
        // Padding puts the mean on a 16-byte boundary counted from the image's start.
        const std::uint32_t pad = static_cast<std::uint32_t>((16 - (out->size() + f::mix_size) % 16) % 16);
        // The record size includes the padding, so it is also the distance from the record's start
        // to its mean. The fixed fields below add up to 48 bytes. A record starting at offset 1000
        // has them end at 1048, which is 8 past a multiple of 16, so pad is 8 and the mean starts
        // at 1056. The outer % 16 turns a padding of 16 into 0 when the offset already fits.
        out->u32(f::mix_size + pad);
        out->f32(mx->term);
        out->f32(mx->gconst);
        out->zeros(8);   // vector references
        out->zeros(12);  // cluster, statistics, regression class
        out->f32(mx->qconst);
        out->u8(mx->flag);
        // The 11 zeros complete the 48 fixed bytes after the single flag byte; the padding follows
        // them directly.
        out->zeros(11 + pad);
        out->put(mx->mean, vector_bytes);
        // No padding of its own: the inverse variances stay on a 16-byte boundary only if the
        // packed length is a multiple of 4. 40 floats take 160 bytes and keep it, 39 take 156 and
        // do not.
        out->put(mx->ivar, vector_bytes);
      }
    }
  }
}

}  // namespace

// ---- text ----

int hmm_res::SaveExternPropertyToTextFile(std::FILE* file) {
  // SaveToTextFile hands over the result of its open unchecked, so this test is also what catches
  // a failed open there.
  if (!file) {
    log_error("hmm_res::SaveExternPropertyToTextFile() | The input parameters is error.");
    return code_of(scom::ec::invalid_arg);
  }
  std::fprintf(file, "packed_vector_size = %d\n", m_PackVecSize);
  std::fprintf(file, "vector_size = %u\n", m_VecSize);
  return 0;
}

// The set's own vector size wins over the resource's unless it is 0. The result is capped at the
// packed length, beyond which the vectors have no elements, and a negative packed length counts as
// 0. A size of 39 with 40 packed stays 39; with 32 packed it becomes 32.
std::uint32_t hmm_res::written_vec_size() const {
  const std::uint32_t vec = m_pHMMSet && m_pHMMSet->vec_size ? m_pHMMSet->vec_size : m_VecSize;
  return std::min<std::uint32_t>(vec, static_cast<std::uint32_t>(std::max(m_PackVecSize, 0)));
}

int hmm_res::SaveToTextFile(const char* path, bool write_head) {
  if (!path || !*path) {
    log_error("sr_res_t::SaveToTextFile() | The input parameters is error.");
    return code_of(scom::ec::invalid_arg);
  }
  if (!m_pHMMSet || !m_pHMMSet->hmms) {
    log_error("hmm_res::SaveToTextFile | no HMM set to write.");
    return code_of(scom::ec::fail);
  }
  std::FILE* f = nullptr;
  long from = 0;
  if (write_head) {
    const int rc = head_.write_txt(path);
    if (rc != 0) {
      log_error("sr_res_t::SaveToTextFile() | write_txt error %d[0x%x].", rc, static_cast<unsigned>(rc));
      return rc;
    }
    // The head is already in the file, so it is reopened for appending; mode "w" would erase it.
    f = res_fopen(path, "a");
    const int prc = SaveExternPropertyToTextFile(f);
    if (prc != 0) {
      log_error("sr_res_t::SaveToTextFile() | SaveExternPropertyToTextFile error %d[0x%x].", prc, static_cast<unsigned>(prc));
      if (f) std::fclose(f);
      std::remove(path);
      return prc;
    }
    // The text below is the plain form: it loads back as form 0, with this many definitions.
    std::fprintf(f, "res_type_ex = 1\ndata_size = %u\n", m_pHMMSet->hmm_count);
  } else {
    f = res_fopen(path, "a");
    if (!f) {
      log_error("sr_res_t::SaveToTextFile() | fopen file \"%s\" error %d[0x%x].", path, errno, static_cast<unsigned>(errno));
      return code_of(scom::ec::open_file);
    }
    // Where an append stream stands before its first write is up to the C library, so it is moved
    // to the end to make ftell return the old length. That length is what a failed write is cut
    // back to.
    std::fseek(f, 0, SEEK_END);
    from = std::ftell(f);
  }
  const std::uint32_t vec = written_vec_size();
  std::fputs("\n[DATA]\n", f);
  std::fprintf(f, "~o\n<STREAMINFO> 1 39\n<VECSIZE> %u<NULLD><MFCC_E_D_A_Z><DIAGC>\n", vec);
  for (std::uint32_t h = 0; h < m_pHMMSet->hmm_count; ++h) write_hmm(f, m_pHMMSet->hmms[h], vec, true);
  // With a head the whole file was written here and is removed on failure; without one, only the
  // bytes after `from` are dropped.
  return finish_file(f, path, from, write_head);
}

// ---- dumps ----

bool hmm_res::WriteHMMText(const hmm_def* hmm, std::uint32_t vec, bool convert) {
  // Works only while dump_to has m_fpModel open. `vec` is capped here again because
  // SaveHMMToHTKFile asks for a fixed 39, which may be more than the packed vectors hold.
  if (!m_fpModel || !hmm) return false;
  write_hmm(m_fpModel, hmm, std::min<std::uint32_t>(vec, static_cast<std::uint32_t>(std::max(m_PackVecSize, 0))), convert);
  return true;
}

// A null `only` dumps every HMM of the set; otherwise just that one is written. The stream is
// passed to WriteHMMText through m_fpModel, so two dumps must not run at once on the same object.
int hmm_res::dump_to(const char* path, const hmm_def* only, std::uint32_t vec, bool convert) {
  m_fpModel = res_fopen(path, "w");
  if (!m_fpModel) {
    log_error("hmm_res | cannot open %s for the HMM dump, error %d.", path, errno);
    return code_of(scom::ec::open_file);
  }
  if (only) {
    WriteHMMText(only, vec, convert);
  } else {
    for (std::uint32_t h = 0; m_pHMMSet && h < m_pHMMSet->hmm_count; ++h) WriteHMMText(m_pHMMSet->hmms[h], vec, convert);
  }
  std::FILE* f = m_fpModel;
  // Cleared before the stream is closed, so that the member does not keep pointing at a closed
  // file.
  m_fpModel = nullptr;
  return finish_file(f, path, 0, true);
}

int hmm_res::SaveHMMSetToHTKFile(const char* path, bool convert) {
  if (!path || !*path || !m_pHMMSet) return code_of(scom::ec::invalid_arg);
  return dump_to(path, nullptr, written_vec_size(), convert);
}

// An empty string means the name was refused, and callers must test for it before opening
// anything. For a resource at "am/model.bin" the name "a-b+c" gives "am/a-b+c"; a resource path
// without a separator gives the bare name, in the current directory.
std::string hmm_res::dump_path(const char* name) const {
  // The file is named after the HMM, beside the resource file; a name that would leave that
  // folder is refused.
  if (!name || !*name || std::strchr(name, '/') || std::strchr(name, '\\') || std::strcmp(name, ".") == 0 ||
      std::strcmp(name, "..") == 0)
    return std::string();
  const std::string res = m_szPath;
  const std::size_t slash = res.find_last_of("/\\");
  return (slash == std::string::npos ? std::string() : res.substr(0, slash + 1)) + name;
}

int hmm_res::SaveHMMToHTKFile(const hmm_def* hmm) {
  if (!hmm) return code_of(scom::ec::invalid_arg);
  const std::string path = dump_path(hmm->name);
  if (path.empty()) {
    log_error("hmm_res::SaveHMMToHTKFile | HMM name \"%s\" cannot name a file.", hmm->name);
    return code_of(scom::ec::invalid_arg);
  }
  return dump_to(path.c_str(), hmm, 39, true);
}

int hmm_res::SaveNamedHMMToHTKFile(const char* name) {
  const hmm_def* hmm = GetHMMByName(name);
  if (!hmm) return code_of(scom::ec::invalid_arg);
  const std::string path = dump_path(name);
  if (path.empty()) {
    log_error("hmm_res::SaveNamedHMMToHTKFile | HMM name \"%s\" cannot name a file.", name);
    return code_of(scom::ec::invalid_arg);
  }
  return dump_to(path.c_str(), hmm, written_vec_size(), true);
}

// ---- binary ----

int hmm_res::SaveToBinaryFile(const char* path, bool write_head, bool append) {
  if (!path || !*path) return code_of(scom::ec::invalid_arg);
  // All checks and the whole image come before the file is opened. Mode "wb" empties an existing
  // file at once, so an earlier failure leaves the old content in place.
  file_image image;
  std::vector<hmm_dict_pair> pairs;
  hmm_head_desc head;
  head.name = head_.name();
  // The header stores the form plus one: form 0 is written as 1, the same value SaveToTextFile
  // writes for the plain form.
  head.res_type_ex = static_cast<std::int32_t>(m_nModelForm) + 1;
  head.values = read_hmm_head_values(head_);
  head.values.packed_vector_size = m_PackVecSize;
  head.values.vector_size = static_cast<std::int32_t>(m_VecSize);
  if (ac_form()) {
    if (!m_pACModelData || m_nACModelSize == 0) {
      log_error("hmm_res::SaveToBinaryFile | no decoder model to write.");
      return code_of(scom::ec::fail);
    }
  } else {
    if (!m_pHMMSet || !m_pHMMSet->hmms) {
      log_error("hmm_res::SaveToBinaryFile | no HMM set to write.");
      return code_of(scom::ec::fail);
    }
    // A loaded dictionary takes precedence over the pair table that came with the set. Entries
    // that cannot be read are skipped, which is why the count in the image is taken from `pairs`
    // and not from entry_count().
    if (m_pHMMDict) {
      std::string word, hmm_name;
      for (int i = 0; i < m_pHMMDict->entry_count(); ++i) {
        if (!m_pHMMDict->GetEntry(i, &word, &hmm_name)) continue;
        // Zeroed first because the name array is later written at full width: the bytes after a
        // short name are then zeros. A longer word is cut to fit by snprintf.
        hmm_dict_pair row{};
        row.id = hmm_id_of(word.c_str());
        std::snprintf(row.name, sizeof row.name, "%s", word.c_str());
        row.hmm = FindHMMInSet(m_pHMMSet, hmm_name.c_str());
        pairs.push_back(row);
      }
    } else if (m_pHMMSet->pairs && m_pHMMSet->pair_count) {
      // Works on a copy, so the sort below leaves the set's own table in its order.
      pairs.assign(m_pHMMSet->pairs, m_pHMMSet->pairs + m_pHMMSet->pair_count);
    } else {
      log_error("hmm_res::SaveToBinaryFile can't get hmm_dict_pair!");
      return code_of(scom::ec::fail);
    }
    // Stable: rows of equal ids keep their order.
    std::stable_sort(pairs.begin(), pairs.end(), [](const hmm_dict_pair& a, const hmm_dict_pair& b) { return a.id < b.id; });
    image_of(m_pHMMSet, m_PackVecSize, static_cast<std::uint32_t>(pairs.size()), &image);
    // data_size is a signed 32-bit field, so an image above 2147483647 bytes could not be
    // described by the header.
    if (image.size() > 0x7FFFFFFF) {
      log_error("hmm_res::SaveToBinaryFile malloc data fail!");
      return code_of(scom::ec::fail);
    }
  }
  std::FILE* f = res_fopen(path, append ? "ab" : "wb");
  if (!f) {
    log_error("sr_res_t::SaveToBinaryFile() | fopen file \"%s\" error %d[0x%x].", path, errno, static_cast<unsigned>(errno));
    return code_of(scom::ec::open_file);
  }
  std::fseek(f, 0, SEEK_END);
  const long from = append ? std::ftell(f) : 0;
  if (ac_form()) {
    // The decoder model file: its 1024-byte head (not kept by the resource: zeros), then the blob.
    const std::vector<unsigned char> model_head(ac_model::k_model_head_bytes, 0);
    if (write_head) {
      head.data_size = static_cast<std::int32_t>(model_head.size() + m_nACModelSize);
      // The header is built once just to measure its length, then again with reserved_size filled
      // in. The sum holds only while the header's length does not depend on that value.
      head.reserved_size = static_cast<std::int32_t>(make_hmm_res_head(head).size()) + head.data_size + 4;
      const std::vector<unsigned char> h = make_hmm_res_head(head);
      std::fwrite(h.data(), 1, h.size(), f);
    }
    std::fwrite(model_head.data(), 1, model_head.size(), f);
    std::fwrite(m_pACModelData, 1, m_nACModelSize, f);
  } else {
    if (write_head) {
      head.data_size = static_cast<std::int32_t>(image.size());
      // data_size covers the image alone, while reserved_size also counts the pair table. With an
      // image of 1000 bytes and 10 rows, data_size is 1000 and reserved_size is the header length
      // + 1000 + 10 * pair_size + 4.
      head.reserved_size = static_cast<std::int32_t>(make_hmm_res_head(head).size() + image.size() +
                                                     hmm_file::pair_size * pairs.size() + 4);
      const std::vector<unsigned char> h = make_hmm_res_head(head);
      std::fwrite(h.data(), 1, h.size(), f);
    }
    std::fwrite(image.bytes().data(), 1, image.size(), f);
    for (const hmm_dict_pair& row : pairs) {
      // Each row is put together field by field, since the in-memory struct holds a pointer whose
      // width depends on the platform. The fields must add up to hmm_file::pair_size, which the
      // header's size was computed from.
      file_image r;
      r.i32(row.id);
      r.put(row.name, sizeof row.name);
      r.u32(0);  // the HMM: rebuilt by name when read
      std::fwrite(r.bytes().data(), 1, r.size(), f);
    }
  }
  return finish_file(f, path, from, !append);
}

// ---- the decoder model ----

int hmm_res::SaveTriPhoneToTextFile(const char* path, int left, int centre, int right) {
  // Unlike the other writers, this one returns 1 for every failure, including a failed write at
  // the end.
  const trvd::AcModel* m = m_pACHMMSet;
  const trvd::AcPhoneTable* ph = m_pACHMMPhone;
  if (!path || !m || !ph || !ph->tri_map || left < 0 || centre < 0 || right < 0 || left >= ph->phone_count ||
      centre >= ph->phone_count || right >= ph->phone_count) {
    log_error("hmm_res::SaveTriPhoneToTextFile | no decoder model or no such phones.");
    return 1;
  }
  // 64-bit so that the product of three phone ids' ranges cannot overflow an int. The map is a
  // cube flattened with `right` running fastest: with a dimension of 100, phones 3, 5 and 7 give
  // (3 * 100 + 5) * 100 + 7 = 30507.
  const std::int64_t n = m_nPhoneDim;
  const std::int32_t index = trvd::rd<std::int32_t>(ph->tri_map, static_cast<std::size_t>((left * n + centre) * n + right));
  if (index < 0) {
    log_error("hmm_res::SaveTriPhoneToTextFile | the model has no triphone %d-%d+%d.", left, centre, right);
    return 1;
  }
  std::FILE* f = res_fopen(path, "w");
  if (!f) return 1;
  const trvd::AcTriphone tri = trvd::rd<trvd::AcTriphone>(m->triphone, static_cast<std::size_t>(index));
  const trvd::AcHmm hmm = trvd::rd<trvd::AcHmm>(m->hmm, static_cast<std::size_t>(tri.hmm));
  std::fprintf(f, "~h %s-%s+%s\tm_pACHMMPhone=%lld\tm_pACHMMSet=%lld\n", ph->names[left], ph->names[centre], ph->names[right],
               static_cast<long long>(reinterpret_cast<std::intptr_t>(ph)),
               static_cast<long long>(reinterpret_cast<std::intptr_t>(m)));
  // The model counts only the emitting states; HTK's two extra ones, entry and exit, are added
  // here, and the first emitting state is therefore numbered 2.
  std::fprintf(f, "<BEGINHMM>\n<NUMSTATES> %d\n", hmm.state_count + 2);
  for (int i = 0; i < hmm.state_count; ++i) {
    const std::uint16_t sid = trvd::rd<std::uint16_t>(m->state_id, static_cast<std::size_t>(tri.state_base + i));
    // An id outside the state table ends the state list early; the transition matrix is still
    // written.
    if (sid >= m->state_count) break;
    const trvd::AcState st = trvd::rd<trvd::AcState>(m->state, sid);
    std::fprintf(f, "<STATE> %d\n~s state_name\n<NUMMIXES> %d\n", i + 2, st.gauss_count);
    for (int g = 0; g < st.gauss_count; ++g) {
      const trvd::AcGauss ga = trvd::rd<trvd::AcGauss>(m->gauss, static_cast<std::size_t>(st.first_gauss + g));
      std::fprintf(f, "<MIXTURE> %d %f\n<Mean> 39\t", g + 1, 0.0);
      // The model's integers are printed as stored, without scaling, and `prec` is not inverted as
      // write_mixture does when converting. The format switches at the last element to end the
      // line without a trailing space.
      for (int d = 0; d < 39; ++d) std::fprintf(f, d < 38 ? "%d " : "%d\n", ga.mean[d]);
      std::fputs("<VARIANCE> 39\t", f);
      for (int d = 0; d < 39; ++d) std::fprintf(f, d < 38 ? "%u " : "%u\n", static_cast<unsigned>(ga.prec[d]));
      std::fprintf(f, "<GCONST> %d\n", ga.qconst);
    }
  }
  // The costs of one HMM lie next to each other from cost_base on, in two parallel tables: one for
  // staying in a state, one for leaving it.
  const std::size_t t = hmm.cost_base;
  auto self = [&](std::size_t k) { return static_cast<int>(trvd::rd<std::uint16_t>(m->self_cost, t + k)); };
  auto exit = [&](std::size_t k) { return static_cast<int>(trvd::rd<std::uint16_t>(m->exit_cost, t + k)); };
  // The layout is fixed at three emitting states, so three costs are read from each table. The
  // diagonal holds the self costs and the cell to its right the exit costs, as integer costs
  // rather than probabilities.
  std::fprintf(f, "~t t_name\n<TRANSP> %d\n", 5);
  std::fprintf(f, "%e %e %e %e %e\n", 0.0, 1.0, 0.0, 0.0, 0.0);
  std::fprintf(f, "%e %d %d %e %e\n", 0.0, self(0), exit(0), 0.0, 0.0);
  std::fprintf(f, "%e %e %d %d %e\n", 0.0, 0.0, self(1), exit(1), 0.0);
  std::fprintf(f, "%e %e %e %d %d\n", 0.0, 0.0, 0.0, self(2), exit(2));
  std::fprintf(f, "%e %e %e %e %e\n", 0.0, 0.0, 0.0, 0.0, 0.0);
  std::fputs("<ENDHMM>", f);
  return finish_file(f, path, 0, true) == 0 ? 0 : 1;
}

}  // namespace sres
