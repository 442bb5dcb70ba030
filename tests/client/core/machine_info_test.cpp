// Teacher page address, the forced end of the client, the processor maker, serials and the
// desktop opener of web addresses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>

#include "client/core/app_paths.h"
#include "client/core/client_config.h"
#include "client/core/companion_programs.h"
#include "client/core/forced_end.h"
#include "client/core/log.h"
#include "client/core/machine_info.h"
#include "client/core/program_config.h"
#include "client/core/request_credentials.h"
#include "client/core/service_hosts.h"
#include "tests/client/core/testutil/jobs.h"
#include "tests/client/core/testutil/recording_openers.h"
#include "client/core/vek_global.h"
#include "client/core/web_host.h"
#include "client/core/web_links.h"
#include "client/core/window_openers_front.h"
#include "platform/win/window.h"

namespace {

using namespace jobs_test;

// The run's configuration with the test switch and the service address given.
ProgramConfig ConfigOf(bool testVersion, const CString& serverName = kDefaultServerName) {
  ProgramConfig config;
  config.testVersion = testVersion;
  config.serverName = serverName;
  return config;
}

TEST(SystemHelpersTest, TeacherPageByVersion) {
  struct Case {
    bool testVersion;
    const char* format;
    const char* value;
    const char* expected;
  } cases[] = {
      {true, "id=%s", "42", "http://teach-test.example/src/pc-entity.html?id=42"},
      {false, "id=%s", "42", "https://teach.example/dist/pc-entity.html?id=42"},
      {false, "composition_id=%s", "7", "https://teach.example/dist/pc-entity.html?composition_id=7"},
      // A value is put in as it is, never read as a format.
      {false, "question_id=%s", "%s%n", "https://teach.example/dist/pc-entity.html?question_id=%s%n"},
  };
  for (const Case& c : cases) {
    ProgramConfig config = ConfigOf(c.testVersion);
    config.hosts.teacherTestHost = "http://teach-test.example";
    config.hosts.teacherHost = "https://teach.example";
    EXPECT_EQ(WebLinks::GetTeacherPageUrl(c.value, c.format, config), c.expected) << c.format << " " << c.testVersion;
  }
}

// A deployment whose address file names a service of its own (the demo school on this machine)
// has on that service the endpoints whose hosts are the built-in ones: the teacher page, the essay
// marking's poll and its web site (the essay result pages); the built-in service keeps the
// built-in hosts, and a host set apart stays.
TEST(SystemHelpersTest, AServiceOfItsOwnServesTheHostsItDoesNotNameApart) {
  struct Case {
    const char* service;
    const char* own;
  } cases[] = {
      {"http://127.0.0.1:52299", "http://127.0.0.1:52299/"},
      {"https://svc.example/api/v2?x=1", "https://svc.example/"},
      {"http://svc.example:8080#top", "http://svc.example:8080/"},
      {kDefaultServerName, ""},
      {"", ""},
      {"ftp://svc.example", ""},
      {"http:///path", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ClientConfig::DeploymentServiceHost(c.service), c.own) << c.service;
  const ProgramConfig own = ConfigOf(false, "http://127.0.0.1:52299");
  EXPECT_EQ(WebLinks::GetTeacherPageUrl("E1", "id=%s", own), "http://127.0.0.1:52299/dist/pc-entity.html?id=E1");
  EXPECT_EQ(ClientConfig::DeploymentHostFor("https://essay.example", "https://essay.example/", own.serverName),
            "http://127.0.0.1:52299/");
  EXPECT_EQ(ClientConfig::DeploymentHostFor("http://given.example/", "https://essay.example/", own.serverName),
            "http://given.example/")
      << "a host set apart from the built-in one stays";
  EXPECT_EQ(ServiceWebBase(own), "http://127.0.0.1:52299");
  EXPECT_EQ(EssayResultBase(2, own), "http://127.0.0.1:52299");
  const ProgramConfig builtIn = ConfigOf(false);
  EXPECT_EQ(ServiceWebBase(builtIn), "https://web.norvanevek.cn");
  EXPECT_EQ(EssayResultBase(3, builtIn), "https://web.norvanevek.cn");
  EXPECT_EQ(WebLinks::GetTeacherPageUrl("E1", "id=%s", builtIn), "https://teacher.norvanevek.cn/dist/pc-entity.html?id=E1");
  EXPECT_EQ(ClientConfig::DeploymentHostFor("https://essay.example/", "https://essay.example/", builtIn.serverName),
            "https://essay.example/");
  // Before the configuration's addresses are read (an empty address): the built-in hosts.
  EXPECT_EQ(ServiceWebBase(ProgramConfig()), "https://web.norvanevek.cn");
}

// Every address the client has built in goes over TLS, the test servers' too; plain http is only
// what a setting names (the service of its own above, a loopback demo service).
TEST(SystemHelpersTest, EveryBuiltInAddressIsHttps) {
  const char* const builtIn[] = {
      kDefaultServerName,          kDefaultOssConfigName,       kDefaultCdnBaseUrl,
      kDefaultOnlineScorePollTestHost, kDefaultOnlineScorePollHost, kDefaultEssayScoreTestHost,
      kDefaultEssayScoreHost,      kDefaultCloudServerUrl,      kDefaultCloudDownloadUrlFormat,
      kDefaultTeacherTestHost,     kDefaultTeacherHost,         kDefaultWebSiteTestHost,
      kDefaultWebSiteHost,         kDefaultTestFileHost,        kDefaultPredictScoreTestHost,
      kDefaultPredictScoreHost,
  };
  for (const char* address : builtIn) EXPECT_EQ(std::string(address).rfind("https://", 0), 0u) << address;

  // The addresses made from them without a setting.
  for (const bool test : {true, false}) {
    const ProgramConfig config = ConfigOf(test);
    for (const int env : {1, 2, 3}) {
      EXPECT_EQ(std::string(EssayResultBase(env, config).GetString()).rfind("https://", 0), 0u) << env;
    }
    EXPECT_EQ(std::string(ServiceWebBase(config).GetString()).rfind("https://", 0), 0u) << test;
    const std::string page = WebLinks::GetTeacherPageUrl("E1", "id=%s", config).GetString();
    EXPECT_EQ(page.rfind("https://", 0), 0u) << page;
  }
}

TEST(SystemHelpersTest, ProcessorMakerFromTheBrandString) {
  struct Case {
    const char* brand;
    bool intel;
    bool amd;
  } cases[] = {
      {"Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz", true, false},
      {"GENUINE INTEL PROCESSOR", true, false},
      {"intel xeon", true, false},
      {"Pentium(R) Dual-Core CPU E5700", true, false},
      {"AMD Ryzen 7 5800X 8-Core Processor", false, true},
      {"amd athlon", false, true},
      {"Amd Sempron", false, true},
      {"Apple M1", false, false},
      {"iNTEL aMD", false, false},
  };
  for (const Case& c : cases) {
    MachineInfo::SetCpuBrandForTest(c.brand);
    EXPECT_EQ(MachineInfo::IsCpuIntel(), c.intel) << c.brand;
    EXPECT_EQ(MachineInfo::IsCpuAmd(), c.amd) << c.brand;
  }
  MachineInfo::SetCpuBrandForTest("");
}

TEST(SystemHelpersTest, SerialIsSixteenLowerCaseHexDigits) {
  CString a = RequestCredentials::MakeRequestSerial("hw-1", "13800000000");
  CString b = RequestCredentials::MakeRequestSerial("hw-2", "13800000000");
  ASSERT_EQ(a.GetLength(), 16);
  for (int i = 0; i < a.GetLength(); ++i) {
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(a[i])) || (a[i] >= 'a' && a[i] <= 'f')) << a.GetString();
  }
  EXPECT_NE(a, b);
}

TEST(SystemHelpersDeathTest, ForceCloseEndsTheProcessWithCodeZero) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child shares this log folder
  Scratch app;
  LogCapture log;
  AppPaths::SetAppDirectoryForTest(app.path().c_str());
  CompanionPrograms::SetProcessFilterForTest([](DWORD, const std::string&) { return false; });
  VEK_LOG(LOG_INFO, "before the forced close");  // the child appends to this log file
  EXPECT_EXIT(ForcedEnd::ForceCloseProgram(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(log.Count("Force close program"), 1u);
  CompanionPrograms::SetProcessFilterForTest(nullptr);
  AppPaths::SetAppDirectoryForTest("");
}

// Web addresses go to the desktop's opener as one argument; other schemes never reach it.
TEST(SystemHelpersTest, ShellOpenHandsOnlyWebAddressesToTheOpener) {
  Scratch bin;
  std::string record = bin / "opened";
  WriteFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" + record + "'\n");
  ::chmod((bin / "xdg-open").c_str(), 0755);
  const char* path = ::getenv("PATH");
  ScopedEnv env("PATH", bin.path() + ":" + (path ? path : "/usr/bin:/bin"));
  LogCapture log;

  struct Case {
    const char* target;
    bool opened;
  } cases[] = {
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"https://example.com/page?a=1&b=x y;touch /tmp/never", true},
  };
  for (const Case& c : cases) WebLinks::ShellOpen(nullptr, "open", c.target, "", "", SW_SHOW, ProgramConfig());
  // The opener runs as its own process and may write its record in pieces: wait for the whole
  // record (bounded), not only for the file.
  const std::string expected = "1\nhttps://example.com/page?a=1&b=x y;touch /tmp/never\n";
  for (int i = 0; i < 2000 && ReadFile(record).size() < expected.size(); ++i) ::usleep(10000);
  EXPECT_EQ(ReadFile(record), expected);
  EXPECT_EQ(log.Count("ShellOpen refused"), 2u);
}

// Links from services and pages: only http and https addresses with a host reach the opener, as
// they are; program and file paths and other schemes are refused with a log line and never run.
TEST(SystemHelpersTest, OpenWebLinkOpensOnlyWebAddresses) {
  Scratch dir;
  const std::string ran = dir / "ran";
  const std::string script = dir / "link.sh";
  WriteFile(script, "#!/bin/sh\ntouch '" + ran + "'\n");
  ::chmod(script.c_str(), 0755);
  LogCapture log;
  // The window factory's opener of outside pages notes what it is handed.
  struct PageRecorder : RecordingOpeners {
    std::vector<std::string> opened;
    bool OpenWebPage(const std::string& url) override {
      opened.push_back(url);
      return true;
    }
  } frames;
  const WindowOpeners openers(&frames);
  std::vector<std::string>& opened = frames.opened;
  struct Case {
    std::string link;
    bool opens;
  } cases[] = {
      {"https://example.com/page?a=1&b=x y", true},
      {"HTTP://Example.com", true},
      {script, false},
      {"link.sh", false},
      {"file://" + script, false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"https:///etc/passwd", false},
      {"httpx://example.com", false},
      {"", false},
  };
  int refused = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    opened.clear();
    EXPECT_EQ(WebLinks::OpenWebLink(c.link.c_str(), ProgramConfig(), openers), c.opens);
    EXPECT_EQ(opened, c.opens ? std::vector<std::string>{c.link} : std::vector<std::string>{});
    if (!c.opens) ++refused;
  }
  EXPECT_EQ(log.Count("OpenWebLink refused"), static_cast<size_t>(refused));
  ::usleep(300000);  // a program started by mistake has had time to leave its mark
  EXPECT_FALSE(win::PathExists(ran));
}

}  // namespace
