#pragma once
// LmDict: the decoder's pronunciation dictionary. Maps word names to word ids and
// pronunciations to phone strings over the acoustic model's phone set; reads the dictionary
// text, writes the full (form 0) and decoder (form 1) blobs, loads the full blob back and takes
// new words at run time. Word and pronunciation 0-4 are the built-in entries.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/trellis/trvd_types.h"

namespace trellisres {

// Bytes of one pronunciation slot of Append: a phone string, NUL-terminated or filling the slot.
constexpr int32_t kPrnSlotBytes = 768;
constexpr int32_t kMaxAppendPrns = 20;

// Word and phone maps are searched by string_view without copying the key.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class V>
using NameMap = std::unordered_map<std::string, V, NameHash, std::equal_to<>>;

class LmDict {
 public:
  // Builds the phone-name map; a missing or bad table leaves the dictionary not ready.
  explicit LmDict(const trvd::AcPhoneTable* phones);

  bool ready() const { return ready_; }
  const trvd::AcPhoneTable* phone_table() const { return phones_; }

  int32_t LoadFromTextFile(const char* path);
  // The same text read over an open stream (a file or a memory stream).
  int32_t LoadFromTextStream(std::FILE* f);
  int32_t LoadFromMemory(const void* blob, int32_t size);
  int32_t GetMemorySize(int32_t form, int32_t* size) const;
  int32_t SaveToMemory(void* buf, int32_t size, int32_t form);
  // `slots`: `count` slots of kPrnSlotBytes. `added` is set when the word was new.
  int32_t Append(const char* word, const char* slots, int32_t count, bool* added);

  // "<s>" -> 3, "</s>" -> 4, else the word-name map; -1 when unknown.
  int32_t word_id(std::string_view name) const;
  int32_t phone_id(std::string_view name) const;
  int32_t word_count() const { return static_cast<int32_t>(words_.size()); }
  int32_t prn_count() const { return static_cast<int32_t>(prns_.size()); }
  std::string_view word_name(int32_t id) const;

  // Null when `i` is outside 0 ... prn_count() - 1.
  const trvd::WordPrnInfo* prn(int32_t i) const;
  const trvd::PrnPhoneInfo* prn_phones(int32_t i) const;
  // The pronunciation's phone ids in spoken order (empty when none).
  std::vector<int16_t> prn_phone_ids(int32_t i) const;
  // Write the tree fields of a pronunciation; an index outside the range is ignored.
  void set_leaf(int32_t i, int32_t value);
  void set_look_ahead(int32_t i, int32_t value);

 private:
  struct Tables {
    std::vector<trvd::WordInfo> words;
    std::vector<trvd::WordPrnInfo> prns;
    std::vector<trvd::PrnPhoneInfo> prn_phones;
    std::string names;
    std::vector<int16_t> phone_ids;
    std::vector<int16_t> first_list;  // first-phone list: dense index -> phone id
    std::shared_ptr<const NameMap<int32_t>> word_map;  // the loaded words (read only, may be shared)
  };

  int32_t construct_phone_map();
  int32_t read_text(std::FILE* f, Tables& out);
  int32_t check_blob(const unsigned char* b, int32_t size) const;
  static int32_t construct_word_map(Tables& t);
  int32_t first_index(int16_t phone) const;
  void adopt(Tables&& t);

  const trvd::AcPhoneTable* phones_;
  bool ready_ = false;
  bool loaded_ = false;  // base tables exist
  NameMap<int16_t> phone_map_;
  std::vector<trvd::WordInfo> words_;
  std::vector<trvd::WordPrnInfo> prns_;
  std::vector<trvd::PrnPhoneInfo> prn_phones_;
  std::string names_;
  std::vector<int16_t> phone_ids_;
  std::vector<int16_t> first_list_;
  std::shared_ptr<const NameMap<int32_t>> word_map_;  // the loaded words
  NameMap<int32_t> added_map_;                         // the words appended since
};

}  // namespace trellisres
