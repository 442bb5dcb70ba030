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

}  // namespace pxe
