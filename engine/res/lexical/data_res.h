#pragma once
// Raw data resources: one binary blob, and a set of fixed-length binary records looked up by
// their lower-case hexadecimal text. Their text files are a head naming the data file with a
// "data_file" key; a relative data-file path is taken from the engine home.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/res/res_object.h"

namespace sres {

// Head layout: the content length of a blob is at byte 392; a record list's count is data_size.
struct bin_data_head_t {
  static constexpr std::size_t bin_size = 1024;
  static constexpr std::size_t data_size_offset = 392;
};

// The "data_file" value of the head section of a text resource file, resolved against the engine
// home when relative; false when the file has no such line.
bool res_data_file_path(const char* text_path, std::string* out);

class binary_data_res_i : public res_if {
 public:
  virtual const void* content() = 0;
  virtual std::int64_t size() = 0;
};

class binary_data_res : public sr_res_if<binary_data_res_i, bin_data_head_t> {
 public:
  int LoadFromTextFile(const char* path, bool read_head) override;
  int LoadFromBinaryFile(const char* path, bool read_head) override;
  int LoadFromMemory(const void* data, std::int64_t size, bool read_head) override;
  int SaveToBinaryFile(const char* path, bool write_head, bool append) override;
  int unload() override;
  const void* content() override { return content_.data(); }
  std::int64_t size() override { return static_cast<std::int64_t>(content_.size()); }

 private:
  std::vector<unsigned char> content_;
};

struct binary_list_item {
  char unused[32];
  unsigned char* record;
  std::uint32_t length;
};

class binary_list_res_i : public res_if {
 public:
  // The record length of the item of key; false when none.
  virtual bool item_length(const char* key, void* unused, std::uint32_t* length) = 0;
  virtual void* GetOneItem(const char* key) = 0;
};

class binary_list_res : public sr_res_if<binary_list_res_i, SRes_type_head_t> {
 public:
  ~binary_list_res() override { binary_list_res::ClearItems(); }
  int item_size() const override { return 40; }
  int LoadFromTextFile(const char* path, bool read_head) override;
  int LoadFromBinaryFile(const char* path, bool read_head) override;
  int LoadFromMemory(const void* data, std::int64_t size, bool read_head) override;
  int SaveToBinaryFile(const char* path, bool write_head, bool append) override;
  int FreeItems() override;
  int ClearItems() override;
  bool item_length(const char* key, void* unused, std::uint32_t* length) override;
  void* GetOneItem(const char* key) override;
  void* item_by_key(const char* key) override { return GetOneItem(key); }

 private:
  // Items of every L-byte record of body, appended in order (front when reversed); keys mapped.
  int take_records(const unsigned char* body, std::size_t count, std::size_t len, bool reversed);
  std::map<std::string, binary_list_item*> keys_;
};

}  // namespace sres
