// Computer facts from uname, /proc, /sys, getifaddrs and CPUID.
#include "platform/win/sysinfo.h"

#include "platform/base/mutex.h"
#include "platform/win/cpuid.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

bool Exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

std::string ReadFirstLine(const std::string& path) {
  std::ifstream f(path);
  std::string line;
  std::getline(f, line);
  return line;
}

// PRETTY_NAME of os-release, without quotes.
std::string ReadOsReleaseName() {
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
      if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
      std::string v = line.substr(12);
      if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) v = v.substr(1, v.size() - 2);
      return v;
    }
  }
  return {};
}

// The kernel's "MemAvailable" in bytes, or 0.
std::uint64_t MemAvailable() {
  std::ifstream f("/proc/meminfo");
  std::string key;
  std::uint64_t kb = 0;
  std::string unit;
  while (f >> key >> kb >> unit) {
    if (key == "MemAvailable:") return kb * 1024;
  }
  return 0;
}


vek::Mutex g_adapterSourceLock;
win::NetworkAdapterSource g_adapterSource GUARDED_BY(g_adapterSourceLock);

}  // namespace

namespace win {

std::string OsReleaseName() { return ReadOsReleaseName(); }

void SetNetworkAdapterSource(NetworkAdapterSource source) {
  vek::MutexLock lock(g_adapterSourceLock);
  g_adapterSource = std::move(source);
}

std::string ComputerName() {
  char buf[256] = {};
  if (::gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

std::string OsDescription() {
  struct utsname u;
  if (::uname(&u) != 0) return "Linux";
  std::string name = ReadOsReleaseName();
  std::string out = name.empty() ? std::string() : name + "; ";
  return out + u.sysname + " " + u.release + "; " + u.machine;
}

std::uint64_t TotalMemoryBytes() {
  struct sysinfo si;
  if (::sysinfo(&si) != 0) return 0;
  return static_cast<std::uint64_t>(si.totalram) * si.mem_unit;
}

std::uint64_t AvailableMemoryBytes() {
  std::uint64_t avail = MemAvailable();
  if (avail) return avail;
  struct sysinfo si;
  if (::sysinfo(&si) != 0) return 0;
  return static_cast<std::uint64_t>(si.freeram) * si.mem_unit;
}

std::vector<NetworkAdapter> NetworkAdapters() {
  NetworkAdapterSource source;
  {
    vek::MutexLock lock(g_adapterSourceLock);
    source = g_adapterSource;
  }
  if (source) return source();
  std::map<std::string, NetworkAdapter> byName;
  struct ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return {};
  for (struct ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_name) continue;
    NetworkAdapter& ad = byName[a->ifa_name];
    ad.name = a->ifa_name;
    ad.up = ad.up || (a->ifa_flags & IFF_UP);
    if (!a->ifa_addr) continue;
    if (a->ifa_addr->sa_family == AF_PACKET) {
      const auto* ll = reinterpret_cast<const struct sockaddr_ll*>(a->ifa_addr);
      bool allZero = true;
      for (int i = 0; i < ll->sll_halen && i < 8; ++i) allZero = allZero && ll->sll_addr[i] == 0;
      if (!allZero) ad.mac.assign(ll->sll_addr, ll->sll_addr + std::min<int>(ll->sll_halen, 8));
      if (ll->sll_hatype == ARPHRD_LOOPBACK) ad.type = kAdapterLoopback;
    } else if (a->ifa_addr->sa_family == AF_INET) {
      char text[INET_ADDRSTRLEN] = {};
      const auto* in = reinterpret_cast<const struct sockaddr_in*>(a->ifa_addr);
      if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) ad.ipv4.emplace_back(text);
    }
  }
  ::freeifaddrs(list);
  std::vector<NetworkAdapter> out;
  for (auto& [name, ad] : byName) {
    std::string sys = "/sys/class/net/" + name;
    if (ad.type != kAdapterLoopback) {
      std::string arp = ReadFirstLine(sys + "/type");
      if (arp == "772") {
        ad.type = kAdapterLoopback;
      } else if (Exists(sys + "/wireless") || Exists(sys + "/phy80211")) {
        ad.type = kAdapterWireless;
      } else if (arp == "1") {
        ad.type = kAdapterEthernet;
      }
    }
    ad.physical = Exists(sys + "/device");
    if (ad.physical) {
      std::error_code ec;
      const std::string bus = std::filesystem::read_symlink(sys + "/device/subsystem", ec).filename().string();
      ad.usb = !ec && bus == "usb";
    }
    out.push_back(std::move(ad));
  }
  return out;
}

std::string FormatMac(const std::vector<BYTE>& mac, char separator) {
  std::string out;
  char part[4];
  for (size_t i = 0; i < mac.size(); ++i) {
    if (i) out.push_back(separator);
    std::snprintf(part, sizeof part, "%02X", mac[i]);
    out += part;
  }
  return out;
}

CpuFeatures GetCpuFeatures() {
  const CpuidInfo& id = GetCpuidInfo();
  CpuFeatures f;
  f.sse2 = (id.leaf1_edx >> 26) & 1u;
  f.ssse3 = (id.leaf1_ecx >> 9) & 1u;
  f.avx2 = id.Avx2Usable();
  return f;
}

std::string CpuBrand() {
  if (!GetCpuidInfo().brand.empty()) return GetCpuidInfo().brand;
  std::ifstream f("/proc/cpuinfo");
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind("model name", 0) == 0) {
      size_t colon = line.find(':');
      if (colon != std::string::npos) return line.substr(line.find_first_not_of(' ', colon + 1));
    }
  }
  return {};
}

unsigned ProcessorCount() {
  long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<unsigned>(n) : 1u;
}

}  // namespace win

void GetSystemInfo(SYSTEM_INFO* info) {
  if (!info) return;
  *info = SYSTEM_INFO{};
#if defined(__x86_64__)
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
#elif defined(__aarch64__)
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
#elif defined(__i386__)
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
#endif
  info->dwPageSize = static_cast<DWORD>(::sysconf(_SC_PAGESIZE));
  info->dwNumberOfProcessors = win::ProcessorCount();
  info->dwAllocationGranularity = 65536;
}

void GetNativeSystemInfo(SYSTEM_INFO* info) { GetSystemInfo(info); }

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status) {
  if (!status || status->dwLength != sizeof(MEMORYSTATUSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  status->ullTotalPhys = win::TotalMemoryBytes();
  status->ullAvailPhys = win::AvailableMemoryBytes();
  if (status->ullTotalPhys == 0) {
    SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
  }
  std::uint64_t used = status->ullTotalPhys - std::min(status->ullAvailPhys, status->ullTotalPhys);
  status->dwMemoryLoad = static_cast<DWORD>(used * 100 / status->ullTotalPhys);
  return TRUE;
}

BOOL GetComputerName(char* buffer, DWORD* size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string name = win::ComputerName();
  if (name.empty()) {
    SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
  }
  if (!buffer || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_MORE_DATA);
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  return TRUE;
}
