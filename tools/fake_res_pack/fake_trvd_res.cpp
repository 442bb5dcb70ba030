#include "tools/fake_res_pack/fake_trvd_res.h"

#include <cctype>
#include <cstring>
#include <sstream>

#include "engine/framework/ret_code.h"
#include "tools/trvd_testkit/trvd_testkit.h"

namespace fake_res {

trvd_record& trvd_counts() {
  static trvd_record r;
  return r;
}

trvd_dict::trvd_dict() {
  set_type(k_fake_dict_type);
  ++trvd_counts().made;
}
trvd_dict::~trvd_dict() { ++trvd_counts().destroyed; }

int trvd_dict::add_new_words(const char* word, const std::vector<std::string>& prons, bool* is_new, bool finish) {
  trvd_counts().adds.push_back({word ? word : "", prons, finish});
  if (word && trvd_counts().fail_word == word) return scom::ret_code(scom::ec::load_resource);
  const bool fresh = known.insert(word ? word : "").second;
  if (fresh && word) add_word(word, prons.empty() ? std::string() : prons.front());
  if (is_new) *is_new = fresh;
  return 0;
}

void trvd_dict::add_word(const std::string& word, const std::string& reading) {
  if (word.empty() || !first_reading.emplace(word, reading).second) return;
  words.push_back(word);
}

const char* trvd_dict::word_at(int index) {
  if (index < 0 || index >= word_count()) return nullptr;
  return words[static_cast<std::size_t>(index)].c_str();
}

int trvd_dict::unit_count(const char* word) {
  auto it = first_reading.find(word ? word : "");
  return it == first_reading.end() ? 0 : vowel_count(it->second);
}

int vowel_count(const std::string& reading) {
  static const std::set<std::string> vowels = {"aa", "ae", "ah", "ao", "aw", "ax", "axr", "ay", "eh", "er",
                                               "ey", "ih", "ix", "iy", "ow", "oy", "uh", "uw", "ux"};
  std::istringstream phones(reading);
  std::string phone;
  int n = 0;
  while (phones >> phone) {
    while (!phone.empty() && std::isdigit(static_cast<unsigned char>(phone.back()))) phone.pop_back();
    for (char& c : phone) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (vowels.count(phone)) ++n;
  }
  return n;
}

int trvd_dict::clone_from(sres::trvd_dict_res_i* source) {
  if (const int rc = trvd_counts().dict_clone_result) return rc;
  auto* from = source ? static_cast<trvd_dict*>(source) : nullptr;
  if (from) {
    known = from->known;
    words = from->words;
    first_reading = from->first_reading;
  }
  return 0;
}

trvd_lexnet::trvd_lexnet() {
  set_type(k_fake_lexnet_type);
  ++trvd_counts().made;
}
trvd_lexnet::~trvd_lexnet() { ++trvd_counts().destroyed; }

trvd_lm::trvd_lm() {
  set_type(sres::k_trvd_lm_type);
  ++trvd_counts().made;
}
trvd_lm::~trvd_lm() { ++trvd_counts().destroyed; }

int trvd_lm::load_from_memory(const char* text, int) {
  if (!text) return scom::ret_code(scom::ec::invalid_arg);
  arpa = text;
  trvd_counts().lm_texts.push_back(arpa);
  return 0;
}

int trvd_lm::save_to_memory(char* buffer, std::int64_t* size, int) {
  if (!buffer || !size || *size == 0) return scom::ret_code(scom::ec::invalid_arg);
  if (*size < image_size()) return scom::ret_code(scom::ec::buffer_too_small);
  std::memcpy(buffer, "TRVDLM\0\0", 8);
  std::memcpy(buffer + 8, arpa.data(), arpa.size());
  *size = image_size();
  return 0;
}

std::unique_ptr<sres::SRes_Resource> make_trvd(const char*, int type_id) {
  switch (type_id) {
    case k_fake_dict_type: return std::make_unique<trvd_dict>();
    case k_fake_lexnet_type: return std::make_unique<trvd_lexnet>();
    case sres::k_trvd_lm_type: return std::make_unique<trvd_lm>();
    default: return nullptr;
  }
}

int trvd_dict::assign_to(trvd_inst* record) {
  return trvd_testkit::assign_dict(record, blob.empty() ? nullptr : blob.data(), static_cast<std::int32_t>(blob.size()));
}

int trvd_lexnet::assign_to(trvd_inst* record) {
  return trvd_testkit::assign_lexnet(record, blob.empty() ? nullptr : blob.data());
}

namespace {

template <class View, class Fill>
int fake_lm_view(const std::vector<std::uint8_t>& blob, View* view, Fill fill) {
  if (blob.empty() || !view) return 517;
  trvd::LmInfo info{};
  if (int rc = trvd_testkit::build_lm_info(blob.data(), static_cast<std::int32_t>(blob.size()), &info)) return rc;
  return fill(info, view) == 0 ? 0 : 1281;
}

}  // namespace

int trvd_lm::assign_to(trvd::LmBigramView* view) { return fake_lm_view(blob, view, trvd_testkit::bigram_view); }
int trvd_lm::assign_to(trvd::LmTrigramView* view) { return fake_lm_view(blob, view, trvd_testkit::trigram_view); }

}  // namespace fake_res
