#pragma once
// Named piecewise-linear functions.
//
// Each record (200 bytes, the same layout in memory and in the binary file) has a name and up to
// ten pieces, each a range [begin, end] with a slope and an intercept; a value maps through the
// first piece whose range holds it. The records live in one block that is also the binary body:
// after each record the block reserves 16 bytes per piece of that record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/res/res_object.h"

namespace sres {

namespace pw_off {
constexpr std::size_t name = 0, pieces = 32, count = 192, flag = 196, record = 200;
constexpr std::size_t piece = 16, begin = 0, end = 4, slope = 8, intercept = 12;
constexpr int max_pieces = 10;
constexpr std::size_t name_width = 32;
}  // namespace pw_off

struct pw_piece {
  float begin, end, slope, intercept;
};

// Readers of one record (a pointer the resource hands out).
std::string pw_record_name(const void* record);
int pw_record_count(const void* record);
pw_piece pw_record_piece(const void* record, int index);
// x through the first piece whose range holds it; false when none does.
bool pw_record_map(const void* record, float x, float* y);

class pw_res_i : public res_if {
 public:
  virtual int load_from_text_content(const char* text) = 0;
};

using pw_res_head = SRes_type_head_t;

class pw_res : public sr_res_if<pw_res_i, pw_res_head> {
 public:
  pw_res() = default;
  ~pw_res() override { pw_res::ClearItems(); }

  int item_size() const override { return static_cast<int>(pw_off::record); }
  int LoadFromTextFile(const char* path, bool read_head) override;
  int load_from_text_content(const char* text) override;
  int SaveToBinaryFile(const char* path, bool write_head, bool append) override;
  int LoadFromBinaryFile(const char* path, bool read_head) override;
  int LoadFromMemory(const void* data, std::int64_t size, bool read_head) override;
  using sr_res_t::SaveToText;
  int SaveToText(char* buffer, int* size, int) override;
  int ClearItems() override;
  int FreeItems() override;

 private:
  int parse(const std::vector<std::string>& lines, bool from_file);
  void drop_block();

  unsigned char* block_ = nullptr;
  std::size_t block_size_ = 0;
  std::size_t used_ = 0;  // bytes of the block holding records and their reserved piece bytes
};

}  // namespace sres
