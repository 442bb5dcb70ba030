// Fuzz target: the acblob desc reader; a model it takes is written, dumped as a raw desc and
// read again into the same blob.
#include <cstdint>
#include <string>

#include "tools/acblob/acblob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  acblob::Model m;
  std::string error;
  if (!acblob::parse_desc(std::string_view(reinterpret_cast<const char*>(data), size), &m, &error)) return 0;
  const std::vector<uint8_t> blob = acblob::write_blob(m);
  std::string raw;
  acblob::Model back;
  if (!acblob::dump_desc(blob.data(), blob.size(), &raw, &error) || !acblob::parse_desc(raw, &back, &error) ||
      acblob::write_blob(back) != blob) {
    __builtin_trap();
  }
  return 0;
}
