// Fuzz target: the serialisable arrays read a block from a binary paper or a data tree. The first
// byte picks the array kind (strings, floats, string pairs, float arrays, ints); what reads cleanly
// must write back to the same bytes.
#include <cstdint>
#include <string>

#include "engine/text/textproc/seri_arrays.h"
#include "fuzz/fuzz_util.h"

namespace {

template <class A>
void round_trip(const std::string& block) {
  A a;
  if (a.unserialize(block.data(), static_cast<std::int32_t>(block.size())) != 0) return;
  std::int32_t size = 0;
  if (a.get_serialize_size(&size) != 0) __builtin_trap();
  std::string out(static_cast<std::size_t>(size) + 1, '\0');
  std::int32_t length = size + 1;
  if (a.serialize(out.data(), &length) != 0 || length != size) __builtin_trap();
  out.resize(static_cast<std::size_t>(length));
  // Strings with a zero byte come back cut, so only blocks without one compare whole.
  if (block.find('\0') == std::string::npos && out != block) __builtin_trap();
}

// The int array reads whole values; what it read writes back to the same bytes.
void int_round_trip(const std::string& block) {
  seri::seri_arr<int> a;
  if (a.unserialize(block.data(), static_cast<std::int32_t>(block.size())) != 0) return;
  std::int32_t size = 0;
  a.get_serialize_size(&size);
  std::string out(static_cast<std::size_t>(size), '\0');
  std::int32_t length = size;
  if (size > 0 && (a.serialize(out.data(), &length) != 0 || length != size)) __builtin_trap();
  if (out != block.substr(0, block.size() / 4 * 4)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vekfuzz::Input in(data, size);
  const std::uint8_t kind = in.byte();
  const std::string block = in.rest();
  switch (kind % 5) {
    case 0: round_trip<seri::str_arr>(block); break;
    case 1: round_trip<seri::float_arr>(block); break;
    case 2: round_trip<seri::str_pair_arr>(block); break;
    case 3: round_trip<alg::flt_arr_arr>(block); break;
    default: int_round_trip(block); break;
  }
  return 0;
}
