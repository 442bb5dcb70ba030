// The table of decoder libraries: the processor choice of row 2 (CPUID override, log lines),
// rows whose file is missing, is a folder or lacks a procedure, and the release of the table.
#include "engine/decode/trellis_dec/trvd_factory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/api/testutil/test_log.h"
#include "engine/framework/getters.h"
#include "engine/framework/srconf.h"
#include "platform/win/cpuid.h"
#include "platform/win/testutil/scratch.h"

namespace trvd_factory_test {

namespace fs = std::filesystem;

constexpr std::uint32_t k_sse3 = 1u << 0, k_ssse3 = 1u << 9;

// An engine home whose bin folder holds the given library files, the table built over it with a
// processor reporting `ecx` in leaf 1.
struct home_table {
  testutil::ScratchDir home{"/tmp/vek-trvd-home-XXXXXX"};
  cfg::srconf conf;
  win::CpuidInfo cpu = win::GetCpuidInfo();

  home_table(bool ssse3_build, bool sse2_build, std::uint32_t ecx) {
    const fs::path bin = fs::path(home.path()) / "bin";
    fs::create_directories(bin);
    if (ssse3_build) fs::create_symlink(VEK_ENGINE_HOME "/bin/libTrellis.so", bin / "libTrellis.so");
    if (sse2_build) fs::create_symlink(VEK_ENGINE_HOME "/bin/libTrellis_sse2.so", bin / "libTrellis_sse2.so");
    fs::copy_file(TRVD_PARTIAL_PATH, bin / "libTrellisg.so");
    fs::create_directory(bin / "libTrellisb.so");
    conf.set_home(home.path().c_str());
    *pexa::get_srconf() = static_cast<cfg::srconf_i*>(&conf);
    cpu.leaf1_ecx = ecx;
    win::SetCpuidInfoForTest(&cpu);
    trvd_factory::rows();  // the process's first build (and its exit release) happens here
    trvd_factory::register_product();
  }
  ~home_table() {
    trvd_factory::unregister_product();
    win::SetCpuidInfoForTest(nullptr);
    *pexa::get_srconf() = nullptr;
  }
  trvd_rt_row& row(int i) { return trvd_factory::rows()[i]; }
};

bool has(const std::string& text, const std::string& line) { return text.find(line) != std::string::npos; }

TEST(TrvdFactory, RowTwoFollowsTheProcessor) {
  struct {
    const char* what;
    bool ssse3_build, sse2_build;
    std::uint32_t ecx;
    int borrowed;  // row whose library row 2 shares
    bool loaded;
    const char* choice_line;
    const char* ssse3_line;
  } cases[] = {
      {"SSE3 and SSSE3", true, true, k_sse3 | k_ssse3, 1, true, "loading higher than sse2-trellis", "for ssse3 is true"},
      {"no SSSE3", true, true, k_sse3, 0, true, "loading lower than ssse3-trellis", "for ssse3 is false"},
      {"no SSE3", true, true, k_ssse3, 0, true, "loading lower than ssse3-trellis", "for sse3 is false"},
      {"capable, Trellis.dll absent", false, true, k_sse3 | k_ssse3, 1, false, "loading higher than sse2-trellis",
       "for sse3 is true"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pexapi_test::test_log log;
    home_table t(c.ssse3_build, c.sse2_build, c.ecx);
    EXPECT_EQ(t.row(2).library, t.row(c.borrowed).library);
    EXPECT_EQ(t.row(2).loaded, c.loaded);
    EXPECT_STREQ(t.row(2).row.file_name, "Trellis.dll");
    EXPECT_TRUE(t.row(0).loaded);
    EXPECT_EQ(t.row(1).loaded, c.ssse3_build);
    if (c.ssse3_build) {
      EXPECT_NE(t.row(1).library, t.row(0).library);
      EXPECT_NE(t.row(1).library->GetLattice(), nullptr);
    } else {
      EXPECT_EQ(t.row(1).library, nullptr);
    }
    const std::string text = log.text();
    EXPECT_TRUE(has(text, std::string("trvd_factory::register_product ") + c.choice_line)) << text;
    EXPECT_TRUE(has(text, std::string("trvd_factory::is_low_cpu_instr ") + c.ssse3_line)) << text;
    for (const char* f : {"sse1", "sse2", "sse4.1", "sse4.2"})
      EXPECT_TRUE(has(text, std::string("trvd_factory::is_low_cpu_instr for ") + f + " is ")) << f;
  }
}

TEST(TrvdFactory, IncompleteOrMissingLibrariesStayUnloaded) {
  pexapi_test::test_log log;
  home_table t(true, true, k_sse3 | k_ssse3);
  // Row 3: a library lacking TrellisProcessBackWard is loaded but never used.
  ASSERT_NE(t.row(3).library, nullptr);
  EXPECT_FALSE(t.row(3).loaded);
  EXPECT_FALSE(t.row(3).library->complete());
  EXPECT_NE(t.row(3).library->Initialize(), nullptr);
  const std::string text = log.text();
  EXPECT_TRUE(has(text, "load proc TrellisProcessBackWard failed.")) << text;
  EXPECT_FALSE(has(text, "load proc TrellisInitialize failed.")) << text;
  // Row 4: a folder named like the library, nothing loaded, nothing logged about it.
  EXPECT_EQ(t.row(4).library, nullptr);
  EXPECT_FALSE(t.row(4).loaded);
  EXPECT_FALSE(has(text, "Trellisb")) << text;
  // Rows 0 and 1 are complete.
  EXPECT_TRUE(t.row(0).library->complete());
  EXPECT_EQ(t.row(1).library->proc_name(sres::trvd_lib::process_backward), "TrellisProcessBackWard");
}

TEST(TrvdFactory, ReleaseFreesOwnedLibrariesOnce) {
  {
    home_table t(true, true, k_sse3);
    ASSERT_EQ(t.row(2).library, t.row(0).library);
    trvd_factory::unregister_product();  // row 2's borrowed library is not deleted twice (ASan)
    EXPECT_EQ(trvd_factory::rows(), nullptr);
    trvd_factory::register_product();  // a new table over the same home
    EXPECT_TRUE(trvd_factory::rows()[0].loaded);
  }
  EXPECT_EQ(trvd_factory::rows(), nullptr);
}

}  // namespace trvd_factory_test
