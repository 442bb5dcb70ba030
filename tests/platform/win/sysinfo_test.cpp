/*
 * Compares what the system-information calls report with other sources on the same machine:
 * gethostname, sysconf and the compiler's processor checks. Where there is no such source it
 * checks ranges, fixed formats and the loopback adapter, and for the processor data it also swaps
 * in a made-up table to see what is derived from it.
 */
#include "platform/win/sysinfo.h"
#include "platform/win/cpuid.h"

#include <unistd.h>

#include <gtest/gtest.h>

TEST(SystemFacts, NameMemoryAndProcessors) {
  char host[256] = {};
  // One byte less than the buffer is offered, so the zeroed last byte ends the name even if it was
  // cut short.
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  EXPECT_EQ(win::ComputerName(), host);
  char buf[500];
  DWORD size = sizeof buf;
  ASSERT_TRUE(GetComputerName(buf, &size));
  EXPECT_EQ(std::string(buf, size), host);
  char tiny[1];
  size = sizeof tiny;
  EXPECT_FALSE(GetComputerName(tiny, &size));
  EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
  // On failure the size is the room needed with the terminating zero, on success the length
  // without it: for a host named "box", 4 against 3.
  EXPECT_EQ(size, std::string(host).size() + 1);

  EXPECT_NE(win::OsDescription().find("Linux"), std::string::npos);
  MEMORYSTATUSEX mem;
  ASSERT_TRUE(GlobalMemoryStatusEx(&mem));
  EXPECT_GT(mem.ullTotalPhys, 0u);
  EXPECT_LE(mem.ullAvailPhys, mem.ullTotalPhys);
  EXPECT_LE(mem.dwMemoryLoad, 100u);
  SYSTEM_INFO si;
  GetNativeSystemInfo(&si);
  EXPECT_EQ(si.dwNumberOfProcessors, static_cast<DWORD>(::sysconf(_SC_NPROCESSORS_ONLN)));
  EXPECT_EQ(si.dwPageSize, static_cast<DWORD>(::sysconf(_SC_PAGESIZE)));
}

TEST(SystemFacts, LoopbackAdapterAndMacFormat) {
  auto adapters = win::NetworkAdapters();
  bool loopback = false;
  for (const auto& a : adapters) {
    if (a.name == "lo") {
      loopback = true;
      EXPECT_EQ(a.type, win::kAdapterLoopback);
      EXPECT_TRUE(a.mac.empty());
      EXPECT_FALSE(a.physical);
      ASSERT_FALSE(a.ipv4.empty());
      EXPECT_EQ(a.ipv4[0], "127.0.0.1");
    }
  }
  EXPECT_TRUE(loopback);
  EXPECT_EQ(win::FormatMac({0x00, 0x1a, 0x2B, 0xff, 0x04, 0x50}), "00-1A-2B-FF-04-50");
  EXPECT_EQ(win::FormatMac({0xab, 0x01}, ':'), "AB:01");
}

#if defined(__x86_64__)
TEST(SystemFacts, CpuFeaturesOfThisMachine) {
  // Every x86-64 processor has SSE2; the compiler's own view of the others must agree.
  auto f = win::GetCpuFeatures();
  EXPECT_TRUE(f.sse2);
  EXPECT_EQ(f.ssse3, __builtin_cpu_supports("ssse3") != 0);
  EXPECT_EQ(f.avx2, __builtin_cpu_supports("avx2") != 0);
  EXPECT_FALSE(win::CpuBrand().empty());
}

TEST(SystemFacts, CpuidOfThisMachineAndATestTable) {
  const win::CpuidInfo& real = win::GetCpuidInfo();
  EXPECT_EQ(&real, &win::GetCpuidInfo());  // read once
  EXPECT_EQ(real.vendor.size(), 12u);
  // Leaves are numbered from 0 to max_leaf, hence one more entry than the highest number.
  EXPECT_EQ(real.leaves.size(), static_cast<std::size_t>(real.max_leaf) + 1);
  EXPECT_EQ(real.intel, __builtin_cpu_is("intel") != 0);
  EXPECT_EQ(real.amd, __builtin_cpu_is("amd") != 0);
  EXPECT_EQ(real.Avx2Usable(), __builtin_cpu_supports("avx2") != 0);

  win::CpuidInfo table;
  table.max_leaf = 7;
  // Bit 5 here is the processor's AVX2 flag, and bit 26 of leaf 1 EDX is its SSE2 flag.
  table.leaf7_ebx = 1u << 5;
  table.leaf1_edx = 1u << 26;
  table.brand = "Test Processor";
  win::SetCpuidInfoForTest(&table);
  table.brand = "changed after the call";  // the table was copied
  EXPECT_EQ(win::GetCpuidInfo().brand, "Test Processor");
  EXPECT_EQ(win::CpuBrand(), "Test Processor");
  EXPECT_TRUE(win::GetCpuidInfo().ReportsAvx2());
  EXPECT_FALSE(win::GetCpuFeatures().avx2);  // the system does not save the wide registers
  EXPECT_TRUE(win::GetCpuFeatures().sse2);
  // Null puts the real data back, so later cases do not see the table.
  win::SetCpuidInfoForTest(nullptr);
  EXPECT_EQ(&win::GetCpuidInfo(), &real);
}
#endif
