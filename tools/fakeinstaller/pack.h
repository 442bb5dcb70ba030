#pragma once
// Builds a fake installer: the fakeinstaller program with an archive of files appended, then the
// archive's size (8 bytes, little-endian) and the magic "FAKEINS1". Entries are a 4-byte name
// length, the name ("/"-separated, relative), an 8-byte size and the bytes. Names beginning with
// "@" are instructions: "@exit" (the exit code, decimal text), "@hang" (waits until ended) and
// "@partial" (writes only the first file, then ends with 9).
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace fakeinstaller {

inline void AppendNumber(std::string* out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline std::string Pack(const std::string& programPath, const std::map<std::string, std::string>& files) {
  std::ifstream in(programPath, std::ios::binary);
  std::ostringstream program;
  program << in.rdbuf();
  std::string archive;
  for (const auto& [name, bytes] : files) {
    AppendNumber(&archive, name.size(), 4);
    archive += name;
    AppendNumber(&archive, bytes.size(), 8);
    archive += bytes;
  }
  std::string out = program.str() + archive;
  AppendNumber(&out, archive.size(), 8);
  return out + "FAKEINS1";
}

}  // namespace fakeinstaller
