// A block-RNN weight blob as the outside libraries take it: its extent by its own descriptor
// (read within the bytes given), and the network parsed from no more than that extent.
#include <cstdint>
#include <vector>

#include "engine/nn/outside/blob_extent.h"
#include "engine/nn/outside/blob_network.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The blob on the heap at its exact size, so a read past it is seen.
  std::vector<std::uint8_t> blob(data, data + size);
  const std::size_t extent = outside::blob_extent(blob.empty() ? nullptr : blob.data(), blob.size());
  if (extent == 0 || extent > blob.size()) return 0;
  outside::blob_network net;
  if (net.parse(blob.data(), extent) != 0 && net.holder()) __builtin_trap();
  return 0;
}
