// The translation file in the data folder's common package folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/core/program_config.h"
#include "tests/client/core/testutil/jobs.h"
#include "client/core/translate_config.h"
#include "platform/win/file.h"

namespace {

TEST(TranslateConfigTest, WritesTheExactBytesAndSkipsAMissingFolder) {
  jobs_test::Scratch data;
  const CString folder = data.path().c_str();
  TranslateConfig::WriteTranslateConfig(folder, true);
  // The writer does not create the common folder: while it is absent, the call writes no file and
  // raises no error.
  EXPECT_FALSE(std::filesystem::exists(data / "common/config"));

  std::filesystem::create_directories(data / "common");
  std::string bytes;
  TranslateConfig::WriteTranslateConfig(folder, true);
  ASSERT_TRUE(win::ReadFileBytes(data / "common/config", &bytes));
  EXPECT_EQ(bytes, "trans = {\"translate\":\"1\"}");
  TranslateConfig::WriteTranslateConfig(folder, false);
  ASSERT_TRUE(win::ReadFileBytes(data / "common/config", &bytes));
  // Equality over the whole file shows that the second write replaces the first text; appended
  // output would hold both the "1" and the "0" form.
  EXPECT_EQ(bytes, "trans = {\"translate\":\"0\"}");
}

}  // namespace
