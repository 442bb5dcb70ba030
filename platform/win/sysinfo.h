#pragma once
// Facts about the computer: name, operating system, memory, network adapters, processor.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/types.h"

constexpr WORD PROCESSOR_ARCHITECTURE_INTEL = 0;
constexpr WORD PROCESSOR_ARCHITECTURE_ARM64 = 12;
constexpr WORD PROCESSOR_ARCHITECTURE_AMD64 = 9;
constexpr WORD PROCESSOR_ARCHITECTURE_UNKNOWN = 0xFFFF;

struct SYSTEM_INFO {
  WORD wProcessorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
  DWORD dwPageSize = 0;
  DWORD dwNumberOfProcessors = 0;
  DWORD dwAllocationGranularity = 0;
};

struct MEMORYSTATUSEX {
  DWORD dwLength = sizeof(MEMORYSTATUSEX);
  DWORD dwMemoryLoad = 0;  // percent in use
  std::uint64_t ullTotalPhys = 0;
  std::uint64_t ullAvailPhys = 0;
};

VEK_EXPORT void GetSystemInfo(SYSTEM_INFO* info);
VEK_EXPORT void GetNativeSystemInfo(SYSTEM_INFO* info);
VEK_EXPORT BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status);
// The host name. *size holds the buffer size; on success it receives the length written
// (without the NUL); a small buffer fails with ERROR_MORE_DATA and *size set to the size needed.
VEK_EXPORT BOOL GetComputerName(char* buffer, DWORD* size);

namespace win {

// Adapter types as the system reports them.
constexpr UINT kAdapterEthernet = 6;
constexpr UINT kAdapterWireless = 71;
constexpr UINT kAdapterLoopback = 24;
constexpr UINT kAdapterOther = 1;

struct NetworkAdapter {
  std::string name;                // "eth0"
  UINT type = kAdapterOther;       // kAdapterEthernet, kAdapterWireless, kAdapterLoopback, ...
  std::vector<BYTE> mac;           // empty when the adapter has none
  std::vector<std::string> ipv4;   // dotted addresses
  bool up = false;
  bool physical = false;           // backed by a device (not virtual: bridges, tunnels, veth)
  bool usb = false;                // that device sits on a USB bus
};

struct CpuFeatures {
  bool sse2 = false;
  bool ssse3 = false;
  bool avx2 = false;  // only when the system also saves the wide registers
};

VEK_EXPORT std::string ComputerName();
// "Debian GNU/Linux 12 (bookworm); Linux 6.1.0-18-amd64; x86_64".
VEK_EXPORT std::string OsDescription();
VEK_EXPORT std::uint64_t TotalMemoryBytes();
VEK_EXPORT std::uint64_t AvailableMemoryBytes();
// The os-release PRETTY_NAME ("Debian GNU/Linux 12 (bookworm)"); empty when there is none.
VEK_EXPORT std::string OsReleaseName();
// Adapters in name order, each once, with all its IPv4 addresses (or what the installed source
// answers).
VEK_EXPORT std::vector<NetworkAdapter> NetworkAdapters();
// Replaces the list NetworkAdapters answers (tests give a machine's adapters); an empty
// function restores the system's.
using NetworkAdapterSource = std::function<std::vector<NetworkAdapter>()>;
VEK_EXPORT void SetNetworkAdapterSource(NetworkAdapterSource source);
// "AA-BB-CC-DD-EE-FF" with a separator of choice; empty for an empty address.
VEK_EXPORT std::string FormatMac(const std::vector<BYTE>& mac, char separator = '-');
VEK_EXPORT CpuFeatures GetCpuFeatures();
VEK_EXPORT std::string CpuBrand();
VEK_EXPORT unsigned ProcessorCount();

}  // namespace win
