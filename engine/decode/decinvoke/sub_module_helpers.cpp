/*
 * Holds the label tests, table lookups and paper checks shared by the sub-modules. The user-model
 * setter works on top of the table search, and both dy_beam checks divide by the total from
 * count_fuzzy_phones. Paper walks start with first_at_level and continue with next_of_kind,
 * passing the node that bounds the walk: the root for the whole paper, or a sentence for its own
 * words.
 */
#include "engine/decode/decinvoke/sub_module_helpers.h"

#include <cstring>

#include "engine/data/pools/heap_mgr.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/decode/decinvoke/submod_data.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"

namespace decinvoke {
namespace {

bool equals(const char* label, const char* text) { return label && std::strcmp(label, text) == 0; }

// An int32 attribute, or fallback when the word has none.
std::int32_t int_or(DOMElement* node, const char* name, std::int32_t fallback) {
  // The fallback also replaces whatever a failed read may have left in v.
  std::int32_t v = fallback;
  return get_private_value(name, node, &v) == 0 ? v : fallback;
}

}  // namespace

bool is_sil_label(const char* label) { return equals(label, "sil") || equals(label, "silv"); }
bool is_silv_label(const char* label) { return equals(label, "silv"); }
// Matches "fil" anywhere in the label, unlike the exact comparisons around it.
bool is_filler_label(const char* label) { return label && std::strstr(label, "fil") != nullptr; }
bool is_sp_label(const char* label) { return equals(label, "sp"); }
bool is_null_label(const char* label) { return equals(label, "null"); }
// Defined by exclusion: a non-null label that fits none of the special kinds counts as a phone.
bool is_phone_label(const char* label) {
  return label && !is_sil_label(label) && !is_filler_label(label) && !is_sp_label(label) && !is_null_label(label);
}

// Frames are joined end to end without a mark between units, while labels and unit_count grow
// together by one.
void adapt_batch::append(const adapt_source& source) {
  labels.emplace_back(source.unit.label);
  frames.insert(frames.end(), source.frames.begin(), source.frames.end());
  ++unit_count;
}

paper_info_mgr_i* find_rec_tree(const submod_data* data, const char* name) {
  // The literal name "NULL" means no tree, just as an empty name does.
  if (!data || !name || !*name || std::strcmp(name, "NULL") == 0) return nullptr;
  for (const rec_tree_entry& e : data->rec_trees)
    if (e.name == name) return e.tree;
  return nullptr;
}

// Null entries are skipped. An empty key would match a free entry, since free entries are those
// whose key is empty; set_user_model_entry therefore refuses it.
user_model_table::iterator find_user_model_entry(user_model_table& table, const char* key) {
  if (!key) return table.end();
  const std::size_t n = std::strlen(key);
  for (auto it = table.begin(); it != table.end(); ++it) {
    const user_model_entry* e = *it;
    if (e && std::strlen(e->key) == n && std::memcmp(e->key, key, n) == 0) return it;
  }
  return table.end();
}

int set_user_model_entry(user_model_table& table, const char* key, const char* res_name, std::uint32_t handle) {
  // The key must be shorter than the field, so that a zero byte remains after it.
  if (!key || !*key || std::strlen(key) >= sizeof(user_model_entry::key)) {
    log_error("set_user_model_entry | invalid user model key");
    return scom::ret_code(scom::ec::fail);
  }
  auto it = find_user_model_entry(table, key);
  // An entry with the same key is reused first, which keeps keys unique; otherwise the first free
  // one is taken. The table is never grown, so a full one fails.
  if (it == table.end()) {
    for (it = table.begin(); it != table.end(); ++it)
      if (*it && (*it)->key[0] == 0) break;
  }
  if (it == table.end()) {
    log_error("set_user_model_entry | no entry for user model \"%s\"", key);
    return scom::ret_code(scom::ec::fail);
  }
  user_model_entry* e = *it;
  // Clearing the whole field removes the tail of a longer old key and supplies the terminator. It
  // happens before the copy, so key must not point into this entry.
  std::memset(e->key, 0, sizeof e->key);
  std::memcpy(e->key, key, std::strlen(key));
  e->res_name = res_name ? res_name : "";
  e->handle = handle;
  return 0;
}

// The map is cleared even without a paper. Words with equal content share one map entry that keeps
// the last count, while the total adds every word: two words "the" with 3 each give 3 in the map
// and 6 in total.
int count_fuzzy_phones(paper_info_mgr_i* paper, std::map<std::string, int>* counts) {
  if (counts) counts->clear();
  DOMElement* root = paper ? paper->get_root() : nullptr;
  if (!root) return 0;
  int total = 0;
  for (DOMElement* w = paper->first_at_level(root, "word", paper_info_mgr_i::kind_node); w;
       w = paper->next_of_kind(w, paper_info_mgr_i::kind_node, root)) {
    const int count = int_or(w, "fuzzy_phone_count", 0);
    std::string content;
    get_private_attr_text("content", w, &content);
    if (counts) (*counts)[content] = count;
    total += count;
  }
  return total;
}

namespace dy_beam {

// Sets the flag when the summed length of bad sentences, divided by the fuzzy phone total, exceeds
// ster. A sentence is bad when its share of bad words exceeds wcer. With 2 bad of 4 counted words
// and wcer 0.4, 0.5 passes and the sentence's length is added.
int check_sent_error_ratio(paper_info_mgr_i* paper, bool* flag, int dtm, float wcer, float ster) {
  bool result = false;
  std::map<std::string, int> scratch;
  const int total = count_fuzzy_phones(paper, &scratch);
  DOMElement* root = paper ? paper->get_root() : nullptr;
  long long bad_time = 0;
  if (root) {
    for (DOMElement* s = paper->first_at_level(root, "sentence", paper_info_mgr_i::kind_node); s;
         s = paper->next_of_kind(s, paper_info_mgr_i::kind_node, root)) {
      int counted = 0, bad = 0;
      long long duration = 0;
      for (DOMElement* w = paper->first_at_level(s, "word", paper_info_mgr_i::kind_node); w;
           w = paper->next_of_kind(w, paper_info_mgr_i::kind_node, s)) {
        const std::int32_t dp = int_or(w, "dp_message", 5);
        const std::int32_t beg = int_or(w, "beg_pos", 0);
        const std::int32_t end = int_or(w, "end_pos", 0);
        if (dp == 0) {
          const std::int32_t video_beg = int_or(w, "video_beg", 0);
          const std::int32_t video_end = int_or(w, "video_end", 0);
          // Positions are multiplied by 10 before the comparison, in 64 bits to avoid overflow.
          // With beg 50 and video_beg 520, 500 < 520 makes the word bad; with end 80, video_end
          // 700 and dtm 50, 800 > 750 does too.
          const bool is_bad = static_cast<long long>(beg) * 10 < video_beg ||
                              static_cast<long long>(end) * 10 > static_cast<long long>(video_end) + dtm;
          ++counted;
          if (is_bad) ++bad;
        } else if (dp == 128) {
          ++counted;
          ++bad;
        }
        // Outside the branches on purpose of the sum: words with other dp_message values are not
        // counted but still add their length.
        duration += static_cast<long long>(end) - beg;
      }
      // The test on counted prevents a division by zero; a ratio equal to wcer is not bad.
      if (counted > 0 && static_cast<double>(bad) / counted > static_cast<double>(wcer)) bad_time += duration;
    }
  }
  // Without fuzzy phones the flag stays false.
  if (total > 0) result = static_cast<double>(bad_time) / total > static_cast<double>(ster);
  if (flag) *flag = result;
  return 0;
}

// Sums the fuzzy phones of words whose dp_message is 16 and compares their share with dwr. With 5
// of 20 the share is 0.25, which sets the flag for dwr 0.2 but not for 0.25.
int check_phone_error_ratio(paper_info_mgr_i* paper, bool* flag, float dwr) {
  bool result = false;
  std::map<std::string, int> scratch;
  const int total = count_fuzzy_phones(paper, &scratch);
  DOMElement* root = paper ? paper->get_root() : nullptr;
  long long missing = 0;
  if (root) {
    for (DOMElement* w = paper->first_at_level(root, "word", paper_info_mgr_i::kind_node); w;
         w = paper->next_of_kind(w, paper_info_mgr_i::kind_node, root))
      if (int_or(w, "dp_message", 5) == 16) missing += int_or(w, "fuzzy_phone_count", 0);
  }
  if (total > 0) result = static_cast<double>(missing) / total > static_cast<double>(dwr);
  if (flag) *flag = result;
  return 0;
}

}  // namespace dy_beam

float* float_matrix::row(const float_matrix& m, std::uint32_t index) {
  if (!m.values || index >= m.rows) return nullptr;
  // The index is widened before multiplying, as 70000 x 70000 would not fit in 32 bits. The row is
  // writable although m is const, because only the pointer is const, not the values.
  return m.values + static_cast<std::size_t>(index) * m.row_len;
}

}  // namespace decinvoke
