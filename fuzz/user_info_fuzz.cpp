// The stored user list files ("userinfo.require", "configinfo.require"): base64 of a JSON array
// of accounts or settings.
#include "client/account/user_info_file.h"
#include "fuzz/fuzz_util.h"
#include "platform/crypt/protect.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Protected tokens are opened with a key of this process's own.
  static const bool keyed = (secret::SetKeyFolder(vekfuzz::WorkFolder() + "/keys"), true);
  (void)keyed;
  const CString text(vekfuzz::Input(data, size).rest());
  std::vector<UserRow> users;
  CUserInfoFile::DecodeUsers(text, &users);
  std::vector<ConfigItem> items;
  if (CUserInfoFile::DecodeConfig(text, &items)) {
    // What was read writes back to a file that reads the same.
    std::vector<ConfigItem> again;
    if (!CUserInfoFile::DecodeConfig(CUserInfoFile::EncodeConfig(items), &again) || again.size() != items.size())
      __builtin_trap();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (again[i].Section != items[i].Section || again[i].Value != items[i].Value) __builtin_trap();
    }
  }
  return 0;
}
