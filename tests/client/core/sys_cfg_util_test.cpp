// The scrambled configuration file form: the layers in both directions, the blank or zero fill of
// small values, a marker without payload, a file of another table, broken payloads, and the
// rewrite of a plain file (also when the file may not be written).
#include "client/core/sys_cfg_util.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cjson/cJSON.h>

#include "tests/client/core/testutil/jobs.h"
#include "platform/win/file.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

class SysCfgUtilTest : public ::testing::Test {
 protected:
  void TearDown() override { CSysCfgUtil::SetScrambleTable(CSysCfgUtil::DefaultScrambleTable()); }
  std::string Path(const char* name) const { return dir_.path() + "/" + name; }
  std::string Read(const char* name) const { return testutil::ReadText(Path(name)); }

  testutil::ScratchDir dir_{"/tmp/vek-cfg-XXXXXX"};
  jobs_test::LogCapture log_;
};

TEST_F(SysCfgUtilTest, PayloadPairsAreXorOfTheTableWithABlankFill) {
  CSysCfgUtil::SetScrambleTable({0x41, 0x00, 0x4B, 0xFF, 0, 0, 0, 0});
  // 'A' ^ 0x41 = 0 and 'K' ^ 0x4B = 0 (blank fills), 'A' ^ 0 = 0x41, 'A' ^ 0xFF = 0xBE.
  EXPECT_EQ(CSysCfgUtil::EncodeCfgText("AAKA"), " 041 0BE");
  std::string bytes;
  ASSERT_TRUE(CSysCfgUtil::DecodeCfgText(" 041 0BE", &bytes));
  EXPECT_EQ(bytes, "AAKA");
  // A zero instead of the blank, and lower-case digits, read the same.
  ASSERT_TRUE(CSysCfgUtil::DecodeCfgText("004100be", &bytes));
  EXPECT_EQ(bytes, "AAKA");
  // A lone last character, a digit that is not hexadecimal, a blank in second place.
  for (const char* broken : {"0041 0B", "0G", "0 ", "  ", "-1", "x"}) {
    EXPECT_FALSE(CSysCfgUtil::DecodeCfgText(broken, &bytes)) << broken;
  }
  std::string empty = "unchanged";
  ASSERT_TRUE(CSysCfgUtil::DecodeCfgText("", &empty));
  EXPECT_EQ(empty, "");
}

TEST_F(SysCfgUtilTest, FileTextsOfBothFormsAndTheirFailures) {
  cJSON* doc = cJSON_Parse("{\"servername\":\"http://h\",\"n\":[1,2]}");
  const CString scrambled = CSysCfgUtil::EncodeFileText(doc, true);
  EXPECT_EQ(scrambled.Left(8), "W3Zla10=");
  EXPECT_EQ(scrambled.Mid(8).SpanIncluding(" 0123456789ABCDEF"), scrambled.Mid(8)) << "upper-case pairs";
  CString json;
  ASSERT_TRUE(CSysCfgUtil::DecodeFileText(scrambled, &json));
  EXPECT_EQ(json, CSysCfgUtil::EncodeFileText(doc, false)) << "the formatted text comes back";
  EXPECT_NE(json.Find("\n\t"), -1) << "formatted with line breaks and tabs";
  cJSON_Delete(doc);

  struct Case {
    const char* name;
    CString content;
    bool ok;
    const char* json;
  } cases[] = {
      {"plain text", "{\"a\":1}", true, "{\"a\":1}"},
      {"marker alone", "W3Zla10=", true, ""},
      {"odd payload", "W3Zla10=1", false, ""},
      {"not hexadecimal", "W3Zla10=zz", false, ""},
      {"not base64 after the xor", CString("W3Zla10=") + CSysCfgUtil::EncodeCfgText("abc"), false, ""},
  };
  for (const Case& c : cases) {
    CString out = "x";
    EXPECT_EQ(CSysCfgUtil::DecodeFileText(c.content, &out), c.ok) << c.name;
    EXPECT_EQ(out, c.json) << c.name;
  }

  // Another installation's table: the file does not decode into the same text.
  CSysCfgUtil::SetScrambleTable({1, 2, 3, 4, 5, 6, 7, 8});
  CString other;
  EXPECT_TRUE(!CSysCfgUtil::DecodeFileText(scrambled, &other) || other != json);
}

TEST_F(SysCfgUtilTest, LoadRewritesAParsablePlainFileOnce) {
  const std::string plain = "{\"servername\":\"http://a\",\"configname\":\"http://b/oss/config\"}";
  testutil::WriteText(Path("apprt.cfg"), plain);
  CString text = CSysCfgUtil::LoadJsonFromCfg(Path("apprt.cfg").c_str(), false);
  EXPECT_EQ(text, plain.c_str());
  EXPECT_EQ(Read("apprt.cfg"), plain) << "no resave asked";

  text = CSysCfgUtil::LoadJsonFromCfg(Path("apprt.cfg").c_str(), true);
  EXPECT_EQ(text, plain.c_str()) << "the text read is what comes back";
  std::string stored = Read("apprt.cfg");
  ASSERT_EQ(stored.rfind("W3Zla10=", 0), 0u) << stored;
  CString again = CSysCfgUtil::LoadJsonFromCfg(Path("apprt.cfg").c_str(), true);
  cJSON* doc = cJSON_Parse(again.GetString());
  ASSERT_NE(doc, nullptr) << again.GetString();
  EXPECT_STREQ(cJSON_GetObjectItem(doc, "configname")->valuestring, "http://b/oss/config");
  cJSON_Delete(doc);
  EXPECT_EQ(Read("apprt.cfg"), stored) << "a scrambled file is not written again";

  // A plain file that does not parse stays as it is.
  testutil::WriteText(Path("broken.cfg"), "{oops");
  EXPECT_EQ(CSysCfgUtil::LoadJsonFromCfg(Path("broken.cfg").c_str(), true), "{oops");
  EXPECT_EQ(Read("broken.cfg"), "{oops");
  EXPECT_EQ(log_.Count("SaveJsonToCfg Json NULL"), 1u);
}

TEST_F(SysCfgUtilTest, ReadOnlyFileIsStillRead) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes read-only files";
  testutil::WriteText(Path("ro.cfg"), "{\"k\":2}");
  ::chmod(Path("ro.cfg").c_str(), 0444);
  EXPECT_EQ(CSysCfgUtil::LoadJsonFromCfg(Path("ro.cfg").c_str(), true), "{\"k\":2}");
  EXPECT_EQ(Read("ro.cfg"), "{\"k\":2}");
  EXPECT_EQ(log_.Count("JsonFileName can not be opened"), 1u) << "only the rewrite failed";
}

TEST_F(SysCfgUtilTest, MissingOrEmptyPathsAreLogged) {
  EXPECT_EQ(CSysCfgUtil::LoadJsonFromCfg("", true), "");
  EXPECT_EQ(CSysCfgUtil::LoadJsonFromCfg(Path("none.cfg").c_str(), true), "");
  cJSON* doc = cJSON_CreateObject();
  EXPECT_EQ(CSysCfgUtil::SaveJsonToCfg(Path("none.cfg").c_str(), doc, true), -1) << "only existing files";
  EXPECT_FALSE(win::PathExists(Path("none.cfg")));
  cJSON_Delete(doc);
  EXPECT_EQ(log_.Count("LoadJsonFromCfg JsonFileName NULL"), 1u);
  EXPECT_EQ(log_.Count("JsonFileName can not found"), 2u);
}

}  // namespace
