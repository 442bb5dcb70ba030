// The recognition-paper stand-in's units file: one unit a line, position fields or "-".
#include <string>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "tools/fake_decinvoke/fake_offline_fa.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  std::vector<decinvoke::decoded_unit> units;
  int bad = 0;
  fake_decinvoke::parse_units(in.rest(), &units, &bad);
  return 0;
}
