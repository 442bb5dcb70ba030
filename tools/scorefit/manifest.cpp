#include "tools/scorefit/manifest.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace scorefit {

namespace {

std::uint64_t fnv(const std::string& text, std::uint64_t h = 1469598103934665603ull) {
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::string hex(std::uint64_t h) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

}  // namespace

std::string digest(const std::string& bytes) { return hex(fnv(bytes)); }

std::string sources_digest(const std::string& root, const std::vector<std::string>& files) {
  std::uint64_t h = fnv("");
  for (const std::string& f : files) {
    std::ifstream in(root + "/" + f, std::ios::binary);
    h = fnv(f + "\n" + std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), h);
  }
  return hex(h);
}

std::string manifest_section(const std::string& target, const std::vector<std::pair<std::string, std::string>>& keys) {
  std::string out = "[" + target + "]\n";
  for (const auto& [k, v] : keys) out += k + " = " + v + "\n";
  return out;
}

std::string section_of(const std::string& manifest, const std::string& target) {
  const std::string head = "[" + target + "]\n";
  std::size_t at = manifest.rfind(head, 0) == 0 ? 0 : manifest.find("\n" + head);
  if (at == std::string::npos) return "";
  if (at != 0) ++at;
  std::size_t end = manifest.find("\n[", at);
  std::string s = manifest.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
  while (s.size() > 1 && s[s.size() - 1] == '\n' && s[s.size() - 2] == '\n') s.pop_back();
  return s;
}

}  // namespace scorefit
