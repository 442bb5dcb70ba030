#pragma once
// A decision tree given as paths (threshold conditions on named features ending in a leaf text)
// with a numbered set of linear models "LR1", "LR2", ... (named weights).
//
// The resource is one flat image that is also its binary body: the path records, the model
// records, then every path's conditions and every model's entries again. The head keeps the path
// count P at 524, the model count M at 392 and the image size in data_size. Records are byte
// images read and written field by field.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/res/res_object.h"

namespace sres {

namespace cart_off {
constexpr std::size_t cond = 72, cond_name = 0, cond_threshold = 64, cond_op = 68;
constexpr std::size_t path = 4676, path_leaf = 0, path_conds = 64, path_count = 4672;
constexpr std::size_t entry = 68, entry_name = 0, entry_weight = 64;
constexpr std::size_t model = 4396, model_name = 0, model_entries = 32, model_count = 4384;
constexpr std::size_t head_paths = 524, head_models = 392;
constexpr int max_slots = 64;
constexpr std::size_t text_width = 64, model_name_width = 32;
}  // namespace cart_off

// The operator table, in search order.
extern const char* const cart_operators[6];

struct cart_res_head_t {
  static constexpr std::size_t bin_size = k_head_cart_matrix;
  static constexpr std::size_t data_size_offset = head_off::data_size;
};
using cart_res_head = cart_res_head_t;

class cart_res_i : public res_if {
 public:
  virtual int load_from_text_content(const char* text) = 0;
  virtual const void* paths() = 0;
  virtual int path_count() = 0;
  virtual const void* models() = 0;
  virtual int model_count() = 0;
};

class cart_res : public sr_res_if<cart_res_i, cart_res_head> {
 public:
  cart_res() = default;
  ~cart_res() override { cart_res::ClearItems(); }

  int load_from_text_content(const char* text) override;
  const void* paths() override { return image_; }
  int path_count() override;
  const void* models() override;
  int model_count() override;

  int item_size() const override { return static_cast<int>(cart_off::model); }
  int LoadFromTextFile(const char* path, bool read_head) override;
  int LoadFromBinaryFile(const char* path, bool read_head) override;
  int LoadFromMemory(const void* data, std::int64_t size, bool read_head) override;
  int SaveToBinaryFile(const char* path, bool write_head, bool append) override;
  using sr_res_t::SaveToText;
  int SaveToText(char* buffer, int* size, int) override;
  int ClearItems() override;
  int FreeItems() override;

 private:
  unsigned char* image_ = nullptr;
  std::size_t image_size_ = 0;
};

}  // namespace sres
