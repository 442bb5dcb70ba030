// The send step shared by the item windows, on the engine-host route: the "region" a "domark"
// carries by route and engine type, the chapter special category, and no host.
#include "client/exam/exam_send_step.h"

#include <gtest/gtest.h>

#include <cJSON.h>

#include <string>

#include <unistd.h>
#include <vector>

#include "client/core/vek_global.h"
#include "client/scoring/score_switches.h"
#include "client/scoring/task_resource.h"
#include "platform/win/testutil/fn_window.h"

namespace {

class SendStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StreamScoreOn = false;
    route_ = VekGlobal::engineRouteMode.load();
  }
  void TearDown() override {
    if (engine_ != nullptr) ::DestroyWindow(engine_);
    VekGlobal::engineRouteMode = route_;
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

  int route_ = 0;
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
    VekGlobal::engineRouteMode = c.route;
    PracticeItemInfo section;
    auto task = std::make_shared<TaskResource>();
    task->id = "SCORE_1_1";
    task->region = "cn";
    task->engineType = c.engineType;
    task->category = c.category;
    task->errorCode = 28682;
    SendStepContext ctx;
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

}  // namespace
