#pragma once
// The machine's identity towards the service and the facts the client reports about it: the
// device id and its change check, the install date, the adapter MAC texts, the operating
// system's name and bitness, and the registration of the program's URL protocol.
//
// The machine text is ProductId and MachineGuid of the machine store (HKEY_LOCAL_MACHINE
// "SOFTWARE\Microsoft\Windows NT\CurrentVersion" and "SOFTWARE\Microsoft\Cryptography") and the
// install date of "SOFTWARE\VEKKey". On a machine whose store has no MachineGuid, the system's
// /etc/machine-id takes its place. Adapters come from win::NetworkAdapters.
#include <string>

#include "platform/win/registry.h"
#include "platform/win/sysinfo.h"

// GetNativeSystemInfo; nothing for a null argument.
void GetNativeSystemInfoSafe(SYSTEM_INFO* info);
// KEY_WOW64_64KEY on a 64-bit processor (architecture 9 or 6), else KEY_WOW64_32KEY.
REGSAM RegistryViewFlag();

// Writes "SOFTWARE\VEKKey" "InstallDate" ("%Y-%m-%d %H:%M:%S", local time) when it cannot be read.
void EnsureInstallDate();
// The short MD5 of the machine text, then "|" and the short MD5 of the first six-byte adapter
// MAC when there is one. Logs the MAC at INFO, or "Fail to get Mac address" at ERROR.
std::string GetDeviceId();
// "%02X-%02X-%02X-%02X-%02X-%02X" of the first adapter whose address is six bytes (any type).
bool GetAdapterMacText(std::string& out);
// Compares the device id given (the run's MachineFacts::deviceId) with Config "System"/"ProductID":
// changed only when both are set and share no "|" part. The stored value follows the given id.
bool CheckDeviceChanged(const std::string& deviceId);
// Registers the "VEK" class (URL Protocol, DefaultIcon, shell\open\command) under
// HKEY_CLASSES_ROOT unless the key already exists.
void RegisterUrlProtocol();

class SystemInfo {
 public:
  // The first Ethernet (6) or wireless (71) adapter's MAC text; empty when there is none.
  static std::string GetMacAddress();
  // The os-release name of the system; "unknown OS Version." when there is none.
  static std::string GetSystemName();
  // 64 on a 64-bit processor, else 32.
  static int GetOSBits();
  // There is no workstation service here: always false.
  static bool GetWkstaVersion(int& major, int& minor);
};
