#pragma once
// What the processor reports through CPUID, gathered once per process: the standard leaves
// (maximum leaf, vendor, every leaf's registers, leaves 1 and 7), the extended leaves' maximum and
// the brand text, and whether the system saves the wide (AVX) registers on a task switch.
// Tests may put a table of their own in place of the processor's answers.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/types.h"

namespace win {

struct CpuidInfo {
  std::uint32_t max_leaf = 0;                             // leaf 0 EAX
  std::string vendor;                                     // leaf 0 EBX, EDX, ECX
  std::vector<std::array<std::uint32_t, 4>> leaves;       // EAX, EBX, ECX, EDX of leaves 0..max_leaf
  bool intel = false;                                     // vendor "GenuineIntel"
  bool amd = false;                                       // vendor "AuthenticAMD"
  std::uint32_t leaf1_ecx = 0, leaf1_edx = 0;
  std::uint32_t leaf7_ebx = 0, leaf7_ecx = 0;             // only when max_leaf >= 7
  std::uint32_t max_ext_leaf = 0;                         // leaf 0x80000000 EAX
  std::string brand;                                      // leaves 0x80000002-4, trimmed
  bool wide_registers_saved = false;                      // OSXSAVE, AVX and XCR0 bits 1 and 2

  // Leaf 7 reports AVX2 (EBX bit 5), and leaf 7 exists.
  bool ReportsAvx2() const { return max_leaf >= 7 && ((leaf7_ebx >> 5) & 1u) != 0; }
  // AVX2 code can run: the processor has it and the system saves the wide registers.
  bool Avx2Usable() const { return ReportsAvx2() && wide_registers_saved; }
};

// The processor's answers (read once), or the table a test set.
VEK_EXPORT const CpuidInfo& GetCpuidInfo();
// Replaces the answers of GetCpuidInfo for this process (tests); null goes back to the processor.
VEK_EXPORT void SetCpuidInfoForTest(const CpuidInfo* info);

}  // namespace win
