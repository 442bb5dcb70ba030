#include "engine/framework/install.h"

#include <vector>

#include "platform/win/registry.h"

namespace cfg {
namespace {

install_value_reader& reader() {
  static install_value_reader r = nullptr;
  return r;
}

bool read_registry(const char* name, std::string* value) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, k_install_key, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  std::vector<BYTE> data(520);
  DWORD size = static_cast<DWORD>(data.size());
  DWORD type = REG_NONE;
  LONG r = RegQueryValueEx(key, name, nullptr, &type, data.data(), &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  std::string text(reinterpret_cast<const char*>(data.data()), size);
  while (!text.empty() && text.back() == '\0') text.pop_back();
  *value = text;
  return true;
}

}  // namespace

void set_install_value_reader(install_value_reader r) { reader() = r; }

bool read_install_value(const char* name, std::string* value) {
  if (!name || !value) return false;
  if (install_value_reader r = reader()) return r(name, value);
  return read_registry(name, value);
}

}  // namespace cfg
