#pragma once
// Word-list resource types: each converts one item to and from one text line; the resource
// object framework does the files, the binary record stream and the item list.
//
// Readers cut a line at a set of separator characters, keep empty pieces and trim every piece of
// bytes <= 0x20. A text longer than its field, or more values than a record holds, refuses the
// line with 1292 and the line logged. Reals are written with decimal_text: single precision,
// rounded half away from zero, '-' for every negative value.
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "engine/res/res_object.h"

namespace sres {

// Pieces of line cut at every character of seps, each trimmed of bytes <= 0x20; empty kept.
std::vector<std::string> cut_line(const std::string& line, const char* seps);
// v in single precision, rounded half away from zero to d decimals, with exactly d digits.
std::string decimal_text(double v, int d);

// ---- occurrence items ----------------------------------------------------------------------
struct occ_item {
  char key[36];
  std::int32_t count;
  std::int32_t n;  // values in use
  double values[8];
  std::int32_t zero;
};
static_assert(sizeof(occ_item) == 120);

class occ_res_i : public res_if {};
class occ_res : public sr_res_if<occ_res_i, SRes_type_head_t> {
 public:
  int item_size() const override { return 120; }
  int LoadOneItemFromText(void** item, const char* text) override;
  int ConvertOneItemToText(const void* item, char* text, std::size_t cap) override;
};

// ---- pinyin syllables ----------------------------------------------------------------------
struct pinyin_item {
  char key[32];
  char initial[24];
  char final_[24];
};
static_assert(sizeof(pinyin_item) == 80);

class pinyin_res_i : public res_if {
 public:
  // The key of the first of the head's data_size items with this initial and final (exact bytes)
  // into key (32 bytes): 0; FAIL when none; 6 for a null initial or final.
  virtual int GetSzkeyfromSmYm(const char* initial, const char* final_, char* key) = 0;
  // The first of the head's data_size items whose key equals key byte for byte; null when none.
  virtual const pinyin_item* lookup(const char* key) = 0;
};
class pinyin_res : public sr_res_if<pinyin_res_i, SRes_type_head_t> {
 public:
  int item_size() const override { return 80; }
  int LoadOneItemFromText(void** item, const char* text) override;
  int ConvertOneItemToText(const void* item, char* text, std::size_t cap) override;
  int GetSzkeyfromSmYm(const char* initial, const char* final_, char* key) override;
  const pinyin_item* lookup(const char* key) override;
};

// ---- cost weights --------------------------------------------------------------------------
struct cost_weight_item {
  char key[32];
  float weight;
  char zero[4];
};
static_assert(sizeof(cost_weight_item) == 40);

class cost_weight_res_i : public res_if {
 public:
  // Items from lines of text in memory (line ends split, empty lines dropped).
  virtual int LoadFromText(const char* text) = 0;
};
class cost_weight_res : public sr_res_if<cost_weight_res_i, SRes_type_head_t> {
 public:
  int item_size() const override { return 40; }
  int LoadOneItemFromText(void** item, const char* text) override;
  int ConvertOneItemToText(const void* item, char* text, std::size_t cap) override;
  using sr_res_t::SaveToText;
  // Every item as key, tab, the weight with "%f" and a line feed; 521 when size is too small.
  int SaveToText(char* buffer, int* size, int) override;
  int LoadFromText(const char* text) override;
};

// ---- lemma lists ---------------------------------------------------------------------------
struct lemma_item {
  char key[32];
  std::int32_t first;
  std::int32_t second;
};
static_assert(sizeof(lemma_item) == 40);

class lemma_index_res_i : public res_if {};
class lemma_index_res : public sr_res_if<lemma_index_res_i, SRes_type_head_t> {
 public:
  int item_size() const override { return 40; }
  int LoadOneItemFromText(void** item, const char* text) override;
  int ConvertOneItemToText(const void* item, char* text, std::size_t cap) override;
  // Lookups by key through the interface answer null.
  void* item_by_key(const char*) override { return nullptr; }
  std::int32_t own_field() const { return own_field_; }

 private:
  std::int32_t own_field_ = 0x8140;
};

class lemma_res_i : public res_if {
 public:
  // The lemma index this list looks words up through (not owned; null unbinds).
  virtual void bind_index(lemma_index_res* index) = 0;
};
class lemma_res : public sr_res_if<lemma_res_i, SRes_type_head_t> {
 public:
  int item_size() const override { return 40; }
  int LoadOneItemFromText(void** item, const char* text) override;
  int ConvertOneItemToText(const void* item, char* text, std::size_t cap) override;
  void bind_index(lemma_index_res* index) override { index_ = index; }
  // The item at the position the bound index holds for key; null for a missing key (logged), no
  // bound index, a word the index lacks or a position of 0.
  void* item_by_key(const char* key) override;

 private:
  lemma_index_res* index_ = nullptr;
};

// ---- error lists ---------------------------------------------------------------------------
constexpr int k_err_entries = 150;
struct err_list_item {
  char key[32];
  std::int32_t count;
  char entries[k_err_entries][24];
  std::int32_t zero;
};
static_assert(sizeof(err_list_item) == 3640);

class err_list_res_i : public res_if {
 public:
  // Adds the other's entries missing from items of equal keys, then copies the other's items of
  // keys this list lacks to its front. Answers the new item count.
  virtual int merge(res_if* other) = 0;
  // This list becomes a copy of the other (head, load settings, user value, items).
  virtual int assign(res_if* other) = 0;
  // Copies to the front every item of the other whose entry sequence no item here has.
  virtual int add_new_patterns(res_if* other) = 0;
  // prefix + "_" before every key but "sil" and "sp" and every entry but "good" and "bad".
  virtual int add_prefix(const char* prefix) = 0;
};
class err_list_res : public sr_res_if<err_list_res_i, SRes_type_head_t> {
 public:
  int merge(res_if* other) override;
  int assign(res_if* other) override;
  int add_new_patterns(res_if* other) override;
  int add_prefix(const char* prefix) override;
  int item_size() const override { return 3640; }
  int LoadOneItemFromText(void** item, const char* text) override;
  int ConvertOneItemToText(const void* item, char* text, std::size_t cap) override;
  int LoadExternPropertyFromTextFile(std::FILE* f) override;
  int SaveExternPropertyToTextFile(std::FILE* f) override;

 private:
  int push_front_copy(const void* item);
};

// ---- score distribution matching ----------------------------------------------------------
// One item per key: three tables of n (source, target) pairs. Every table of the process has the
// n of the first line read by any of them.
struct cdf_match_item {
  char key[32];
  std::int32_t n;
  // followed by 6 * n reals: table t's pair k (source, target) at (t * n + k) * 2
};
inline float* cdf_pairs(cdf_match_item* it) { return reinterpret_cast<float*>(it + 1); }
inline const float* cdf_pairs(const cdf_match_item* it) { return reinterpret_cast<const float*>(it + 1); }

class cdf_match_res_i : public res_if {};
class cdf_match_res : public sr_res_if<cdf_match_res_i, SRes_type_head_t> {
 public:
  int item_size() const override { return 68; }
  int LoadOneItemFromText(void** item, const char* text) override;
  int ConvertOneItemToText(const void* item, char* text, std::size_t cap) override;
  int table_length() const { return n_; }
  // Forgets the process's table length (tests only).
  static void reset_process_length();

 private:
  int n_ = 0;
};

// ---- simplified pronunciations -------------------------------------------------------------
struct simp_pron_item {
  char unused[32];
  char key[128];
  char value[128];
};
static_assert(sizeof(simp_pron_item) == 288);

class simp_pron_res_i : public res_if {
 public:
  // The alternatives of a word (trimmed, lower-cased) joined by ";", or "".
  virtual std::string find_pron(const char* word) = 0;
  // The alternatives of find_pron cut at ";" (empty pieces kept, trimmed). Always 0.
  virtual int find_pron_list(const char* word, std::list<std::string>* out) = 0;
};
class simp_pron_res : public sr_res_if<simp_pron_res_i, SRes_type_head_t> {
 public:
  int item_size() const override { return 288; }
  int LoadOneItemFromText(void** item, const char* text) override;
  int ConvertOneItemToText(const void* item, char* text, std::size_t cap) override;
  // Enters key -> value and value -> key into the two-way map (";" joins a second text).
  int AdjustItem(void* item) override;
  std::string find_pron(const char* word) override;
  int find_pron_list(const char* word, std::list<std::string>* out) override;
  int unload() override {
    map_.clear();
    return sr_res_if::unload();
  }

 private:
  void enter(const std::string& from, const std::string& to);
  std::map<std::string, std::string> map_;
};

}  // namespace sres
