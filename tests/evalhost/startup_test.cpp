// Start-up and end of the host program: arguments, log folder, engine choice, console, the hidden
// window, the whole program run until WM_CLOSE, and the crash dump. Start-up installs the crash
// dumper for its process, so those cases run in a fresh copy of the test program.
#include <gtest/gtest.h>
#include <signal.h>

#include <ctime>
#include <regex>
#include <thread>

#include "evalhost/eval_host_app.h"
#include "evalhost/mini_dumper.h"
#include "tests/evalhost/testutil/host_fixture.h"
#include "tests/platform/dbghelp/testutil/minidump_reader.h"
#include "tests/platform/win/testutil/fault.h"

namespace {

using namespace evalhost_test;

// Writes the failures of the fresh copy to its error output and gives its exit code.
int ChildExitCode() {
  const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
  bool failed = false;
  for (int i = 0; i < result->total_part_count(); ++i) {
    const ::testing::TestPartResult& r = result->GetTestPartResult(i);
    if (!r.failed()) continue;
    failed = true;
    std::fprintf(stderr, "%s:%d: %s\n", r.file_name() ? r.file_name() : "", r.line_number(), r.message());
  }
  return failed ? 1 : 0;
}

using testutil::Fault;

class Startup : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    daily_log::SetLogFolder("");  // start-up decides
    // The _1011_7 build exists beside the plain one.
    fs::create_directories(bin1011_);
    fs::copy_file(bin_ + "/libPexapi.so", bin1011_ + "/libPexapi.so");
  }
  // Runs body in a fresh copy of this program (started anew, not forked), which removes its own
  // scratch folder before it ends; a failed expectation there fails the case.
  void InFreshCopy(const std::function<void()>& body) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
          body();
          const int code = ChildExitCode();
          std::error_code ec;
          fs::remove_all(dir_.path(), ec);
          std::exit(code);
        },
        ::testing::ExitedWithCode(0), "");
  }
  std::vector<std::string> LogFiles() const {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(program_))
      if (e.path().extension() == ".log") files.push_back(e.path().string());
    return files;
  }
  const std::string bin1011_ = program_ + "/engine/PEXA65_EN_Study_LMT_1011_7/bin";
};

TEST_F(Startup, WithoutArgumentsNothingIsLoggedAndThePlainBuildIsUsed) {
  InFreshCopy([&] {
    CEvalHostApp app(settings_);
    app.Start({"EvalHost"});
    const HostSettings* s = &app.Settings();
    EXPECT_EQ(s->CallerName, "TestEngine");
    EXPECT_FALSE(s->ShowConsole);
    EXPECT_FALSE(s->ShowDialog);
    EXPECT_EQ(s->EngineLibrary, program_ + "\\engine\\PEXA65_EN_Study_LMT\\bin\\Pexapi.dll");
    EXPECT_EQ(daily_log::GetLogFolder(), "");
    EXPECT_FALSE(daily_log::ConsoleShown());
    EXPECT_TRUE(MiniDumper::Installed());
    app.End();
    EXPECT_TRUE(LogFiles().empty());
  });
}

TEST_F(Startup, OneArgumentSetsTheLogAndTheEngineChoice) {
  InFreshCopy([&] {
    CEvalHostApp app(settings_);
    app.Start({"EvalHost", "RidiruVI"});
    const HostSettings* s = &app.Settings();
    EXPECT_EQ(s->CallerName, "TestEngine");
    EXPECT_FALSE(s->ShowConsole);
    EXPECT_FALSE(s->ShowDialog);
    const std::string engine = program_ + "\\engine\\PEXA65_EN_Study_LMT_1011_7\\bin\\Pexapi.dll";
    EXPECT_EQ(s->EngineLibrary, engine);
    EXPECT_EQ(daily_log::GetLogFolder(), program_ + "\\Log\\VERar");
    const std::string log = Log();
    EXPECT_NE(log.find("---------------Quenda.0 BN_Engine Start Logging---------------\n"), std::string::npos);
    EXPECT_NE(log.find("\t\tengine path = " + engine + "\n"), std::string::npos);
    EXPECT_NE(log.find("m_gEnginPEXA = False, EngineType: RidiruVI, m_gPEXA_DLL: " + engine +
                       ", CallerName: TestEngine, ShowConsole:false, ShowDlgWindow: false \n"),
              std::string::npos);
  });
}

TEST_F(Startup, TheFlagsAreTakenInAnyCase) {
  fs::remove_all(program_ + "/engine/PEXA65_EN_Study_LMT_1011_7");
  InFreshCopy([&] {
    CEvalHostApp app(settings_);
    app.Start({"EvalHost", "RidiruVI", "Vek Main", "TRUE", "False", "ignored"});
    const HostSettings* s = &app.Settings();
    EXPECT_EQ(s->CallerName, "Vek Main");
    EXPECT_TRUE(s->ShowConsole);
    EXPECT_FALSE(s->ShowDialog);
    EXPECT_EQ(s->EngineLibrary, program_ + "\\engine\\PEXA65_EN_Study_LMT\\bin\\Pexapi.dll");
    EXPECT_TRUE(daily_log::ConsoleShown());
    testing::internal::CaptureStdout();
    daily_log::ConsolePrint("Thread Execute Finished\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Thread Execute Finished\n");
    app.End();
    EXPECT_FALSE(daily_log::ConsoleShown());
  });
}

TEST_F(Startup, TheProgramRunsUntilItsWindowIsClosed) {
  InFreshCopy([&] {
    std::thread closer([] {
      for (int i = 0; i < 1000 && !FindWindow(nullptr, "RidiruVI"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      PostMessage(FindWindow(nullptr, "RidiruVI"), WM_CLOSE, 0, 0);
    });
    win::SetClock(nullptr);
    CEvalHostApp app(settings_);
    EXPECT_EQ(app.InitInstance({"EvalHost", "RidiruVI", "TestEngine", "false", "false"}), 0);
    closer.join();
    EXPECT_FALSE(FindWindow(nullptr, "RidiruVI"));
    const std::string log = Log();
    const char* order[] = {"BN_Engine Start Logging", "[BN]pxeInitialize success", "[BN]pxeUninitialize success",
                           "EngineFunc FreeLibrary finished ", "---------------Quenda.0 Engine End Logging---------------\n\n\n"};
    std::size_t at = 0;
    for (const char* line : order) {
      const std::size_t found = log.find(line, at);
      EXPECT_NE(found, std::string::npos) << line;
      if (found != std::string::npos) at = found;
    }
    EXPECT_EQ(caller_->of("callback").size(), 1u);
  });
}

// A second host finds the title held by the running one: it cannot be reached or closed by the
// title, so it ends at once with its own exit code, says why in the log, and leaves the running
// host's window as the one the title finds.
TEST_F(Startup, AHostWhoseTitleIsHeldEndsWithItsOwnCode) {
  InFreshCopy([&] {
    win::SetClock(nullptr);
    wintest::Handler fn;
    HWND running = wintest::MakeWindow(&fn, "RidiruVI", nullptr);
    ASSERT_TRUE(win::IsWindowPublished(running));
    CEvalHostApp app(settings_);
    EXPECT_EQ(app.InitInstance({"EvalHost", "RidiruVI", "TestEngine", "false", "false"}),
              CEvalHostApp::kExitTitleHeld);
    EXPECT_EQ(FindWindow(nullptr, "RidiruVI"), running);
    EXPECT_TRUE(caller_->of("callback").empty());
    const std::string log = Log();
    EXPECT_NE(log.find("EvalHost window title RidiruVI is held by another window: this host ends "), std::string::npos);
    EXPECT_NE(log.find("[BN]pxeUninitialize success"), std::string::npos) << "the engine it started is shut down";
    DestroyWindow(running);
  });
}

TEST_F(Startup, AFaultWritesTheDumpAndEndsWithZero) {
  const std::time_t before = std::time(nullptr);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The fresh copy runs this case anew in a scratch folder of its own: it drops that and dumps
  // into this one's program folder.
  const char* inherited = ::getenv("VEK_EVALHOST_CRASH_PROGRAM");
  const std::string program = inherited ? inherited : program_;
  testutil::ScopedEnv env("VEK_EVALHOST_CRASH_PROGRAM", program);
  EXPECT_EXIT(
      {
        std::error_code ec;
        fs::remove_all(dir_.path(), ec);
        MiniDumper::Install(program);
        Fault();
      },
      ::testing::ExitedWithCode(0), "");
  const std::time_t after = std::time(nullptr);
  std::vector<fs::path> dumps;
  for (const auto& e : fs::directory_iterator(program_ + "/Temp/crash")) dumps.push_back(e.path());
  ASSERT_EQ(dumps.size(), 1u);
  std::smatch m;
  const std::string name = dumps[0].filename().string();
  ASSERT_TRUE(std::regex_match(name, m, std::regex("_EvalHost_([0-9]+)\\.dmp")));
  const long long seconds = std::stoll(m[1]);
  EXPECT_GE(seconds, static_cast<long long>(before));
  EXPECT_LE(seconds, static_cast<long long>(after));
  minidump_test::Dump dump(testutil::ReadText(dumps[0].string()));
  ASSERT_TRUE(dump.valid());
  EXPECT_EQ(dump.signal(), static_cast<std::uint32_t>(SIGSEGV));
  EXPECT_GT(dump.stack_size(), 0u);
}

TEST_F(Startup, ShowDialogFalseInAnyCaseHidesTheWindow) {
  struct Case {
    const char* flag;
    bool hidden;
  };
  for (const Case& c : {Case{"False", true}, Case{"false", true}, Case{"true", false}, Case{"no", false}}) {
    SCOPED_TRACE(c.flag);
    settings_.TakeArguments({"EvalHost", "RidiruVI", "TestEngine", "false", c.flag});
    StartHost();
    RECT r{};
    GetWindowRect(host(), &r);
    const LONG_PTR ex = GetWindowLongPtr(host(), GWL_EXSTYLE);
    EXPECT_EQ(IsWindowVisible(host()) != FALSE, !c.hidden);
    EXPECT_EQ((ex & WS_EX_TOOLWINDOW) != 0, c.hidden);
    if (c.hidden) {
      EXPECT_EQ(r.left, 0);
      EXPECT_EQ(r.top, 0);
      EXPECT_EQ(r.right - r.left, 0);
      EXPECT_EQ(r.bottom - r.top, 0);
    }
    dlg_.reset();
  }
}

TEST_F(Startup, TheEndUnloadsTheEngineThenLogsItsLastLine) {
  daily_log::SetLogFolder(program_ + "\\Log\\VERar");
  CEvalHostApp app(settings_);
  {
    CEvalHostDlg dlg(app.Settings(), app.Engine());  // its creation loads the app's engine
    ASSERT_NE(dlg.Create(), nullptr);
  }
  app.End();
  const std::string log = Log();
  const std::size_t unload = log.find("EngineFunc FreeLibrary finished ");
  const std::size_t last = log.find("---------------Quenda.0 Engine End Logging---------------\n\n\n");
  ASSERT_NE(unload, std::string::npos);
  ASSERT_NE(last, std::string::npos);
  EXPECT_LT(unload, last);
}

}  // namespace
