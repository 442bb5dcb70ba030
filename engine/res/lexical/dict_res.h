#pragma once
// Pronunciation dictionaries: words mapped to pronunciation texts, kept as one compact image of
// a sorted word index and a string pool (every word once, equal pronunciations shared).
//
// Text file: the head, then "[data]" and one "word pronunciation" or "word|pronunciation" line
// per entry; the head's data_size is the number of entries. Binary body: N word offsets and N
// pronunciation offsets (u32, from the pool start), then the pool with every byte complemented;
// N is at byte 392 of the head. A body whose offsets or sizes leave the file is refused with
// 1290 and nothing of it is kept.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/res/res_object.h"

namespace sres {

class dict_res_i : public res_if {
 public:
  virtual bool GetEntry(int index, std::string* word, std::string* pron) = 0;
  virtual bool Lookup(const char* word, std::string* pron) = 0;
  // Asks for words on standard input until "-s" and prints their pronunciations.
  virtual void lookup_console() = 0;
  virtual int entry_count() const = 0;
  virtual int reload_custom() = 0;
  // A number that changes whenever the entries do (every load and unload), unique in the process:
  // what a reader keys its answers on. 0: unknown (such a dictionary's answers are not kept).
  virtual std::uint64_t content_stamp() const { return 0; }
};

struct dict_item {
  char key[32];
  char value[24];
  char zero;
};

class dict_res : public sr_res_if<dict_res_i, SRes_type_head_t> {
 public:
  static constexpr std::size_t k_count_offset = 392;

  int item_size() const override { return 120; }
  int LoadOneItemFromText(void** item, const char* text) override;
  int ConvertOneItemToText(const void* item, char* text, std::size_t cap) override;

  int LoadFromTextFile(const char* path, bool read_head) override;
  int LoadFromBinaryFile(const char* path, bool read_head) override;
  int LoadFromMemory(const void* data, std::int64_t size, bool read_head) override;
  int SaveToBinaryFile(const char* path, bool write_head, bool append) override;
  int unload() override;

  virtual int ParseOneLine(const std::string& line, std::string* word, std::string* pron);
  virtual int encode_pron(const std::string& word, std::string* pron);
  virtual int decode_pron(const std::string& word, std::string* pron);

  bool GetEntry(int index, std::string* word, std::string* pron) override;
  bool Lookup(const char* word, std::string* pron) override;
  void lookup_console() override;
  int entry_count() const override { return static_cast<int>(words_.size()); }
  int reload_custom() override { return 0; }
  std::uint64_t content_stamp() const override { return stamp_; }

 protected:
  // Builds the image from word -> pronunciation entries (ascending words).
  void build(const std::map<std::string, std::string>& entries);
  virtual void entries_loaded() {}
  void clear_image();
  std::string pool_text(std::uint32_t off) const { return std::string(pool_.c_str() + off); }

  std::string pool_;
  std::vector<std::uint32_t> words_, prons_;
  std::string source_;  // the file the image came from, for messages

 private:
  // A new stamp from the process's counter (the entries just changed).
  void restamp();
  std::uint64_t stamp_ = 0;
};

// Pronunciations stored one code byte per phone, variants joined by '|' (0x7C).
class embed_dict_res : public dict_res {
 public:
  int encode_pron(const std::string& word, std::string* pron) override;
  int decode_pron(const std::string& word, std::string* pron) override;
};

// A user word list of "word/phone phone ..." lines checked against the phone inventory.
class custom_dict_res : public dict_res {
 public:
  // Normalises line in place; false (logged) for a character, form or phone it does not take.
  bool CheckLine(std::string& line);
  int ParseOneLine(const std::string& line, std::string* word, std::string* pron) override;
  int LoadFromTextFile(const char* path, bool read_head) override;
  int reload_custom() override;
};

// Lookups through a word map filled by every load.
class hash_dict_res : public dict_res {
 public:
  bool Lookup(const char* word, std::string* pron) override;

 protected:
  void entries_loaded() override;

 private:
  std::map<std::string, std::string> map_;
};

}  // namespace sres
