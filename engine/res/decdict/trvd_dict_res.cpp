/*
 * Holds a dictionary in three linked forms: the static blob, a hashed table of its words, and an
 * instance inside the decoder library. Loading a binary image checks it, stores the blob and
 * builds the table, while the instance for recognition comes from clone_from, which loads the blob
 * into the library. add_new_words then appends to that instance and to local lists, whose ids
 * follow the blob's. assign_to has the library write out its dynamic data and points a decoder
 * record into that buffer. A text resource merely records the dictionary's path until
 * SaveToBinaryFile compiles it.
 */
#include "engine/res/decdict/trvd_dict_res.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>

#include "engine/framework/log.h"
#include "engine/res/acoustic/hmm_res_i.h"

namespace sres {

namespace {

// Bytes per reading in the fixed table handed to AppendWord, terminating NUL included.
constexpr int k_pron_slot = 768;
constexpr int k_pron_slots = 20;

// Widened to 64 bits so that sums and products such as 12 * W in the checks cannot overflow.
std::int64_t dict_word(const std::uint8_t* blob, int k) { return trvd::rd<std::int32_t>(blob, static_cast<std::size_t>(k)); }

// The vowel phones of a reading (ARPAbet names, stress marks and letter case ignored).
bool dict_is_vowel(std::string phone) {
  static const std::set<std::string> vowels = {"aa", "ae", "ah", "ao", "aw", "ax", "axr", "ay", "eh", "er",
                                               "ey", "ih", "ix", "iy", "ow", "oy", "uh", "uw", "ux"};
  while (!phone.empty() && std::isdigit(static_cast<unsigned char>(phone.back()))) phone.pop_back();
  for (char& c : phone) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The stress digit is gone and the case lowered by now, so "AH0" is looked up as "ah" and counts
  // as a vowel.
  return vowels.count(phone) != 0;
}

// Splits the reading at white space: "HH AH0 L OW1" has the vowels AH0 and OW1 and gives 2.
int dict_vowels_of_text(const std::string& reading) {
  std::istringstream phones(reading);
  std::string phone;
  int n = 0;
  while (phones >> phone) n += dict_is_vowel(phone) ? 1 : 0;
  return n;
}

}  // namespace

trvd_dict_res::trvd_dict_res(decdictres_lib* lib) : lib_(lib) { set_type(k_trvd_dict_type); }

trvd_dict_res::~trvd_dict_res() { release_instance(); }

// May be called repeatedly, since the handle is null afterwards and a null handle is skipped.
void trvd_dict_res::release_instance() {
  if (handle_ && lib_ && lib_->has(decdictres_lib::res_uninitialize)) lib_->Uninitialize()(&handle_);
  handle_ = nullptr;
}

// Leaves a live handle as it is: the new model reaches the decoder library when new_instance next
// runs, for example through reload_instance.
int trvd_dict_res::set_hmm_res(hmm_res_i* hmm) EXCLUDES(lock_) {
  vek::MutexLock hold(lock_);
  hmm_ = hmm;
  return 0;
}

// Points into the head record rather than to a copy, so the text changes when the head is read or
// stamped again.
const char* trvd_dict_res::language_name() {
  return reinterpret_cast<const char*>(head_.record()) + trvd_dict_res_head::name_at;
}
const char* trvd_dict_res::language_code() {
  return reinterpret_cast<const char*>(head_.record()) + trvd_dict_res_head::code_at;
}

// Replaces the decoder instance with a fresh one that has no dictionary yet; who is the caller's
// name for the log. The library and model are checked before the old instance is released, so a
// failed check leaves that one in place.
int trvd_dict_res::new_instance(const char* who) {
  if (!lib_ || !lib_->has(decdictres_lib::res_initialize)) {
    log_error("trvd_dict_res::%s loading \"Trellisres.dll\" is failed!", who);
    return scom::ret_code(scom::ec::load_module_failed);
  }
  if (!hmm_ || !hmm_->GetACHMMSet() || !hmm_->GetACHMMPhone()) {
    log_error("trvd_dict_res::%s no HMM set with a decoder model, call set_hmm_res first!", who);
    return scom::ret_code(scom::ec::load_resource);
  }
  release_instance();
  const std::int32_t rc = lib_->Initialize()(&handle_, hmm_->GetACHMMSet(), hmm_->GetACHMMPhone());
  if (rc != 0) {
    // A handle from a failed initialisation is dropped, so release_instance will not pass it to
    // Uninitialize.
    handle_ = nullptr;
    log_error("trvd_dict_res::%s trellis res init failed! trvd error code[0x%x].", who, static_cast<unsigned>(rc));
    return scom::ret_code(scom::ec::load_resource);
  }
  return 0;
}

// Takes the path under "dict_name" from the text head and reads no words; load_from_txt does that
// when the resource is saved. With read_head false the head record is left as it was.
int trvd_dict_res::LoadFromTextFile(const char* path, bool read_head) {
  if (!path) return scom::ret_code(scom::ec::invalid_arg);
  if (read_head) {
    int rc = head_.read_txt(path);
    if (rc == 0) rc = LoadExternPropertyFromTextFile(static_cast<std::FILE*>(data_file(nullptr)));
    if (rc != 0) {
      log_error("trvd_dict_res::LoadFromTextFile cannot read the text head of \"%s\", ret = %d.", path, rc);
      return rc;
    }
  }
  std::FILE* own = nullptr;
  std::FILE* f = static_cast<std::FILE*>(data_file(nullptr));
  // own is set when this method opens the file itself, so that a file belonging to the
  // configuration is not closed below. If the open fails, f is null and trvd_head_key answers -1.
  if (!f || cfg_.mode() != res_mode_text) f = own = res_fopen(path, "rb");
  std::string value;
  const int rc = trvd_head_key(f, "dict_name", &value);
  if (own) std::fclose(own);
  if (rc != 0) {
    log_error("trvd_dict_res::LoadFromTextFile resource %s has no \"dict_name\" in its head.", name());
    return rc;
  }
  text_path_ = value;
  data_loaded_ = true;
  return 0;
}

// Makes a new instance, has it read the dictionary file and then build the lexicon tree from what
// it read. The order matters, as the second call gets no path and works on the same handle.
int trvd_dict_res::load_from_txt(const char* path) {
  if (const int rc = new_instance("LoadFromTextFile")) return rc;
  if (!lib_->has(decdictres_lib::res_read)) {
    log_error("trvd_dict_res::LoadFromTextFile loading \"Trellisres.dll\" is failed!");
    return scom::ret_code(scom::ec::load_module_failed);
  }
  std::int32_t rc = lib_->Read()(handle_, 0, path);
  if (rc != 0) {
    log_error("trvd_dict_res::LoadFromTextFile trellis res read dict file failed! trvd error code[0x%x].",
              static_cast<unsigned>(rc));
    return scom::ret_code(scom::ec::load_resource);
  }
  rc = lib_->Read()(handle_, 4, nullptr);
  if (rc != 0) {
    log_error("trvd_dict_res::SaveToBinaryFile trellis res build lexicon tree failed! trvd error code[0x%x].",
              static_cast<unsigned>(rc));
    return scom::ret_code(scom::ec::load_resource);
  }
  return 0;
}

// Compiles the text dictionary through the library, keeps the result as the static blob and writes
// it behind a stamped head. LoadFromTextFile must have supplied the path first.
int trvd_dict_res::SaveToBinaryFile(const char* path, bool, bool) {
  if (!lib_ || !lib_->has(decdictres_lib::res_get_size) || !lib_->has(decdictres_lib::res_write)) {
    log_error("trvd_dict_res::SaveToBinaryFile loading \"Trellisres.dll\" is failed!");
    return scom::ret_code(scom::ec::load_module_failed);
  }
  if (const int rc = load_from_txt(text_path_.c_str())) {
    log_error("trvd_dict_res::SaveToBinaryFile load_from_txt \"%s\" is failed!", text_path_.c_str());
    return rc;
  }
  std::int32_t length = 0;
  std::int32_t rc = lib_->GetSize()(handle_, 0, &length);
  // A static dictionary of zero bytes counts as a failure here, whereas update accepts zero for
  // the dynamic data.
  if (rc != 0 || length <= 0) {
    log_error("trvd_dict_res::SaveToBinaryFile trellis res get static dict data size failed! trvd error code[0x%x].",
              static_cast<unsigned>(rc));
    return scom::ret_code(scom::ec::resource_missing);
  }
  std::vector<std::uint8_t> blob(static_cast<std::size_t>(length));
  rc = lib_->Write()(handle_, 0, blob.data(), &length);
  if (rc != 0) {
    log_error("trvd_dict_res::SaveToBinaryFile trellis res get static dict data failed! trvd error code[0x%x].",
              static_cast<unsigned>(rc));
    return scom::ret_code(scom::ec::resource_missing);
  }
  // The old blob is replaced only now, so a failure in the library calls above leaves it
  // unchanged.
  static_ = std::move(blob);
  unsigned char* rec = head_.record();
  // This head has an extra word at 392 before its two texts. trvd_stamp_head writes the texts from
  // 396 on and would leave old bytes here.
  std::memset(rec + 392, 0, 4);
  trvd_stamp_head(head_, trvd_dict_res_head::name_at, trvd_dict_res_head::code_at,
                  static_cast<std::int64_t>(static_.size()), k_trvd_dict_type, "trvd_dict");
  if (trvd_write_file(path, head_, static_.data(), static_cast<std::int64_t>(static_.size())) != 0) {
    log_error("trvd_dict_res::SaveToBinaryFile Cannot write file - %s\n", path ? path : "");
    return scom::ret_code(scom::ec::write_file);
  }
  build_word2id_map();
  return 0;
}

int trvd_dict_res::LoadFromBinaryFile(const char* path, bool) {
  std::vector<std::uint8_t> image;
  if (trvd_read_file(path, &image) != 0) {
    log_error("trvd_dict_res::LoadFromBinaryFile Cannot open the binary file \"%s\" for loading static data",
              path ? path : "");
    return scom::ret_code(scom::ec::read_file);
  }
  // trvd_read_file reports success for an empty file, so that case needs its own test.
  if (image.empty()) {
    log_error("trvd_dict_res::LoadFromBinaryFile read file \"%s\" is empty.", path);
    return scom::ret_code(scom::ec::fail);
  }
  // The image still starts with the 1024 head bytes; true tells take_blob to split them off.
  const int rc = take_blob(std::move(image), true);
  data_loaded_ = rc == 0;
  return rc;
}

// Checks counts, offsets and word order before an image is accepted, because build_word2id_map and
// unit_count index the blob by these values without testing them again.
int trvd_dict_res::check_blob(const std::uint8_t* blob, std::int64_t size) {
  if (!blob || size < 4 * trvd::DH_COUNT) return scom::ret_code(scom::ec::res_data_conflict);
  auto h = [&](int k) { return dict_word(blob, k); };
  const std::int64_t W = h(trvd::DH_WORD_COUNT), P = h(trvd::DH_PRN_COUNT), names = h(trvd::DH_NAME_SIZE);
  const std::int64_t phone_ids = h(trvd::DH_PHONE_ID_COUNT);
  // With size 120, an offset of 100 and a length of 24 end at 124 and are refused; an end at
  // exactly 120 passes.
  auto inside = [&](std::int64_t off, std::int64_t bytes) { return off >= 0 && bytes >= 0 && off + bytes <= size; };
  // The factors are the record sizes in bytes: 12 for a word, 16 for a pronunciation, 12 for its
  // phone record and 2 for a phone id. Phone records are counted by P because each pronunciation
  // has one.
  if (W < 0 || P < 0 || names < 0 || phone_ids < 0 || !inside(h(trvd::DH_WORD_OFF), 12 * W) ||
      !inside(h(trvd::DH_PRN_OFF), 16 * P) || !inside(h(trvd::DH_NAME_OFF), names) ||
      !inside(h(trvd::DH_FIRST_OFF), h(trvd::DH_FIRST_SIZE)) || !inside(h(trvd::DH_PHONE_REC_OFF), 12 * P) ||
      !inside(h(trvd::DH_PHONE_ID_OFF), 2 * phone_ids))
    return scom::ret_code(scom::ec::res_data_conflict);
  const std::uint8_t* words = blob + h(trvd::DH_WORD_OFF);
  const std::uint8_t* prns = blob + h(trvd::DH_PRN_OFF);
  const std::uint8_t* recs = blob + h(trvd::DH_PHONE_REC_OFF);
  const char* pool = reinterpret_cast<const char*>(blob + h(trvd::DH_NAME_OFF));
  // The words' pronunciations follow one another in word order (a word's first pronunciation is
  // the one after the previous word's last), and each belongs to its word: a word index out of
  // that order would give a look-up another word's pronunciation.
  std::int64_t next_prn = 0;
  for (std::int64_t j = trvd::RESERVED_WORDS; j < W; ++j) {
    const auto w = trvd::rd<trvd::WordInfo>(words, static_cast<std::size_t>(j));
    // first_prn counts from behind the reserved entries, so a stored 0 means record
    // RESERVED_WORDS. The sum is made in 64 bits, which keeps a huge stored value from wrapping.
    const std::int64_t prn = std::int64_t{w.first_prn} + trvd::RESERVED_WORDS;
    if (w.name_offset < 0 || w.name_len < 0 || std::int64_t{w.name_offset} + w.name_len > names || prn < 0 ||
        w.prn_count < 1 || prn + w.prn_count > P)
      return scom::ret_code(scom::ec::res_data_conflict);
    // A name is text: a NUL inside it would name another word to every caller.
    if (std::memchr(pool + w.name_offset, '\0', static_cast<std::size_t>(w.name_len)) != nullptr)
      return scom::ret_code(scom::ec::res_data_conflict);
    // Words with 2, 1 and 3 pronunciations must store first_prn 0, 2 and 3; the loop then checks
    // that each of those records names word j as its owner.
    bool in_order = w.first_prn == next_prn;
    for (std::int64_t k = prn; in_order && k < prn + w.prn_count; ++k)
      in_order = trvd::rd<trvd::WordPrnInfo>(prns, static_cast<std::size_t>(k)).word_id == j;
    if (!in_order) {
      log_error("trvd_dict_res::LoadFromMemory the word index is out of order at word %lld.", static_cast<long long>(j));
      return scom::ret_code(scom::ec::res_data_conflict);
    }
    next_prn += w.prn_count;
    // The phone span is checked for the word's first pronunciation, the one that the word table
    // and unit_count read.
    const auto p = trvd::rd<trvd::PrnPhoneInfo>(recs, static_cast<std::size_t>(prn));
    if (p.phone_count < 0 || p.phone_pos < 0 || std::int64_t{p.phone_pos} + p.phone_count > phone_ids)
      return scom::ret_code(scom::ec::res_data_conflict);
  }
  return 0;
}

// Works on a copy, so the caller may release its buffer after the call. read_head tells whether
// the data starts with the 1024-byte head.
int trvd_dict_res::LoadFromMemory(const void* data, std::int64_t size, bool read_head) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (!bytes || size <= 0) return scom::ret_code(scom::ec::null_pointer);
  return take_blob(std::vector<std::uint8_t>(bytes, bytes + size), read_head);
}

// Checks the image before changing anything, so a refused one leaves the head, the blob and the
// word table as they were.
int trvd_dict_res::take_blob(std::vector<std::uint8_t> image, bool read_head) {
  const std::int64_t size = static_cast<std::int64_t>(image.size());
  const std::int64_t skip = read_head ? static_cast<std::int64_t>(k_trvd_head_bytes) : 0;
  // The size test must come first: it keeps the pointer within the image and the remaining length
  // from going negative.
  if (size < skip || check_blob(image.data() + skip, size - skip) != 0) {
    log_error("trvd_dict_res::LoadFromMemory the dictionary data does not fit its %lld bytes.",
              static_cast<long long>(size));
    return scom::ret_code(scom::ec::res_data_conflict);
  }
  // The head has to be copied out before the erase below removes it; an image of 6024 bytes leaves
  // a blob of 5000.
  if (read_head) head_.take_raw(image.data(), k_trvd_head_bytes);
  image.erase(image.begin(), image.begin() + skip);
  static_ = std::move(image);
  build_word2id_map();
  return 0;
}

namespace {
std::size_t name_hash(std::string_view name) { return std::hash<std::string_view>{}(name); }
}  // namespace

void trvd_dict_words::reserve(std::size_t count, std::size_t pool_bytes) {
  at.reserve(count);
  phones.reserve(count);
  pool.reserve(pool_bytes);
  // The slot count is a power of two, so that a mask can replace the modulo, and at least twice
  // the word count, so that probes stay short. For 20 words it goes 16, 32, 64.
  std::size_t n = 16;
  while (n < 2 * count) n *= 2;
  if (n > slots.size()) {
    // A name's slot depends on the table size, so growing means placing the names again. Unnamed
    // words have the lowest ids and are left out, which keeps them unfindable.
    slots.assign(n, -1);
    for (std::size_t id = unnamed_; id < at.size(); ++id) {
      std::size_t i = name_hash(word(id)) & (n - 1);
      while (slots[i] >= 0) i = (i + 1) & (n - 1);
      slots[i] = static_cast<std::int32_t>(id);
    }
  }
}

// Doubling the word count at least doubles the slots whenever add finds the table half full; the
// minimum of 8 words gives an empty table 16 slots.
void trvd_dict_words::grow() { reserve(std::max<std::size_t>(at.size() * 2, 8), pool.size()); }

// Probes from the hashed slot onward and wraps at the end. An empty slot proves the name absent,
// and the loop ends because add keeps at least half the slots free.
int trvd_dict_words::find(std::string_view name) const {
  if (slots.empty()) return -1;
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = name_hash(name) & mask;; i = (i + 1) & mask) {
    const std::int32_t id = slots[i];
    if (id < 0) return -1;
    if (word(static_cast<std::size_t>(id)) == name) return id;
  }
}

// Gives the word an id but no slot. It must run before the first add, because rehashing treats the
// first unnamed_ ids as the unnamed ones.
void trvd_dict_words::add_unnamed(std::string_view name, int phone_count) {
  at.push_back(static_cast<std::uint32_t>(pool.size()));
  pool.append(name).push_back('\0');
  phones.push_back(phone_count);
  ++unnamed_;
}

// Appends the word under the next id, or returns false and changes nothing when the name is
// already there.
bool trvd_dict_words::add(std::string_view name, int phone_count) {
  // Growing must come before the probe, since it changes the mask and the slots. With 16 slots the
  // ninth word triggers it: 2 * 9 is more than 16.
  if (2 * (at.size() + 1) > slots.size()) grow();
  const std::size_t mask = slots.size() - 1;
  std::size_t i = name_hash(name) & mask;
  for (; slots[i] >= 0; i = (i + 1) & mask)
    if (word(static_cast<std::size_t>(slots[i])) == name) return false;
  slots[i] = static_cast<std::int32_t>(at.size());
  // Words are kept as offsets into the pool, which stay valid when the string reallocates; the
  // offset must be taken before the name is appended.
  at.push_back(static_cast<std::uint32_t>(pool.size()));
  pool.append(name).push_back('\0');
  phones.push_back(phone_count);
  return true;
}

// Rebuilds the word table from the static blob and forgets the appended words, whose ids were
// counted from the old table's size. A blob too short for its header gives just the reserved
// words.
int trvd_dict_res::build_word2id_map() {
  auto t = std::make_shared<trvd_dict_words>();
  added_ids_.clear();
  added_words_.clear();
  word2units_.clear();
  int rc = 0;
  const std::int64_t W = static_.size() < 4 * trvd::DH_COUNT ? 0 : dict_word(static_.data(), trvd::DH_WORD_COUNT);
  const std::uint8_t* blob = static_.data();
  const std::size_t count = static_cast<std::size_t>(std::max<std::int64_t>(W, trvd::RESERVED_WORDS));
  const std::size_t names = W > trvd::RESERVED_WORDS ? static_cast<std::size_t>(dict_word(blob, trvd::DH_NAME_SIZE)) : 0;
  t->reserve(count, names + count + 32);  // every name with its NUL
  // The reserved words: "NULL" is a name no look-up finds.
  t->add_unnamed("NULL", -1);
  // These come before the blob's words so that blob word j gets id j, which unit_count relies on.
  // With "NULL" they must therefore number exactly RESERVED_WORDS. The -1 stands for no phone
  // count.
  for (const char* reserved : {"sil", "sp", "<s>", "</s>"}) t->add(reserved, -1);
  if (W > trvd::RESERVED_WORDS) {
    const std::uint8_t* infos = blob + dict_word(blob, trvd::DH_WORD_OFF);
    const char* pool = reinterpret_cast<const char*>(blob + dict_word(blob, trvd::DH_NAME_OFF));
    const std::uint8_t* recs = blob + dict_word(blob, trvd::DH_PHONE_REC_OFF);
    for (std::int64_t j = trvd::RESERVED_WORDS; j < W; ++j) {
      const auto w = trvd::rd<trvd::WordInfo>(infos, static_cast<std::size_t>(j));
      const auto p = trvd::rd<trvd::PrnPhoneInfo>(recs, static_cast<std::size_t>(w.first_prn + trvd::RESERVED_WORDS));
      // A repeated name ends the build: skipping it would shift the ids of the words behind it
      // away from their blob positions.
      if (!t->add(std::string_view(pool + w.name_offset, static_cast<std::size_t>(w.name_len)), p.phone_count)) {
        log_error("trvd_dict_res::build_word2id_map word name is wrong!\n");
        rc = scom::ret_code(scom::ec::res_create_failed);
        break;
      }
    }
  }
  blob_words_ = std::move(t);
  // Lets clone_from and reload_instance reuse this table instead of hashing the names again.
  words_match_blob_ = true;
  return rc;
}

int trvd_dict_res::word_count() {
  return static_cast<int>((blob_words_ ? blob_words_->size() : 0) + added_words_.size());
}

// Puts the blob into a new decoder instance and brings the word table in line with it. same_words
// must be a table built from these same bytes; null makes the method build one from static_.
int trvd_dict_res::load_2_trvd(const std::uint8_t* blob, std::int64_t size,
                               std::shared_ptr<const trvd_dict_words> same_words) {
  if (!lib_ || !lib_->has(decdictres_lib::res_load)) {
    log_error("trvd_dict_res::load_2_trvd loading \"Trellisres.dll\" is failed!");
    return scom::ret_code(scom::ec::load_module_failed);
  }
  if (const int rc = new_instance("load_2_trvd")) return rc;
  const std::int32_t rc = lib_->Load()(handle_, 0, blob, static_cast<std::int32_t>(size));
  if (rc != 0) {
    log_error("trvd_dict_res::load_2_trvd trellis res load static dict data failed! trvd error code[0x%x].",
              static_cast<unsigned>(rc));
    release_instance();  // an instance without a dictionary would only fail later
    return scom::ret_code(scom::ec::load_resource);
  }
  // Even with a ready table the appended words are cleared, because the new instance knows just
  // the words of the blob.
  if (same_words) {
    blob_words_ = std::move(same_words);
    words_match_blob_ = true;
    added_ids_.clear();
    added_words_.clear();
    word2units_.clear();
  } else if (const int built = build_word2id_map()) {
    log_error("trvd_dict_res::load_2_trvd build_word2id_map failed!");
    release_instance();
    return built;
  }
  return 0;
}

// Copies the source's blob and text path and makes an instance of its own from them. Words
// appended to the source are not taken over.
int trvd_dict_res::clone_from(trvd_dict_res_i* source) {
  // The cast gives null both for a null source and for another implementation of the interface, so
  // one test covers the two.
  auto* from = dynamic_cast<trvd_dict_res*>(source);
  if (!from) {
    log_error("trvd_dict_res::clone lexnet_rhs is NULL!");
    return scom::ret_code(scom::ec::null_pointer);
  }
  // Cloning onto itself is a plain reload. It must leave before words_match_blob_ is cleared
  // below, since source and target share that flag here.
  if (from == this)
    return load_2_trvd(static_.data(), static_cast<std::int64_t>(static_.size()), words_match_blob_ ? blob_words_ : nullptr);
  // A copy given its own model (an instance's, maybe a user's adapted copy) keeps it: the source
  // is shared by every instance and is only read here.
  if (!hmm_) hmm_ = from->hmm_;
  static_ = from->static_;
  text_path_ = from->text_path_;
  // The present table belongs to the former blob. If the load fails the flag stays false, and the
  // old table will not be passed off as matching.
  words_match_blob_ = false;
  // The source's blob words built from the blob just copied are shared, not built again.
  return load_2_trvd(static_.data(), static_cast<std::int64_t>(static_.size()),
                     from->words_match_blob_ ? from->blob_words_ : nullptr);
}

// Returns to the plain blob: the fresh instance has none of the appended words. If loading fails
// the handle stays null, and a further reload is refused until the dictionary is cloned again.
int trvd_dict_res::reload_instance() {
  if (!handle_) {
    log_error("trvd_dict_res::reload res inst is NULL, clone the dictionary first!");
    return scom::ret_code(scom::ec::load_resource);
  }
  release_instance();
  return load_2_trvd(static_.data(), static_cast<std::int64_t>(static_.size()), words_match_blob_ ? blob_words_ : nullptr);
}

// Appends one word with its readings to the decoder instance and mirrors it in the local lists. A
// caller adding several words can pass finish as false until the last one. is_new becomes true
// when the library reports the word as added.
int trvd_dict_res::add_new_words(const char* word, const std::vector<std::string>& prons, bool* is_new, bool finish) {
  if (is_new) *is_new = false;
  if (!lib_ || !lib_->has(decdictres_lib::res_append_word) || !lib_->has(decdictres_lib::res_finish_appending)) {
    log_error("trvd_dict_res::add_new_words loading \"Trellisres.dll\" is failed!");
    return scom::ret_code(scom::ec::load_module_failed);
  }
  if (!handle_) {
    log_error("trvd_dict_res::add_new_words res inst is NULL, clone the dictionary first!");
    return scom::ret_code(scom::ec::load_resource);
  }
  if (!word) return scom::ret_code(scom::ec::invalid_arg);
  // At most 20 readings go to the library; of 23, the first 20 are used.
  const std::size_t count = std::min<std::size_t>(prons.size(), k_pron_slots);
  // Reading i starts at byte i * 768, so the third is at 1536. The zero fill ends each text and
  // leaves unused slots empty.
  std::vector<char> slots(static_cast<std::size_t>(k_pron_slot) * k_pron_slots, '\0');
  for (std::size_t i = 0; i < count; ++i) {
    // A reading of 767 characters still leaves room for its NUL; one of 768 is refused.
    if (prons[i].size() >= static_cast<std::size_t>(k_pron_slot)) {
      log_error("trvd_dict_res::add_new_words the vocabulary of %s is too long! %s", word, prons[i].c_str());
      return scom::ret_code(scom::ec::ex_paper_content);
    }
    std::memcpy(slots.data() + i * k_pron_slot, prons[i].data(), prons[i].size());
  }
  std::uint8_t added = 0;
  std::int32_t rc = lib_->AppendWord()(handle_, word, slots.data(), static_cast<std::int32_t>(count), &added);
  if (rc != 0) {
    log_error("trvd_dict_res::update trellis res appending new word(%s) failed! trvd error code[0x%x].", word,
              static_cast<unsigned>(rc));
    return scom::ret_code(scom::ec::load_resource);
  }
  if (finish) {
    rc = lib_->FinishAppending()(handle_);
    if (rc != 0) {
      log_error("trvd_dict_res::update trellis res finish appending new words failed! trvd error code[0x%x].",
                static_cast<unsigned>(rc));
      return scom::ret_code(scom::ec::load_resource);
    }
  }
  if (added) {
    // The id must be taken before the push_back below raises word_count: with 1000 words in the
    // table and 2 appended, the new word gets 1002.
    added_ids_[word] = word_count();
    added_words_.push_back(word);
    // The blob has no record of an appended word, so the vowel count that unit_count needs is kept
    // here, taken from the first reading.
    if (count > 0) word2units_[word] = dict_vowels_of_text(prons[0]);
    if (is_new) *is_new = true;
  }
  return 0;
}

// Asks the instance for the size of its dynamic dictionary and has it written into dyn_, so that
// appended words show up there.
int trvd_dict_res::update() {
  if (!lib_ || !lib_->has(decdictres_lib::res_get_size) || !lib_->has(decdictres_lib::res_write)) {
    log_error("trvd_dict_res::update loading \"Trellisres.dll\" is failed!");
    return scom::ret_code(scom::ec::load_module_failed);
  }
  if (!handle_) {
    if (const int rc = new_instance("update")) return rc;
  }
  std::int32_t length = 0;
  std::int32_t rc = lib_->GetSize()(handle_, 1, &length);
  if (rc != 0 || length < 0) {
    log_error("trvd_dict_res::update trellis res get dynamic dict data size failed! trvd error code[0x%x].",
              static_cast<unsigned>(rc));
    return scom::ret_code(scom::ec::resource_missing);
  }
  // This may move or overwrite the buffer that assign_to pointed an earlier record at, so such a
  // record must be assigned again after an update.
  dyn_.assign(static_cast<std::size_t>(length), 0);
  rc = lib_->Write()(handle_, 1, dyn_.data(), &length);
  if (rc != 0) {
    log_error("trvd_dict_res::update trellis res get dynamic dict data failed! trvd error code[0x%x].",
              static_cast<unsigned>(rc));
    return scom::ret_code(scom::ec::resource_missing);
  }
  return 0;
}

// Refreshes the dynamic data first and then fills the record with pointers into dyn_; this object
// must outlive the record's use of them.
int trvd_dict_res::assign_to(trvd_inst* record) {
  if (!record) return scom::ret_code(scom::ec::null_pointer);
  if (const int rc = update()) {
    log_error("trvd_dict_res::assign_to update dynamic dict data failed!");
    return rc;
  }
  return assign_dec_dict(record, dyn_.data(), static_cast<std::int64_t>(dyn_.size()));
}

// Fills the record's counts and pointers without copying, so the blob must stay in place while the
// record is used.
int trvd_dict_res::assign_dec_dict(trvd_inst* record, const std::uint8_t* blob, std::int64_t size) {
  if (!record || !blob) return scom::ret_code(scom::ec::null_pointer);
  if (size < 4 * trvd::DDH_COUNT) return scom::ret_code(scom::ec::data_size);
  auto h = [&](int k) { return dict_word(blob, k); };
  const std::int64_t W = h(trvd::DDH_WORD_COUNT), P = h(trvd::DDH_PRN_COUNT), names = h(trvd::DDH_NAME_SIZE);
  // The size must cover the three tables together: 10 pronunciations, 8 words and 50 name bytes
  // need 160 + 96 + 50 = 306 bytes.
  if (W < 0 || P < 0 || names < 0 || size < P * 16 + W * 12 + names) return scom::ret_code(scom::ec::data_size);
  record->m_nPrnNum = static_cast<std::int32_t>(P);
  record->m_nWordNum = static_cast<std::int32_t>(W);
  record->m_nNamePoolSize = static_cast<std::int32_t>(names);
  record->m_pPrnInfo = reinterpret_cast<const trvd::WordPrnInfo*>(blob + h(trvd::DDH_PRN_OFF));
  record->m_pWordInfo = reinterpret_cast<const trvd::WordInfo*>(blob + h(trvd::DDH_WORD_OFF));
  record->m_pcWordNamePool = reinterpret_cast<const char*>(blob + h(trvd::DDH_NAME_OFF));
  // The header gives this table's size in bytes and its entries have two bytes each, so 40 bytes
  // make 20 entries.
  record->m_nRightCtxNum = static_cast<std::int32_t>(h(trvd::DDH_FIRST_SIZE) / 2);
  record->m_pRightCtx = reinterpret_cast<const std::int16_t*>(blob + h(trvd::DDH_FIRST_OFF));
  return 0;
}

// Ids run through the table first and then the appended words: with 1000 table words, index 1002
// is appended word 2. The pointer is not a copy and should not be kept across a rebuild or an
// append.
const char* trvd_dict_res::word_at(int index) {
  if (index < 0 || index >= word_count()) return nullptr;
  const std::size_t blob_count = blob_words_ ? blob_words_->size() : 0;
  const std::size_t i = static_cast<std::size_t>(index);
  return i < blob_count ? blob_words_->word(i) : added_words_[i - blob_count].c_str();
}

// An id out of range gives the text "ERROR" instead of the null pointer that word_at returns.
const char* trvd_dict_res::id_to_word(int id) {
  if (id < 0 || id >= word_count()) return "ERROR";
  return word_at(id);
}

// Gives -1 for null and for unknown names. The reserved "NULL" is unknown here too, although
// id_to_word returns it for id 0.
int trvd_dict_res::word_to_id(const char* word) {
  if (!word) return -1;
  // A word appended later takes its name over from the blob's.
  if (!added_ids_.empty()) {
    const auto it = added_ids_.find(word);
    if (it != added_ids_.end()) return it->second;
  }
  return blob_words_ ? blob_words_->find(word) : -1;
}

// Counts exist for table words alone; an appended word's id lies past the end of phones and gives
// -1, as the reserved words do.
int trvd_dict_res::word_phone_count(const char* word) {
  if (!word || std::strcmp(word, "<s>") == 0 || std::strcmp(word, "</s>") == 0) return -1;
  const int id = word_to_id(word);
  const std::vector<int>* phones = blob_words_ ? &blob_words_->phones : nullptr;
  return !phones || id < 0 || id >= static_cast<int>(phones->size()) ? -1 : (*phones)[static_cast<std::size_t>(id)];
}

// Counts the vowels of the word's first reading: from word2units_ for an appended word, otherwise
// from the phone ids in the blob.
int trvd_dict_res::unit_count(const char* word) {
  const int id = word_to_id(word);
  // Covers unknown words as well, whose id is -1.
  if (id < trvd::RESERVED_WORDS) return 0;
  const auto added = word2units_.find(word);
  if (added != word2units_.end()) return added->second;
  // A word of the blob: its first reading's phone ids, named by the HMM set's phone table.
  const trvd::AcPhoneTable* phones = hmm_ ? hmm_->GetACHMMPhone() : nullptr;
  if (!phones || !phones->names || static_.size() < 4 * trvd::DH_COUNT) return 0;
  const std::uint8_t* blob = static_.data();
  // An id past the blob's words belongs to a word appended without a reading, which has no entry
  // in word2units_.
  if (id >= dict_word(blob, trvd::DH_WORD_COUNT)) return 0;
  const auto w = trvd::rd<trvd::WordInfo>(blob + dict_word(blob, trvd::DH_WORD_OFF), static_cast<std::size_t>(id));
  const auto p = trvd::rd<trvd::PrnPhoneInfo>(blob + dict_word(blob, trvd::DH_PHONE_REC_OFF),
                                              static_cast<std::size_t>(w.first_prn + trvd::RESERVED_WORDS));
  const std::uint8_t* ids = blob + dict_word(blob, trvd::DH_PHONE_ID_OFF);
  int vowels = 0;
  for (std::int32_t k = 0; k < p.phone_count; ++k) {
    const std::int16_t ph = trvd::rd<std::int16_t>(ids, static_cast<std::size_t>(p.phone_pos + k));
    // A phone id outside the model's phone table has no name to test and adds nothing to the
    // count.
    if (ph >= 0 && ph < phones->phone_count) vowels += dict_is_vowel(phones->names[ph]) ? 1 : 0;
  }
  return vowels;
}

}  // namespace sres
