/*
 * Holds one n-gram language model of order 1 to 3 as a flat array of 32-bit words and answers
 * score queries from it. The loads that bring in a model check it with build_lm_info, which yields
 * pointers into the blob; after that the old model is dropped and blob_, blob_size_ and info_ are
 * replaced together, so a failed check leaves the old model usable. The bytes live in owned_, in
 * file_ or in the caller's memory. ARPA text is parsed by the dictionary's Trellisres instance, so
 * the dictionary must be read first. Queries turn words into ids, search the n-gram and back off
 * to shorter ones.
 */
#include "engine/res/decdict/trvd_lm_res.h"

#include <cfloat>
#include <cstdint>
#include <cmath>
#include <cstring>

#include "engine/framework/log.h"

namespace sres {

namespace {

// Answer of the word-based queries when a word has no id; it lies outside what a log10 probability
// can be, so callers can tell it from a low score.
constexpr double k_lm_unknown = DBL_MAX;

// Stored scores are log10 values times 256, so a stored -512 stands for -2.0, a probability of
// 0.01.
double lm_conv(std::int32_t v) { return trvd::dq_score(v); }

// Adds a backoff weight to a lower-order score, both in stored units. NO_SCORE on either side is
// passed on rather than added, since a sum with it would look like an ordinary score.
std::int32_t lm_add(std::int32_t a, std::int32_t b) {
  if (a == trvd::NO_SCORE || b == trvd::NO_SCORE) return trvd::NO_SCORE;
  // The scores of a damaged file can be anything: the sum saturates rather than wrapping.
  const std::int64_t sum = std::int64_t{a} + b;
  if (sum > INT32_MAX) return INT32_MAX;
  if (sum < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(sum);
}

}  // namespace

trvd_lm_res::trvd_lm_res(decdictres_lib* lib) : lib_(lib) { set_type(k_trvd_lm_type); }

trvd_lm_res::~trvd_lm_res() { drop_model(); }

// Resets info_ and blob_ along with the buffers they may point into, so neither is left pointing
// at released memory. The kept merges go too: each was made with this model as the left side and
// is looked up by the right model and weight alone, so after a model change it would be returned
// for the wrong left model.
void trvd_lm_res::drop_model() {
  info_ = trvd::LmInfo{};
  blob_ = nullptr;
  blob_size_ = 0;
  owned_.clear();
  owned_.shrink_to_fit();
  file_.clear();
  file_.shrink_to_fit();
  vek::MutexLock hold(merges_lock_);
  merges_.clear();
}

// Set the dictionary before loading: its word count is compared with the model's during a load or
// merge, not here. Null is accepted and turns that comparison off.
int trvd_lm_res::set_dict_res(trvd_dict_res_i* dict) EXCLUDES(lock_) {
  vek::MutexLock hold(lock_);
  dict_ = dict;
  return 0;
}

int trvd_lm_res::set_hmm_res(hmm_res_i* hmm) EXCLUDES(lock_) {
  vek::MutexLock hold(lock_);
  hmm_ = hmm;
  return 0;
}

// The name is read at a byte offset inside the head record, so the pointer refers to head_ itself
// and its text changes when another head is read.
const char* trvd_lm_res::language_name() {
  return reinterpret_cast<const char*>(head_.record()) + trvd_lm_res_head::name_at;
}
const char* trvd_lm_res::language_code() {
  return reinterpret_cast<const char*>(head_.record()) + trvd_lm_res_head::code_at;
}

// -1 means that no dictionary is set; build_lm_info and merge both take a negative count as "no
// limit".
int trvd_lm_res::dict_words() const { return dict_ ? dict_->word_count() : -1; }

// ---- the blob ------------------------------------------------------------------------------

int trvd_lm_res::build_lm_info(const std::uint8_t* blob, std::int64_t size, trvd::LmInfo* out, std::int64_t dict_words) {
  // Layout in 32-bit words: type, uni_num, W unigram scores, W backoff weights; from order 2 on
  // bi_num, W + 1 starts, then second words, scores and weights of bi_num entries each; for order
  // 3 tri_num, bi_num + 1 starts, third words and scores; last of all W. A bigram model with W = 4
  // and 2 bigrams takes 2 + 8 + 1 + 5 + 6 + 1 = 23 words, 92 bytes. out is written only on
  // success.
  if (!blob || !out || size <= 0) return scom::ret_code(scom::ec::null_pointer);
  // Twelve bytes are the least a model can have: type, uni_num and the closing word count.
  if (size % 4 != 0 || size < 12) {
    log_error("trvd_lm_res::build_lm_info data size is exception(pos = %d, size = %lld)", 0, static_cast<long long>(size));
    return scom::ret_code(scom::ec::load_resource);
  }
  // LmInfo holds non-const pointers, hence the cast; nothing is written through them here.
  auto* v = reinterpret_cast<std::int32_t*>(const_cast<std::uint8_t*>(blob));
  const std::int64_t n = size / 4;
  auto at = [&](std::int64_t i) { return trvd::rd<std::int32_t>(blob, static_cast<std::size_t>(i)); };
  trvd::LmInfo info{};
  info.lm_type = at(0);
  if (info.lm_type < 1 || info.lm_type > 3) {
    log_error("trvd_lm_res::build_lm_info lm type is unknow type!\n");
    return scom::ret_code(scom::ec::load_resource);
  }
  info.uni_num = at(1);
  // The array lengths depend on W, which stands at the very end, so it is read before the walk
  // from the front begins.
  const std::int64_t W = at(n - 1);
  std::int64_t pos = 2;
  // Bounding W by the blob's own length first keeps the sizes asked for below small enough that
  // pos + count cannot overflow.
  bool fits = W >= 0 && W <= n;
  // Hands out the next count words and moves pos past them. After the first misfit, take and count
  // both do nothing more, so the walk needs just one test at its end.
  auto take = [&](std::int64_t count) -> std::int32_t* {
    if (!fits || count < 0 || pos + count > n) {
      fits = false;
      return nullptr;
    }
    std::int32_t* p = v + pos;
    pos += count;
    return p;
  };
  // Reads a list length stored in the blob. When it does not fit, the field keeps its 0 and the
  // following take calls return null.
  auto count = [&](std::int32_t* field) {
    if (!fits || pos >= n || at(pos) < 0) {
      fits = false;
      return;
    }
    *field = at(pos++);
  };
  info.word_num = static_cast<std::int32_t>(fits ? W : 0);
  info.uni_prob = take(W);
  info.uni_bow = take(W);
  if (info.lm_type >= 2) {
    count(&info.bi_num);
    info.bi_start = take(W + 1);
    info.bi_w2 = take(info.bi_num);
    info.bi_prob = take(info.bi_num);
    info.bi_bow = take(info.bi_num);
    // The trigram part has no bigram index of its own: these are the same arrays under the names
    // the trigram view uses.
    info.tri_bi_start = info.bi_start;
    info.tri_w2_list = info.bi_w2;
  }
  if (info.lm_type == 3) {
    count(&info.tri_num);
    info.tri_start = take(std::int64_t{info.bi_num} + 1);
    info.tri_w3 = take(info.tri_num);
    info.tri_prob = take(info.tri_num);
  }
  // pos must stop exactly on the closing word count. A blob with spare words is refused as well as
  // a short one, because either means that the counts and the arrays disagree.
  if (!fits || pos + 1 != n) {
    log_error("trvd_lm_res::build_lm_info data size is exception(pos = %lld, size = %lld)",
              static_cast<long long>(4 * (pos + 1)), static_cast<long long>(size));
    return scom::ret_code(scom::ec::load_resource);
  }
  // Starts must rise within their arrays and every word id must index the unigram arrays (and
  // the dictionary the model is used with).
  auto starts_ok = [&](const std::int32_t* s, std::int64_t entries, std::int64_t limit) {
    // Starting from 0 also rejects negative starts. With 3 bigrams, the starts 0 2 2 3 pass: word
    // 0 owns entries 0 and 1, word 1 owns none, word 2 owns entry 2. Queries rely on this and read
    // s[w] to s[w + 1] without further checks.
    std::int32_t prev = 0;
    for (std::int64_t i = 0; i < entries; ++i) {
      const std::int32_t x = trvd::rd<std::int32_t>(s, static_cast<std::size_t>(i));
      if (x < prev || x > limit) return false;
      prev = x;
    }
    return true;
  };
  auto ids_ok = [&](const std::int32_t* ids, std::int64_t entries) {
    for (std::int64_t i = 0; i < entries; ++i) {
      const std::int32_t x = trvd::rd<std::int32_t>(ids, static_cast<std::size_t>(i));
      if (x < 0 || x >= W) return false;
    }
    return true;
  };
  // A model may know fewer words than the dictionary, but not more, since its ids are turned back
  // into dictionary words.
  bool ok = dict_words < 0 || W <= dict_words;
  // Checked only after the layout test, as the arrays are known to lie inside the blob from there
  // on.
  if (ok && info.lm_type >= 2) ok = starts_ok(info.bi_start, W + 1, info.bi_num) && ids_ok(info.bi_w2, info.bi_num);
  if (ok && info.lm_type == 3)
    ok = starts_ok(info.tri_start, std::int64_t{info.bi_num} + 1, info.tri_num) && ids_ok(info.tri_w3, info.tri_num);
  if (!ok) {
    log_error("trvd_lm_res::build_lm_info a start or word id lies outside the model (word_num = %lld, dict word_num = %lld)",
              static_cast<long long>(W), static_cast<long long>(dict_words));
    return scom::ret_code(scom::ec::res_data_conflict);
  }
  *out = info;
  return 0;
}

// Takes over a blob built in memory. A nonzero bad_code replaces the code of a failed check; 0
// passes that code through. The check runs before drop_model, so the current model survives a bad
// blob.
int trvd_lm_res::take_owned(std::vector<std::uint8_t> blob, int bad_code) {
  trvd::LmInfo info{};
  const int rc = build_lm_info(blob.data(), static_cast<std::int64_t>(blob.size()), &info, dict_words());
  if (rc != 0) return bad_code ? bad_code : rc;
  drop_model();
  owned_ = std::move(blob);  // the vector's buffer moves: info stays valid
  blob_ = owned_.data();
  blob_size_ = static_cast<std::int64_t>(owned_.size());
  info_ = info;
  return 0;
}

// ---- text and binary forms ------------------------------------------------------------------

namespace {

// Reads ARPA text through a Trellisres instance into a model blob.
int lm_read_text(decdictres_lib* lib, trvd_dict_res_i* dict, int type, const char* source, ResInst** handle,
                 std::vector<std::uint8_t>* blob) {
  // Runs Read, GetSize and Write on the dictionary's own instance. The type says what source is:
  // load_form_txt passes 2 with a path, load_from_memory 3 with the ARPA text itself.
  if (!lib || !lib->has(decdictres_lib::res_read) || !lib->has(decdictres_lib::res_get_size) ||
      !lib->has(decdictres_lib::res_write)) {
    log_error("trvd_lm_res::load_form_txt loading \"Trellisres.dll\" is failed!");
    return scom::ret_code(scom::ec::load_module_failed);
  }
  // The instance is borrowed from the dictionary; this class keeps the pointer in handle_ and its
  // destructor does not release it.
  ResInst* inst = dict ? dict->handle() : nullptr;
  if (!inst) {
    log_error("trvd_lexnet_res::load_form_txt res inst is NULL, you must read dict first! trvd error code[0x%x].", 0u);
    return scom::ret_code(scom::ec::load_resource);
  }
  *handle = inst;
  std::int32_t rc = lib->Read()(inst, type, source);
  if (rc != 0) {
    log_error("trvd_lm_res::load_form_txt trellis res read lm file failed! trvd error code[0x%x].", static_cast<unsigned>(rc));
    return scom::ret_code(scom::ec::load_resource);
  }
  // The size can be asked for only after Read, because the blob is what the instance built from
  // that text. An empty result counts as a failure.
  std::int32_t size = 0;
  rc = lib->GetSize()(inst, 2, &size);
  if (rc != 0 || size <= 0) {
    log_error("trvd_lm_res::load_form_txt trellis res get lm data size failed! trvd error code[0x%x].", static_cast<unsigned>(rc));
    return scom::ret_code(scom::ec::resource_missing);
  }
  blob->assign(static_cast<std::size_t>(size), 0);
  rc = lib->Write()(inst, 2, blob->data(), &size);
  if (rc != 0) {
    log_error("trvd_lm_res::SaveToBinaryFile trellis res get lm data failed! trvd error code[0x%x].", static_cast<unsigned>(rc));
    return scom::ret_code(scom::ec::resource_missing);
  }
  return 0;
}

}  // namespace

// The blob is built in a local buffer and adopted by take_owned, so a text that cannot be read or
// does not check leaves the current model as it was. handle_ is set once an instance is found,
// even if reading then fails.
int trvd_lm_res::load_form_txt(const char* path) {
  if (!path) return scom::ret_code(scom::ec::invalid_arg);
  std::vector<std::uint8_t> blob;
  if (const int rc = lm_read_text(lib_, dict_, 2, path, &handle_, &blob)) return rc;
  return take_owned(std::move(blob), 0);
}

int trvd_lm_res::load_from_memory(const char* arpa, int) {
  if (!arpa) return scom::ret_code(scom::ec::invalid_arg);
  std::vector<std::uint8_t> blob;
  if (const int rc = lm_read_text(lib_, dict_, 3, arpa, &handle_, &blob)) return rc;
  return take_owned(std::move(blob), 0);
}

// Only notes where the ARPA text is: the "lm_name" value goes to arpa_path_ and the model itself
// is read by SaveToBinaryFile. Until then queries still see whatever model was held before, or
// none.
int trvd_lm_res::LoadFromTextFile(const char* path, bool read_head) {
  if (!lib_ || !lib_->loaded()) {
    log_error("trvd_lexnet_res::LoadFromTextFile loading \"Trellisres.dll\" is failed!");
    return scom::ret_code(scom::ec::load_module_failed);
  }
  if (!path) return scom::ret_code(scom::ec::invalid_arg);
  if (read_head) {
    int rc = head_.read_txt(path);
    if (rc == 0) rc = LoadExternPropertyFromTextFile(static_cast<std::FILE*>(data_file(nullptr)));
    if (rc != 0) {
      log_error("trvd_lm_res::LoadFromTextFile cannot read the text head of \"%s\", ret = %d.", path, rc);
      return rc;
    }
  }
  std::FILE* f = res_fopen(path, "rb");
  std::string value;
  const int rc = trvd_head_key(f, "lm_name", &value);
  if (f) std::fclose(f);
  if (rc != 0) {
    log_error("lm_model_res::LoadExternPropertyFromTextFile | can't load err_list_res %s. for get test_str", name());
    return -1;
  }
  arpa_path_ = value;
  data_loaded_ = true;
  return 0;
}

// Reads the ARPA text noted by LoadFromTextFile, which replaces the model held now, then writes
// head and blob. Both flags are ignored.
int trvd_lm_res::SaveToBinaryFile(const char* path, bool, bool) {
  if (const int rc = load_form_txt(arpa_path_.c_str())) {
    log_error("trvd_lm_res::SaveToBinaryFile load_form_txt(\"%s\") failed", arpa_path_.c_str());
    return rc;
  }
  // The head records the blob's size, so it can be stamped only after the text has been turned
  // into a blob.
  trvd_stamp_head(head_, trvd_lm_res_head::name_at, trvd_lm_res_head::code_at, blob_size_, k_trvd_lm_type, "trvd_lm");
  if (trvd_write_file(path, head_, blob_, blob_size_) != 0) {
    log_error("trvd_lm_res::SaveToBinaryFile Cannot write file - %s\n", path ? path : "");
    return scom::ret_code(scom::ec::write_file);
  }
  return 0;
}

// Keeps the whole file image and points past its head, so the model is not copied a second time.
// The flag is ignored: the image must start with a head.
int trvd_lm_res::LoadFromBinaryFile(const char* path, bool) {
  std::vector<std::uint8_t> image;
  if (trvd_read_file(path, &image) != 0) {
    log_error("binary_data_res::LoadFromBinaryFile Cannot open the binary file %s to load data", path ? path : "");
    return scom::ret_code(scom::ec::read_file);
  }
  const std::int64_t hs = static_cast<std::int64_t>(k_trvd_head_bytes);
  trvd::LmInfo info{};
  const std::int64_t size = static_cast<std::int64_t>(image.size());
  // The size test comes first so that the address after the head and the remaining length are
  // valid when build_lm_info gets them.
  if (size <= hs || build_lm_info(image.data() + hs, size - hs, &info, dict_words()) != 0) {
    log_error("trvd_lm_res::LoadFromBinaryFile the model in \"%s\" does not fit its %lld bytes.", path,
              static_cast<long long>(size));
    return scom::ret_code(scom::ec::res_data_conflict);
  }
  // drop_model clears file_, so it has to run before the new image moves in. The move keeps the
  // image's buffer, and with it the pointers in info.
  drop_model();
  file_ = std::move(image);
  head_.take_raw(file_.data(), k_trvd_head_bytes);
  blob_ = file_.data() + hs;
  blob_size_ = size - hs;
  info_ = info;
  data_loaded_ = true;
  return 0;
}

// The model is not copied: blob_ and info_ point into the caller's memory, which must stay alive
// and unchanged as long as this model is in use. Only the head, when there is one, goes to head_.
int trvd_lm_res::LoadFromMemory(const void* data, std::int64_t size, bool read_head) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (!bytes || size <= 0) return scom::ret_code(scom::ec::null_pointer);
  const std::int64_t hs = read_head ? static_cast<std::int64_t>(k_trvd_head_bytes) : 0;
  trvd::LmInfo info{};
  if (size <= hs || build_lm_info(bytes + hs, size - hs, &info, dict_words()) != 0) {
    log_error("trvd_lm_res::LoadFromMemory the model does not fit its %lld bytes.", static_cast<long long>(size));
    return scom::ret_code(scom::ec::res_data_conflict);
  }
  drop_model();
  if (read_head) head_.take_raw(bytes, k_trvd_head_bytes);
  blob_ = bytes + hs;
  blob_size_ = size - hs;
  info_ = info;
  return 0;
}

std::int64_t trvd_lm_res::image_size() { return static_cast<std::int64_t>(k_trvd_head_bytes) + blob_size_; }

// *size is the buffer's capacity on entry and the bytes written on return. The capacity must cover
// head and blob even when with_head is 0: a 92-byte blob alone still needs k_trvd_head_bytes + 92.
int trvd_lm_res::save_to_memory(char* buffer, std::int64_t* size, int with_head) {
  if (!buffer || !size || *size == 0) return scom::ret_code(scom::ec::invalid_arg);
  if (*size < image_size()) return scom::ret_code(scom::ec::buffer_too_small);
  if (with_head) {
    std::memcpy(buffer, head_.record(), k_trvd_head_bytes);
    if (blob_size_ > 0) std::memcpy(buffer + k_trvd_head_bytes, blob_, static_cast<std::size_t>(blob_size_));
    *size = image_size();
  } else {
    if (blob_size_ > 0) std::memcpy(buffer, blob_, static_cast<std::size_t>(blob_size_));
    *size = blob_size_;
  }
  return 0;
}

// ---- views and queries --------------------------------------------------------------------------

namespace {

// Copies pointers, not scores, so a view is good only until the model is dropped or replaced.
// Bigram fields are left untouched for a unigram model; the caller has to initialise the view.
template <class View>
void lm_fill_bigram_part(const trvd::LmInfo& info, View* out) {
  out->word_num = info.word_num;
  out->uni_prob = info.uni_prob;
  out->uni_bow = info.uni_bow;
  if (info.lm_type >= 2) {
    out->bi_num = info.bi_num;
    out->bi_start = info.bi_start;
    out->bi_w2 = info.bi_w2;
    out->bi_prob = info.bi_prob;
    out->bi_bow = info.bi_bow;
  }
}

}  // namespace

int trvd_lm_res::assign_to(trvd::LmBigramView* view) {
  if (!view) return scom::ret_code(scom::ec::null_pointer);
  if (info_.lm_type < 1) return -1;
  lm_fill_bigram_part(info_, view);
  return 0;
}

// A model of lower order also returns 0 but leaves the trigram fields as they were; -1 is returned
// when no model is held.
int trvd_lm_res::assign_to(trvd::LmTrigramView* view) {
  if (!view) return scom::ret_code(scom::ec::null_pointer);
  if (info_.lm_type < 1) return -1;
  lm_fill_bigram_part(info_, view);
  if (info_.lm_type == 3) {
    view->tri_num = info_.tri_num;
    view->tri_bi_start = info_.tri_bi_start;
    view->tri_w2_list = info_.tri_w2_list;
    view->tri_start = info_.tri_start;
    view->tri_w3 = info_.tri_w3;
    view->tri_prob = info_.tri_prob;
  }
  return 0;
}

namespace {

std::int32_t lm_get(const std::int32_t* a, std::int64_t i) { return trvd::rd<std::int32_t>(a, static_cast<std::size_t>(i)); }

// Position of key among ids[lo, hi) (sorted), or -1.
std::int64_t lm_find(const std::int32_t* ids, std::int64_t lo, std::int64_t hi, std::int32_t key) {
  // Binary search over the half-open range, so an empty range gives -1 at once. It needs ascending
  // ids within the range. With ids 3 5 9 at positions 10 to 12, key 5 gives 11 and key 4 gives -1.
  while (lo < hi) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    const std::int32_t x = lm_get(ids, mid);
    if (x == key) return mid;
    if (x < key) lo = mid + 1;
    else hi = mid;
  }
  return -1;
}

}  // namespace

std::int32_t trvd_lm_res::score1(std::int32_t w) const {
  return info_.lm_type >= 1 && w >= 0 && w < info_.word_num ? lm_get(info_.uni_prob, w) : trvd::NO_SCORE;
}

// The result is a position in the bigram arrays and, for order 3, also the index into tri_start,
// which is how trigram_at finds the successors. w2 needs no range check: an id the model lacks is
// simply not found.
std::int64_t trvd_lm_res::bigram_at(std::int32_t w1, std::int32_t w2) const {
  if (info_.lm_type < 2 || w1 < 0 || w1 >= info_.word_num) return -1;
  return lm_find(info_.bi_w2, lm_get(info_.bi_start, w1), lm_get(info_.bi_start, w1 + 1), w2);
}

// j must come from bigram_at; its -1 is accepted, so the two calls can be chained without a test
// between them.
std::int64_t trvd_lm_res::trigram_at(std::int64_t j, std::int32_t w3) const {
  if (info_.lm_type < 3 || j < 0) return -1;
  return lm_find(info_.tri_w3, lm_get(info_.tri_start, j), lm_get(info_.tri_start, j + 1), w3);
}

// A stored bigram wins; otherwise the weight of w1 is added to the unigram score of w2. With a
// weight of -64 and a unigram score of -512 the result is -576, that is -2.25. A w1 outside the
// model has no weight, so the plain unigram score is returned.
std::int32_t trvd_lm_res::score2(std::int32_t w1, std::int32_t w2) const {
  if (w1 < 0 || w1 >= info_.word_num || info_.lm_type < 2) {
    if (info_.lm_type >= 1 && w1 >= 0 && w1 < info_.word_num) return lm_add(score1(w2), lm_get(info_.uni_bow, w1));
    return score1(w2);
  }
  const std::int64_t j = bigram_at(w1, w2);
  if (j >= 0) return lm_get(info_.bi_prob, j);
  return lm_add(score1(w2), lm_get(info_.uni_bow, w1));
}

// Backs off one word at a time through score2. If the trigram is missing but (w1, w2) exists with
// weight -128, and score2 gives -576, the result is -704, or -2.75. If (w1, w2) is missing too,
// there is no weight to add. merge relies on this to score n-grams that only one of its two models
// holds.
std::int32_t trvd_lm_res::score3(std::int32_t w1, std::int32_t w2, std::int32_t w3) const {
  const std::int64_t j = w1 >= 0 && w1 < info_.word_num ? bigram_at(w1, w2) : -1;
  if (j < 0 || info_.lm_type < 3) {
    if (j >= 0) return lm_add(score2(w2, w3), lm_get(info_.bi_bow, j));
    return score2(w2, w3);
  }
  const std::int64_t k = trigram_at(j, w3);
  if (k >= 0) return lm_get(info_.tri_prob, k);
  return lm_add(score2(w2, w3), lm_get(info_.bi_bow, j));
}

std::int32_t trvd_lm_res::id_of(const char* word) const { return word && dict_ ? dict_->word_to_id(word) : -1; }

double trvd_lm_res::uni_prob(const char* w) {
  const std::int32_t id = id_of(w);
  return id < 0 ? k_lm_unknown : lm_conv(score1(id));
}

double trvd_lm_res::uni_bow(const char* w) {
  const std::int32_t id = id_of(w);
  if (id < 0) return k_lm_unknown;
  // A word the dictionary has but the model lacks gets weight 0, log10 of 1, which changes nothing
  // when added.
  if (info_.lm_type < 1 || id >= info_.word_num) return 0;
  return lm_conv(lm_get(info_.uni_bow, id));
}

double trvd_lm_res::bi_prob(const char* w1, const char* w2) {
  const std::int32_t a = id_of(w1), b = id_of(w2);
  return a < 0 || b < 0 ? k_lm_unknown : lm_conv(score2(a, b));
}

double trvd_lm_res::tri_prob(const char* w1, const char* w2, const char* w3) {
  const std::int32_t a = id_of(w1), b = id_of(w2), c = id_of(w3);
  return a < 0 || b < 0 || c < 0 ? k_lm_unknown : lm_conv(score3(a, b, c));
}

// Tests for a stored n-gram without backing off. The first null among w2 and w3 ends the test at
// that length, so a null w2 means w3 is not looked at.
int trvd_lm_res::contains(const char* w1, const char* w2, const char* w3) {
  const std::int32_t a = id_of(w1);
  if (a < 0 || info_.lm_type < 1 || a >= info_.word_num) return 0;
  if (!w2) return 1;
  const std::int32_t b = id_of(w2);
  const std::int64_t j = b < 0 ? -1 : bigram_at(a, b);
  if (j < 0) return 0;
  if (!w3) return 1;
  const std::int32_t c = id_of(w3);
  return c >= 0 && trigram_at(j, c) >= 0 ? 1 : 0;
}

// ---- ARPA text ------------------------------------------------------------------------------------

int trvd_lm_res::save_to_txt(const char* path) {
  const int order = info_.lm_type;
  if (order < 1 || order > 3) {
    log_error("trvd_lm_res::save_to_txt Don't support this type \"%d-gram\"", order);
    return scom::ret_code(scom::ec::not_supported);
  }
  std::FILE* f = path ? res_fopen(path, "w+") : nullptr;
  if (!f) return scom::ret_code(scom::ec::write_file);
  // The two limits and NO_SCORE are markers rather than measured scores; they are written as -99,
  // the usual ARPA value for a zero probability.
  auto val = [](std::int32_t v) {
    return v == trvd::NO_SCORE || v == trvd::SCORE_LIMIT || v == -trvd::SCORE_LIMIT ? -99.0 : v / 256.0;
  };
  // Without a dictionary the ids cannot be named, so the file is still written but has "ERROR" in
  // place of each word.
  auto name = [&](std::int32_t id) { return dict_ ? dict_->id_to_word(id) : "ERROR"; };
  const std::int32_t W = info_.word_num;
  // The unigram count holds the three special entries (a damaged head may hold anything).
  std::fprintf(f, "\\data\\\nngram 1=%lld\n", static_cast<long long>(info_.uni_num) - 3);
  if (order >= 2) std::fprintf(f, "ngram 2=%d\n", info_.bi_num);
  if (order == 3) std::fprintf(f, "ngram 3=%d\n", info_.tri_num);
  std::fprintf(f, "\n\\1-grams:\n");
  // Ids 0 to 2 are the special entries left out of the count above: a uni_num of 1003 is announced
  // as 1000, and the listing starts at 3.
  for (std::int32_t w = 3; w < W; ++w)
    std::fprintf(f, "%f\t%s\t%f\n", val(lm_get(info_.uni_prob, w)), name(w), val(lm_get(info_.uni_bow, w)));
  if (order >= 2) {
    std::fprintf(f, "\n\\2-grams:\n");
    for (std::int32_t w1 = 3; w1 < W; ++w1) {
      for (std::int64_t j = lm_get(info_.bi_start, w1); j < lm_get(info_.bi_start, w1 + 1); ++j)
        std::fprintf(f, "%f\t%s %s\t%f\n", val(lm_get(info_.bi_prob, j)), name(w1), name(lm_get(info_.bi_w2, j)),
                     val(lm_get(info_.bi_bow, j)));
    }
  }
  if (order == 3) {
    std::fprintf(f, "\n\\3-grams:\n");
    // A trigram entry stores its third word alone; the first two come from the loops, w1 from the
    // start table and w2 from bigram j. The highest order has no backoff column.
    for (std::int32_t w1 = 3; w1 < W; ++w1) {
      for (std::int64_t j = lm_get(info_.bi_start, w1); j < lm_get(info_.bi_start, w1 + 1); ++j) {
        for (std::int64_t k = lm_get(info_.tri_start, j); k < lm_get(info_.tri_start, j + 1); ++k)
          std::fprintf(f, "%f\t%s %s %s\n", val(lm_get(info_.tri_prob, k)), name(w1), name(lm_get(info_.bi_w2, j)),
                       name(lm_get(info_.tri_w3, k)));
      }
    }
  }
  std::fprintf(f, "\n\\end\\\n");
  // Buffered text may reach the disk only at this point, so a failing close is reported as a
  // failed write.
  return std::fclose(f) == 0 ? 0 : scom::ret_code(scom::ec::write_file);
}

}  // namespace sres
