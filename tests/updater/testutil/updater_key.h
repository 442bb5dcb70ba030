#pragma once
// Test-only: the installation's "UpdaterPublicKey" (SOFTWARE\VEKKey), the key every package and
// the updater's ".sig" are checked under. The updater reads it from the installation's own
// machine store (win::HKEY_INSTALLED_MACHINE); the client reads HKEY_LOCAL_MACHINE, which tests
// move with $VEK_HKLM_DIR. A test names its scratch folder as the installation's store with
// ScopedInstalledStore (the same folder as $VEK_HKLM_DIR where both are to see one store).
#include <string>

#include "platform/win/registry.h"

namespace updatertest {

// Sets the key's value in the root's store; empty removes it. False when the key cannot be made.
inline bool SetUpdaterKey(const std::string& value, HKEY root = HKEY_LOCAL_MACHINE) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(root, "SOFTWARE\\VEKKey", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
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

// This process takes the folder as its installation's machine store while the object lives.
class ScopedInstalledStore {
 public:
  explicit ScopedInstalledStore(const std::string& folder) { win::SetInstalledStoreFolder(folder); }
  ~ScopedInstalledStore() { win::SetInstalledStoreFolder(""); }
  ScopedInstalledStore(const ScopedInstalledStore&) = delete;
  ScopedInstalledStore& operator=(const ScopedInstalledStore&) = delete;
};

}  // namespace updatertest
