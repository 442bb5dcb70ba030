#pragma once
// Test-only: the bytes of a zip archive with the given entries (name, content), written with
// minizip through a temporary file in the given folder.
#include <minizip/zip.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/win/file.h"

namespace testutil {

inline std::string MakeZipBytes(const std::string& folder,
                                const std::vector<std::pair<std::string, std::string>>& entries) {
  const std::string path = folder + "/made.zip";
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  for (const auto& [name, content] : entries) {
    zip_fileinfo info{};
    zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                          Z_DEFAULT_COMPRESSION, 0);
    zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size()));
    zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
  std::string bytes;
  win::ReadFileBytes(path, &bytes);
  win::RemoveFile(path);
  return bytes;
}

}  // namespace testutil
