#include "engine/api/about.h"

#include "engine/framework/version.h"
#include "platform/win/module.h"

namespace pxe {
namespace {

about_table& table() {
  static about_table t;
  return t;
}

}  // namespace

void build_about_table(const std::string& interface_file) {
  const std::string file = win::DllNameToFile(interface_file);
  auto block = [&](const char* key) { return scom::embedded_version(file.c_str(), key); };
  about_table t;
  t["version"] = block("ProductVersion");
  t["production"] = block("ProductName");
  t["copyright"] = block("LegalCopyright");
  t["developer"] = "Norvane Lab.";
  t["publish"] = block("CompanyName");
  table().swap(t);
}

const about_table& about() { return table(); }

std::string about_key(const char* key) {
  std::string out(key ? key : "");
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c < 0x80) {
      if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 0x20);
      continue;
    }
    if (i + 1 >= out.size()) break;
    const auto second = static_cast<unsigned char>(out[i + 1]);
    if (c == 0xA3 && second >= 0xC1 && second <= 0xDA) out[i + 1] = static_cast<char>(second + 0x20);
    ++i;
  }
  return out;
}

}  // namespace pxe
