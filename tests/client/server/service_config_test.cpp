// The service addresses and timer periods from the configuration folder: plain files rewritten
// scrambled, files as deployments ship them (blank or zero fill, another table), broken and
// partial files, and a program folder without the folder.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include "client/core/program_config.h"
#include "client/core/service_hosts.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "client/server/srv_interface.h"
#include "tools/fakeservice/codec.h"

namespace {

constexpr const char* kTimerFile = R"({
  "antitimer": {"intervalunit": "hour", "interval": 3},
  "apptimer": {"interval": 1000, "textad": 2, "update_interval": 4, "antitrg_interval": 5,
               "upload_interval": 6, "jumpad": {"firsttime": 7, "othertime": 8}},
  "alitimer": {"interval": 120000},
  "tlmlogtimer": {"interval": 9000},
  "marklogtimer": {"interval": 11000}
})";

class ServiceConfigTest : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    win::CreateDirectories(dir_ + "/config");
  }
  void Write(const char* name, const std::string& text) { testutil::WriteText(dir_ + "/config/" + name, text); }
  std::string Read(const char* name) { return testutil::ReadText(dir_ + "/config/" + name); }
};

TEST_F(ServiceConfigTest, PlainAddressFileIsReadAndRewrittenScrambled) {
  Write("apprt.cfg", R"({"servername":"http://svc.test","configname":"http://svc.test/oss/config"})");
  EXPECT_EQ(CSrvInterface::GetServerName(nullptr), "http://svc.test");
  const std::string stored = Read("apprt.cfg");
  ASSERT_EQ(stored.rfind("W3Zla10=", 0), 0u) << stored;
  EXPECT_EQ(stored.find_first_not_of(" 0123456789ABCDEF", 8), std::string::npos) << "upper-case pairs";
  EXPECT_EQ(CSrvInterface::GetOSSName(nullptr), "http://svc.test/oss/config");
  EXPECT_EQ(CSrvInterface::GetServerName(nullptr), "http://svc.test");
  EXPECT_EQ(Read("apprt.cfg"), stored);

  // The client's file is what a deployment with the shipped table writes: both read the same.
  fake::CfgTable shipped = fake::kShippedCfgTable;
  cJSON* doc = cJSON_Parse(R"({"servername":"http://svc.test","configname":"http://svc.test/oss/config"})");
  char* formatted = cJSON_Print(doc);
  EXPECT_EQ(stored, fake::ScrambledCfg(formatted, shipped, false));
  cJSON_free(formatted);
  cJSON_Delete(doc);
}

TEST_F(ServiceConfigTest, ShippedFilesWithEitherFillAndFilesOfAnotherTable) {
  const std::string json = R"({"servername":"http://shipped.test"})";
  struct Case {
    const char* name;
    std::string file;
    const char* expected;
  } cases[] = {
      {"blank fill", fake::ScrambledCfg(json), "http://shipped.test"},
      {"zero fill", fake::ScrambledCfg(json, fake::kShippedCfgTable, true), "http://shipped.test"},
      {"another table", fake::ScrambledCfg(json, {9, 8, 7, 6, 5, 4, 3, 2}), kDefaultServerName},
  };
  for (const Case& c : cases) {
    Write("apprt.cfg", c.file);
    EXPECT_EQ(CSrvInterface::GetServerName(nullptr), c.expected) << c.name;
    EXPECT_EQ(Read("apprt.cfg"), c.file) << c.name << ": a scrambled file stays as it is";
  }
}

TEST_F(ServiceConfigTest, BrokenOrPartialAddressFilesGiveTheBuiltInAddresses) {
  // The built-in addresses are the run's configuration's.
  ProgramConfigRecord config;
  config.Update([](ProgramConfig& values) {
    values.hosts.serverName = "https://built.in";
    values.hosts.ossConfigName = "https://built.in/oss/config";
  });
  struct Case {
    const char* name;
    std::string file;
    const char* server;
    const char* oss;
    const char* serverLine;
    const char* ossLine;
  } cases[] = {
      {"marker alone", "W3Zla10=", "https://built.in", "https://built.in/oss/config",
       "ServerName Json Error, use predefine ServerName", "ConfigName Json Error, use predefine ConfigName"},
      {"no configname", R"({"servername":"http://only.server"})", "http://only.server",
       "https://built.in/oss/config", nullptr, "ConfigName Data Error"},
      {"numbers", R"({"servername":1,"configname":""})", "https://built.in", "https://built.in/oss/config",
       "ServerName Data Error, use predefine ServerName", "ConfigName Data Error"},
  };
  for (const Case& c : cases) {
    const std::string before = Log();
    Write("apprt.cfg", c.file);
    EXPECT_EQ(CSrvInterface::GetServerName(&config), c.server) << c.name;
    EXPECT_EQ(CSrvInterface::GetOSSName(&config, "?dir=dump"), CString(c.oss) + "?dir=dump") << c.name;
    const std::string log = Log().substr(before.size());
    if (c.serverLine) EXPECT_EQ(Count(log, c.serverLine), 1) << c.name;
    EXPECT_EQ(Count(log, c.ossLine), 1) << c.name;
  }
  EXPECT_NE(Log().find("[ERROR]"), std::string::npos) << "the unreadable file is named";
}

TEST_F(ServiceConfigTest, TimerFileIsReadWholeOrNotAtAll) {
  Write("timertrriger.cfg", kTimerFile);
  TimerConfig t = CSrvInterface::LoadTimerConfig();
  EXPECT_EQ(t.antiIntervalUnit, "hour");
  EXPECT_EQ(t.antiInterval, 3);
  EXPECT_EQ(t.appInterval, 1000);
  EXPECT_EQ(t.textAdStep, 2);
  EXPECT_EQ(t.jumpAdFirstTime, 7);
  EXPECT_EQ(t.jumpAdOtherTime, 8);
  EXPECT_EQ(t.updateInterval, 4);
  EXPECT_EQ(t.antiTriggerInterval, 5);
  EXPECT_EQ(t.uploadInterval, 6);
  EXPECT_EQ(t.aliUploadInterval, 5000) << "the file's 120000 is not used";
  EXPECT_EQ(t.tlmLogInterval, 9000);
  EXPECT_EQ(t.markLogInterval, 11000);
  std::string log = Log();
  size_t at = 0;
  for (const char* line : {"AliUpload_Interval 5000", "AppTimer_Interval 1000", "TextAD_Step 2",
                           "JumpAD_FirstTime 7", "JumpAD_OtherTime 8"}) {
    size_t next = log.find(line, at);
    ASSERT_NE(next, std::string::npos) << line;
    at = next;
  }
  EXPECT_EQ(Read("timertrriger.cfg").rfind("W3Zla10=", 0), 0u);

  // Any object or member missing: the whole built-in record ("jumpad" belongs to "apptimer").
  const TimerConfig builtIn;
  for (const char* drop : {"\"marklogtimer\"", "\"jumpad\"", "\"intervalunit\""}) {
    std::string text = kTimerFile;
    text.replace(text.find(drop), std::string(drop).size(), "\"renamed\"");
    Write("timertrriger.cfg", text);
    t = CSrvInterface::LoadTimerConfig();
    EXPECT_EQ(t.appInterval, builtIn.appInterval) << drop;
    EXPECT_EQ(t.antiIntervalUnit, "day") << drop;
    EXPECT_EQ(t.aliUploadInterval, 30000) << drop;
    EXPECT_EQ(t.markLogInterval, 15000) << drop;
  }
  EXPECT_EQ(Count(Log(), "LoadTimerConfig Data Error, use predefine TimerConfig"), 3);
  Write("timertrriger.cfg", "W3Zla10=");
  EXPECT_EQ(CSrvInterface::LoadTimerConfig().aliUploadInterval, 30000);
  EXPECT_EQ(Count(Log(), "LoadTimerConfig pJson NULL, use predefine TimerConfig"), 1);
}

TEST_F(ServiceConfigTest, WithoutTheConfigFolderEveryReaderUsesItsBuiltInValues) {
  ::RemoveDirectory((dir_ + "/config").c_str());
  ASSERT_FALSE(win::PathExists(dir_ + "/config"));
  EXPECT_EQ(CSrvInterface::GetServerName(nullptr), kDefaultServerName);
  EXPECT_EQ(CSrvInterface::GetOSSName(nullptr), kDefaultOssConfigName);
  EXPECT_EQ(CSrvInterface::LoadTimerConfig().appInterval, 60000);
  std::string log = Log();
  EXPECT_EQ(Count(log, "ServerName Json is not found, use predefine ServerName"), 1);
  EXPECT_EQ(Count(log, "ConfigName Json is not found"), 1);
  EXPECT_EQ(Count(log, "LoadTimerConfig can not find files, use predefine TimerConfig"), 1);
  EXPECT_FALSE(win::PathExists(dir_ + "/config"));
}

}  // namespace
