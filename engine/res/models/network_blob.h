#pragma once
// The descriptor of a recurrent-network weight blob and its lookup rules.
//
// Blob: u16 descriptor offset at 0, the tag "norvane" with its NUL at 44, the 13,400-byte
// descriptor, then the variables' values. Descriptor: model type char[32] at 16, variable count
// (at most 128) at 48, rows[128] at 84, cols[128] at 596, names char[128][64] at 1108, element
// type names char[128][8] at 9300.
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/res/models/network_record.h"

namespace sres::nnblob {

constexpr std::size_t k_tag_offset = 44;
constexpr char k_tag[8] = "norvane";
constexpr std::size_t k_descriptor_size = 13400;
constexpr int k_max_vars = 128;
namespace desc_off {
constexpr std::size_t model_type = 16, count = 48, rows = 84, cols = 596, names = 1108, types = 9300;
constexpr std::size_t name_width = 64, type_width = 8, model_type_width = 32;
}  // namespace desc_off
constexpr char k_model_type[] = "MLP_RES_UBRNN";

// Element type codes and the unknown code.
enum datatype : int { dt_double = 0, dt_float = 10, dt_int = 20, dt_short = 30, dt_ushort = 40, dt_uchar = 50, dt_char = 60, dt_unknown = 61 };
// Bytes per element of a type code (0 for the unknown code).
int datatype_size(int code);

// d when d is 1 or a multiple of 32, else d rounded up to the next multiple of 32.
std::int32_t round32(std::int32_t d);

// The gate split of a four-gate variable of cols columns: from 32 columns on the gate width is
// round32(cols / 4) and the total four gates of it; below 32 both are cols, unrounded.
struct gate_split_t {
  std::int32_t gate;
  std::int32_t total;
};
gate_split_t gate_split(std::int32_t cols);

// A copy of a descriptor with its lookups. Names and type names are read within their widths.
class descriptor {
 public:
  // False when bytes cannot hold a descriptor or its variable count lies outside 0 to 128.
  bool assign(const unsigned char* bytes, std::size_t size);

  int count() const { return count_; }
  bool model_type_is(const char* type) const;
  // The first variable whose name equals name over 64 bytes; -1 when none.
  int find_var(const char* name) const;
  // Without '*': variables named exactly so. With one '*': names of the pattern's length with a
  // digit at the star that differ from the pattern in that character only.
  int count_vars(const char* pattern) const;
  // The element type code of the named variable; dt_unknown (logged) when there is no such
  // variable or its type name is unknown.
  int get_var_datatype(const char* name) const;
  // The element type code of variable i; dt_unknown (not logged) outside the variables or for an
  // unknown type name.
  int datatype_at(int i) const;
  // Dimensions of variable i; 0 for an index outside the variables (a missing name gives -1).
  std::int32_t rows(int i) const;
  std::int32_t cols(int i) const;

 private:
  const char* name_at(int i) const;
  std::array<unsigned char, k_descriptor_size + 1> d_{};
  int count_ = 0;
};

// 0 when the blob carries the tag at 44; 3 (not supported) without it or when it is too short.
int check_tag(const unsigned char* blob, std::size_t size);

// Builds the network record of a descriptor from the payload behind it (size bytes). 0 with the
// record in *out; 1290 (logged, *out null, nothing kept) when a dimension is negative or larger
// than the payload, the payload is shorter than the weights need, "mean", "var" or "pri" or the
// LSTM layers are missing, or the network has more than 5 blocks or 3 dense layers.
int build_network(const descriptor& d, const unsigned char* payload, std::size_t size, network_record** out);

// Releases a record made by build_network (null is ignored).
void free_network(network_record* record);

// Checks a weight blob and builds its record: 0 with holder = {record, 12}; 3 without the tag,
// 6 for another model type, 1290 for a damaged blob (logged). The holder is left as it was
// unless the build succeeds.
int parse_network_blob(const unsigned char* blob, std::size_t size, network_holder* holder);

}  // namespace sres::nnblob
