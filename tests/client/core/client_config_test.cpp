// Client settings from the service, lookups in the cached settings text, config.ini, and the
// small module, path, icon and thread helpers.
#include <gtest/gtest.h>

#include <thread>

#include "client/core/app_paths.h"
#include "client/core/client_config.h"
#include "client/core/client_settings.h"
#include "client/core/program_config.h"
#include "client/core/scoring_settings_record.h"
#include "client/core/item_text.h"
#include "client/core/job_services.h"
#include "client/core/main_thread.h"
#include "client/core/module_names.h"
#include "client/core/paper_downloads.h"
#include "client/core/score_bands.h"
#include "tests/client/core/testutil/jobs.h"

namespace {

using namespace jobs_test;

// Runs GetSystemConfig against callbacks that stand in for the service and for the code that takes
// the settings, each noting what it was given. config_ and scoring_ belong to the fixture, so they
// carry over from one call to the next within a test, which is what makes the caching visible.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppPaths::SetAppDirectoryForTest(app_.path().c_str());
  }
  void TearDown() override { AppPaths::SetAppDirectoryForTest(""); }
  // Serves "system/config" with the body (or a failure when empty) and records what it gets.
  void Serve(const std::string& body, int envType = 3) {
    // Built from nothing each time, so a later Serve replaces the earlier body and environment,
    // while the recorded calls and the configuration stay.
    JobServices s;
    // The body is captured by value because the request is made after Serve has returned.
    s.requests.sendRequest = [this, body](const CString& route, std::vector<CString>, CString& out, int& code, CString&) {
      routes_.push_back(route.GetString());
      if (body.empty()) return false;
      out = body.c_str();
      code = 0;
      return true;
    };
    s.settings.envType = [envType] { return envType; };
    s.settings.setScoreAdjustRules = [this](const CString& rules) { scoreRules_.push_back(rules.GetString()); };
    s.settings.setColorAdjustRules = [this](const CString& rules) { colorRules_.push_back(rules.GetString()); };
    // Of the nine limits just the last is kept; it is the exam timeout, as the 200000 expected
    // below shows.
    s.settings.applyScoreTimeouts = [this](const int limits[9]) { appliedExam_ = limits[8]; };
    s.settings.loadStudyItemInfo = [this] { ++moduleLoads_; };
    s.settings.scoringSettings = &scoring_;
    s.requests.config = &config_;  // the run's configuration, which keeps the reply
    services_ = s;
  }
  LogCapture log_;
  Scratch app_;
  JobServices services_;
  ProgramConfigRecord config_;
  ScoringSettingsRecord scoring_;
  std::vector<std::string> routes_, scoreRules_, colorRules_;
  int appliedExam_ = 0;
  int moduleLoads_ = 0;
};

// Timeouts arrive in seconds and are kept in milliseconds, so "200" becomes 200000. The reject
// score is capped at 5, so "7.5" becomes 5.
TEST_F(SettingsTest, ServiceValuesAreConvertedLimitedAndCachedForTheRun) {
  Serve(R"({"pc_timeout_exam":"200","pc_accept_reject_score":"7.5","customer_service_phone":"12345",
            "pc_engine_loose_mode":"[\"read\",7]","pc_use_vek_score_stream":1,"res_score_adjust":"S",
            "hd_res_score_adjust":"HD","pc_device_number":3,"company_mail":"a@b"})");
  // Set beforehand to show that the service's list is appended to what is there. That list arrives
  // as text holding a JSON array, and its number 7 becomes the entry "7".
  scoring_.SetLooseModeList({"kept"});
  ClientConfig::GetSystemConfig(services_);
  ClientSettingValues v = config_.clientSettings.Get();
  EXPECT_EQ(v.pc_timeout_exam, 200000);
  EXPECT_EQ(v.pc_timeout_listen, 30000) << "a missing key keeps the value written before";
  EXPECT_DOUBLE_EQ(v.pc_accept_reject_score, 5);
  EXPECT_EQ(v.customer_service_phone, "12345");
  EXPECT_EQ(v.pc_device_number, 0) << "a number where text is read leaves the value";
  EXPECT_EQ(v.company_mail, "a@b");
  EXPECT_TRUE(v.pc_use_vek_score_stream);
  EXPECT_EQ(v.aicloud_audio_compress_type, 0) << "missing gives 0";
  EXPECT_EQ(scoring_.LooseModeList(), (std::vector<CString>{"kept", "read", "7"}));
  // Environment 3 reads the plain key, so the "HD" text sent beside it is ignored.
  EXPECT_EQ(scoreRules_, (std::vector<std::string>{"S"}));
  EXPECT_EQ(appliedExam_, 200000);
  EXPECT_EQ(moduleLoads_, 1);

  CString value;
  // This lookup reads the cached reply text, not the converted values, so it finds "3" although
  // pc_device_number above stayed 0. An absent key also returns 0 but empties the output.
  EXPECT_EQ(ClientConfig::GetJsonConfigValue(&config_, "pc_device_number", value), 0);
  EXPECT_EQ(value, "3");
  EXPECT_EQ(ClientConfig::GetJsonConfigValue(&config_, "absent", value), 0);
  EXPECT_EQ(value, "");

  ClientConfig::GetSystemConfig(services_);
  EXPECT_EQ(routes_, (std::vector<std::string>{"system/config"})) << "a second call makes no request";
  // The cached reply saves the request, yet the module list is still loaded again on each call.
  EXPECT_EQ(moduleLoads_, 2);
}

// Negative scores become 0. As text, "1" turns the comment flag on, while "0", "true" and the
// empty string turn it off; the last case keeps the default, which is on.
TEST_F(SettingsTest, RejectScoreAndFlagsFollowTheirRules) {
  struct Case {
    const char* body;
    double reject;
    bool comment;
  } cases[] = {
      {R"({"pc_accept_reject_score":-1,"pc_edu_comment":"0"})", 0, false},
      {R"({"pc_accept_reject_score":"2.5","pc_edu_comment":"true"})", 2.5, false},
      {R"({"pc_edu_comment":""})", 0, false},
      {R"({"pc_edu_comment":"1"})", 0, true},
      {R"({"pc_edu_comment":1})", 0, true},  // not a string: the value stays
  };
  for (const Case& c : cases) {
    // Clearing the cached reply forces a new request, and resetting the values keeps one case from
    // showing through in the next.
    config_.systemSettings.Set("");
    config_.clientSettings.Set(ClientSettingValues());
    Serve(c.body);
    ClientConfig::GetSystemConfig(services_);
    EXPECT_DOUBLE_EQ(config_.clientSettings.Get().pc_accept_reject_score, c.reject) << c.body;
    EXPECT_EQ(config_.clientSettings.Get().pc_edu_comment, c.comment) << c.body;
  }
}

// Environment 2 takes the hd_ keys with no fallback to the plain ones: the score rule is empty
// although "S" was sent, and the rank rate is 60, not 50. The bare number 1 does not turn
// mutil_dimension_adjust on.
TEST_F(SettingsTest, EnvironmentTwoReadsTheHdKeysAndATestIniFileOverridesRules) {
  Serve(R"({"res_score_adjust":"S","res_color_adjust":"C","hd_res_color_adjust":"HC",
            "homework_rank_rate":"50","hd_homework_rank_rate":"60","mutil_dimension_adjust":1})", 2);
  ClientConfig::GetSystemConfig(services_);
  EXPECT_EQ(scoreRules_, (std::vector<std::string>{""})) << "a missing hd_ key gives an empty rule text";
  EXPECT_EQ(colorRules_, (std::vector<std::string>{"HC"}));
  EXPECT_FLOAT_EQ(config_.clientSettings.Get().homework_rank_rate, 60.0f);
  EXPECT_FALSE(config_.clientSettings.Get().mutil_dimension_adjust);

  // The entries in test.ini are paths, and the content of the named file becomes the rule text.
  // The rules are handed over again on each call, so a file added after the first one takes
  // effect.
  WriteFile(app_ / "rules.json", "FILE RULES");
  WriteFile(app_ / "test.ini", "[test]\nscore_adjust=" + (app_ / "rules.json") + "\ncolor_adjust=/no/such/file\n");
  ClientConfig::GetSystemConfig(services_);
  EXPECT_EQ(scoreRules_.back(), "FILE RULES");
  EXPECT_EQ(colorRules_.back(), "HC") << "an override that names no file leaves the service's text";
}

// An empty body makes the request callback return false. Nothing is cached then, so the second
// call asks again and the exam timeout stays at its default of 300000.
TEST_F(SettingsTest, FailedRequestKeepsDefaultsAndTriesAgainNextTime) {
  Serve("");
  ClientConfig::GetSystemConfig(services_);
  ClientConfig::GetSystemConfig(services_);
  EXPECT_EQ(routes_.size(), 2u);
  EXPECT_EQ(config_.clientSettings.Get().pc_timeout_exam, 300000);
  EXPECT_EQ(moduleLoads_, 2) << "the module list is rebuilt without settings too";
  CString value = "unchanged";
  // With no cached reply at all the lookup returns -1 and leaves the output alone, unlike an
  // absent key in a cached reply.
  EXPECT_EQ(ClientConfig::GetJsonConfigValue(&config_, "x", value), -1);
  EXPECT_EQ(value, "unchanged");
}

// A missing file gives the default and one warning. Once the file exists, a missing key gives the
// default without another, so the count stays at 1. Blanks around a value are trimmed.
TEST_F(SettingsTest, ConfigIniValuesAndTheMissingFileWarning) {
  Scratch data;
  const CString folder = (data.path() + "\\").c_str();
  EXPECT_EQ(ClientConfig::ReadConfigIni(folder, "System", "Test", "dflt"), "dflt");
  EXPECT_EQ(log_.Count("config.ini not found"), 1u);
  WriteFile(data / "config.ini", "[System]\nTest =  中文 \n");
  EXPECT_EQ(ClientConfig::ReadConfigIni(folder, "System", "Test", "dflt"), "中文");
  EXPECT_EQ(ClientConfig::ReadConfigIni(folder, "System", "Other", "dflt"), "dflt");
  EXPECT_EQ(log_.Count("config.ini not found"), 1u);
}

// Names and types with no mapping come back unchanged, so "7" stays "7", and "dub" is not taken
// for "Dub" because case counts.
TEST(HelpersTest, ModuleNamesIconsWidthsAndTitles) {
  EXPECT_EQ(ModuleNames::GetModuleNameByType("7"), "7");
  EXPECT_EQ(ModuleNames::GetModuleNameByType("110"), "Dub");
  EXPECT_EQ(ModuleNames::GetModuleTypeByName("Dub"), "110");
  EXPECT_EQ(ModuleNames::GetModuleTypeByName("dub"), "dub");

  // Orange starts at 60 and 80 is already green, while 59.99 is still red. Stars drop the
  // remainder, so 59.99 gives 5, but 96 gives 10 instead of 9. Type "127" gets green and ten stars
  // even with a score of 0.
  struct Icon {
    double score;
    const char* type;
    const char* colour;
    const char* star;
  } icons[] = {{80, "1", "Main5\\Icon_Paper_Green.png", "ListItem\\Icon_Star_8.png"},
               {59.99, "1", "Main5\\Icon_Paper_Red.png", "ListItem\\Icon_Star_5.png"},
               {60, "1", "Main5\\Icon_Paper_Orange.png", "ListItem\\Icon_Star_6.png"},
               {30, "1", "Main5\\Icon_Paper_Red.png", "ListItem\\Icon_Star_3.png"},
               {96, "1", "Main5\\Icon_Paper_Green.png", "ListItem\\Icon_Star_10.png"},
               {0, "127", "Main5\\Icon_Paper_Green.png", "ListItem\\Icon_Star_10.png"}};
  for (const Icon& c : icons) {
    CString colour, star;
    ScoreBands::GetListItemIcons(c.score, c.type, colour, star);
    EXPECT_EQ(colour, c.colour) << c.score;
    EXPECT_EQ(star, c.star) << c.score;
  }
  // The flag picks the image folder. 94.99999 already earns ten stars, while 79.9 stays at seven.
  EXPECT_EQ(ScoreBands::GetStarIcon(94.99999, true), "Main5\\Icon_Star_10.png");
  EXPECT_EQ(ScoreBands::GetStarIcon(79.9, false), "ListItem\\Icon_Star_7.png");

  EXPECT_EQ(ItemText::EstimateTextWidth("中文字"), 80);
  EXPECT_EQ(ItemText::GetTextAfterDash("a-b"), "b");
  // A text with two dashes gives nothing, not the part after the first or the last one.
  EXPECT_EQ(ItemText::GetTextAfterDash("a-b-c"), "");
  EXPECT_EQ(AppPaths::GetFileTitleFromPath("C:\\x.y\\name.zip"), "name");
  EXPECT_EQ(AppPaths::GetFileTitleFromPath("plain"), "plain");
  // The dot in the folder name is not taken for the start of an extension.
  EXPECT_EQ(AppPaths::GetFileTitleFromPath("a.b\\cd"), "cd");
  PaperDownloads downloads;
  EXPECT_FALSE(downloads.IsPaperDownloading("123"));
  // Removing a paper that was never listed still reports success.
  EXPECT_TRUE(downloads.RemoveDownloadingPaper("123"));
}

TEST(HelpersTest, MainThreadIsTheProcessesFirstThread) {
  // Repeated many times because the answer must stay the same from call to call.
  for (int i = 0; i < 2000; ++i) ASSERT_TRUE(MainThread::IsMainThread());
  // Starts as true so that the check below passes when the thread really wrote false; the join
  // makes that write visible before it is read.
  bool other = true;
  std::thread([&] { other = MainThread::IsMainThread(); }).join();
  EXPECT_FALSE(other);
  EXPECT_EQ(MainThread::GetFirstThreadId(999999999), 0u);
}

}  // namespace
