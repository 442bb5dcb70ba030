// A version's installer as the updater's tests see it: unpacks the files appended to this
// program (tools/fakeinstaller/pack.h) into the folder of its "/Dir=<folder>/" argument, and
// records its arguments and working folder in "<folder>/.fakeinstaller/args.<pid>". A name
// that would leave the folder ends it with 5 before anything is written.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads a little-endian number by starting at its last, most significant byte: the bytes 05 01
// with size 2 give 1, then 1 * 256 + 5 = 261. The cast to unsigned char keeps a byte of 0x80 or
// more from being sign-extended over the higher bits. There is no bounds check here, so the caller
// must know that the bytes are there.
std::uint64_t ReadNumber(const std::string& bytes, std::size_t at, int size) {
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Compares whole path components, so "a..b/c" passes while "a/../b" is refused, although it would
// end up inside the folder.
bool Inside(const std::string& name) {
  if (name.empty() || name[0] == '/') return false;
  for (const fs::path& part : fs::path(name)) {
    if (part == "..") return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // A later "/Dir=" replaces an earlier one.
    if (a.rfind("/Dir=", 0) == 0) dir = a.substr(5);
  }
  if (dir.empty()) {
    std::fprintf(stderr, "fakeinstaller: no /Dir=\n");
    return 4;
  }
  std::ifstream self("/proc/self/exe", std::ios::binary);
  std::ostringstream s;
  s << self.rdbuf();
  const std::string bytes = s.str();
  // The trailer is 16 bytes, the archive's size and then the magic. The length is tested first
  // because the subtractions below would wrap on a shorter file.
  if (bytes.size() < 16 || bytes.compare(bytes.size() - 8, 8, "FAKEINS1") != 0) return 3;
  const std::uint64_t size = ReadNumber(bytes, bytes.size() - 16, 8);
  if (size > bytes.size() - 16) return 3;
  std::size_t at = bytes.size() - 16 - size;
  const std::size_t end = bytes.size() - 16;
  std::vector<std::pair<std::string, std::string>> files;
  int exitCode = 0;
  bool hang = false, partial = false;
  // The whole archive is read before anything is written, so an instruction takes effect wherever
  // it stands among the entries. An entry takes 12 + name + data bytes: a 5-letter name with 3
  // bytes of data moves the position on by 20.
  while (at + 4 <= end) {
    const std::uint64_t nameSize = ReadNumber(bytes, at, 4);
    if (at + 4 + nameSize + 8 > end) return 3;
    const std::string name = bytes.substr(at + 4, nameSize);
    const std::uint64_t dataSize = ReadNumber(bytes, at + 4 + nameSize, 8);
    if (at + 12 + nameSize + dataSize > end) return 3;
    const std::string data = bytes.substr(at + 12 + nameSize, dataSize);
    at += 12 + nameSize + dataSize;
    if (name == "@exit") {
      exitCode = std::stoi(data);
    } else if (name == "@hang") {
      hang = true;
    } else if (name == "@partial") {
      partial = true;
    } else if (!Inside(name)) {
      return 5;
    } else {
      files.emplace_back(name, data);
    }
  }
  std::error_code ec;
  fs::create_directories(fs::path(dir) / ".fakeinstaller", ec);
  {
    // The block closes the record before the files are unpacked, so it can be read even while the
    // program hangs. The process id in its name gives concurrent runs separate records.
    std::ofstream args(fs::path(dir) / ".fakeinstaller" / ("args." + std::to_string(::getpid())));
    for (int i = 1; i < argc; ++i) args << argv[i] << "\n";
    args << "cwd=" << fs::current_path(ec).string() << "\n";
  }
  for (const auto& [name, data] : files) {
    const fs::path target = fs::path(dir) / name;
    fs::create_directories(target.parent_path(), ec);
    std::ofstream(target, std::ios::binary | std::ios::trunc) << data;
    // Comes before the hang and the "@exit" code, so "@partial" wins over both once a file has
    // been written.
    if (partial) return 9;
  }
  while (hang) std::this_thread::sleep_for(std::chrono::seconds(1));
  return exitCode;
}
