// Profile (INI) files: read whole, and rewritten by a write that must keep them readable.
#include <cstring>
#include <string>

#include "fuzz/fuzz_util.h"
#include "platform/win/file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  // Names for the calls come from the front of the input, the file from the rest.
  const std::string section = in.take(in.byte() % 8), key = in.take(in.byte() % 8), value = in.take(in.byte() % 16);
  const std::string path = vekfuzz::WriteInput("profile.ini", in.rest());
  char buf[256];
  GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, path.c_str());
  GetPrivateProfileString(section.c_str(), nullptr, "", buf, sizeof buf, path.c_str());
  GetPrivateProfileString(section.c_str(), key.c_str(), "d", buf, sizeof buf, path.c_str());
  GetPrivateProfileInt(section.c_str(), key.c_str(), 7, path.c_str());
  GetPrivateProfileSection(section.c_str(), buf, sizeof buf, path.c_str());
  if (!WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), path.c_str())) return 0;
  // A write that was taken reads back (the reader trims and unquotes values; no value read from
  // a file holds a line break, so the default below cannot be one).
  const std::string got = GetPrivateProfileStdString(section.c_str(), key.c_str(), "\n", path.c_str());
  if (got == "\n") __builtin_trap();
  return 0;
}
