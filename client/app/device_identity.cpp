#include "client/app/device_identity.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <vector>

#include "client/core/app_paths.h"
#include "client/core/log.h"
#include "client/core/md5.h"
#include "client/core/string_util.h"
#include "client/db/user_tables.h"

namespace {

constexpr std::size_t kMachineTextBytes = 260;
constexpr const char* kDeviceKey = "SOFTWARE\\VEKKey";

// A text value of a machine key (at most capacity - 1 bytes); false when the key or the value
// cannot be read or the value is longer.
bool ReadMachineText(const char* subKey, const char* name, std::size_t capacity, std::string& out) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, subKey, 0, KEY_QUERY_VALUE | RegistryViewFlag(), &key) != ERROR_SUCCESS)
    return false;
  std::vector<BYTE> data(capacity, 0);
  DWORD size = static_cast<DWORD>(capacity);
  DWORD type = 0;
  LONG rc = RegQueryValueEx(key, name, nullptr, &type, data.data(), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  std::size_t length = 0;
  while (length < size && data[length] != 0) ++length;
  if (length + 1 > capacity) return false;  // no room for the terminator
  out.assign(reinterpret_cast<const char*>(data.data()), length);
  return true;
}

// The system's machine id, trimmed; empty when there is none.
std::string SystemMachineId() {
  std::ifstream file("/etc/machine-id");
  std::string line;
  std::getline(file, line);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) line.pop_back();
  return line;
}

// Appends a value when it fits the rest of the buffer with its terminator.
void AppendWithin(std::string& text, const std::string& value) {
  if (text.size() + value.size() + 1 <= kMachineTextBytes) text += value;
}

std::string ShortMd5(const std::string& text) { return Cmd5Util::MD5(text.c_str(), true); }

std::string FormatMacBytes(const std::vector<BYTE>& mac) {
  char text[20] = {};
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return text;
}

LONG SetText(HKEY key, const char* name, const std::string& value) {
  // String values are written without their terminator.
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.data()),
                       static_cast<DWORD>(value.size()));
}

HKEY CreateClassKey(const std::string& subKey) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CLASSES_ROOT, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                     KEY_ALL_ACCESS | RegistryViewFlag(), nullptr, &key, nullptr) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

}  // namespace

void GetNativeSystemInfoSafe(SYSTEM_INFO* info) {
  if (info == nullptr) return;
  GetNativeSystemInfo(info);
}

REGSAM RegistryViewFlag() {
  SYSTEM_INFO info;
  GetNativeSystemInfoSafe(&info);
  return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 || info.wProcessorArchitecture == 6
             ? KEY_WOW64_64KEY
             : KEY_WOW64_32KEY;
}

void EnsureInstallDate() {
  std::string date;
  if (ReadMachineText(kDeviceKey, "InstallDate", kMachineTextBytes, date)) return;
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kDeviceKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                     KEY_ALL_ACCESS | RegistryViewFlag(), nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;  // the id is then computed without the date
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  SetText(key, "InstallDate", text);
  RegCloseKey(key);
}

std::string GetDeviceId() {
  EnsureInstallDate();
  // The three values one after the other; a value that does not fit the rest of the buffer is
  // left out.
  std::string machine;
  std::string value;
  if (ReadMachineText("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "ProductId", kMachineTextBytes, value))
    AppendWithin(machine, value);
  value.clear();
  if (!ReadMachineText("SOFTWARE\\Microsoft\\Cryptography", "MachineGuid", kMachineTextBytes, value))
    value = SystemMachineId();
  AppendWithin(machine, value);
  value.clear();
  if (ReadMachineText(kDeviceKey, "InstallDate", kMachineTextBytes, value)) AppendWithin(machine, value);

  std::string id = ShortMd5(machine);
  std::string mac;
  if (GetAdapterMacText(mac)) {
    VEK_LOG(LOG_INFO, "Mac address: %s", mac.c_str());
    id += "|" + ShortMd5(mac);
  } else {
    VEK_LOG(LOG_ERROR, "Fail to get Mac address");
  }
  return id;
}

bool GetAdapterMacText(std::string& out) {
  for (const win::NetworkAdapter& adapter : win::NetworkAdapters()) {
    if (adapter.mac.size() != 6) continue;
    out = FormatMacBytes(adapter.mac);
    return true;
  }
  return false;
}

bool CheckDeviceChanged(const std::string& deviceId) {
  const CString current = deviceId.c_str();
  CString stored;
  CConfigTable::GetValue("System", "ProductID", stored);
  if (stored == current) return false;
  bool changed = false;
  if (!stored.IsEmpty()) {
    changed = true;
    for (const CString& now : CStringUtil::SplitByChar(current, '|')) {
      for (const CString& before : CStringUtil::SplitByChar(stored, '|')) {
        if (now == before) changed = false;
      }
    }
  }
  CConfigTable::SetValueNow("System", "ProductID", current);
  return changed;
}

void RegisterUrlProtocol() {
  HKEY existing = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, "VEK", 0, KEY_QUERY_VALUE | RegistryViewFlag(), &existing) == ERROR_SUCCESS) {
    RegCloseKey(existing);
    return;
  }
  CString program;
  program.Format("%s\\Vek.exe", AppPaths::GetAppDirectory());
  if (HKEY key = CreateClassKey("VEK")) {
    SetText(key, "URL Protocol", program.str());
    RegCloseKey(key);
  }
  if (HKEY key = CreateClassKey("VEK\\DefaultIcon")) {
    SetText(key, nullptr, program.str() + ",1");
    RegCloseKey(key);
  }
  if (HKEY key = CreateClassKey("VEK\\shell\\open\\command")) {
    SetText(key, nullptr, "\"" + program.str() + "\" \"%1\"");
    RegCloseKey(key);
  }
}

std::string SystemInfo::GetMacAddress() {
  for (const win::NetworkAdapter& adapter : win::NetworkAdapters()) {
    if (adapter.type != win::kAdapterEthernet && adapter.type != win::kAdapterWireless) continue;
    if (adapter.mac.size() != 6) continue;
    return FormatMacBytes(adapter.mac);
  }
  return "";
}

std::string SystemInfo::GetSystemName() {
  std::string name = win::OsReleaseName();
  return name.empty() ? "unknown OS Version." : name;
}

int SystemInfo::GetOSBits() {
  SYSTEM_INFO info;
  GetNativeSystemInfoSafe(&info);
  return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 || info.wProcessorArchitecture == 6 ? 64 : 32;
}

bool SystemInfo::GetWkstaVersion(int&, int&) { return false; }
