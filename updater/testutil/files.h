#pragma once
// Test-only: whole files read and written, and a folder's files with their bytes (the updater's
// install tests compare installs byte for byte).
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace updatertest {

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void Put(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Every regular file under root by its relative path, but those under the skipped prefixes.
inline std::map<std::string, std::string> Tree(const std::string& root, const std::vector<std::string>& skipped) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const std::string rel = std::filesystem::relative(e.path(), root).string();
    bool skip = false;
    for (const std::string& prefix : skipped) skip = skip || rel.rfind(prefix, 0) == 0;
    if (!skip) files[rel] = Slurp(e.path().string());
  }
  return files;
}

}  // namespace updatertest
