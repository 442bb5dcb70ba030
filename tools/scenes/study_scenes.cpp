/*
 * Fills the fake service or the scene's local database with sample study data and opens the
 * client's real study windows on it. ShowStudyScene is the way in: it checks the name, registers
 * the controls, runs Prepare, puts the data in place and only then creates a window, so that the
 * window's first load finds everything. The plan scenes take their data over the loopback from
 * Routes(), while the special-training scene reads rows written by SQL and a context filled by
 * hand. What the windows are given by reference or pointer is static or never freed, because they
 * live on in the caller's message loop after ShowStudyScene has returned.
 */
#include "tools/scenes/study_scenes.h"

#include <tuple>

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

#include "client/core/client_settings.h"
#include "client/core/message_window.h"
#include "client/core/job_services.h"
#include "client/core/product_texts.h"
#include "client/core/signed_in_session.h"
#include "client/core/study_context.h"
#include "client/core/vek_global.h"
#include "client/db/base_opr.h"
#include "client/db/resource_rows.h"
#include "client/db/user_tables.h"
#include "client/practice/study/study_plan_frame.h"
#include "client/practice/Write/write_shared_data_holder.h"
#include "client/practice/study/zxxl_detail_frame.h"
#include "client/server/srv_interface.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/own_controls.h"
#include "platform/dui/dui.h"
#include "tools/fakeservice/plan_routes.h"
#include "tools/scenes/follow_scenes.h"
#include "tools/scenes/scene_account.h"
#include "tools/scenes/scene_loading.h"
#include "tools/scenes/scene_service.h"

using namespace DuiLib;

namespace {

constexpr DWORD kOverlapped = 0x10CF0000;  // the factory's visible overlapped window

// Made on first use over the shared SceneService(), so plans added through any call land on the
// one service whose address Prepare hands to the client.
fake::PlanRoutes& Routes() {
  static auto* routes = new fake::PlanRoutes(SceneService());
  return *routes;
}

// One plan as the service's JSON. The start is always 30 days before the end, and the completion
// is a whole percentage rounded down: 4 of 7 gives 57, and a count of 0 gives 0 instead of a
// division by zero. The extra text goes in raw before the closing brace, so it must be empty or
// begin with a comma. Nothing is escaped, and text beyond the buffer would be cut off, leaving
// broken JSON.
std::string Plan(const char* id, const char* name, int type, long long end, int done, int count, double avg,
                 const char* extra = "") {
  char json[768];
  std::snprintf(json, sizeof json,
                R"({"id":"%s","name":"%s","type":%d,"begin":%lld,"end":%lld,"complete":%d,"complete_count":%d,)"
                R"("homework_count":%d,"avg_point":%.1f%s})",
                id, name, type, end - 30 * 86400LL, end, count != 0 ? done * 100 / count : 0, done, count, avg,
                extra);
  return json;
}

// One homework row of a plan. The set id is the homework id with an S in front (w11 gives Sw11),
// and the point is scaled to the fixed total of 30: an average of 92 gives 27.6.
std::string Homework(const char* id, const char* column, const char* columnName, const char* name, int week,
                     int order, int status, double complete, double avg) {
  char json[768];
  std::snprintf(json, sizeof json,
                R"({"id":"%s","set_id":"S%s","name":"%s","first_column_id":"%s","first_column_name":"%s",)"
                R"("status":%d,"complete":%g,"week":%d,"order":%d,"point":%.1f,"total_point":30,"avg_point":%g})",
                id, id, name, column, columnName, status, complete, week, order, avg * 0.3, avg);
  return json;
}

// The scenes' window factory, handed to the windows that take one.
SceneLoadingFrames& StudyFrames() {
  static SceneLoadingFrames frames;
  return frames;
}

// Must run before a window is created: the requests read their base address and the account from
// the records filled here. SceneServices() holds pointers to these same records, so values set now
// reach it whether or not it was built earlier.
bool Prepare() {
  if (!PrepareSceneDatabase()) return false;
  CMessageWindow::Instance();
  SceneConfig().requestBase.Set(SceneService().BaseUrl().c_str());
  UserRow user;
  user.Account = "scene";
  SceneSession().SetAccount(user);
  ResourceRow row;
  row.ResID = "R1";
  SceneRows().SetCurrentUserInfo(row);
  // Ranks shown from 80, in the scenes' run configuration the plan window and its requests read.
  SceneConfig().clientSettings.Update([](ClientSettingValues& v) {
    v.homework_show_rank = 1;
    v.homework_rank_rate = 80;
  });
  return true;
}

// A month plan due in two days: four of seven homework done, week 1 finished, week 2 under way.
void AddCurrentPlan(bool remark) {
  // The extra hour keeps a count of whole days at 2 while the scene is open; with exactly two days
  // it would drop to 1 after a second.
  const long long end = static_cast<long long>(std::time(nullptr)) + 2 * 86400 + 3600;
  fake::PlanEntry plan;
  plan.status = 1;
  plan.json = Plan("p1", "三月英语听说学习计划", 1, end, 4, 7, 82.5,
                   remark ? R"(,"remark":"本月重点练习听对话和朗读短文, 每天坚持二十分钟, 注意语调和连读。")" : "");
  // The 4 and 7 passed to Plan above are not computed from this list, so keep them in step: four
  // rows have status 1, out of seven. w22 is 100 complete but has status 0, so it is not one of
  // the four.
  plan.homework = {
      {"data", Homework("w11", "5", "听说同步", "Unit 3 Section A 听对话", 1, 1, 1, 100, 92)},
      {"data", Homework("w12", "4", "课文跟读", "Unit 3 Reading 朗读短文", 1, 2, 1, 100, 68)},
      {"data", Homework("w13", "1", "模拟考试", "三月听说模拟一", 1, 3, 1, 100, 55)},
      {"data", Homework("w21", "5", "听说同步", "Unit 4 Section A 听对话", 2, 1, 1, 100, 86)},
      {"data", Homework("w22", "4", "课文跟读", "Unit 4 Reading 朗读短文", 2, 2, 0, 100, 0)},
      {"data", Homework("w23", "5", "听说同步", "Unit 4 Section B 情景问答", 2, 3, 0, 40, 0)},
      {"data", Homework("w24", "1", "模拟考试", "三月听说模拟二", 2, 4, 0, 0, 0)},
  };
  plan.completed = 18;
  plan.classSize = 40;
  Routes().SetClassId(12);
  Routes().Add(plan);
}

void AddHistory() {
  const long long now = static_cast<long long>(std::time(nullptr));
  const struct {
    const char* id;
    const char* name;
    int type, done, count;
    double avg;
    const char* extra;
  } plans[] = {
      {"h1", "二月英语听说学习计划", 1, 8, 8, 91.5, ""},
      {"h2", "第八周听说练习", 0, 5, 5, 68.0, ""},
      {"h3", "第七周听说练习", 0, 4, 4, 52.5, R"(,"allow_overtime":1,"overtime":1)"},
      {"h4", "第六周听说练习", 0, 2, 5, 0, R"(,"allow_overtime":1,"overtime":0)"},
      {"h5", "一月英语听说学习计划", 1, 6, 9, 0, ""},
      {"h6", "第四周听说练习", 0, 3, 3, 97.0, ""},
  };
  int n = 0;
  for (const auto& p : plans) {
    fake::PlanEntry entry;
    entry.status = 2;
    // Each row ends a week before the one above it: h1 ended 7 days ago, h6 42 days ago. A new row
    // in the middle moves the later ones back by a week.
    entry.json = Plan(p.id, p.name, p.type, now - (++n) * 7 * 86400LL, p.done, p.count, p.avg, p.extra);
    Routes().Add(entry);
  }
  // Set by hand and not taken from the table, which holds six plans; adding a row does not change
  // it.
  Routes().SetCount(2, 14);
}

// The style already includes visible, so Create shows the window without a ShowWindow call, and
// whenShown runs before this returns.
CStudyPlanFrame* OpenPlanWindow(const std::function<void(HWND)>& whenShown) {
  static SPCache plans;  // the scene's run: one cache over all its windows
  auto* frame = new CStudyPlanFrame(SceneServices(), plans, WindowOpeners(&StudyFrames()));
  frame->Create(nullptr, ProductTexts::Name().GetString(), kOverlapped, 0, 60, 40, 960, 630);
  whenShown(frame->GetHWND());
  return frame;
}

// Reports the remark window once it exists (it opens after the first load).
void ReportRemark(const std::function<void(HWND)>& whenShown) {
  // Static because the posted steps call it again from the message loop, after this function has
  // ended; for the same reason whenShown is copied into it.
  static std::function<void()> wait;
  static int tries = 0;
  wait = [whenShown] {
    // Looked up by window class. A window that exists but is still hidden counts as not there yet,
    // and the wait goes on.
    if (HWND remark = ::FindWindow("SPExInfoFrame", nullptr); remark != nullptr && ::IsWindowVisible(remark)) {
      // At most 500 looks with 499 pauses of 20 ms between them, so it gives up quietly after
      // about ten seconds.
      whenShown(remark);
    } else if (++tries < 500) {
      CMessageWindow::PostDelayed(nullptr, 20, [] { wait(); });
    }
  };
  CMessageWindow::Post(nullptr, [] { wait(); });
}

}  // namespace

// Also the gate in ShowStudyScene: a name added here without a branch of its own there falls into
// the last one and shows the remark scene.
const std::vector<std::string>& StudySceneNames() {
  static const std::vector<std::string> names = {"study-plan", "study-plan-history", "sp-remark", "zxxl-detail"};
  return names;
}

// False only for a name not listed above, which lets the caller try the next group of scenes. A
// failed preparation still returns true, since the name belongs here, but whenShown is then not
// called.
bool ShowStudyScene(const std::string& scene, const std::function<void(HWND)>& whenShown) {
  bool known = false;
  for (const std::string& name : StudySceneNames()) known |= name == scene;
  if (!known) return false;
  CPaintManagerUI::SetResourcePath(VEK_STAGE_DIR "/Skin");
  RegisterOwnControls();
  // Has to follow RegisterOwnControls, so that the empty factory is the one that stands for this
  // tag.
  SetOwnControlFactory("Cef", nullptr);  // no word homework in these plans
  if (!Prepare()) return true;
  if (scene == "zxxl-detail") {
    // The special-training window on the speaking module of grade G7: four modules, three topics,
    // the second topic's sets (one half done, one done).
    static auto* context = new CStudyContext;  // the scene's run's
    context->SetZxGradeResId("G7");
    std::vector<ColumnPtr> modules;
    for (const auto& [id, name, rate, score] : std::vector<std::tuple<int, const char*, int, int>>{
             {2, "听力理解", 60, 85}, {5, "口语表达", 35, 72}, {3, "阅读写作", 10, 60}, {6, "语音基础", 0, 0}}) {
      auto column = std::make_shared<SetColV2>();
      column->column_id = id;
      column->column_name = name;
      column->column_set_complete = rate;
      column->column_score_average = score;
      modules.push_back(column);
    }
    context->SetColumns(2, "G7", modules);
    // The remembered topic makes the window start on 52, the second topic of module 5. The key
    // holds the account name, so this must come after Prepare has set the account, and before the
    // frame is created.
    CConfigTable::SetValueNow("zxxl_last_col", CZxxlDetailFrame::RememberedColumnKey(SceneSession().AccountName().c_str(), "G7", "5"),
                            "52");
    for (const char* row : {"('5','口语表达','51','朗读短文',1,'G7')", "('5','口语表达','52','情景问答',2,'G7')",
                            "('5','口语表达','53','话题简述',3,'G7')"}) {
      CBaseOpr::execSql(
          (std::string("insert into setcolumn (L1_id, L1_name, L2_id, L2_name, [Order], ResID) values ") + row).c_str());
    }
    // The third value is the topic's L2_id from the rows above, and it ties these sets to topic
    // 52. The last two are completion and points: Z1 is half done, Z2 is done with 88 points, Z3
    // is not begun.
    for (const char* row : {"('G7','Z1','52','情景问答 第一套',1,0,50,0)", "('G7','Z2','52','情景问答 第二套',2,0,100,88)",
                            "('G7','Z3','52','情景问答 第三套',3,0,0,0)"}) {
      CBaseOpr::execSql((std::string("insert into ResourceDetail (ResID, PaperPubNo, Type, PaperName, [Order], Hide, "
                                     "CompleteRate, Point) values ") +
                         row)
                            .c_str());
    }
    static WriteSharedData& shared = *new WriteSharedData;  // the scenes' shared read-write record
    auto* frame = new CZxxlDetailFrame(5, SceneServices(), *context, WindowOpeners(&StudyFrames()), shared);
    HWND window = frame->Create(nullptr, ProductTexts::Name().GetString(), WS_POPUP | WS_VISIBLE, 0, 80, 60, 1000, 680);
    whenShown(window);
    return true;
  }
  if (scene == "study-plan") {
    AddCurrentPlan(true);
    // The remark was seen before: the button stays, the window does not open by itself.
    CConfigTable::SetValueNow("SPRemarkShow", "scenep1", "1");
    OpenPlanWindow(whenShown);
  } else if (scene == "study-plan-history") {
    // Without a remark, so that no remark window opens over the history list.
    AddCurrentPlan(false);
    AddHistory();
    CStudyPlanFrame* frame = OpenPlanWindow(whenShown);
    // After the first load: the history option, as the student picks it.
    const HWND window = frame->GetHWND();
    CMessageWindow::Post(window, [frame] {
      if (auto* option = static_cast<COptionUI*>(frame->PaintManager().FindControl("OpHist"))) option->Selected(true);
    });
  } else {
    // Unlike study-plan, this leaves the remark unmarked as seen, so its window opens by itself.
    // whenShown is called for the plan window first, then again for the remark window once that is
    // visible.
    AddCurrentPlan(true);
    OpenPlanWindow(whenShown);
    ReportRemark(whenShown);
  }
  return true;
}
