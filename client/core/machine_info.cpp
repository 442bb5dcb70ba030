// MachineInfo: the computer name, the installed memory and the processor maker.
#include "client/core/machine_info.h"

#include <cstring>

#include "platform/base/mutex.h"
#include "platform/win/sysinfo.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

// Made once and never destroyed: the log collector's reports (detached threads) read the
// processor's brand while the process may be running its exit handlers.
vek::Mutex& g_systemLock = *new vek::Mutex;
CString& g_cpuBrandForTest GUARDED_BY(g_systemLock) = *new CString;

// The 48 characters of the processor brand (CPUID leaves 0x80000002 to 0x80000004).
CString ReadCpuBrand() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned int regs[12] = {0};
  unsigned int maxLeaf = __get_cpuid_max(0x80000000, nullptr);
  if (maxLeaf < 0x80000004) return "";
  for (unsigned int i = 0; i < 3; ++i) {
    __get_cpuid(0x80000002 + i, &regs[i * 4], &regs[i * 4 + 1], &regs[i * 4 + 2], &regs[i * 4 + 3]);
  }
  char brand[49] = {0};
  std::memcpy(brand, regs, 48);
  return CString(brand);
#else
  return "";
#endif
}

bool ContainsAny(const CString& text, std::initializer_list<const char*> words) {
  for (const char* word : words) {
    if (text.Find(word) >= 0) return true;
  }
  return false;
}

}  // namespace

CString MachineInfo::GetCpuBrand() {
  {
    vek::MutexLock lock(g_systemLock);
    if (!g_cpuBrandForTest.IsEmpty()) return g_cpuBrandForTest;
  }
  return ReadCpuBrand();
}

void MachineInfo::SetCpuBrandForTest(const CString& brand) {
  vek::MutexLock lock(g_systemLock);
  g_cpuBrandForTest = brand;
}

bool MachineInfo::IsCpuIntel() { return ContainsAny(MachineInfo::GetCpuBrand(), {"Intel", "INTEL", "intel", "Pentium"}); }

bool MachineInfo::IsCpuAmd() { return ContainsAny(MachineInfo::GetCpuBrand(), {"AMD", "amd", "Amd"}); }

CString MachineInfo::GetComputerName() {
  char buffer[500] = {};
  DWORD size = sizeof buffer;
  if (!::GetComputerName(buffer, &size)) return "";
  return buffer;
}

float MachineInfo::GetTotalMemoryGB() {
  return static_cast<float>(static_cast<double>(win::TotalMemoryBytes()) / (1024.0 * 1024.0 * 1024.0));
}
