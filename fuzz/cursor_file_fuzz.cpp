// A cursor file of the skin: the directory of its images checked against the file's length (no
// read outside the bytes; the sanitizers watch).
#include "fuzz/fuzz_util.h"
#include "platform/win/window.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes = vekfuzz::Input(data, size).rest();
  if (win::IsCursorFile(bytes) && bytes.size() < 22) __builtin_trap();
  return 0;
}
