#pragma once
// The competing hypotheses of one confusion-network slot, as a recognition word carries them
// under "cn_net_cell" (flags 0x011: a serialised object). Serialised form: the cells back to back,
// 40 bytes each, little-endian, no head and no count:
//   0  int32  length word, always 36
//   4  24     text (zero-terminated)
//   28 int16  first value
//   30 4      score (the float's bits)
//   34 int16  second value
//   36 int32  word id
// unserialize appends to the cells already held. A length word that is negative or larger than
// the buffer length minus 4 gives 40 "非法数据"; a buffer whose length is no multiple of 40 is
// read up to its last whole cell and then gives 40. The cells read before a failure stay.
#include <cstdint>
#include <vector>

#include "engine/data/datatrees/seri_class.h"

namespace seri {

struct cn_cell {
  static constexpr int k_text = 24;
  char text[k_text] = {};
  std::int16_t value1 = 0;
  std::int16_t value2 = 0;
  std::int32_t word_id = 0;
  float score = 0.0f;

  // Copies at most 23 bytes of text and terminates it.
  void set_text(const char* t);
};

class seri_cn_cell_arr : public seri_class {
 public:
  static constexpr std::int32_t k_cell_size = 40;

  std::vector<cn_cell> cells;

  int get_serialize_size(std::int32_t* size) override;
  int serialize(char* buffer, std::int32_t* length) override;
  int unserialize(const char* buffer, std::int32_t length) override;
};

}  // namespace seri
