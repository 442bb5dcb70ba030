// The client's telemetry road with the real relay: the main window started from a database copy
// starts the staged TLM (CompanionPrograms::StartTLMLog), its telemetry timer hands the TLMLog rows to
// the relay, the events reach the statistics endpoint fake and the rows are marked handled;
// CloseTLMLog lets the relay send its close record.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "client/core/app_paths.h"
#include "client/core/companion_programs.h"
#include "client/db/log_tables.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "platform/win/process.h"
#include "tests/platform/win/testutil/own_processes.h"
#include "tests/platform/win/testutil/progress_wait.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/fakeservice/stats_endpoint.h"

using mainframetest::MainFrameFixture;

namespace {

namespace fs = std::filesystem;

class RelayRoadTest : public MainFrameFixture {
 protected:
  void SetUp() override {
    MainFrameFixture::SetUp();
    ASSERT_TRUE(stats_.Start());
    fs::create_directories(prog_ + "/Log/TLM_AppLog");
    fs::create_directories(prog_ + "/config");
    fs::copy_file(std::string(VEK_STAGE_DIR) + "/TLM", prog_ + "/TLM");
    fs::copy_file(std::string(VEK_STAGE_DIR) + "/libtlm.so", prog_ + "/libtlm.so");
    testutil::WriteText(prog_ + "/config/tlm.ini", "[Upload]\nEndpoint=" + stats_.BaseUrl() + "\n");
    AppPaths::SetAppDirectoryForTest(prog_.c_str());
    const std::string folder = prog_ + "/";
    CompanionPrograms::SetProcessFilterForTest(
        [folder](DWORD, const std::string& exePath) { return exePath.rfind(folder, 0) == 0; });
    frame_ = OpenMain();
  }
  void TearDown() override {
    CompanionPrograms::KillProcessByName("TLM.exe");
    CompanionPrograms::SetProcessFilterForTest(nullptr);
    AppPaths::SetAppDirectoryForTest("");
    MainFrameFixture::TearDown();
  }
  int Save(const char* msgType, const char* eventId) {
    TlmLogRow row;
    row.MsgType = msgType;
    row.EventID = eventId;
    row.EventLabel = "label";
    row.EventMsg = "{\"page\":\"home\"}";
    EXPECT_EQ(CTlmLogTable::saveLog(row), 1);
    return Int("select max(LogID) from TLMLog");
  }
  // Moves the client's clock a telemetry period at a time and pumps, while the relay makes
  // progress (testutil::WaitForProgress: what the test sees changes); the result says what it
  // last saw.
  testutil::ProgressWaitResult RunUntil(const std::function<bool()>& done, const std::vector<int>& rows = {}) {
    return testutil::WaitForProgress(done, [&] { return Seen(rows); }, [this] {
      ui_.Clock().Advance(5000);
      for (int i = 0; i < 10; ++i) {
        ui_.PumpUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }
  // What the test can see of the relay: its window, the rows marked handled, the endpoint's posts.
  std::string Seen(const std::vector<int>& rows) {
    const std::string tlm = prog_ + "/TLM";
    const std::size_t running = testutil::OwnProcesses([&](const std::string& exe) { return exe == tlm; }).size();
    return "relay processes " + std::to_string(running) + ", window " + (::FindWindow(nullptr, "TLMLog") ? "open" : "absent") + ", rows handled " +
           std::to_string(Handled(rows)) + " of " + std::to_string(rows.size()) + ", endpoint posts " +
           std::to_string(stats_.Accepted().size());
  }
  // How many of the rows are marked handled.
  int Handled(const std::vector<int>& rows) {
    std::string ids;
    for (int id : rows) ids += (ids.empty() ? "" : ",") + std::to_string(id);
    return ids.empty() ? 0 : Int("select count(*) from TLMLog where IsHandled = 1 and LogID in (" + ids + ")");
  }
  std::vector<std::string> AcceptedEvents() {
    std::vector<std::string> ids;
    for (const std::string& d : stats_.Accepted()) {
      for (std::size_t at = 0; (at = d.find("\"id\":\"", at)) != std::string::npos; at += 6) {
        ids.push_back(d.substr(at + 6, d.find('"', at + 6) - at - 6));
      }
    }
    return ids;
  }

  testutil::ScratchDir dir_{"/tmp/vek-mainframe-relay-XXXXXX"};
  const std::string prog_ = dir_.path() + "/prog";
  fake::StatsEndpoint stats_;
  CMainFrameWnd* frame_ = nullptr;
};

TEST_F(RelayRoadTest, TelemetryRowsReachTheEndpointThroughTheRelayAndAreMarkedHandled) {
  ProgramConfig config;
  config.version = "5.1.0";
  CompanionPrograms::StartTLMLog(session_.AccountName().c_str(), config);
  const auto opened = RunUntil([] { return ::FindWindow(nullptr, "TLMLog") != nullptr; });
  ASSERT_TRUE(opened) << "the relay's window, " << opened.Describe();
  const int a = Save("dolog", "Event_A");
  const int b = Save("dolog", "Event_B");
  const int flush = Save("doflush", "");
  const std::vector<int> rows{a, b, flush};
  const auto answered = RunUntil([&] { return Handled(rows) == 3; }, rows);
  ASSERT_TRUE(answered) << "every row answered by its end reply, " << answered.Describe();
  EXPECT_EQ(AcceptedEvents(), (std::vector<std::string>{"Event_A", "Event_B"}));
  const std::size_t before = stats_.Accepted().size();
  CompanionPrograms::CloseTLMLog();
  const auto closed = RunUntil([] { return ::FindWindow(nullptr, "TLMLog") == nullptr; }, rows);
  EXPECT_TRUE(closed) << "the relay's window gone, " << closed.Describe();
  EXPECT_EQ(stats_.Accepted().size(), before + 1) << "the relay's close record";
}

}  // namespace
