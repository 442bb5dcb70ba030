// Package archives as they arrive: the trailer gives the password, the archive unpacks with it.
// Nothing may land outside the folder the archive is unpacked into.
#include <filesystem>
#include <string>

#include "client/core/file_util.h"
#include "client/paper/paper_util.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  vekfuzz::Input in(data, size);
  const std::string archive = vekfuzz::WriteInput("package.zip", in.rest());
  const std::string box = vekfuzz::WorkFolder() + "/box";
  const std::string target = box + "/in/unpacked";
  std::error_code ec;
  fs::remove_all(box, ec);
  fs::create_directories(target);
  CString password = "kept";
  int result = CPaperUtil::CheckTrailer(archive.c_str(), password);
  if (result != 0 && password != "kept") __builtin_trap();  // a refused trailer keeps the password
  if (result == 0 && !password.IsEmpty() && password.GetLength() != 64) __builtin_trap();
  CZipUnzipUtil::Unzip(archive.c_str(), target.c_str(), result == 0 ? password : CString());
  for (const auto& e : fs::recursive_directory_iterator(box, ec)) {
    const std::string p = e.path().string();
    if (p != box + "/in" && p != target && p.rfind(target + "/", 0) != 0) __builtin_trap();
  }
  return 0;
}
