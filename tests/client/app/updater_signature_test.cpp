// The updater of the common package replaces the installed one only when its digest differs and
// its detached signature verifies under the installation's key.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/app/app_context.h"
#include "client/app/install_services.h"
#include "tests/client/app/testutil/app_test_support.h"
#include "client/core/app_paths.h"
#include "client/core/companion_programs.h"
#include "client/core/data_folder.h"
#include "client/core/job_services.h"
#include "client/core/log.h"
#include "tests/platform/crypt/testutil/ed25519_signer.h"
#include "platform/win/file.h"
#include "platform/win/registry.h"
#include "tests/updater/testutil/updater_key.h"

[[maybe_unused]] static ::testing::Environment* const kIsolated =
    ::testing::AddGlobalTestEnvironment(new apptest::IsolatedUserFolders);

namespace {

namespace fs = std::filesystem;

using Signer = testutil::Ed25519Signer;

class UpdaterSignatureTest : public ::testing::Test {
 protected:
  // The run's application context of the test (the makers and services keep it).
  AppContext context_;
  void SetUp() override {
    AppPaths::SetAppDirectoryForTest(app_.path().c_str());
    context_.config.Update([this](ProgramConfig& c) { c.dataFolder = data_.path().c_str(); });
    fs::create_directories(data_ / "common");
    ResetLogForTest();
    fs::create_directories(app_.path() + "/log");
    SetLogFolder(app_.path() + "/log");
    // A failed copy ends the updater by name: no process of the machine is this test's to end.
    CompanionPrograms::SetProcessFilterForTest([](DWORD, const std::string&) { return false; });
  }
  void TearDown() override {
    apptest::EndOnlyOwnProcesses();
    ASSERT_TRUE(updatertest::SetUpdaterKey("", win::HKEY_INSTALLED_MACHINE));
    AppPaths::SetAppDirectoryForTest("");
    ResetLogForTest();
  }
  std::string Log() { return testutil::ReadText(win::ResolvePath(CurrentLogFilePath())); }

  testutil::ScratchDir app_{"/tmp/vek-upd-XXXXXX"};
  testutil::ScratchDir data_{"/tmp/vek-updd-XXXXXX"};
  // The installation's own machine store, where the updater's key lives.
  testutil::ScratchDir store_{"/tmp/vek-updk-XXXXXX"};
  updatertest::ScopedInstalledStore installed_{store_.path()};
};

TEST_F(UpdaterSignatureTest, OnlyASignedDifferentUpdaterReplacesTheProgram) {
  Signer ours, foreign;
  const std::string fresh = "new updater build", installed = "old updater build";
  struct Case {
    const char* what;
    std::string key;        // the installation's key; "" none
    std::string program;    // the package's updater
    std::string signature;  // "" no signature file
    std::string expected;   // the installed updater afterwards
    const char* warning;
  } cases[] = {
      {"signed, another digest", ours.PublicKey(), fresh, ours.Sign(fresh), fresh, nullptr},
      {"bad signature", ours.PublicKey(), fresh, ours.Sign(fresh + "x"), installed, "Updater signature refused"},
      {"missing signature", ours.PublicKey(), fresh, "", installed, "Updater signature refused"},
      {"foreign key", ours.PublicKey(), fresh, foreign.Sign(fresh), installed, "Updater signature refused"},
      {"no key configured", "", fresh, ours.Sign(fresh), installed, "no signature check available"},
  };
  for (const Case& c : cases) {
    testutil::WriteText(app_.path() + "/VekUpdate", installed);
    testutil::WriteText(data_.path() + "/common/VekUpdate", c.program);
    fs::remove(data_.path() + "/common/VekUpdate.exe.sig");
    if (!c.signature.empty()) testutil::WriteText(data_.path() + "/common/VekUpdate.exe.sig", c.signature);
    ASSERT_TRUE(updatertest::SetUpdaterKey(c.key, win::HKEY_INSTALLED_MACHINE));
    InstallJobServices(context_);
    const std::size_t before = Log().size();
    DataFolder::UpdateVekUpdate(context_.config.Get().dataFolder, context_.services.papers);
    EXPECT_EQ(testutil::ReadText(app_.path() + "/VekUpdate"), c.expected) << c.what;
    const std::string log = Log().substr(before);
    if (c.warning != nullptr) {
      EXPECT_NE(log.find("WARN"), std::string::npos) << c.what;
      EXPECT_NE(log.find(c.warning), std::string::npos) << c.what;
    } else {
      EXPECT_EQ(log.find("WARN"), std::string::npos) << c.what;
    }
  }

  // An equal digest touches nothing: not even the signature is looked at.
  testutil::WriteText(app_.path() + "/VekUpdate", fresh);
  testutil::WriteText(data_.path() + "/common/VekUpdate", fresh);
  fs::remove(data_.path() + "/common/VekUpdate.exe.sig");
  ASSERT_TRUE(updatertest::SetUpdaterKey(ours.PublicKey(), win::HKEY_INSTALLED_MACHINE));
  InstallJobServices(context_);
  const auto stamp = fs::last_write_time(app_.path() + "/VekUpdate");
  const std::size_t before = Log().size();
  DataFolder::UpdateVekUpdate(context_.config.Get().dataFolder, context_.services.papers);
  EXPECT_EQ(fs::last_write_time(app_.path() + "/VekUpdate"), stamp);
  EXPECT_EQ(Log().substr(before).find("WARN"), std::string::npos);
}

}  // namespace
