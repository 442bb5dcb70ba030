/*
 * Converts the records of the word-list resources to and from single text lines, and adds the
 * lookups, in-memory loading and list merging that some of them need. A reader cuts and trims the
 * line, fills a zeroed record and hands it over through *item only when it is complete; the
 * matching writer builds the whole line before copying it out. The lookups walk the framework's
 * item list by position, except that lemma lookups need an index bound first and pronunciation
 * lookups use a two-way map filled as items are adjusted. The matching tables share one table
 * length across the process.
 */
#include "engine/res/lexical/list_res.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace sres {

namespace {

int bad_args(const char* where) {
  log_error("%s() | The input parameters is error.", where);
  return scom::ret_code(scom::ec::invalid_arg);
}

int refused(const char* cls, const char* text) {
  log_error("%s::LoadOneItemFromText | line \"%s\" does not fit the item; refused.", cls, text);
  return scom::ret_code(scom::ec::load_res_package);
}

// Copies s with its terminator into a field of width bytes; false when it does not fit.
bool put_text(char* field, std::size_t width, const std::string& s) {
  // The terminator counts towards the width, so a 32-byte key field takes at most 31 bytes of
  // text. A longer text is refused rather than cut, and the field stays as it was.
  if (s.size() + 1 > width) return false;
  std::memcpy(field, s.c_str(), s.size() + 1);
  return true;
}

// Bounded by the field's width, so a field filled to its last byte without a terminator is still
// read without running into the next one.
std::string field_text(const char* field, std::size_t width) { return std::string(field, strnlen(field, width)); }

// Writes s into text (cap bytes with the terminator): 521 when it does not fit.
int put_line(const std::string& s, char* text, std::size_t cap) {
  // A line that does not fit leaves text untouched; nothing is cut short.
  if (s.size() + 1 > cap) return scom::ret_code(scom::ec::buffer_too_small);
  std::memcpy(text, s.c_str(), s.size() + 1);
  return 0;
}

// Items are raw zeroed blocks from calloc, so they must be released with std::free and T must need
// no constructor. The zeroing also supplies the values of fields a reader does not set, such as
// unused entries and spare bytes.
template <class T>
T* new_item() {
  return static_cast<T*>(std::calloc(1, sizeof(T)));
}

// Changes the ASCII letters only and ignores the locale, so the bytes of multi-byte characters
// pass through unaltered.
void lower_ascii(std::string& s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

}  // namespace

// With tab as separator, "ab<tab> 3 <tab>" gives "ab", "3" and "". The result holds at least one
// piece even for an empty line, which lets callers read p[0] and compute p.size() - 1 without a
// check.
std::vector<std::string> cut_line(const std::string& line, const char* seps) {
  std::vector<std::string> out;
  // Each piece is taken whole and trimmed as res_trim trims (bytes up to the blank at both ends).
  auto piece = [&](std::size_t b, std::size_t e) {
    while (b < e && static_cast<unsigned char>(line[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(line[e - 1]) <= 0x20) --e;
    out.emplace_back(line, b, e - b);
  };
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // strchr also finds the terminator of seps, so without the first test a NUL byte inside the
    // line would count as a separator.
    if (c != '\0' && std::strchr(seps, c)) {
      piece(start, i);
      start = i + 1;
    }
  }
  // The rest after the last separator, or the whole line when there was none. A separator at the
  // very end makes this an empty piece.
  piece(start, line.size());
  return out;
}

// Scales to a whole number, rounds that, and splits it again into whole part and decimals. With d
// = 3, 0.0625 becomes 62.5, rounds to 63 and prints as "0.063", where printf's exact tie rule
// commonly gives 0.062. The sign is taken before rounding, so -0.0001 prints as "-0.000".
std::string decimal_text(double v, int d) {
  const double x = static_cast<double>(static_cast<float>(v));
  // Infinity and NaN cannot be converted to an integer below, so the C library writes them.
  if (!std::isfinite(x)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", d, x);
    return buf;
  }
  const double scale = d == 6 ? 1e6 : d == 3 ? 1e3 : std::pow(10.0, d);
  const double r = std::round(std::fabs(x) * scale);  // half away from zero
  std::string out = x < 0 ? "-" : "";
  // The casts below are only defined while the value fits an unsigned 64-bit integer. With 6
  // decimals this branch starts at a magnitude of 9e12; 512 bytes hold any single-precision value
  // at the decimal counts used here.
  if (r >= 9e18) {  // beyond whole-number arithmetic: the C library's digits
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", d, std::fabs(x));
    return out + buf;
  }
  const auto whole = static_cast<unsigned long long>(r);
  const auto unit = static_cast<unsigned long long>(scale);
  char buf[64];
  // The remainder is padded with zeros to d digits; otherwise 63 thousandths would print as ".63".
  std::snprintf(buf, sizeof buf, "%llu.%0*llu", whole / unit, d, whole % unit);
  return out + buf;
}

// ---- occ_res ----

int occ_res::LoadOneItemFromText(void** item, const char* text) {
  // *item must come in null: the readers here refuse a pointer that already holds something, so an
  // earlier item is not overwritten and lost.
  if (!item || *item || !text) return bad_args("occ_res::LoadOneItemFromText");
  const auto p = cut_line(text, " \t");
  if (p.size() < 2) {
    log_error("occ_res::LoadOneItemFromText file %s format is wrong!", text);
    return scom::ret_code(scom::ec::load_res_package);
  }
  // Two pieces are key and count, the rest are values, and the record has room for 8 of them.
  // Empty pieces count too: "w  3" with two blanks gives the count 0 from the empty piece and one
  // value, 3.
  if (p.size() - 2 > 8) return refused("occ_res", text);
  auto* it = new_item<occ_item>();
  if (!it) return scom::ret_code(scom::ec::alloc_failed);
  if (!put_text(it->key, sizeof it->key, p[0])) {
    std::free(it);
    return refused("occ_res", text);
  }
  it->count = std::atoi(p[1].c_str());
  it->n = static_cast<std::int32_t>(p.size() - 2);
  for (int i = 0; i < it->n; ++i) it->values[i] = std::atof(p[2 + i].c_str());
  *item = it;
  return 0;
}

int occ_res::ConvertOneItemToText(const void* item, char* text, std::size_t cap) {
  if (!item || !text || cap == 0) return bad_args("occ_res::ConvertOneItemToText");
  const auto* it = static_cast<const occ_item*>(item);
  std::string s = field_text(it->key, sizeof it->key) + "\t" + std::to_string(it->count);
  // The count is clamped to the array's size, so a record with a count out of range cannot make
  // the loop read past values.
  const int n = std::clamp(it->n, 0, 8);
  for (int i = 0; i < n; ++i) s += "\t" + decimal_text(it->values[i], 3);
  return put_line(s, text, cap);
}

// ---- pinyin_res ----

int pinyin_res::LoadOneItemFromText(void** item, const char* text) {
  if (!item || *item || !text) return bad_args("pinyin_res::LoadOneItemFromText");
  // Tab and colon both separate, so "ba<tab>b:a" and "ba<tab>b<tab>a" give the same item; the
  // writer uses tabs only.
  const auto p = cut_line(text, "\t:");
  if (p.size() != 3) {
    // Answers 0 with *item still null. Callers therefore have to test the item as well as the
    // return code to know whether a line gave a record.
    log_error("pinyin_res::LoadOneItemFromText The input item size not equal 2.");
    return 0;
  }
  auto* it = new_item<pinyin_item>();
  if (!it) return scom::ret_code(scom::ec::alloc_failed);
  if (!put_text(it->key, sizeof it->key, p[0]) || !put_text(it->initial, sizeof it->initial, p[1]) ||
      !put_text(it->final_, sizeof it->final_, p[2])) {
    std::free(it);
    return refused("pinyin_res", text);
  }
  *item = it;
  return 0;
}

int pinyin_res::ConvertOneItemToText(const void* item, char* text, std::size_t cap) {
  if (!item || !text || cap == 0) return bad_args("pinyin_res::ConvertOneItemToText");
  const auto* it = static_cast<const pinyin_item*>(item);
  return put_line(field_text(it->key, 32) + "\t" + field_text(it->initial, 24) + "\t" + field_text(it->final_, 24),
                  text, cap);
}

// Walks the items in list order and stops at the first match, so of several keys with the same
// initial and final the earliest wins. key is written only on success.
int pinyin_res::GetSzkeyfromSmYm(const char* initial, const char* final_, char* key) {
  if (!initial || !final_ || !key) return bad_args("pinyin_res::GetSzkeyfromSmYm");
  const int n = head_.data_size();
  for (int i = 0; i < n; ++i) {
    const auto* it = static_cast<const pinyin_item*>(GetOneItemImp(i));
    if (!it) break;
    if (field_text(it->initial, 24) == initial && field_text(it->final_, 24) == final_) {
      const std::string k = field_text(it->key, 32);
      std::memcpy(key, k.c_str(), k.size() + 1);
      return 0;
    }
  }
  return scom::ret_code(scom::ec::fail);
}

const pinyin_item* pinyin_res::lookup(const char* key) {
  if (!key) return nullptr;
  const int n = head_.data_size();
  for (int i = 0; i < n; ++i) {
    const auto* it = static_cast<const pinyin_item*>(GetOneItemImp(i));
    // Ends the walk early when the list holds fewer items than the head says.
    if (!it) break;
    if (field_text(it->key, 32) == key) return it;
  }
  return nullptr;
}

// ---- cost_weight_res ----

int cost_weight_res::LoadOneItemFromText(void** item, const char* text) {
  if (!item || *item || !text) return bad_args("cost_weight_res::LoadOneItemFromText");
  // "key<tab>weight", both trimmed; word-weight lists run to tens of thousands of lines, so the
  // line is cut in place rather than into pieces.
  const char* tab = std::strchr(text, '\t');
  // Exactly one tab is allowed: none or a second one gives no item and the answer 0.
  if (!tab || std::strchr(tab + 1, '\t')) {
    log_error("pxe_cost_weight::LoadOneItemFromText file %s format is ", text);
    return 0;
  }
  auto trimmed = [](const char* b, const char* e) {
    while (b < e && static_cast<unsigned char>(*b) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(e[-1]) <= 0x20) --e;
    return std::string_view(b, static_cast<std::size_t>(e - b));
  };
  const std::string_view key = trimmed(text, tab), value = trimmed(tab + 1, tab + 1 + std::strlen(tab + 1));
  auto* it = new_item<cost_weight_item>();
  if (!it) return scom::ret_code(scom::ec::alloc_failed);
  if (!put_text(it->key, sizeof it->key, std::string(key))) {
    std::free(it);
    return refused("cost_weight_res", text);
  }
  // What atof reads: the plain decimal form directly, any other form (a sign, hexadecimal,
  // infinity, trailing text) through atof itself.
  double weight = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), weight);
  // The direct result counts only if it used up the whole value. For "1.5x" from_chars stops at
  // the x, so atof reads the text again and gives 1.5; an empty value ends up as 0.
  if (ec != std::errc() || end != value.data() + value.size()) weight = std::atof(std::string(value).c_str());
  it->weight = static_cast<float>(weight);
  *item = it;
  return 0;
}

int cost_weight_res::ConvertOneItemToText(const void* item, char* text, std::size_t cap) {
  if (!item || !text || cap == 0) return bad_args("cost_weight_res::ConvertOneItemToText");
  const auto* it = static_cast<const cost_weight_item*>(item);
  return put_line(field_text(it->key, 32) + "\t" + decimal_text(it->weight, 6), text, cap);
}

// *size is the capacity on entry and the number of bytes written on success. No terminator is
// added, so the caller must go by *size; when the buffer is too small both buffer and *size keep
// their contents.
int cost_weight_res::SaveToText(char* buffer, int* size, int) {
  if (!buffer || !size || *size < 0) return bad_args("cost_weight_res::SaveToText");
  std::string all;
  for (int i = 0;; ++i) {
    const auto* it = static_cast<const cost_weight_item*>(GetOneItemImp(i));
    if (!it) break;
    char w[512];
    std::snprintf(w, sizeof w, "%f", static_cast<double>(it->weight));
    all += field_text(it->key, 32) + "\t" + w + "\n";
  }
  if (all.size() > static_cast<std::size_t>(*size)) {
    log_error("cost_weight_res::SaveToText the buf is not enough!");
    return scom::ret_code(scom::ec::buffer_too_small);
  }
  std::memcpy(buffer, all.data(), all.size());
  *size = static_cast<int>(all.size());
  return 0;
}

// Adds to the items already in the list rather than replacing them. It stops at the first line
// that gives no item, and the items appended before that line stay.
int cost_weight_res::LoadFromText(const char* text) {
  if (!text || !*text) return bad_args("sr_res_t::LoadFromTextFile");
  std::string line;
  const std::string all(text);
  std::size_t from = 0;
  // When no line end is left, end is set to the text's size and from moves one past it, which ends
  // the loop. "\r\n" yields an empty line between its two bytes, and the empty test below drops
  // it.
  while (from <= all.size()) {
    std::size_t end = all.find_first_of("\r\n", from);
    if (end == std::string::npos) end = all.size();
    line = all.substr(from, end - from);
    from = end + 1;
    res_trim(line);
    if (line.empty()) continue;
    void* item = nullptr;
    int rc = LoadOneItemFromText(&item, line.c_str());
    if (rc != 0 || !item) {
      log_error("sr_res_t::LoadFromTextFile() | LoadOneItemFromText return error %d[0x%x] or res_item is null. The text is \"%s\". ",
                rc, static_cast<unsigned>(rc), line.c_str());
      std::free(item);
      return rc;
    }
    rc = AdjustItem(item);
    if (rc != 0) {
      log_error("sr_res_t::LoadFromTextFile() | AdjustItem error %d[0x%x].", rc, static_cast<unsigned>(rc));
      std::free(item);
      return rc;
    }
    if ((rc = append_item(item)) != 0) return rc;
  }
  data_loaded_ = true;
  return 0;
}

// ---- lemma_index_res, lemma_res ----

int lemma_index_res::LoadOneItemFromText(void** item, const char* text) {
  if (!item || *item || !text) return bad_args("lemma_index_res::LoadOneItemFromText");
  const auto p = cut_line(text, "\t");
  // Pieces beyond the second are ignored, and second stays 0 from the zeroed record.
  if (p.size() < 2) {
    log_error("pxe_lemma_index::LoadOneItemFromText file %s format is wrong!", text);
    return 0;
  }
  auto* it = new_item<lemma_item>();
  if (!it) return scom::ret_code(scom::ec::alloc_failed);
  if (!put_text(it->key, sizeof it->key, p[0])) {
    std::free(it);
    return refused("lemma_index_res", text);
  }
  it->first = std::atoi(p[1].c_str());
  *item = it;
  return 0;
}

int lemma_index_res::ConvertOneItemToText(const void* item, char* text, std::size_t cap) {
  if (!item || !text || cap == 0) return bad_args("lemma_index_res::ConvertOneItemToText");
  const auto* it = static_cast<const lemma_item*>(item);
  return put_line(field_text(it->key, 32) + "\t" + std::to_string(it->first), text, cap);
}

int lemma_res::LoadOneItemFromText(void** item, const char* text) {
  if (!item || *item || !text) return bad_args("lemma_res::LoadOneItemFromText");
  const auto p = cut_line(text, "\t");
  if (p.size() < 3) {
    log_error("pxe_lemma::LoadOneItemFromText Text line format is invalid.");
    return 0;
  }
  auto* it = new_item<lemma_item>();
  if (!it) return scom::ret_code(scom::ec::alloc_failed);
  if (!put_text(it->key, sizeof it->key, p[0])) {
    std::free(it);
    return refused("lemma_res", text);
  }
  it->first = std::atoi(p[1].c_str());
  it->second = std::atoi(p[2].c_str());
  *item = it;
  return 0;
}

int lemma_res::ConvertOneItemToText(const void* item, char* text, std::size_t cap) {
  if (!item || !text || cap == 0) return bad_args("lemma_res::ConvertOneItemToText");
  const auto* it = static_cast<const lemma_item*>(item);
  return put_line(field_text(it->key, 32) + "\t" + std::to_string(it->first) + "\t" + std::to_string(it->second),
                  text, cap);
}

void* lemma_res::item_by_key(const char* key) {
  if (!key) {
    log_error("sr_res_t::GetOneItem() | The input parameters is error.");
    return nullptr;
  }
  if (!index_) return nullptr;
  // The index's own entry of the word gives the position of its lemma here (0: none).
  const auto* entry = static_cast<const lemma_item*>(index_->GetOneItemImp(key));
  // Since 0 stands for no lemma, the item at position 0 of this list cannot be reached by key. An
  // entry "go<tab>7" leads to the item at position 7.
  if (!entry || entry->first == 0) return nullptr;
  return GetOneItemImp(entry->first);
}

// ---- err_list_res ----

int err_list_res::LoadOneItemFromText(void** item, const char* text) {
  if (!item || *item || !text) return bad_args("err_list_res::LoadOneItemFromText");
  if (!*text) {
    log_error("err_list_res::LoadOneItemFromText file %s format is wrong!", text);
    return scom::ret_code(scom::ec::load_res_package);
  }
  const auto p = cut_line(text, "|");
  // The first piece is the key and the rest are entries, so "ae|eh|ih" becomes key "ae" with count
  // 2. An empty piece is stored and counted as an entry of its own.
  if (p.size() - 1 > static_cast<std::size_t>(k_err_entries)) return refused("err_list_res", text);
  auto* it = new_item<err_list_item>();
  if (!it) return scom::ret_code(scom::ec::alloc_failed);
  bool ok = put_text(it->key, sizeof it->key, p[0]);
  for (std::size_t i = 1; ok && i < p.size(); ++i) ok = put_text(it->entries[i - 1], 24, p[i]);
  if (!ok) {
    std::free(it);
    return refused("err_list_res", text);
  }
  it->count = static_cast<std::int32_t>(p.size() - 1);
  *item = it;
  return 0;
}

int err_list_res::ConvertOneItemToText(const void* item, char* text, std::size_t cap) {
  if (!item || !text || cap == 0) return bad_args("err_list_res::ConvertOneItemToText");
  const auto* it = static_cast<const err_list_item*>(item);
  std::string s = field_text(it->key, 32);
  const int n = std::clamp(it->count, 0, k_err_entries);
  for (int i = 0; i < n; ++i) s += "|" + field_text(it->entries[i], 24);
  return put_line(s, text, cap);
}

// Nothing is read here; only the file handle is checked. The save counterpart below behaves the
// same way.
int err_list_res::LoadExternPropertyFromTextFile(std::FILE* f) {
  return f ? 0 : bad_args("err_list_res::LoadExternPropertyFromTextFile");
}
int err_list_res::SaveExternPropertyToTextFile(std::FILE* f) {
  return f ? 0 : bad_args("err_list_res::SaveExternPropertyToTextFile");
}

// Both allocations are made before the list is touched, so a failure leaves it unchanged.
// Successive calls leave their items in reverse order at the front. The head's data_size is not
// updated here; add_new_patterns sets it after its own calls.
int err_list_res::push_front_copy(const void* item) {
  auto* copy = static_cast<err_list_item*>(std::malloc(sizeof(err_list_item)));
  auto* node = copy ? new (std::nothrow) res_item_node{copy, nullptr} : nullptr;
  if (!node) {
    std::free(copy);
    return scom::ret_code(scom::ec::alloc_failed);
  }
  std::memcpy(copy, item, sizeof(err_list_item));
  res_item_list* l = nullptr;
  items(&l);
  node->next = l->first;
  l->first = node;
  // Only an empty list has no last node; the new node is then both first and last.
  if (!l->last) l->last = node;
  ++l->count;
  return 0;
}

namespace {
err_list_item* err_at(res_if* list, int i) { return static_cast<err_list_item*>(list->item_at(i)); }
bool holds_entry(const err_list_item* it, const char* e) {
  for (int i = 0; i < std::clamp(it->count, 0, k_err_entries); ++i)
    if (std::strncmp(it->entries[i], e, 24) == 0) return true;
  return false;
}
}  // namespace

// Works in two passes. With "a|x" here and "a|x|y", "b|z" in the other, the first pass extends the
// item to "a|x|y" and the second copies "b|z" to the front. The other list is only read.
int err_list_res::merge(res_if* other) {
  if (!other) return item_count();
  for (int i = 0; err_at(this, i); ++i) {
    err_list_item* mine = err_at(this, i);
    for (int j = 0; err_list_item* o = err_at(other, j); ++j) {
      if (std::strncmp(mine->key, o->key, 32) != 0) continue;
      for (int e = 0; e < std::clamp(o->count, 0, k_err_entries); ++e) {
        if (holds_entry(mine, o->entries[e])) continue;
        // A full item keeps its 150 entries; each further one is logged and dropped, and the merge
        // goes on.
        if (mine->count >= k_err_entries) {
          log_warning("err_list_res::merge | %.32s holds %d entries; %.24s not added.", mine->key, k_err_entries,
                      o->entries[e]);
          continue;
        }
        std::memcpy(mine->entries[mine->count++], o->entries[e], 24);
      }
    }
  }
  // The new items are gathered before any is inserted, because inserting at the front would shift
  // the positions being walked. Two items of the other list that share a key unknown here are
  // therefore both copied.
  std::vector<const err_list_item*> fresh;
  for (int j = 0; const err_list_item* o = err_at(other, j); ++j) {
    bool known = false;
    for (int i = 0; !known && err_at(this, i); ++i) known = std::strncmp(err_at(this, i)->key, o->key, 32) == 0;
    if (!known) fresh.push_back(o);
  }
  for (const auto* o : fresh) push_front_copy(o);
  return item_count();
}

int err_list_res::assign(res_if* other) {
  auto* src = dynamic_cast<err_list_res*>(other);
  // A list assigned to itself must return before ClearItems, which would destroy the very items to
  // be copied. Null or another resource type is refused with this list unchanged.
  if (!src || src == this) return src ? 0 : scom::ret_code(scom::ec::invalid_arg);
  ClearItems();
  head_.take_raw(src->head()->record(), 1024);
  cfg_.copy_load_settings(*src->cfg());
  set_user_value(src->user_value());
  for (int j = 0; const err_list_item* o = err_at(src, j); ++j) push_front_copy(o);
  return 0;
}

// Compares the entry sequences only, not the keys: an item whose entries already occur here under
// another key is not added. Order matters, so "x|y" and "y|x" are different patterns.
int err_list_res::add_new_patterns(res_if* other) {
  auto* src = dynamic_cast<err_list_res*>(other);
  if (!src) return scom::ret_code(scom::ec::invalid_arg);
  const int n = src->head()->data_size();
  std::vector<const err_list_item*> fresh;
  for (int j = 0; j < n; ++j) {
    const err_list_item* s = err_at(src, j);
    if (!s) break;
    bool seen = false;
    for (int i = 0; !seen && err_at(this, i); ++i) {
      const err_list_item* m = err_at(this, i);
      bool equal = true;
      for (int e = 0; e < k_err_entries; ++e) {
        if (std::strncmp(m->entries[e], s->entries[e], 24) != 0) {
          equal = false;
          break;
        }
        // The two entries have just compared equal, so an empty one means both sequences end here.
        // Anything stored beyond that point does not count.
        if (!m->entries[e][0]) break;  // both end here
      }
      seen = equal;
    }
    if (!seen) fresh.push_back(s);
  }
  for (const auto* s : fresh) push_front_copy(s);
  // The front insertions leave the head's count behind, and loops bounded by data_size would
  // otherwise miss items at the end of the list.
  head_.set_data_size(item_count());
  return 0;
}

// With prefix "en", key "ae" becomes "en_ae". Existing prefixes are not recognised, so a second
// call gives "en_en_ae". The answer is 0 even when some texts were too long to be prefixed.
int err_list_res::add_prefix(const char* prefix) {
  if (!prefix) return scom::ret_code(scom::ec::invalid_arg);
  const int n = head_.data_size();
  auto prefixed = [&](char* field, std::size_t width) {
    const std::string s = std::string(prefix) + "_" + field_text(field, width);
    if (!put_text(field, width, s))
      log_warning("err_list_res::add_prefix | %s does not fit its field; left as it was.", s.c_str());
  };
  for (int i = 0; i < n; ++i) {
    err_list_item* it = err_at(this, i);
    if (!it) break;
    const std::string key = field_text(it->key, 32);
    // Skips the whole item, so the entries under "sil" and "sp" keep their text as well.
    if (key == "sil" || key == "sp") continue;
    prefixed(it->key, sizeof it->key);
    for (int e = 0; e < std::clamp(it->count, 0, k_err_entries); ++e) {
      const std::string entry = field_text(it->entries[e], 24);
      if (entry != "good" && entry != "bad") prefixed(it->entries[e], 24);
    }
  }
  return 0;
}

// ---- cdf_match_res ----

namespace {
std::atomic<int> g_cdf_length{0};  // the table length of every matching table of the process
}  // namespace

void cdf_match_res::reset_process_length() { g_cdf_length = 0; }

int cdf_match_res::LoadOneItemFromText(void** item, const char* text) {
  if (!item || *item || !text) return bad_args("cdf_match_res::LoadOneItemFromText");
  std::string line(text);
  // The writer ends each pair with a tab; without this trim the last one would give an extra empty
  // piece and fail the count test below.
  res_trim(line);
  auto wrong = [&]() {
    log_error("pxe_cco::LoadOneItemFromText file %s format is wrong!", text);
    return scom::ret_code(scom::ec::fail);
  };
  if (line.size() < 2) return wrong();
  // The capital A is a separator too, so a key containing one is cut apart at it.
  const auto p = cut_line(line, " \t;:A");
  if ((p.size() - 1) % 3 != 0 || p.size() < 4) return wrong();
  const int n = static_cast<int>((p.size() - 1) / 3);
  int expected = 0;
  // The first line to get here sets the length for the process. For later ones the exchange fails
  // and puts the stored length into expected, which must then equal n. The atomic exchange lets
  // only one of several threads loading at once set it.
  if (!g_cdf_length.compare_exchange_strong(expected, n) && expected != n) return wrong();
  if (p[0].size() >= 32) return refused("cdf_match_res", text);
  const std::size_t bytes = sizeof(cdf_match_item) + sizeof(float) * 6 * static_cast<std::size_t>(n);
  // The header takes 36 bytes and each k adds 24, so n = 1 needs only 60. The minimum of 68 keeps
  // every block at least as large as item_size() answers.
  auto* it = static_cast<cdf_match_item*>(std::calloc(1, std::max<std::size_t>(bytes, 68)));
  if (!it) {
    log_error("bad_alloc in CoEfficency!");
    return scom::ret_code(scom::ec::fail);
  }
  std::memcpy(it->key, p[0].c_str(), p[0].size() + 1);
  it->n = n;
  for (int k = 0; k < n; ++k)
    for (int t = 0; t < 3; ++t) {
      const std::string& piece = p[1 + 3 * k + t];
      const std::size_t arrow = piece.find("->");
      if (arrow == std::string::npos) {
        std::free(it);
        return wrong();
      }
      // The text runs through the three tables for each k, while memory holds one table after
      // another. With n = 2, the piece for k = 1, t = 2 is p[6], and its pair goes to reals 10 and
      // 11, the last of the 12.
      cdf_pairs(it)[(t * n + k) * 2] = static_cast<float>(std::atof(piece.substr(0, arrow).c_str()));
      cdf_pairs(it)[(t * n + k) * 2 + 1] = static_cast<float>(std::atof(piece.substr(arrow + 2).c_str()));
    }
  n_ = n;
  *item = it;
  return 0;
}

int cdf_match_res::ConvertOneItemToText(const void* item, char* text, std::size_t cap) {
  if (!item || !text || cap == 0) return bad_args("cdf_match_res::ConvertOneItemToText");
  const auto* it = static_cast<const cdf_match_item*>(item);
  std::string s = field_text(it->key, 32) + "\t";
  const int n = it->n;
  for (int k = 0; k < n; ++k)
    for (int t = 0; t < 3; ++t)
      s += decimal_text(cdf_pairs(it)[(t * n + k) * 2], 6) + "->" + decimal_text(cdf_pairs(it)[(t * n + k) * 2 + 1], 6) + "\t";
  return put_line(s, text, cap);
}

// ---- simp_pron_res ----

int simp_pron_res::LoadOneItemFromText(void** item, const char* text) {
  if (!item || *item || !text) return bad_args("simp_pron_res::LoadOneItemFromText");
  const std::string line(text);
  // Only the first "=" divides the line, so the value may contain more of them. A line without one
  // is all key and gets an empty value.
  const std::size_t eq = line.find('=');
  std::string key_part = line.substr(0, eq);
  std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1, 399);
  res_trim(key_part);
  res_trim(value);
  if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
    value = value.substr(1, value.size() - 2);
  if (key_part.empty()) {
    log_error("simp_pron_res::LoadOneItemFromText file %s format is wrong!", text);
    return scom::ret_code(scom::ec::load_res_package);
  }
  std::string key;
  // Puts one space in place of each blank or tab, so "New<tab>York" is stored as "new york". Two
  // blanks in a row stay two, because the empty piece between them is kept.
  for (const auto& piece : cut_line(key_part, " \t")) key += piece + " ";
  res_trim(key);
  lower_ascii(key);
  // Trimmed a second time because taking off the quotes can bring blanks to the ends.
  res_trim(value);
  lower_ascii(value);
  auto* it = new_item<simp_pron_item>();
  if (!it) return scom::ret_code(scom::ec::alloc_failed);
  if (!put_text(it->key, sizeof it->key, key) || !put_text(it->value, sizeof it->value, value)) {
    std::free(it);
    return refused("simp_pron_res", text);
  }
  *item = it;
  return 0;
}

int simp_pron_res::ConvertOneItemToText(const void* item, char* text, std::size_t cap) {
  if (!item || !text || cap == 0) {
    log_error("simp_pron_res::ConvertOneItemToText The input parameters is NULL.");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  const auto* it = static_cast<const simp_pron_item*>(item);
  // The reader strips one pair of surrounding quotes: a value that has such a pair of its own
  // is written inside one more, so that it reads back unchanged.
  std::string value = field_text(it->value, 128);
  if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
    value = value[0] + value + value[0];
  return put_line(field_text(it->key, 128) + " = " + value, text, cap);
}

// A second text for the same word is appended: after "a = b" and "a = c", a maps to "b;c" while b
// and c each map to "a". Repeated pairs are not filtered out, so loading "a = b" twice gives
// "b;b".
void simp_pron_res::enter(const std::string& from, const std::string& to) {
  auto [at, fresh] = map_.emplace(from, to);
  if (!fresh) at->second += ";" + to;
}

int simp_pron_res::AdjustItem(void* item) {
  if (!item) return scom::ret_code(scom::ec::invalid_arg);
  const auto* it = static_cast<const simp_pron_item*>(item);
  const std::string k = field_text(it->key, 128), v = field_text(it->value, 128);
  enter(k, v);
  enter(v, k);
  return 0;
}

// The reader stores keys and values trimmed and in lower case, so the word has to be brought to
// the same form before the exact map search.
std::string simp_pron_res::find_pron(const char* word) {
  if (!word) return {};
  std::string w(word);
  res_trim(w);
  lower_ascii(w);
  const auto at = map_.find(w);
  return at == map_.end() ? std::string() : at->second;
}

// The list is cleared first, so an unknown word leaves it empty; with the answer always 0, that is
// how a caller sees that nothing was found.
int simp_pron_res::find_pron_list(const char* word, std::list<std::string>* out) {
  if (!out) return 0;
  out->clear();
  const std::string all = find_pron(word);
  if (all.empty()) return 0;
  for (auto& piece : cut_line(all, ";")) out->push_back(piece);
  return 0;
}

}  // namespace sres
