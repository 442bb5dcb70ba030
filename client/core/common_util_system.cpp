// CCommonUtil: the teacher page address, the forced end of the client, the processor maker and
// one-off serials.
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <atomic>
#include <cstring>

#include "client/core/common_util.h"
#include "client/core/log.h"
#include "client/core/md5.h"
#include "client/core/service_hosts.h"
#include "client/core/time_util.h"
#include "client/core/vek_global.h"
#include "platform/mutex.h"
#include "platform/win/process.h"

namespace {

// Made once and never destroyed: the log collector's reports (detached threads) read the
// processor's brand while the process may be running its exit handlers.
vek::Mutex& g_systemLock = *new vek::Mutex;
constexpr const char* kBuiltInTeacherTestHost = kDefaultTeacherTestHost;
constexpr const char* kBuiltInTeacherHost = kDefaultTeacherHost;
CString& g_teacherTestHost GUARDED_BY(g_systemLock) = *new CString(kBuiltInTeacherTestHost);
CString& g_teacherHost GUARDED_BY(g_systemLock) = *new CString(kBuiltInTeacherHost);
CString& g_cpuBrandForTest GUARDED_BY(g_systemLock) = *new CString;
std::atomic<void (*)()> g_beforeForcedEnd{nullptr};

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

void CCommonUtil::SetTeacherPageHosts(const CString& testHost, const CString& productionHost) {
  vek::MutexLock lock(g_systemLock);
  g_teacherTestHost = testHost;
  g_teacherHost = productionHost;
}

CString CCommonUtil::GetTeacherPageUrl(const CString& value, const CString& queryFormat) {
  CString base;
  {
    vek::MutexLock lock(g_systemLock);
    // A deployment with its own service serves the teacher page there in place of the built-in
    // host.
    const bool test = VekGlobal::testVersion.load();
    CString host = DeploymentHostFor(test ? g_teacherTestHost : g_teacherHost,
                                     test ? kBuiltInTeacherTestHost : kBuiltInTeacherHost);
    host.TrimRight("/");
    base = host + (test ? "/src/pc-entity.html?" : "/dist/pc-entity.html?");
  }
  // The query format's one "%s" takes the value; nothing else of the address is a format.
  CString query = queryFormat;
  int slot = query.Find("%s");
  if (slot >= 0) query = query.Left(slot) + value + query.Mid(slot + 2);
  return base + query;
}

void CCommonUtil::SetBeforeForcedEnd(void (*check)()) { g_beforeForcedEnd.store(check); }

void CCommonUtil::ForceCloseProgram() {
  StopHelperProcesses();
  VEK_LOG(LOG_INFO, "Force close program");
  if (void (*check)() = g_beforeForcedEnd.load()) check();
  ::_exit(0);
}

CString CCommonUtil::GetCpuBrand() {
  {
    vek::MutexLock lock(g_systemLock);
    if (!g_cpuBrandForTest.IsEmpty()) return g_cpuBrandForTest;
  }
  return ReadCpuBrand();
}

void CCommonUtil::SetCpuBrandForTest(const CString& brand) {
  vek::MutexLock lock(g_systemLock);
  g_cpuBrandForTest = brand;
}

bool CCommonUtil::IsCpuIntel() { return ContainsAny(GetCpuBrand(), {"Intel", "INTEL", "intel", "Pentium"}); }

bool CCommonUtil::IsCpuAmd() { return ContainsAny(GetCpuBrand(), {"AMD", "amd", "Amd"}); }

CString CCommonUtil::MakeRequestSerial(const CString& text) {
  CString source = CString(VekGlobal::Account()) + text + CTimeUtil::Now();
  CString serial(Cmd5Util::MD5(source.GetString(), true, source.GetLength()));
  serial.MakeLower();
  return serial;
}
