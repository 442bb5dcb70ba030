#pragma once
// The serialisable arrays of the paper text: strings, floats, 32-bit ints, string pairs and arrays
// of float arrays. Their blocks travel inside the binary paper and the per-paper decoder resources and are
// read back in other libraries, so the layouts are fixed bit for bit: all integers are signed
// 32-bit little-endian; a block is its elements back to back, without head, count or trailer.
//   str_arr       per string: length L, then L bytes
//   float_arr     per value: the 4 bytes of the IEEE-754 single
//   seri_arr<int> per value: the 4 bytes of the int
//   str_pair_arr  per pair: L1, L1 bytes, L2, L2 bytes
//   flt_arr_arr   per inner array: its block length N, then its float_arr block of N bytes
// unserialize appends to what the array holds. A length field that is negative, larger than the
// bytes left, or cut short by the block's end, and a float block whose length is no multiple of 4
// give 40 "非法数据"; the elements read before it stay. A stored string is read up to its first
// zero byte, and reading goes on after its stored bytes.
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/datatrees/seri_class.h"

namespace seri {

class str_arr : public seri_class {
 public:
  std::vector<std::string> items;

  int get_serialize_size(std::int32_t* size) override;
  int serialize(char* buffer, std::int32_t* length) override;
  int unserialize(const char* buffer, std::int32_t length) override;
};

class float_arr : public seri_class {
 public:
  std::vector<float> items;

  int get_serialize_size(std::int32_t* size) override;
  int serialize(char* buffer, std::int32_t* length) override;
  int unserialize(const char* buffer, std::int32_t length) override;
};

// A list of 32-bit ints (the answer ids of a select paper). Reading appends length / 4 values; bytes
// of an incomplete last value are ignored.
template <class T>
class seri_arr : public seri_class {
  static_assert(sizeof(T) == 4, "seri_arr holds 32-bit values");

 public:
  std::vector<T> items;

  int get_serialize_size(std::int32_t* size) override;
  int serialize(char* buffer, std::int32_t* length) override;
  int unserialize(const char* buffer, std::int32_t length) override;
};
extern template class seri_arr<int>;

class str_pair_arr : public seri_class {
 public:
  std::vector<std::pair<std::string, std::string>> items;

  int get_serialize_size(std::int32_t* size) override;
  int serialize(char* buffer, std::int32_t* length) override;
  int unserialize(const char* buffer, std::int32_t length) override;
};

}  // namespace seri

namespace alg {

class flt_arr_arr : public seri_class {
 public:
  std::vector<seri::float_arr> items;

  int get_serialize_size(std::int32_t* size) override;
  int serialize(char* buffer, std::int32_t* length) override;
  // An inner array of length 0 ends the reading with 6 "无效参数" (the inner array's own answer).
  int unserialize(const char* buffer, std::int32_t length) override;
};

}  // namespace alg
