// The translation file in the data folder's common package folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/core/data_folder.h"
#include "tests/client/core/testutil/jobs.h"
#include "client/core/translate_config.h"
#include "platform/win/file.h"

namespace {

TEST(TranslateConfigTest, WritesTheExactBytesAndSkipsAMissingFolder) {
  jobs_test::Scratch data;
  DataFolder::SetDataFolder(data.path().c_str());
  TranslateConfig::WriteTranslateConfig(true);
  EXPECT_FALSE(std::filesystem::exists(data / "common/config"));

  std::filesystem::create_directories(data / "common");
  std::string bytes;
  TranslateConfig::WriteTranslateConfig(true);
  ASSERT_TRUE(win::ReadFileBytes(data / "common/config", &bytes));
  EXPECT_EQ(bytes, "trans = {\"translate\":\"1\"}");
  TranslateConfig::WriteTranslateConfig(false);
  ASSERT_TRUE(win::ReadFileBytes(data / "common/config", &bytes));
  EXPECT_EQ(bytes, "trans = {\"translate\":\"0\"}");
  DataFolder::SetDataFolder("");
}

}  // namespace
