#pragma once
// Test-only: the installation's "UpdaterPublicKey" (HKLM\SOFTWARE\VEKKey, in the machine store
// of $VEK_HKLM_DIR), the key every package and the updater's ".sig" are checked under.
#include <string>

#include "platform/win/registry.h"

namespace updatertest {

// Sets the key's value; empty removes it. False when the key cannot be made.
inline bool SetUpdaterKey(const std::string& value) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\VEKKey", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  if (value.empty()) {
    RegDeleteValue(key, "UpdaterPublicKey");
  } else {
    RegSetValueEx(key, "UpdaterPublicKey", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  static_cast<DWORD>(value.size()));
  }
  RegCloseKey(key);
  return true;
}

}  // namespace updatertest
