#include "platform/base/mutex.h"
#include "platform/win/cpuid.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <atomic>
#include <cstring>
#include <memory>

namespace win {
namespace {

CpuidInfo ReadProcessor() {
  CpuidInfo info;
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(0, &a, &b, &c, &d)) return info;
  info.max_leaf = a;
  char vendor[13] = {};
  std::memcpy(vendor, &b, 4);
  std::memcpy(vendor + 4, &d, 4);
  std::memcpy(vendor + 8, &c, 4);
  info.vendor = vendor;
  info.intel = info.vendor == "GenuineIntel";
  info.amd = info.vendor == "AuthenticAMD";
  for (unsigned leaf = 0; leaf <= info.max_leaf && leaf < 256; ++leaf) {
    __cpuid_count(leaf, 0, a, b, c, d);
    info.leaves.push_back({a, b, c, d});
  }
  if (info.max_leaf >= 1) {
    info.leaf1_ecx = info.leaves[1][2];
    info.leaf1_edx = info.leaves[1][3];
  }
  if (info.max_leaf >= 7) {
    info.leaf7_ebx = info.leaves[7][1];
    info.leaf7_ecx = info.leaves[7][2];
  }
  const bool osxsave = (info.leaf1_ecx >> 27) & 1u;
  const bool avx = (info.leaf1_ecx >> 28) & 1u;
  if (osxsave && avx) {
    unsigned lo, hi;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    info.wide_registers_saved = (lo & 0x6u) == 0x6u;
  }
  info.max_ext_leaf = __get_cpuid_max(0x80000000u, nullptr);
  if (info.max_ext_leaf >= 0x80000004u) {
    unsigned regs[12] = {};
    for (unsigned i = 0; i < 3; ++i)
      __get_cpuid(0x80000002u + i, &regs[i * 4], &regs[i * 4 + 1], &regs[i * 4 + 2], &regs[i * 4 + 3]);
    char text[49] = {};
    std::memcpy(text, regs, 48);
    std::string s = text;
    const std::size_t first = s.find_first_not_of(' ');
    const std::size_t last = s.find_last_not_of(' ');
    if (first != std::string::npos) info.brand = s.substr(first, last - first + 1);
  }
#endif
  return info;
}

std::atomic<const CpuidInfo*>& TestTable() {
  static std::atomic<const CpuidInfo*> table{nullptr};
  return table;
}

}  // namespace

const CpuidInfo& GetCpuidInfo() {
  if (const CpuidInfo* t = TestTable().load()) return *t;
  static const CpuidInfo processor = ReadProcessor();
  return processor;
}

void SetCpuidInfoForTest(const CpuidInfo* info) {
  // Each table is copied and kept to the end of the process, so a caller's object need not
  // outlive the call and a reader of an earlier table never meets a freed one.
  static vek::Mutex lock;
  static std::vector<std::unique_ptr<CpuidInfo>> kept GUARDED_BY(lock);
  if (!info) {
    TestTable().store(nullptr);
    return;
  }
  vek::MutexLock guard(lock);
  kept.push_back(std::make_unique<CpuidInfo>(*info));
  TestTable().store(kept.back().get());
}

}  // namespace win
