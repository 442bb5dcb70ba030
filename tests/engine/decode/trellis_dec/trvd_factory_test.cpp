// The table of decoder libraries: the processor choice of row 2 (CPUID override, log lines),
// rows whose file is missing, is a folder or lacks a procedure, and the release of the table.
#include "engine/decode/trellis_dec/trvd_factory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "tests/engine/decode/trellis_dec/testutil/trvd_home.h"
#include "engine/decode/trellis_dec/trellis_wrapper.h"

namespace trvd_factory_test {

using trvd_home::home_table;
using trvd_home::k_sse3;
using trvd_home::k_ssse3;

// The two builds as asked, a library lacking a procedure as row 3, a folder as row 4.
std::vector<trvd_home::file> bin_files(bool ssse3_build, bool sse2_build) {
  std::vector<trvd_home::file> f{{"libTrellisg.so", TRVD_PARTIAL_PATH}, {"libTrellisb.so", ""}};
  if (ssse3_build) f.push_back(trvd_home::ssse3_build());
  if (sse2_build) f.push_back(trvd_home::sse2_build());
  return f;
}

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
    home_table t(bin_files(c.ssse3_build, c.sse2_build), c.ecx);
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
  home_table t(bin_files(true, true), k_sse3 | k_ssse3);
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
  // A wrapper of either row answers 48 at open and close, naming the row's file.
  for (int type : {3, 4}) {
    decinvoke_family::decinvoke_trellis_dec d(type);
    EXPECT_EQ(d.open(), 48);
    EXPECT_EQ(d.close(), 48);
  }
  const std::string after = log.text();
  EXPECT_TRUE(has(after, "trvd::open loading \"Trellisg.dll\" is failed!")) << after;
  EXPECT_TRUE(has(after, "trvd::open loading \"Trellisb.dll\" is failed!")) << after;
  EXPECT_TRUE(has(after, "trvd::close loading \"Trellisb.dll\" is failed!")) << after;
  // Rows 0 and 1 are complete.
  EXPECT_TRUE(t.row(0).library->complete());
  EXPECT_EQ(t.row(1).library->proc_name(sres::trvd_lib::process_backward), "TrellisProcessBackWard");
}

TEST(TrvdFactory, ReleaseFreesOwnedLibrariesOnce) {
  {
    home_table t(bin_files(true, true), k_sse3);
    ASSERT_EQ(t.row(2).library, t.row(0).library);
    trvd_factory::unregister_product();  // row 2's borrowed library is not deleted twice (ASan)
    EXPECT_EQ(trvd_factory::rows(), nullptr);
    trvd_factory::register_product();  // a new table over the same home
    EXPECT_TRUE(trvd_factory::rows()[0].loaded);
  }
  EXPECT_EQ(trvd_factory::rows(), nullptr);
}

}  // namespace trvd_factory_test
