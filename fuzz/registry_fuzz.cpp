// The registry store's file: read for keys and values, and rewritten by a change that must keep
// it readable (a file that does not parse is refused and never overwritten).
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_util.h"
#include "platform/win/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The per-installation store lives in the work folder.
  static const std::string file = [] {
    setenv("VEK_HKLM_DIR", vekfuzz::WorkFolder().c_str(), 1);
    return win::RegistryFile(HKEY_LOCAL_MACHINE);
  }();
  vekfuzz::Input in(data, size);
  const std::string sub = in.take(in.byte() % 24), name = in.take(in.byte() % 8), value = in.take(in.byte() % 32);
  const std::string stored = in.rest();
  vekfuzz::WriteInput(file.substr(file.rfind('/') + 1), stored);
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, sub.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    BYTE buf[64];
    DWORD type = 0, n = sizeof buf;
    RegQueryValueEx(key, name.c_str(), nullptr, &type, buf, &n);
    RegCloseKey(key);
  }
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                     &key, nullptr) != ERROR_SUCCESS) {
    return 0;
  }
  const LONG set = RegSetValueEx(key, name.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(value.data()),
                                 static_cast<DWORD>(value.size()));
  RegCloseKey(key);
  if (set != ERROR_SUCCESS) return 0;
  // A value that was stored reads back whole.
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, sub.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) __builtin_trap();
  std::string back(value.size() + 1, '\0');
  DWORD type = 0, n = static_cast<DWORD>(back.size());
  const LONG got = RegQueryValueEx(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(back.data()), &n);
  RegCloseKey(key);
  if (got != ERROR_SUCCESS || type != REG_BINARY || n != value.size() || back.compare(0, n, value) != 0) __builtin_trap();
  return 0;
}
