// The translation file in the data folder's common package folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/core/common_util.h"
#include "client/core/testutil/jobs.h"
#include "platform/win/file.h"

namespace {

TEST(TranslateConfigTest, WritesTheExactBytesAndSkipsAMissingFolder) {
  jobs_test::Scratch data;
  CCommonUtil::SetDataFolder(data.path().c_str());
  CCommonUtil::WriteTranslateConfig(true);
  EXPECT_FALSE(std::filesystem::exists(data / "common/config"));

  std::filesystem::create_directories(data / "common");
  std::string bytes;
  CCommonUtil::WriteTranslateConfig(true);
  ASSERT_TRUE(win::ReadFileBytes(data / "common/config", &bytes));
  EXPECT_EQ(bytes, "trans = {\"translate\":\"1\"}");
  CCommonUtil::WriteTranslateConfig(false);
  ASSERT_TRUE(win::ReadFileBytes(data / "common/config", &bytes));
  EXPECT_EQ(bytes, "trans = {\"translate\":\"0\"}");
  CCommonUtil::SetDataFolder("");
}

}  // namespace
