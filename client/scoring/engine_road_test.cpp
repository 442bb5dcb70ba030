// Road test: the staged engine host over the real engine answers what EngineUtil sends. The
// test's window titled "Vek" takes the place of the main window (the host's caller) so that the
// test reads every reply as the host wrote it (the main window's own handling of those replies
// is tested in client/mainframe); the asking window is titled like the simulated test.
#include <gtest/gtest.h>

#include "client/core/common_util.h"
#include "client/core/vek_global.h"
#include "client/scoring/engine_util.h"
#include "evalhost/testutil/peer.h"
#include "evalhost/testutil/staged_host.h"
#include "platform/win/process.h"

namespace {

using evalhost_test::Peer;
using evalhost_test::Received;

TEST(ScoringRoad, TheStagedHostAnswersDomarkAndTheHealthCheck) {
  evalhost_test::staged_host staged;
  CCommonUtil::SetAppDirectoryForTest(CString(staged.dir.path().c_str()));
  Peer main("Vek");
  Peer asking("Vek-模考模式");
  VekGlobal::mainWindow.store(main.hwnd());
  const DWORD pid = win::StartProcess(staged.program + "/EvalHost", {"RidiruVI", "Vek", "false", "false"});
  ASSERT_NE(pid, 0u);
  ASSERT_TRUE(evalhost_test::pump_until([&] { return !main.of("callback").empty(); }, 60000));
  ASSERT_NE(EngineUtil::FindEngineWindow(), nullptr);

  auto task = std::make_shared<TaskResource>();
  task->index = 1;
  task->pprPath = staged.paper.c_str();
  task->wavPath = staged.wave.c_str();
  task->category = "read_sentence";
  EXPECT_EQ(EngineUtil::SendMarkTask(asking.hwnd(), "RidiruVI", task), 1);
  ASSERT_FALSE(task->id.IsEmpty());
  ASSERT_TRUE(evalhost_test::pump_until([&] { return !asking.of("resultmark").empty(); }, 120000));
  ASSERT_TRUE(evalhost_test::pump_until([&] { return !main.of("taskparse").empty(); }, 10000));

  EngineReply reply;
  EXPECT_EQ(EngineUtil::ParseEngineReply(main.of("taskparse")[0].text.c_str(), reply), -1);
  const Received result = asking.of("resultmark")[0];
  ASSERT_EQ(EngineUtil::ParseEngineReply(result.text.c_str(), reply), 0) << result.text;
  EXPECT_EQ(reply.id, task->id);
  EXPECT_EQ(std::string(reply.category.GetString()), "read_sentence");

  EngineUtil::SendHealthCheck();
  ASSERT_TRUE(evalhost_test::pump_until([&] { return !main.of("resultmark").empty(); }, 120000));
  EXPECT_EQ(main.of("resultmark")[0]["id"], "health_check");

  PostMessage(EngineUtil::FindEngineWindow(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(win::WaitForProcessExit(pid, 60000));
  VekGlobal::mainWindow.store(nullptr);
  CCommonUtil::SetAppDirectoryForTest(CString());
}

}  // namespace
