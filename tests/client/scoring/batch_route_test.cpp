// The engine batch test: its data file, result counting, result file and window.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "tests/client/frame/testutil/frame_test_support.h"
#include "client/core/companion_programs.h"
#include "client/db/resource_rows.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "client/scoring/ai_cloud_task.h"
#include "client/scoring/engine_test_wnd.h"
#include "client/scoring/engine_util.h"
#include "tests/client/scoring/testutil/route_fixture.h"
#include "client/ui/frame_makers.h"
#include "platform/dui/harness.h"
#include "platform/dui/render.h"
#include "platform/win/file.h"

namespace {

class BatchTest : public DbFixture {
 protected:
  void SetUp() override {
    scoring_test::PrivateRuntime();
    DbFixture::SetUp();
    CMessageWindow::Instance();
    cloud_.Tasks().ResetForTest();
    DuiLib::CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
    ::SetMessageBoxPresenter([this](HWND, const std::string& text, const std::string& caption, UINT type) {
      boxes_.push_back(text + "|" + caption + "|" + std::to_string(type));
      return IDOK;
    });
    // A desktop opener that records what it was given.
    bin_ = dir_ + "/bin";
    win::CreateDirectories(bin_);
    opened_ = dir_ + "/opened.txt";
    ASSERT_TRUE(win::WriteFileBytes(bin_ + "/xdg-open", "#!/bin/sh\necho \"$1\" >> " + opened_ + "\n"));
    ::chmod((bin_ + "/xdg-open").c_str(), 0755);
    path_.emplace("PATH", (bin_ + ":" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")).c_str());
    defaultEnd_ = CEngineTest::endProcess;
    CEngineTest::endProcess = [this] { ended_ = true; };
    RegisterScoringFrameMakers(makers_, cloud_);
  }
  void TearDown() override {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    ui_.PumpUntilIdle();
    CEngineTest::endProcess = defaultEnd_;
    ::SetMessageBoxPresenter(nullptr);
    path_.reset();
    cloud_.Tasks().ResetForTest();
    DbFixture::TearDown();
  }
  std::string DataFile(const std::string& json) {
    const std::string path = dir_ + "/tasks.json";
    EXPECT_TRUE(win::WriteFileBytes(path, json));
    return path;
  }
  CEngineTest* Open(const std::string& file, bool autoStart) {
    MadeFrame made = makers_.Make("CEngineTest", FrameArgs::Of(file, autoStart));
    auto* frame = static_cast<CEngineTest*>(made.window);
    pm_ = made.paintManager;
    hwnd_ = frame->Create(nullptr, "Vek", WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 409);
    ui_.PumpUntilIdle();
    pm_->LayoutNow();
    return frame;
  }
  std::string T(const char* name) {
    DuiLib::CControlUI* c = pm_->FindControl(name);
    return c ? std::string(c->GetText().GetData()) : "<missing>";
  }
  // Lets the queuing job run its pauses and the task manager list what it queued.
  void Settle() {
    for (int i = 0; i < 50; ++i) {
      ui_.Advance(20);
      usleep(1000);
    }
    cloud_.Tasks().WaitIdle();
    ui_.PumpUntilIdle();
  }

  // The test's resource rows and its cloud route facade over them, the batch windows' (made first,
  // so it outlives them).
  SignedInSessionRecord session_;
  ResourceRows rows_{&session_};
  CAICloudEngine cloud_{rows_};
  FrameMakers makers_;  // the test's own registry of frame makers
  DuiLib::CUiHarness ui_;
  std::optional<testutil::ScopedEnv> path_;
  std::vector<std::string> boxes_;
  std::string bin_, opened_;
  bool ended_ = false;
  std::function<void()> defaultEnd_;
  DuiLib::CPaintManagerUI* pm_ = nullptr;
  HWND hwnd_ = nullptr;
};

TEST(BatchFile, TasksIdsRegionsAndCategories) {
  testutil::ScratchDir dir("/tmp/vek_batchXXXXXX");
  const std::string path = dir.path() + "/d.json";
  ASSERT_TRUE(win::WriteFileBytes(path, R"([
    {"task_id":"A","set_id":"S","entity_id":"E","order":3,"category":"read_chapter_special","region":"null",
     "wav":"/w.wav","ppr":"/p.ppr","res_id":"R","account":"acc","engine_version":"v2"},
    {"time":"20240101","region":"beijing"},
    {"order":"x"}
  ])"));
  auto tasks = ParseBatchFile(path.c_str());
  ASSERT_TRUE(tasks);
  ASSERT_EQ(tasks->size(), 3u);
  const BatchTask& a = (*tasks)[0];
  EXPECT_EQ(a.taskId, "A");
  EXPECT_EQ(a.category, "read_chapter");
  EXPECT_EQ(a.region, "");
  EXPECT_EQ(a.itemKey, "E_3");
  EXPECT_EQ(a.engineVersion, "v2");
  EXPECT_EQ(a.resourceId, "R");
  EXPECT_EQ((*tasks)[1].taskId, "TASK_20240101");
  EXPECT_EQ((*tasks)[1].region, "beijing");
  EXPECT_EQ((*tasks)[2].taskId, "TASK_3");
  EXPECT_EQ((*tasks)[2].order, 0) << "a non-number order reads 0";

  for (const char* bad : {"{}", "not json", ""}) {
    ASSERT_TRUE(win::WriteFileBytes(path, bad));
    EXPECT_FALSE(ParseBatchFile(path.c_str())) << bad;
  }
  ASSERT_TRUE(win::WriteFileBytes(path, "[]"));
  ASSERT_TRUE(ParseBatchFile(path.c_str()));
  EXPECT_TRUE(ParseBatchFile(path.c_str())->empty());
  EXPECT_FALSE(ParseBatchFile((dir.path() + "/none.json").c_str()));
}

TEST_F(BatchTest, EqualIdsAreBothQueuedAndTheMapKeepsTheLater) {
  CEngineTest* frame = Open(DataFile(R"([
    {"task_id":"D","res_id":"R1","wav":"/a.wav","account":"first"},
    {"task_id":"D","res_id":"R2","wav":"/b.wav","account":"second","engine_version":"e2"}])"),
                            true);
  Settle();
  EXPECT_EQ(T("LblTotal"), "总任务数: 2");
  EXPECT_FALSE(pm_->FindControl("BtnStart")->IsEnabled());
  const auto tasks = cloud_.Tasks().Tasks();
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks[0]->taskId, "") << "the later push cleared the older id";
  EXPECT_EQ(tasks[1]->taskId, "D");
  EXPECT_EQ(tasks[1]->engine, "e2");
  EXPECT_EQ(tasks[1]->mode, 1);
  // A reply for D is written with the later task's account.
  EngineUtil::PostResultMark(hwnd_, "D", "read_word", 0);
  ui_.PumpUntilIdle();
  ui_.PumpUntilIdle();
  EXPECT_EQ(frame->Handler().Successes(), 1);
  std::string text;
  ASSERT_TRUE(win::ReadFileBytes(frame->Handler().ResultPath().GetString(), &text));
  EXPECT_EQ(text, "second\tD\te2\t0.00\t\t\t\n");
}

TEST_F(BatchTest, RunCountsRepliesAndFinishes) {
  CEngineTest* frame = Open(DataFile(R"([{"task_id":"T1","res_id":"R"},{"task_id":"T2","res_id":"R"}])"), true);
  Settle();
  EngineUtil::PostResultMark(hwnd_, "T1", "read_word", CPXEHandler::kFinalFailure);
  ui_.PumpUntilIdle();
  ui_.PumpUntilIdle();
  EXPECT_EQ(T("LblFail"), "失败数: 1");
  EXPECT_TRUE(boxes_.empty());
  EngineUtil::SendResultToWindow(hwnd_, "T2", "resultmark", "RidiruVI", "", "", "0", "", "81.5", "read_word",
                                 "http://x/r.xml", "http://x/r.wav", "", "");
  ui_.PumpUntilIdle();
  ui_.PumpUntilIdle();
  EXPECT_EQ(T("LblSuccess"), "成功数: 1");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "完成||" + std::to_string(MB_ICONINFORMATION));
  EXPECT_TRUE(pm_->FindControl("BtnStart")->IsEnabled());
  std::string text;
  ASSERT_TRUE(win::ReadFileBytes(frame->Handler().ResultPath().GetString(), &text));
  EXPECT_EQ(text, "\tT1\t\t-1.00\t\t\t\n\tT2\t\t81.50\thttp://x/r.wav\thttp://x/r.xml\t\n");
  std::string opened;
  // The opener is a process of its own: a loaded machine may take seconds to start it. Its shell
  // creates the file before it writes the line, so only a whole line counts.
  auto lineWritten = [&] { return win::ReadFileBytes(opened_, &opened) && !opened.empty() && opened.back() == '\n'; };
  for (int i = 0; i < 30000 && !lineWritten(); ++i) usleep(1000);
  EXPECT_EQ(opened, win::ResolvePath(frame->Handler().ResultPath().GetString()) + "\n");
  // A reply that is not JSON is refused.
  const std::string junk = "not json";
  COPYDATASTRUCT cds{0, static_cast<DWORD>(junk.size() + 1), const_cast<char*>(junk.c_str())};
  EXPECT_EQ(::SendMessage(hwnd_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), -1);
}

TEST_F(BatchTest, MissingFileAndEmptyArrayAreRefused) {
  Open("", false);
  EXPECT_EQ(T("EdDataFile"), "");
  ASSERT_TRUE(ui_.Click(*pm_, "BtnStart"));
  ui_.PumpUntilIdle();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "输入正确的文件路径||" + std::to_string(MB_ICONERROR));
  const std::string file = DataFile("[]");
  pm_->FindControl("EdDataFile")->SetText(file.c_str());
  ASSERT_TRUE(ui_.Click(*pm_, "BtnStart"));
  ui_.PumpUntilIdle();
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1], "数据格式异常||" + std::to_string(MB_ICONERROR));
  EXPECT_TRUE(cloud_.Tasks().Tasks().empty());
  EXPECT_TRUE(pm_->FindControl("BtnStart")->IsEnabled());
}

TEST_F(BatchTest, WindowAsAPersonSeesIt) {
  Open("/data/tasks.json", false);
  EXPECT_EQ(T("EdDataFile"), "/data/tasks.json");
  EXPECT_EQ(T("LblTotal"), "总任务数: 0");
  const std::string png = dir_ + "/engine_test.png";
  ASSERT_TRUE(DuiLib::CUiHarness::RenderToPng(*pm_, png));
  DuiLib::CCairoRenderer* renderer = DuiLib::CUiHarness::Render(*pm_);
  ASSERT_NE(renderer, nullptr);
  POINT start;
  ASSERT_TRUE(DuiLib::CUiHarness::CenterOf(*pm_, "BtnStart", &start));
  EXPECT_EQ(renderer->GetPixel(start.x - 40, start.y), 0xFF00CF69u) << "the green start button";
  EXPECT_EQ(renderer->GetPixel(400, 300), 0xFFFFFFFFu) << "the white body";
}

TEST_F(BatchTest, ClosingEndsTheProcess) {
  Open("", false);
  ASSERT_TRUE(ui_.Click(*pm_, "BtnClose"));
  ui_.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(hwnd_));
  EXPECT_TRUE(ui_.QuitSeen());
  EXPECT_TRUE(ended_);
}

TEST_F(BatchTest, ProcessEndsWithCodeZeroEvenWhenItsLoopGoesOn) {
  // The child runs this test alone in a fresh process: a forked copy of this one keeps every lock
  // as the other threads of the earlier tests held it at the fork (a held one stays held, with no
  // thread to give it back), and the forced end could wait on one for ever.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // The forced end stops the helpers by name: none of another program of this user.
        CompanionPrograms::SetProcessFilterForTest([](DWORD, const std::string&) { return false; });
        CEngineTest::endProcess = defaultEnd_;
        Open("", false);
        ::DestroyWindow(hwnd_);
        ui_.PumpUntilIdle();
        std::this_thread::sleep_for(std::chrono::seconds(60));
        ::_exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
