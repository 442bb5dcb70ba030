#pragma once
// What the tests of the quality and voice-activity libraries check as their binding meets them:
// the names a library exports (binutils' nm), and a configuration file read as the speech
// module's binding reads it (each line without its line feed, then a comma).
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

namespace tonal_testutil {

// The defined dynamic symbols of a library, without the linker's own; empty when nm fails.
inline std::set<std::string> exported_names(const std::string& path) {
  std::set<std::string> out;
  FILE* nm = ::popen(("nm -D --defined-only '" + path + "'").c_str(), "r");
  if (!nm) return out;
  char line[512];
  while (std::fgets(line, sizeof(line), nm)) {
    char type = 0;
    char name[400] = {};
    if (std::sscanf(line, "%*s %c %399s", &type, name) != 2) continue;
    const std::string n = name;
    if (n == "__bss_start" || n == "_edata" || n == "_end" || n == "_init" || n == "_fini") continue;
    out.insert(n);
  }
  if (::pclose(nm) != 0) out.clear();
  return out;
}

inline std::string read_binding_cfg(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text, line;
  while (std::getline(in, line)) text += line + ",";
  return text;
}

}  // namespace tonal_testutil
