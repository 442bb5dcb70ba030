/*
 * Fills and searches the per-phone result record. Texts go through one bounded copy, and position
 * items are matched by level name. Adding an item first maps the caller's level name to a static
 * one, so an item never keeps a pointer into the caller's memory. The constructor calls reset,
 * which the setters and item functions rely on, as they read the count and leave other fields
 * alone.
 */
#include "engine/decode/decinvoke/decoded_unit.h"

#include <cstring>

namespace decinvoke {
namespace {

// A null text is stored as an empty one. A 70-byte text gives n = 63, so field[63] takes the
// terminator. Bytes after the terminator keep their old values, and text must not overlap field
// because memcpy does the copy.
void copy_text(char* field, const char* text) {
  if (!text) text = "";
  std::size_t n = std::strlen(text);
  if (n > decoded_unit::k_text - 1) n = decoded_unit::k_text - 1;
  std::memcpy(field, text, n);
  field[n] = 0;
}

// The level names items point to.
const char* static_level(const char* level) {
  static const char* const names[] = {"sentence", "word", "phone", "syll"};
  if (!level) return nullptr;
  for (const char* n : names)
    if (std::strcmp(n, level) == 0) return n;
  return nullptr;
}

}  // namespace

decoded_unit& decoded_unit::reset() {
  label[0] = triphone_name[0] = first_best[0] = first_best_noself[0] = 0;
  nat_likelihood = eng_likelihood = chi_likelihood = 0.0f;
  mark[0] = mark[1] = mark[2] = 0x84;
  start = end = 0;
  total_likelihood = total_extra = 0.0f;
  block_index[0] = block_index[1] = block_index[2] = -1;
  block_value = 0;
  block_score = 0.0f;
  block_text[0] = 0;
  block_flag = 0;
  for (position_item& item : items) item = position_item{};
  item_count = 0;
  gwpp = 0.0f;
  tail_index[0] = tail_index[1] = -1;
  tail_value = 0;
  abn_sing_like = abn_dialect_like = abn_common_like = abn_speakcn_like = abn_hum_like = 0.0f;
  phone_dp_message = 0;
  diff_like = 0.0f;
  return *this;
}

void decoded_unit::set_label(const char* text) { copy_text(label, text); }
void decoded_unit::set_triphone_name(const char* text) { copy_text(triphone_name, text); }
void decoded_unit::set_first_best(const char* text) { copy_text(first_best, text); }
void decoded_unit::set_first_best_noself(const char* text) { copy_text(first_best_noself, text); }

const decoded_unit::position_item* decoded_unit::find_item(const char* level) const {
  if (!level) return nullptr;
  // The count is a public field, so it is clamped to 0..5 before it bounds the walk.
  const int n = item_count < 0 ? 0 : (item_count > k_items ? k_items : item_count);
  for (int i = 0; i < n; ++i)
    if (items[i].level && std::strcmp(items[i].level, level) == 0) return &items[i];
  return nullptr;
}

decoded_unit::position_item* decoded_unit::find_item(const char* level) {
  return const_cast<position_item*>(static_cast<const decoded_unit*>(this)->find_item(level));
}

bool decoded_unit::set_item(const char* level, std::int32_t a, std::int32_t b, std::int32_t c) {
  // An unknown or null level fails here, before the record is touched.
  const char* name = static_level(level);
  if (!name) return false;
  position_item* item = find_item(name);
  if (!item) {
    // Only a new level needs a free slot; with five items in use, an existing level can still be
    // updated.
    if (item_count >= k_items) return false;
    item = &items[item_count++];
    item->level = name;
  }
  item->v[0] = a;
  item->v[1] = b;
  item->v[2] = c;
  return true;
}

}  // namespace decinvoke
