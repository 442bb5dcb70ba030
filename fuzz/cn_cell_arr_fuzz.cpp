// Confusion-network cells read from a serialised block (a word's "cn_net_cell" in a loaded
// result tree): cells appended up to the first bad one, and what was read written back.
#include <string>
#include <vector>

#include "engine/decode/rectree/cn_cell_arr.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::string block = in.rest();
  seri::seri_cn_cell_arr cells;
  cells.unserialize(block.data(), static_cast<std::int32_t>(block.size()));
  std::int32_t length = 0;
  cells.get_serialize_size(&length);
  std::vector<char> out(static_cast<std::size_t>(length) + 1);
  cells.serialize(out.data(), &length);
  return 0;
}
