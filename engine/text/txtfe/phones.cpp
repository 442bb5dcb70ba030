/*
 * Maps a phone's lower-case name to its numeric code by a binary search of a constant table,
 * answering 0 for a null or unknown name.
 */
#include "engine/text/txtfe/phones.h"

namespace txtfe {

namespace {

struct phone_row {
  const char* name;
  std::uint8_t code;
};

// In byte order of the names, for the search by halving.
constexpr phone_row phone_rows[fe_phone_count] = {
    {"aa", 28}, {"ae", 35}, {"ah", 29}, {"ao", 34}, {"ar", 38}, {"aw", 30}, {"ax", 39}, {"ay", 31},
    {"b", 18},  {"ch", 2},  {"d", 19},  {"dh", 14}, {"dr", 11}, {"dz", 50}, {"eh", 36}, {"el", 27},
    {"er", 41}, {"ey", 37}, {"f", 5},   {"g", 20},  {"hh", 9},  {"ih", 42}, {"ir", 43}, {"iy", 44},
    {"jh", 16}, {"k", 8},   {"l", 23},  {"m", 21},  {"n", 22},  {"ng", 24}, {"oo", 32}, {"ow", 40},
    {"oy", 33}, {"p", 6},   {"r", 10},  {"s", 1},   {"sh", 3},  {"t", 7},   {"th", 4},  {"tr", 12},
    {"ts", 49}, {"uh", 45}, {"ur", 46}, {"uw", 47}, {"v", 17},  {"w", 26},  {"y", 25},  {"z", 15},
    {"zh", 13}};

// A name that begins another sorts first, because its ending zero is the lowest byte: "d" comes
// before "dh".
int phone_compare(const char* a, const char* b) {
  std::size_t i = 0;
  while (a[i] != 0 && a[i] == b[i]) ++i;
  return static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
}

}  // namespace

std::uint8_t fe_phone_id(const char* name) {
  if (name == nullptr) return 0;
  int low = 0;
  int high = fe_phone_count;
  // A matching row can only lie from low to high - 1. For "t" the middles are 24 (jh, too small)
  // and 37 (t), giving 7.
  while (low < high) {
    int middle = (low + high) / 2;
    int c = phone_compare(phone_rows[middle].name, name);
    if (c == 0) return phone_rows[middle].code;
    if (c > 0)
      high = middle;
    else
      low = middle + 1;
  }
  // No row has code 0, so the answer cannot be taken for a phone.
  return 0;
}

}  // namespace txtfe
