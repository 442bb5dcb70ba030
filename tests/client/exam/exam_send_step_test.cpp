// The send step shared by the item windows: on the engine-host route the "region" a "domark"
// carries by route and engine type (the exam windows' rule, and the symbol window's engine of the
// category), the chapter special category, and no host; on the stream route the engine, region
// and key a recording step starts its stream with.
#include "client/exam/exam_send_step.h"

#include <gtest/gtest.h>

#include <cJSON.h>

#include <string>

#include <unistd.h>
#include <vector>

#include "client/core/app_paths.h"
#include "client/core/program_config.h"
#include "client/core/scoring_settings_record.h"
#include "client/core/vek_global.h"
#include "client/db/paper_items.h"
#include "client/db/resource_tables.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "client/db/resource_rows.h"
#include "client/scoring/task_resource.h"
#include "tests/client/scoring/testutil/stream_loopback.h"
#include "livegrade/livegrade.h"
#include "livegrade/stream_settings.h"
#include "platform/win/file.h"
#include "tests/platform/win/testutil/fn_window.h"
#include "tools/streamserver/fake_protocol.pb.h"
#include "tools/streamserver/fake_stream_server.h"

namespace {

// The signed-in account's active item in the rows: its engine area "guangdong" and its engine per
// category.
void SignInWithEngines(ResourceRows& rows, const char* engines) {
  ResourceRow account;
  account.ID = "item1";
  account.EngineArea = "guangdong";
  account.EngineType = engines;
  rows.SetCurrentUserInfo(account);
}

class SendStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scoreRoute_.SetStreamScoreOn(false);
  }
  void TearDown() override {
    if (engine_ != nullptr) ::DestroyWindow(engine_);
  }
  void StartEngine() {
    fn_ = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_COPYDATA) {
        got_.emplace_back(static_cast<const char*>(reinterpret_cast<COPYDATASTRUCT*>(l)->lpData));
        return 1;
      }
      return ::DefWindowProc(h, m, w, l);
    };
    engine_ = wintest::MakeWindow(&fn_, "RidiruVI", nullptr, 0);
  }
  // The content member of the last "domark".
  std::string Content(const char* member) {
    if (got_.empty()) return "<none>";
    cJSON* task = cJSON_Parse(got_.back().c_str());
    if (task == nullptr) return "<bad>";
    const cJSON* value = cJSON_GetObjectItem(cJSON_GetObjectItem(task, "content"), member);
    std::string out = cJSON_IsString(value) ? value->valuestring : "<missing>";
    cJSON_Delete(task);
    return out;
  }

  // The run's forced engine route the steps read through their context's score services.
  ScoreRouteRecord scoreRoute_;
  // The test's resource rows, which the steps read through their context's score services.
  SignedInSessionRecord session_;
  ResourceRows rows_{&session_};
  wintest::Handler fn_;
  HWND engine_ = nullptr;
  std::vector<std::string> got_;
};

TEST_F(SendStepTest, RegionByRouteAndEngineType) {
  StartEngine();
  struct Case {
    int route;
    const char* engineType;
    const char* category;
    const char* region;    // sent
    const char* sentCategory;
  };
  const Case cases[] = {
      {0, "EnginePEXA", "read_sentence", "cn", "read_sentence"},
      {0, "RidiruVI", "read_sentence", "", "read_sentence"},
      {1, "EnginePEXA", "read_sentence", "", "read_sentence"},
      {2, "RidiruVI", "read_sentence", "cn", "read_sentence"},
      // The chapter special category goes as a chapter without a region, and the task keeps it.
      {2, "EnginePEXA", "read_chapter_special", "", "read_chapter"},
  };
  for (const Case& c : cases) {
    scoreRoute_.SetEngineRoute(c.route);
    PracticeItemInfo section;
    auto task = std::make_shared<TaskResource>();
    task->id = "SCORE_1_1";
    task->region = "cn";
    task->engineType = c.engineType;
    task->category = c.category;
    task->errorCode = 28682;
    SendStepContext ctx;
    ctx.services.scores.route = &scoreRoute_;
    ctx.services.scores.requests.rows = &rows_;
    ctx.senderTitle = "Vek-练习模式";
    EXPECT_EQ(SendScoringTask(ctx, section, task, 11, "EnginePEXA"), SendResult::Sent) << c.category;
    EXPECT_EQ(Content("region"), c.region) << c.route << c.engineType << c.category;
    EXPECT_EQ(Content("category"), c.sentCategory) << c.category;
    EXPECT_EQ(task->category, c.sentCategory);
    EXPECT_EQ(task->errorCode, 0);  // a task sent again answers afresh
  }
  EXPECT_EQ(got_.size(), 5u);
}

TEST_F(SendStepTest, NoHostSendsNothingAndAMissingTaskIsFound) {
  // A scripted host of an earlier test may still be going away.
  for (int i = 0; i < 3000 && ::FindWindow(nullptr, "RidiruVI") != nullptr; ++i) usleep(10000);
  PracticeItemInfo section;
  auto task = std::make_shared<TaskResource>();
  task->id = "SCORE_1_1";
  EXPECT_EQ(SendScoringTask(SendStepContext(), section, task, 11, "EnginePEXA"), SendResult::NoHost);
  EXPECT_EQ(FindSectionTask(section, 11, "E1"), nullptr);  // an empty map
  section.Tasks[11] = nullptr;
  EXPECT_EQ(FindSectionTask(section, 11, "E1"), nullptr);  // no record
  EXPECT_EQ(FindSectionTask(section, 12, "E1"), nullptr);  // another item
  section.Tasks[11] = task;
  EXPECT_EQ(FindSectionTask(section, 11, "E1"), task);
}

// The symbol window's domark: the engine of the item's category (the account's choice, or the
// engine route's), and that engine's region, whatever the engine type passed in or an earlier
// recording left in the task.
TEST_F(SendStepTest, TheSymbolWindowSendsOnTheEngineOfTheCategory) {
  StartEngine();
  struct Case {
    int route;
    const char* accountEngines;  // the account's engine per category
    const char* region;
  } cases[] = {
      {0, R"([{"score_category":"read_word","engine_type":2}])", "guangdong"},
      {0, "", ""},
      {0, R"([{"score_category":"read_word","engine_type":1}])", ""},
      {1, R"([{"score_category":"read_word","engine_type":2}])", ""},
      {2, "", "guangdong"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.route) + " " + c.accountEngines);
    scoreRoute_.SetEngineRoute(c.route);
    SignInWithEngines(rows_, c.accountEngines);
    PracticeItemInfo section;
    auto task = std::make_shared<TaskResource>();
    task->id = "SCORE_1_1";
    task->region = "cn-x";
    task->engineType = "EnginePEXA";
    task->category = "read_word";
    SendStepContext ctx;
    ctx.services.scores.route = &scoreRoute_;
    ctx.services.scores.requests.rows = &rows_;
    ctx.senderTitle = "Vek-音标练习-练习页";
    ctx.categoryEngine = true;
    EXPECT_EQ(SendScoringTask(ctx, section, task, 11, "RidiruVI"), SendResult::Sent);
    EXPECT_EQ(Content("region"), c.region);
  }
}

// A recording step's stream on the stream server: keyed by the paper and the step's publish id
// with the account's score pattern. The exam windows score on the engine of the account's engine
// area (the route 1 forcing the study engine) with the category of the step's paper resource; the
// symbol window on the engine of the item's category. A stream still running for an earlier
// recording is suspended, so the new one starts.
class SendStepStreamTest : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    ASSERT_TRUE(server_.Start());
    route_test::UseLoopbackStream(server_.port());
    scoreRoute_.SetStreamScoreOn(true);
    scoreRoute_.SetStreamEngineOn(true);
    ASSERT_EQ(lgr::LoginStreamScore(true, "u1", "6.5", "mac", false), 1);
    config_.Update([this](ProgramConfig& c) { c.dataFolder = (dir_ + "/data").c_str(); });
    ASSERT_EQ(Exec("insert into item(ItemID, PaperID, SecID, Category) values(11, 1, 1, 'read_sentence')"), 1);
    ASSERT_EQ(Exec("insert into PPRRes values('', 'E7', 2, 'R7', 'read_chapter')"), 1);
    const std::string ppr =
        win::ResolvePath(AppPaths::GetPprPath(config_.Get().dataFolder, "S1", 11, JobServices::Tables()).str());
    win::CreateDirectories(ppr.substr(0, ppr.find_last_of('/')));
    ASSERT_TRUE(win::WriteFileBytes(ppr, "paper"));
  }
  void TearDown() override {
    if (lgr::IsStreamScoreBusy() == 1) lgr::SuspendStreamScore();
    lgr::LogoutStreamScore();
    scoreRoute_.SetStreamScoreOn(false);
    scoreRoute_.SetStreamEngineOn(false);
    server_.Stop();
    livegrade::SetStreamSettings(livegrade::StreamSettings{});
    DbFixture::TearDown();
  }
  // The start message of the n-th stream.
  vekfake::AudioStreamScore Start(std::size_t n) {
    vekfake::AudioStreamScore start;
    EXPECT_TRUE(server_.WaitUntil([&] { return server_.FramesOf(5).size() >= n; }, 20000)) << n;
    const auto frames = server_.FramesOf(5);
    if (frames.size() >= n) EXPECT_TRUE(start.ParseFromString(frames[n - 1].body));
    return start;
  }

  // The run's configuration, whose data folder holds the papers' scoring resources.
  ProgramConfigRecord config_;
  // The run's forced engine route the steps read through their context's score services.
  ScoreRouteRecord scoreRoute_;
  // The test's resource rows, which the steps read through their context's score services.
  SignedInSessionRecord session_;
  ResourceRows rows_{&session_};
  streamserver::FakeStreamServer server_;
};

TEST_F(SendStepStreamTest, ARecordingStepStartsItsStreamUnderThePaperAndTheStepsPublishId) {
  ItemCtrlInfo step;
  step.ItemID = 11;
  step.Serial = 1;
  step.PublishID = "E7_2";
  step.FileName = "r1";
  const std::string pattern = ScoringSettingsRecord::ScorePattern(nullptr, CString()).str();
  struct Case {
    const char* what;
    bool symbol;
    int route;
    const char* accountEngines;
    const char* type;
    const char* region;
    const char* engineType;  // the task's
  } cases[] = {
      {"exam window", false, 0, "", "read_chapter", "guangdong", "EnginePEXA"},
      {"exam window, route 1", false, 1, "", "read_chapter", "", "RidiruVI"},
      {"symbol window, the category on the study engine", true, 0, "", "read_sentence", "", "RidiruVI"},
      {"symbol window, the category on the area's engine", true, 0,
       R"([{"score_category":"read_sentence","engine_type":2}])", "read_sentence", "guangdong", "EnginePEXA"},
  };
  std::size_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scoreRoute_.SetEngineRoute(c.route);
    SignInWithEngines(rows_, c.accountEngines);
    SendStepContext ctx;
    ctx.services.scores.route = &scoreRoute_;
    ctx.services.scores.requests.rows = &rows_;
    ctx.services.requests.config = &config_;
    ctx.setId = "S1";
    ctx.homeworkId = "H9";
    ctx.userDataDir = dir_.c_str();
    ctx.categoryEngine = c.symbol;
    PracticeItemInfo section;
    section.SecID = 1;
    section.PaperID = 1;
    // The stream of the case before is still running: it is suspended for this one.
    const std::shared_ptr<TaskResource> task = PrepareRecordTask(ctx, section, 1, step);
    const vekfake::AudioStreamScore start = Start(++n);
    EXPECT_EQ(start.type(), c.type);
    EXPECT_EQ(start.region(), c.region);
    EXPECT_EQ(start.set_id(), "S1");
    EXPECT_EQ(start.entity_id(), "E7_2");
    EXPECT_EQ(start.other(), pattern);
    EXPECT_EQ(task->engineType, c.engineType);
    EXPECT_EQ(task->category, "read_sentence") << "the task keeps the item's category";
    EXPECT_EQ(lgr::IsStreamScoreBusy(), 1);
  }
}

}  // namespace
