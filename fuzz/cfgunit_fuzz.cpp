// Configuration unit files, plain or enciphered, and the tree they make written back as text.
#include <string>

#include "engine/framework/cfgunit.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const bool decipher = in.byte() & 1;
  const std::string path = vekfuzz::WriteInput("unit.cfg", in.rest());
  cfgunit_ini_root root;
  root.add_file(path);
  if (cfgunit_ini::load(&root, path.c_str(), 0, decipher) != 0) return 0;
  // Saved as plain text in place, and read again.
  if (root.save() != 0) return 0;
  cfgunit_ini_root again;
  again.add_file(path);
  cfgunit_ini::load(&again, path.c_str(), 0, false);
  return 0;
}
