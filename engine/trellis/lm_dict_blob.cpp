// LmDict: the dictionary blobs (form 0 written and loaded, form 1 written for the decoder).
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "engine/trellis/blob_io.h"
#include "engine/trellis/lm_dict.h"
#include "engine/trellis/res_codes.h"
#include "platform/base/mutex.h"

namespace trellisres {

using trvd::rd;

// Converts the dictionary tables to and from one contiguous blob. Saving asks GetMemorySize for
// the room needed, fills a head of counts and offsets, then writes the arrays in that order.
// Loading runs the other way: check_blob validates the head and the stored indexes, the arrays are
// copied into a temporary Tables, construct_word_map attaches the name map, and adopt installs the
// result last. A process-wide cache, guarded by a mutex, lets repeated loads of the same words
// share one map.
int32_t LmDict::GetMemorySize(int32_t form, int32_t* size) const {
  if (!size) return kNullArg;
  if (!loaded_) {
    std::printf("LmDict::GetMemorySize m_pWordInfoPool,m_pWordPrnInfoPool,m_pcWordNamePool is NULL!\n");
    return kBadInput;
  }
  int64_t n = 0;
  if (form == 0) {
    n = trvd::dict_blob_size(words_.size(), prns_.size(), names_.size(), phone_ids_.size(), first_list_.size());
  } else if (form == 1) {
    n = trvd::dec_dict_blob_size(words_.size(), prns_.size(), names_.size(), first_list_.size());
  }
  // Head offsets are int32, so a larger blob could not be described.
  if (n > INT32_MAX) return kBadInput;
  *size = static_cast<int32_t>(n);
  return kOk;
}

int32_t LmDict::SaveToMemory(void* buf, int32_t size, int32_t form) {
  if (!buf) return kNullArg;
  int32_t need = 0;
  if (int32_t rc = GetMemorySize(form, &need); rc != kOk) return rc;
  if (size < need) {
    std::printf("LmDict::SaveToMemory buffer size is enough! need %d byte!\n", need);
    return kBufferSmall;
  }
  // For an unknown form GetMemorySize reports 0 bytes, and nothing is written.
  if (form != 0 && form != 1) return kOk;

  // Both forms begin alike: counts and offsets of the word, pronunciation and name arrays.
  const int32_t head_words = form == 0 ? static_cast<int32_t>(trvd::DH_COUNT) : static_cast<int32_t>(trvd::DDH_COUNT);
  const int32_t names = static_cast<int32_t>(names_.size());
  std::vector<int32_t> head(head_words);
  head[trvd::DH_WORD_COUNT] = word_count();
  // Offsets count bytes from the start of the blob, and each is the previous offset plus the
  // previous array's size: 12 bytes a word, 16 a pronunciation. With 6 words and 7 pronunciations,
  // form 0 puts pronunciations at 44 + 72 = 116 and names at 116 + 112 = 228.
  head[trvd::DH_WORD_OFF] = 4 * head_words;
  head[trvd::DH_PRN_COUNT] = prn_count();
  head[trvd::DH_PRN_OFF] = head[trvd::DH_WORD_OFF] + 12 * word_count();
  head[trvd::DH_NAME_OFF] = head[trvd::DH_PRN_OFF] + 16 * prn_count();
  head[trvd::DH_NAME_SIZE] = names;
  // The head stores this list's size in bytes, not entries; LoadFromMemory halves it again.
  const int32_t first_bytes = static_cast<int32_t>(2 * first_list_.size());
  if (form == 0) {
    head[trvd::DH_PHONE_REC_OFF] = head[trvd::DH_NAME_OFF] + names;
    head[trvd::DH_PHONE_ID_OFF] = head[trvd::DH_PHONE_REC_OFF] + 12 * prn_count();
    head[trvd::DH_PHONE_ID_COUNT] = static_cast<int32_t>(phone_ids_.size());
    head[trvd::DH_FIRST_OFF] = head[trvd::DH_PHONE_ID_OFF] + 2 * head[trvd::DH_PHONE_ID_COUNT];
    head[trvd::DH_FIRST_SIZE] = first_bytes;
  } else {
    // Form 1 carries no phone records or phone ids, so the first-phone list follows the names
    // directly.
    head[trvd::DDH_FIRST_OFF] = head[trvd::DDH_NAME_OFF] + names;
    head[trvd::DDH_FIRST_SIZE] = first_bytes;
  }
  auto* out = static_cast<unsigned char*>(buf);
  std::size_t at = 0;
  // The write order must match the offsets in the head; put_array moves `at` forward itself, while
  // the raw name copy needs it done by hand.
  put_array(out, at, head);
  put_array(out, at, words_);
  put_array(out, at, prns_);
  std::memcpy(out + at, names_.data(), names_.size());
  at += names_.size();
  if (form == 0) {
    put_array(out, at, prn_phones_);
    put_array(out, at, phone_ids_);
  }
  put_array(out, at, first_list_);
  return kOk;
}

// Head: counts not negative, offsets as the layout computes them, arrays inside the size (3).
// Body: every stored index inside the array it points into (-1).
int32_t LmDict::check_blob(const unsigned char* b, int32_t size) const {
  int32_t h[trvd::DH_COUNT];
  std::memcpy(h, b, sizeof h);
  // Widened to 64 bits so that the products and sums below cannot overflow, whatever counts the
  // head holds.
  const int64_t W = h[trvd::DH_WORD_COUNT], P = h[trvd::DH_PRN_COUNT];
  const int64_t names = h[trvd::DH_NAME_SIZE], first_bytes = h[trvd::DH_FIRST_SIZE];
  const int64_t ids = h[trvd::DH_PHONE_ID_COUNT];
  if (W < trvd::RESERVED_WORDS || P < trvd::RESERVED_WORDS || names < 0 || first_bytes < 2 || first_bytes % 2 != 0 ||
      ids < 0) {
    std::printf("LmDict::LoadFromMemory res head is invalid!\n");
    return kBadSize;
  }
  // Names are not padded: 10 name bytes at 228 put the phone records at 238, which is not a
  // multiple of 4.
  const int64_t prn_off = 44 + 12 * W, name_off = prn_off + 16 * P, rec_off = name_off + names;
  const int64_t id_off = rec_off + 12 * P, first_off = id_off + 2 * ids;
  if (h[trvd::DH_WORD_OFF] != 44 || h[trvd::DH_PRN_OFF] != prn_off || h[trvd::DH_NAME_OFF] != name_off ||
      h[trvd::DH_PHONE_REC_OFF] != rec_off || h[trvd::DH_PHONE_ID_OFF] != id_off || h[trvd::DH_FIRST_OFF] != first_off) {
    std::printf("LmDict::LoadFromMemory res head is invalid!\n");
    return kBadSize;
  }
  // A buffer longer than the layout is accepted; the extra bytes are ignored.
  if (trvd::dict_blob_size(W, P, names, ids, first_bytes / 2) > size) {
    std::printf("LmDict::LoadFromMemory res size is less than static head size!\n");
    return kBadSize;
  }

  const int32_t phones = phones_->phone_count;
  // Only reserved entries may use -1 for no phone.
  auto phone_ok = [phones](int32_t id, bool reserved) { return (reserved && id == -1) || (id >= 0 && id < phones); };
  auto bad = [] {
    std::printf("LmDict::LoadFromMemory res data is invalid!\n");
    return kFormat;
  };
  for (int64_t i = 0; i < W; ++i) {
    const auto w = rd<trvd::WordInfo>(b + 44, i);
    if (w.name_offset < 0 || w.name_len < 0 || w.name_offset + int64_t{w.name_len} > names || w.prn_count < 0) return bad();
    // first_prn leaves out the reserved pronunciations, so 5 is added back: first_prn 7 with two
    // pronunciations covers entries 12 and 13 and needs P of at least 14.
    if (i >= trvd::RESERVED_WORDS &&
        (w.first_prn < 0 || trvd::RESERVED_WORDS + int64_t{w.first_prn} + w.prn_count > P)) {
      return bad();
    }
  }
  for (int64_t i = 0; i < P; ++i) {
    const bool reserved = i < trvd::RESERVED_WORDS;
    const auto p = rd<trvd::WordPrnInfo>(b + prn_off, i);
    const auto r = rd<trvd::PrnPhoneInfo>(b + rec_off, i);
    if (p.word_id < 0 || p.word_id >= W || !phone_ok(p.first_phone, reserved) || !phone_ok(p.last_phone, reserved)) {
      return bad();
    }
    // A reserved pronunciation may have no phones; others need at least one.
    if (r.phone_count < (reserved ? 0 : 1) || r.phone_pos < 0 || int64_t{r.phone_pos} + r.phone_count > ids ||
        !phone_ok(r.first_phone, reserved) || !phone_ok(r.last_phone, reserved)) {
      return bad();
    }
  }
  for (int64_t i = 0; i < ids; ++i) {
    if (!phone_ok(rd<int16_t>(b + id_off, i), false)) return bad();
  }
  std::unordered_set<int16_t> firsts;
  for (int64_t i = 0; i < first_bytes / 2; ++i) {
    const int16_t f = rd<int16_t>(b + first_off, i);
    // Only the first entry may be -1. Duplicates are refused because first_index would always stop
    // at the earlier one.
    if (!phone_ok(f, i == 0) || !firsts.insert(f).second) return bad();
  }
  return kOk;
}

namespace {

// The word map of the last dictionary blob loaded in the process with the words and names it was
// built from: the working copies of one dictionary (one per item and instance) load the same blob
// and share the map instead of hashing every name again.
struct last_word_map {
  vek::Mutex lock;
  std::vector<trvd::WordInfo> words GUARDED_BY(lock);
  std::string names GUARDED_BY(lock);
  std::shared_ptr<const NameMap<int32_t>> map;
};

// The function-local static is built on first use, and C++ makes that initialization thread-safe.
last_word_map& last_map() {
  static last_word_map m;
  return m;
}

// Compares the records byte for byte. This needs the name pool compared as well, since the records
// hold only offsets and lengths into it.
bool same_words(const std::vector<trvd::WordInfo>& a, const std::vector<trvd::WordInfo>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0);
}

}  // namespace

int32_t LmDict::construct_word_map(Tables& t) {
  t.word_map.reset();
  if (t.words.empty()) {
    std::printf("LmDict::ConstructWord2IDMap WordInfoPool is NULL!\n");
    return kFormat;
  }
  last_word_map& last = last_map();
  {
    vek::MutexLock hold(last.lock);
    // Equal name text alone is not enough: "abcd" may be cut as "a" and "bcd" or as "ab" and "cd",
    // and only the word records tell them apart.
    if (last.map && last.names == t.names && same_words(last.words, t.words)) {
      t.word_map = last.map;
      return kOk;
    }
  }
  // Built with the lock released, so hashing a large dictionary does not hold up other loads. Two
  // threads may build the same map at once; the later one replaces the cached copy, and shared
  // ownership keeps the earlier one alive for its users.
  auto map = std::make_shared<NameMap<int32_t>>();
  map->reserve(t.words.size());
  // Built-in names go in first, so a loaded word that repeats one of them fails the emplace below,
  // as any other duplicate does.
  map->emplace("sil", trvd::WORD_SIL);
  map->emplace("-sp-", trvd::WORD_SP);
  map->emplace("<s>", trvd::WORD_SENT_START);
  map->emplace("</s>", trvd::WORD_SENT_END);
  for (std::size_t i = trvd::RESERVED_WORDS; i < t.words.size(); ++i) {
    const trvd::WordInfo& w = t.words[i];
    if (!map->emplace(t.names.substr(w.name_offset, w.name_len), static_cast<int32_t>(i)).second) {
      std::printf("LmDict::ConstructWord2IDMap word name is wrong!\n");
      return kFormat;
    }
  }
  t.word_map = map;
  vek::MutexLock hold(last.lock);
  // Words, names and map change under one lock, so a later match never pairs them with another
  // dictionary's map. Only the latest dictionary is kept, and a failed build never gets here.
  last.words = t.words;
  last.names = t.names;
  last.map = std::move(map);
  return kOk;
}

int32_t LmDict::LoadFromMemory(const void* blob, int32_t size) {
  if (!blob) return kNullArg;
  // check_blob copies the whole head before testing it, so the head must be present in full.
  if (size < 4 * trvd::DH_COUNT) return kBadSize;
  // Ready also means phones_ is not null, which check_blob relies on when it reads the phone
  // count.
  if (!ready_) return kNoPhoneMap;
  const auto* b = static_cast<const unsigned char*>(blob);
  if (int32_t rc = check_blob(b, size); rc != kOk) return rc;

  const int32_t W = rd<int32_t>(b, trvd::DH_WORD_COUNT), P = rd<int32_t>(b, trvd::DH_PRN_COUNT);
  Tables t;
  t.words = take_array<trvd::WordInfo>(b, rd<int32_t>(b, trvd::DH_WORD_OFF), W);
  t.prns = take_array<trvd::WordPrnInfo>(b, rd<int32_t>(b, trvd::DH_PRN_OFF), P);
  t.names.assign(reinterpret_cast<const char*>(b) + rd<int32_t>(b, trvd::DH_NAME_OFF), rd<int32_t>(b, trvd::DH_NAME_SIZE));
  t.prn_phones = take_array<trvd::PrnPhoneInfo>(b, rd<int32_t>(b, trvd::DH_PHONE_REC_OFF), P);
  t.phone_ids = take_array<int16_t>(b, rd<int32_t>(b, trvd::DH_PHONE_ID_OFF), rd<int32_t>(b, trvd::DH_PHONE_ID_COUNT));
  t.first_list = take_array<int16_t>(b, rd<int32_t>(b, trvd::DH_FIRST_OFF), rd<int32_t>(b, trvd::DH_FIRST_SIZE) / 2);
  // The substr calls inside rely on the name ranges check_blob has tested. A failure here or
  // earlier leaves the current tables untouched, since adopt runs last.
  if (int32_t rc = construct_word_map(t); rc != kOk) return rc;
  adopt(std::move(t));
  return kOk;
}

}  // namespace trellisres
