// LmDict: phone-name map, look-ups and appended words.
#include "engine/trellis/lm_dict.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/trellis/res_codes.h"
#include "engine/trellis/text_lines.h"

namespace trellisres {

// Resolves names to ids, serves range-checked look-ups and adds words at run time. The constructor
// turns the acoustic phone table into phone_map_, which phone_id and Append rely on. adopt
// installs a complete set of tables and opens the dictionary to Append, which extends the same
// arrays in step. Loaded words sit in a shared read-only map, so appended ones go to added_map_,
// and word_id searches both.
LmDict::LmDict(const trvd::AcPhoneTable* phones) : phones_(phones) { ready_ = construct_phone_map() == kOk; }

int32_t LmDict::construct_phone_map() {
  phone_map_.clear();
  if (!phones_) {
    std::printf("LmDict::ConstructPhone2IDMap ac res is NULL!\n");
    return kNullArg;
  }
  // Phone ids index the 92-wide triphone map: a larger table cannot be used.
  if (phones_->phone_count <= 0 || phones_->phone_count > trvd::MAX_PHONES || !phones_->names) {
    std::printf("LmDict::ConstructPhone2IDMap ac res phone count is invalid!");
    return kBadInput;
  }
  for (int32_t i = 0; i < phones_->phone_count; ++i) {
    const char* name = phones_->names[i];
    // A name that fills all PHONE_NAME_BYTES has no terminator, so its length is bounded here.
    std::string key(name, strnlen(name, trvd::PHONE_NAME_BYTES));
    if (!phone_map_.emplace(std::move(key), static_cast<int16_t>(i)).second) {
      std::printf("LmDict::ConstructPhone2IDMap something wrong with the phone name(ac res)!\n");
      // A duplicate name would make its id ambiguous; the half-built map is dropped, and the
      // constructor leaves ready_ false.
      phone_map_.clear();
      return kBadInput;
    }
  }
  return kOk;
}

void LmDict::adopt(Tables&& t) {
  words_ = std::move(t.words);
  prns_ = std::move(t.prns);
  prn_phones_ = std::move(t.prn_phones);
  names_ = std::move(t.names);
  phone_ids_ = std::move(t.phone_ids);
  first_list_ = std::move(t.first_list);
  word_map_ = std::move(t.word_map);
  // Ids of appended words index the tables just replaced, so they must not outlive them.
  added_map_.clear();
  loaded_ = true;
}

int32_t LmDict::word_id(std::string_view name) const {
  // The two sentence marks resolve even before any tables are loaded.
  if (name == "<s>") return trvd::WORD_SENT_START;
  if (name == "</s>") return trvd::WORD_SENT_END;
  if (word_map_) {
    auto it = word_map_->find(name);
    if (it != word_map_->end()) return it->second;
  }
  auto it = added_map_.find(name);
  return it == added_map_.end() ? -1 : it->second;
}

int32_t LmDict::phone_id(std::string_view name) const {
  auto it = phone_map_.find(name);
  return it == phone_map_.end() ? -1 : it->second;
}

// Reserved ids give an empty view. The view points into names_, so a later Append or adopt can
// invalidate it.
std::string_view LmDict::word_name(int32_t id) const {
  if (id < trvd::RESERVED_WORDS || id >= word_count()) return {};
  const trvd::WordInfo& w = words_[id];
  return std::string_view(names_).substr(w.name_offset, w.name_len);
}

// The pointer goes into prns_ and can dangle once Append grows the vector.
const trvd::WordPrnInfo* LmDict::prn(int32_t i) const {
  return i >= 0 && i < prn_count() ? &prns_[i] : nullptr;
}

const trvd::PrnPhoneInfo* LmDict::prn_phones(int32_t i) const {
  return i >= 0 && i < prn_count() ? &prn_phones_[i] : nullptr;
}

std::vector<int16_t> LmDict::prn_phone_ids(int32_t i) const {
  const trvd::PrnPhoneInfo* p = prn_phones(i);
  if (!p || p->phone_count <= 0) return {};
  auto b = phone_ids_.begin() + p->phone_pos;
  return std::vector<int16_t>(b, b + p->phone_count);
}

void LmDict::set_leaf(int32_t i, int32_t value) {
  if (i >= 0 && i < prn_count()) prns_[i].leaf = value;
}

void LmDict::set_look_ahead(int32_t i, int32_t value) {
  if (i >= 0 && i < prn_count()) prns_[i].look_ahead = value;
}

// Linear search; the position found is the dense index, so entries are only added at the end and
// existing indexes stay put.
int32_t LmDict::first_index(int16_t phone) const {
  auto it = std::find(first_list_.begin(), first_list_.end(), phone);
  return it == first_list_.end() ? -1 : static_cast<int32_t>(it - first_list_.begin());
}

int32_t LmDict::Append(const char* word, const char* slots, int32_t count, bool* added) {
  if (!word || !slots || !added) return kNullArg;
  *added = false;
  const std::size_t name_len = std::strlen(word);
  if (name_len == 0 || name_len > INT16_MAX || count <= 0 || count > kMaxAppendPrns) return kBadSize;
  // Words are appended to loaded tables only.
  if (!loaded_) return kBadInput;
  // A known word succeeds with added still false, and the pronunciations passed in are ignored.
  if (word_id(word) >= 0) return kOk;

  // Check every pronunciation before anything changes.
  std::vector<std::vector<int16_t>> prn_list(count);
  std::vector<std::string_view> tok;
  for (int32_t i = 0; i < count; ++i) {
    const char* slot = slots + static_cast<std::size_t>(kPrnSlotBytes) * i;
    // Slot i starts at 768 * i, so slot 2 is at byte 1536; a full slot has no terminator, hence
    // strnlen.
    std::string_view text(slot, strnlen(slot, kPrnSlotBytes));
    split_tokens(text, kDictSeps, tok);
    if (tok.empty()) {
      std::printf("LmDict::Append phone is empty for \"%s - %.*s\"!\n", word, static_cast<int>(text.size()), text.data());
      return kFormat;
    }
    const int32_t first = phone_id(tok.front());
    const int32_t last = phone_id(tok.back());
    if (first < 0 || last < 0) {
      std::printf("LmDict::Append 1st phone id or last phone id is invalid! - \"%s\"\n", word);
      return kFormat;
    }
    std::vector<int16_t>& ids = prn_list[i];
    for (std::string_view t : tok) {
      const int32_t id = phone_id(t);
      if (id < 0) {
        std::printf("LmDict::Append the phone \"%.*s\" id is invalid\n", static_cast<int>(t.size()), t.data());
        return kFormat;
      }
      ids.push_back(static_cast<int16_t>(id));
    }
  }

  // Ids are dense: with 500 words present the new one gets id 500, the position words_.push_back
  // fills below.
  const int32_t id = word_count();
  if (!added_map_.emplace(word, id).second) {
    std::printf("LmDict::Append insert to map failed! \n");
    return kFormat;
  }
  trvd::WordInfo w{};
  w.name_offset = static_cast<int32_t>(names_.size());
  // first_prn does not count the five reserved pronunciations: with 12 entries present it is 7,
  // and the new one lands at 5 + 7 = 12.
  w.first_prn = prn_count() - trvd::RESERVED_WORDS;
  w.name_len = static_cast<int16_t>(name_len);
  w.prn_count = static_cast<int16_t>(count);
  names_.append(word, name_len);
  words_.push_back(w);
  for (const std::vector<int16_t>& ids : prn_list) {
    const int16_t first = ids.front();
    const int16_t last = ids.back();
    if (first_index(first) < 0) first_list_.push_back(first);
    // Taken before the insert: with 40 ids stored, a three-phone pronunciation gets position 40
    // and the pool grows to 43.
    const int32_t pos = static_cast<int32_t>(phone_ids_.size());
    phone_ids_.insert(phone_ids_.end(), ids.begin(), ids.end());
    // The last two fields start at 0; set_leaf and set_look_ahead can fill in the tree values
    // later. prns_ and prn_phones_ must grow together, as one index serves both.
    prns_.push_back(trvd::WordPrnInfo{id, first, last, 0, 0});
    prn_phones_.push_back(trvd::PrnPhoneInfo{static_cast<int32_t>(ids.size()), pos, first, last});
  }
  *added = true;
  return kOk;
}

}  // namespace trellisres
