// The program configuration, the test flag, the token check and the announcement check against
// the staged database, a data folder with or without config.ini and the fake service.
#include <gtest/gtest.h>

#include "client/core/program_config.h"
#include "client/core/run_state.h"
#include "client/core/signed_in_session.h"
#include "client/core/service_hosts.h"
#include "client/core/vek_global.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "client/server/vek_global_config.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tests/client/server/testutil/signed_requests.h"

namespace {

using fake::ServiceReply;

// Fixture for loading the configuration from config.ini and test.ini in dir_ and from the Config
// table. A test writes its sources first and then calls GetAllConfig, which fills config_, run_
// and scoreRoute_. config_ is a record apart from the serviceConfig_ used by the account requests.
class ProgramConfigTest : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    // The load looks for the ini files in dataFolder, so it must point to the test's folder before
    // the first GetAllConfig.
    config_.Update([this](ProgramConfig& c) { c.dataFolder = dir_.c_str(); });
  }
  void TearDown() override {
    scoreRoute_.SetEngineRoute(0);
    NetFixture::TearDown();
  }
  void ConfigIni(const std::string& text) { testutil::WriteText(dir_ + "/config.ini", text); }
  void TestIni(const std::string& text) { testutil::WriteText(dir_ + "/test.ini", text); }
  void Config(const char* section, const char* entry, const char* value) {
    CConfigTable::SetValueNow(section, entry, value);
  }
  // The run's configuration the step loads into.
  ProgramConfigRecord config_;
  RunState run_;
  ScoreRouteRecord scoreRoute_;  // the run's forced engine route the load reads into
};

TEST_F(ProgramConfigTest, LogLevelOnlyEverRaisesTheThreshold) {
  struct Step {
    const char* value;
    // The steps build on each other and their order matters: "0" and an empty value leave the
    // debug threshold, "3" raises it to warning, and "2" afterwards does not bring it down. With
    // "3" first, the debug steps would fail.
    int threshold;
  } steps[] = {{"0", LOG_DEBUG}, {"", LOG_DEBUG}, {"3", LOG_WARNING}, {"2", LOG_WARNING}};
  for (const Step& s : steps) {
    Config("System", "LogLevel", s.value);
    VekGlobal::GetAllConfig(config_, run_, scoreRoute_);
    EXPECT_EQ(GetLogLevel(), s.threshold) << s.value;
  }
}

TEST_F(ProgramConfigTest, ExamSimModeVersionFromConfigIniAndTestIni) {
  struct Case {
    const char* configIni;
    const char* testIni;  // null: no test.ini
    const char* expected;
  } cases[] = {
      {"7", nullptr, "2"}, {"3", nullptr, "3"}, {"3", "0", "3"}, {"3", "", "3"},
      {"3", "4", "4"},     {"1", "9", "2"},     {"", nullptr, "2"},
  };
  for (const Case& c : cases) {
    ConfigIni(std::string("[UIConfig]\nExamSimModeVersion=") + c.configIni + "\n");
    // Removes the test.ini of the case before, whose override would otherwise reach a case that
    // has none. The result is ignored because the file need not exist.
    std::remove((dir_ + "/test.ini").c_str());
    if (c.testIni) TestIni(std::string("[UI]\nsim_mode_version=") + c.testIni + "\n");
    VekGlobal::GetAllConfig(config_, run_, scoreRoute_);
    EXPECT_EQ(config_.Get().ExamSimModeVersion, c.expected) << c.configIni << " / " << (c.testIni ? c.testIni : "-");
  }
}

TEST_F(ProgramConfigTest, MissingConfigIniGivesTheDefaultsWithOneWarningPerKey) {
  ProgramConfig before;
  // This value and the route 4 below are the opposite of the defaults, so the test shows that the
  // load writes true and 0 and does not merely leave what was there.
  before.ShowWaveForRecord = false;
  before.dataFolder = dir_.c_str();  // the run's data folder, without a config.ini
  config_.Set(before);
  scoreRoute_.SetEngineRoute(4);
  VekGlobal::GetAllConfig(config_, run_, scoreRoute_);
  ProgramConfig config = config_.Get();
  EXPECT_EQ(config.VersionDesc, "版本");
  EXPECT_EQ(config.Special_BNEnginePaperTypeList, "read_chapter");
  // Both category lists get their defaults too, but they are not among the keys that log a
  // warning.
  EXPECT_EQ(config.CategoryListFirst, "read_chapter,topic,read_word,read_sentence");
  EXPECT_EQ(config.CategoryListSecond, "read_chapter,topic,read_word,read_sentence");
  EXPECT_EQ(config.ExamSimModeVersion, "2");
  EXPECT_FALSE(config.ShowMenuCopyright);
  EXPECT_TRUE(config.ShowWaveForRecord);
  EXPECT_EQ(scoreRoute_.EngineRoute(), 0);
  // VersionDesc, Special_BNEnginePaperTypeList, ShowMenu_Copyright, ShowWaveForRecord, Route,
  // ExamSimModeVersion.
  EXPECT_EQ(Count(Log(), "config.ini not found"), 6);
  EXPECT_NE(Log().find("Load program config completed"), std::string::npos);
}

TEST_F(ProgramConfigTest, ValuesOfConfigIniAndTheTable) {
  ConfigIni(
      "[UIConfig]\nVersionDesc=\nShowMenu_Copyright=1\nShowWaveForRecord=0\n"
      "[Paper]\nSpecial_BNEnginePaperTypeList=read_chapter,topic\n[Engine]\nRoute=2\n");
  Config("System", "C_Version", "4.4.0.12");
  Config("System", "IsTestVersion", "1");
  Config("Debug", "TLM_Flag", "0");
  // Both run flags start as true to show that a load clears them.
  run_.homeworkScoreTables = true;
  run_.itemWindowRunning = true;
  VekGlobal::GetAllConfig(config_, run_, scoreRoute_);
  ProgramConfig config = config_.Get();
  // A key that is present but empty counts as missing: VersionDesc= gives the default text.
  EXPECT_EQ(config.VersionDesc, "版本");
  EXPECT_EQ(config.Special_BNEnginePaperTypeList, "read_chapter,topic");
  EXPECT_EQ(config.TLM_Flag, "0");
  EXPECT_TRUE(config.ShowMenuCopyright);
  EXPECT_FALSE(config.ShowWaveForRecord);
  EXPECT_EQ(scoreRoute_.EngineRoute(), 2);
  EXPECT_EQ(config.version, "4.4.0.12");
  EXPECT_TRUE(config.testVersion) << "the record the windows are handed";
  EXPECT_FALSE(run_.homeworkScoreTables.load());
  EXPECT_FALSE(run_.itemWindowRunning.load());
  std::string log = Log();
  for (const char* line : {"version: 4.4.0.12", "EngineRouteMode 2", "IsTestVersion ture", "TLM_Flag is closed"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
  // The flag has no row in the table here, and a missing value does not close the sending.
  EXPECT_EQ(log.find("PostToServer_Flag is closed"), std::string::npos);
}

TEST_F(ProgramConfigTest, MissingTranslateSwitchIsWrittenOnceAndAKeptValueStays) {
  VekGlobal::GetAllConfig(config_, run_, scoreRoute_);
  // The load fills the missing row with "1". The second load must find the "0" stored below and
  // leave it, or the setting would be lost at each start.
  EXPECT_EQ(Text("select Value from Config where Section='Translate' and Entry='Switch'"), "1");
  Config("Translate", "Switch", "0");
  VekGlobal::GetAllConfig(config_, run_, scoreRoute_);
  EXPECT_EQ(Text("select Value from Config where Section='Translate' and Entry='Switch'"), "0");
}

TEST_F(ProgramConfigTest, PostToServerFlagOtherThanOneStopsEveryRequest) {
  for (const char* flag : {"0", ""}) {
    Config("Debug", "PostToServer_Flag", flag);
    // The flag takes effect through the load: the requester below reads config_, so a changed row
    // in the table means nothing until GetAllConfig has run again.
    VekGlobal::GetAllConfig(config_, run_, scoreRoute_);
    CString body, msg;
    int code = 0;
    EXPECT_FALSE(SignedRequester({nullptr, &config_, WindowOpeners(), &network_}).Send("system/time", {}, body, code, msg)) << flag;
    EXPECT_EQ(service_->CallCount("system/time"), 0) << flag;
  }
  // Both values stop the requests, but the two loads together log this line once.
  EXPECT_EQ(Count(Log(), "PostToServer_Flag is closed"), 1);
  Config("Debug", "PostToServer_Flag", "1");
  VekGlobal::GetAllConfig(config_, run_, scoreRoute_);
  CString body, msg;
  int code = -1;
  EXPECT_TRUE(SignedRequester({nullptr, &config_, WindowOpeners(), &network_}).Send("system/time", {}, body, code, msg));
  EXPECT_EQ(service_->CallCount("system/time"), 1);
}

TEST_F(ProgramConfigTest, AutoLoginTokenIsRefusedByLoginExpiredAndCode10000) {
  // Codes 20004 and 10000 and a failed HTTP reply (500) reject the token. Another refusal such as
  // code 5 still accepts it.
  struct Case {
    ServiceReply reply;
    bool accepted;
  } cases[] = {{ServiceReply::Ok("{}"), true},
               {ServiceReply::Error(20004, "expired"), false},
               {ServiceReply::Error(10000, "refused"), false},
               {ServiceReply::Error(5, "other"), true},
               {ServiceReply::Raw(500, "down"), false}};
  UserRow user;
  user.Account = "13800000001";
  user.Token = "tok-auto";
  SignedInSessionRecord session;
  session.SetAccount(user);
  // The services refer to the session by pointer, so the token emptied at the end of the test is
  // seen through these same requests.
  const JobServices::Requests requests = SignedRequests(&session);  // the run's, over its session
  int calls = 0;
  for (const Case& c : cases) {
    service_->Script("m/resource/list", {c.reply});
    EXPECT_EQ(VekGlobal::CheckAutoLoginToken(requests), c.accepted) << c.reply.code;
    calls = service_->CallCount("m/resource/list");
    fake::ServiceCall call = service_->Calls("m/resource/list").back();
    EXPECT_EQ(call.Param("sn"), "test");
    EXPECT_EQ(call.Param("token"), "tok-auto");
  }
  // An empty token is rejected before anything is sent, so the call count stays at the one kept
  // from the last case.
  session.SetToken("");
  EXPECT_FALSE(VekGlobal::CheckAutoLoginToken(requests));
  EXPECT_EQ(service_->CallCount("m/resource/list"), calls);
}

TEST_F(ProgramConfigTest, AnnouncementCheckIsSkippedByTestIni) {
  service_->Script("announcement/list", {ServiceReply::Ok(R"({"title":"T","detail":"D"})")});
  // Both announcement hosts lead to the fake service, so its call count covers the check whichever
  // host it asks.
  serviceConfig_.Update([this](ProgramConfig& c) {
    c.hosts.announcementTestHost = service_->BaseUrl().c_str();
    c.hosts.announcementCdnHost = service_->BaseUrl().c_str();
  });
  TestIni("[test]\nskip_announcement=1\n");
  EXPECT_FALSE(VekGlobal::CheckUrgentAnnouncement(requests_, false));
  EXPECT_EQ(service_->CallCount("announcement/list"), 0);
  // test.ini is read at each check: the changed file counts at once, without loading the
  // configuration again.
  TestIni("[test]\nskip_announcement=0\n");
  EXPECT_TRUE(VekGlobal::CheckUrgentAnnouncement(requests_, false));
  EXPECT_EQ(service_->CallCount("announcement/list"), 1);
  CString title, detail;
  // The check itself returns only whether there is an announcement; its texts are picked up from
  // texts_ afterwards.
  texts_.GetAnnouncementTexts(false, title, detail);
  EXPECT_EQ(title, "T");
}

}  // namespace
