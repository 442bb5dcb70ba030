// The kept choice of the speech network's float library ("float-library" in the stage folder, a
// few lines of text a start reads back): any bytes in its place. The choice comes back as one of
// the two libraries with a note; a file of no known form, or of another processor or oneDNN, is
// measured again and rewritten, so after the call the file is either the bytes given (taken as
// they are) or a kept choice of this processor that decides the same way at once.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/nn/w2v/float_library.h"

namespace {

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::string& folder() {
  static const std::string f = [] {
    std::string d = std::filesystem::temp_directory_path().string() + "/fuzz_float_library_" + std::to_string(getpid());
    std::filesystem::create_directories(d);
    return d;
  }();
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const std::string path = w2v::kept_float_library_path(folder());
  const std::string given(reinterpret_cast<const char*>(data), size);
  { std::ofstream(path, std::ios::binary | std::ios::trunc) << given; }
  const w2v::float_library_choice got = w2v::choose_float_library(w2v::float_products::automatic, folder());
  if (got.note.empty()) std::abort();
  const std::string after = read_all(path);
  if (after != given) {
    // Rewritten: the kept choice now decides, the same way.
    const w2v::float_library_choice again = w2v::choose_float_library(w2v::float_products::automatic, folder());
    if (again.onednn != got.onednn || read_all(path) != after) std::abort();
  }
  return 0;
}
