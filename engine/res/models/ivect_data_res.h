#pragma once
// The model data of the i-vector extractor: a 440-byte header of dimensions and offsets and a
// data block handed out 16-byte aligned. The resource does not interpret the data.
//
// Text form: a head whose "data_file" key names the data file (header, then data block); a
// relative name is taken below the engine home. Binary form: the 1024-byte head (body size at
// 392), then the data file's bytes unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/res/res_object.h"

namespace sres {

constexpr std::size_t k_ivect_header = 440;
constexpr std::size_t k_ivect_block = 80;

struct ivect_data_res_head_t {
  static constexpr std::size_t bin_size = k_head_common_type;
  static constexpr std::size_t data_size_offset = head_off::type_head;  // 392
};
using ivect_data_res_head = ivect_data_res_head_t;

class ivect_data_res_i : public sr::if_base {
 public:
  virtual void* head_text_2() = 0;
  virtual void* head_text_1() = 0;
  virtual std::int32_t get_ivect_version() = 0;
  virtual std::int32_t get_second_set() = 0;
  virtual std::int32_t get_word2() = 0;
  virtual std::int32_t get_mixtures_1() = 0;
  virtual std::int32_t get_mixtures_2() = 0;
  virtual std::int32_t get_feat_dim_1() = 0;
  virtual std::int32_t get_feat_dim_2() = 0;
  virtual std::int32_t get_ivect_dim_1() = 0;
  virtual std::int32_t get_ivect_dim_2() = 0;
  virtual const void* get_block0() = 0;
  virtual const void* get_block1() = 0;
  virtual const void* get_block2() = 0;
  virtual const void* get_block3() = 0;
  virtual const void* get_block4() = 0;
  virtual const void* get_data() = 0;
  virtual std::int32_t get_data_size() = 0;
};

class ivect_data_res : public sr_res<ivect_data_res_head>, public ivect_data_res_i {
 public:
  ivect_data_res() = default;
  ~ivect_data_res() override;

  int query_if(const char* name, void** out, int = 0) override;
  void* head_text_2() override { return head_.type_text_2(); }
  void* head_text_1() override { return head_.type_text_1(); }
  std::int32_t get_ivect_version() override { return word(0); }
  std::int32_t get_second_set() override { return word(1); }
  std::int32_t get_word2() override { return word(2); }
  std::int32_t get_mixtures_1() override { return word(3); }
  std::int32_t get_feat_dim_1() override { return word(4); }
  std::int32_t get_mixtures_2() override { return word(5); }
  std::int32_t get_feat_dim_2() override { return word(6); }
  std::int32_t get_ivect_dim_1() override { return word(7); }
  std::int32_t get_ivect_dim_2() override { return word(8); }
  const void* get_block0() override { return header_ + 36; }
  const void* get_block1() override { return header_ + 36 + k_ivect_block; }
  const void* get_block2() override { return header_ + 36 + 2 * k_ivect_block; }
  const void* get_block3() override { return header_ + 36 + 3 * k_ivect_block; }
  const void* get_block4() override { return header_ + 36 + 4 * k_ivect_block; }
  const void* get_data() override { return data_; }
  std::int32_t get_data_size() override { return data_size_; }

  const std::string& data_file_name() const { return data_file_; }

  int LoadFromTextFile(const char* path, bool read_head) override;
  int LoadFromBinaryFile(const char* path, bool read_head) override;
  int LoadFromMemory(const void* data, std::int64_t size, bool read_head) override;
  int SaveToBinaryFile(const char* path, bool write_head, bool append) override;

 private:
  std::int32_t word(int i) const;

  unsigned char* raw_ = nullptr;   // a whole data file, after a text load
  unsigned char* data_ = nullptr;  // the data block (16-aligned), after a binary or memory load
  std::int32_t data_size_ = 0;
  unsigned char header_[k_ivect_header] = {};
  std::string data_file_;
};

}  // namespace sres
