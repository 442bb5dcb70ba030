#include "tools/scenes/write_scenes.h"

#include "client/core/program_config.h"
#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "client/core/time_util.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/base_opr.h"
#include "client/practice/Write/limit_reached_frame.h"
#include "tests/client/practice/Write/testutil/write_exam_fixture.h"
#include "client/practice/Write/write_answer_sheet_frame.h"
#include "client/practice/Write/write_home_page_frame.h"
#include "client/practice/Write/write_item_frame.h"
#include "client/practice/Write/write_report_frame.h"
#include "client/practice/Write/write_select_frame.h"
#include "client/practice/Write/write_shared_data.h"
#include "client/ui/module_table.h"
#include "platform/dui/dui.h"
#include "tests/client/server/testutil/signed_requests.h"
#include "tools/scenes/follow_scenes.h"
#include "tools/scenes/scene_data.h"
#include "tools/scenes/scene_frame.h"

using namespace DuiLib;

namespace {

// The scenes' request services: the signed request to the scene's service, none signed in.
const JobServices::Requests& SceneRequests() {
  static const auto* requests = new JobServices::Requests(servertest::SignedRequests(nullptr));
  return *requests;
}

// The scenes' module table (the product's module list, filled by the data's preparation).
ModuleTable& SceneModules() {
  static ModuleTable& modules = *new ModuleTable;
  return modules;
}

// The scenes' shared read-write record, which each scene fills and hands its window.
WriteSharedData& SceneShared() {
  static auto* shared = new WriteSharedData;
  return *shared;
}

constexpr DWORD kPopup = 0x96C80000;       // the factory's pop-up with a dialog frame
constexpr DWORD kOverlapped = 0x10CF0000;  // WS_VISIBLE | WS_OVERLAPPEDWINDOW, as the openers use

// A paper window of the read-write practice behind the notice.
const char kPaperLayout[] = R"xml(<Window size="960,630">
  <Font id="0" name="Noto Sans CJK SC" size="16" default="true"/>
  <Font id="1" name="Noto Sans CJK SC" size="14"/>
  <VerticalLayout bkcolor="#FFF4F6FA">
    <HorizontalLayout height="56" bkcolor="#FF00CF69">
      <Label text="读写练习 · 期中模拟 (一)" textcolor="#FFFFFFFF" padding="24,0,0,0"/>
      <Label width="120" text="剩余 00:00" textcolor="#FFFFFFFF"/>
    </HorizontalLayout>
    <VerticalLayout inset="40,30,40,30" bkcolor="#FFFFFFFF">
      <Text font="1" textcolor="#FF333333" text="Read the passage and answer the questions."/>
    </VerticalLayout>
  </VerticalLayout>
</Window>)xml";

class PaperFrame : public SceneFrame {
 public:
  using SceneFrame::SceneFrame;
  void OnFinalMessage(HWND) override { delete this; }
};

// A copy of the built database in a folder of its own, with a generated read-write exam: two
// reading combinations (one answered and scored), a cloze and a composition of the writing module.
bool PrepareWriteData() {
  if (!PrepareSceneDatabase()) return false;
  // The product's module list names the read-write module (the catalogue's first part).
  SceneModules().Parse(R"({"items":[{"index":1,"name":"读写同步","type":"10","shortname":"读写","show_in_homepage":"1"}]})");
  writetest::StoreExam("x1", "七年级下册 期中读写模拟 (一)",
                       {{"c1", "阅读理解", "A篇 My Weekend", 10, 5, 5, 8},
                        {"c2", "阅读理解", "B篇 The Lost Dog", 10, 5, 2, 4},
                        {"c3", "完形填空", "完形填空 A Rainy Day", 15, 10},
                        {"c4", "书面表达", "任务型阅读 School Rules", 10, 5}},
                       {{"e1", "书面表达", "作文 My Best Friend", 20, "My best friend is Li Lei.", "s1", 17}});
  return true;
}

void ShowHomePage(const std::function<void(HWND)>& whenShown) {
  // A homework of the exam: 30 minutes, 12 of them used, half answered, a teacher's message.
  tag_HomeworkItem h;
  h.HomeworkID = "x1";
  h.Name = "七年级下册 期中读写模拟 (一)";
  h.UnitName = "Unit 5 Why do you like pandas?";
  h.Column = "七年级下册";
  h.Status = 0;
  h.Complete = 48;
  h.End = CTimeUtil::ParseTimestamp("2024-06-01 18:30:00");
  h.LimitTime = 1800;
  h.UseTime = 720;
  h.ShowAnswerTime = 1;
  h.Remark = "认真审题，注意书写规范。";
  h.DifficultyRate = 0.65;
  auto data = std::make_shared<RWDataStruct::UISharedData>();
  data->SetHomework(h);
  SceneShared().Replace(data);
  // The homework's parts are the exam's rows under the homework id.
  CBaseOpr::execSql("update RW_Comb set HomeworkID='x1'");
  CBaseOpr::execSql("insert into Essay_HW(HomeworkID, EssayID, ModuleName, MaxScore, Draft, name) "
                    "values('x1', 'e1', '书面表达', 20, 'My best friend is Li Lei.', '作文 My Best Friend')");
  auto* frame = new CWriteHomePageFrame(WindowOpeners(), SceneRequests(), SceneShared(),
                                        SceneModules());  // the scenes have no window factory
  HWND hwnd = frame->Create(nullptr, ProductTexts::PageTitle("-读写同步-首页").GetString(), kOverlapped, 0, 60, 40,
                            1000, 680);
  whenShown(hwnd);
}

void ShowSelection(const std::function<void(HWND)>& whenShown) {
  auto data = std::make_shared<RWDataStruct::UISharedData>();
  data->homeworkId = "x1";
  data->name = "七年级下册 期中读写模拟 (一)";
  SceneShared().Replace(data);
  auto* frame = new CWriteSelectFrame("x1", WindowOpeners(), SceneRequests(), SceneShared());
  HWND hwnd = frame->Create(nullptr, ProductTexts::PageTitle("-读写同步-大题选择").GetString(), kOverlapped, 0, 60, 40,
                            1000, 680);
  whenShown(hwnd);
}

// The practice window on the exam's second reading group (two of its answers stored), its page
// the hand-written read-write page of the data folder.
bool ShowItemPage(const std::function<void(HWND)>& whenShown, bool composition) {
  std::string page;
  if (!win::ReadFileBytes(VEK_SOURCE_DIR "/data/common/read-write.html", &page)) return false;
  const std::string common = SceneConfig().Get().dataFolder.str() + "/common";
  win::CreateDirectories(common);
  if (!win::WriteFileBytes(common + "/read-write.html", page)) return false;
  auto data = std::make_shared<RWDataStruct::UISharedData>();
  data->homeworkId = composition ? "x2" : "x1";
  data->name = "七年级下册 期中读写模拟 (一)";
  data->selectionKey = composition ? "" : "c2";
  SceneShared().Replace(data);
  // A paper of one composition, its draft begun.
  writetest::StoreExam("x2", "书面表达", {}, {{"e2", "书面表达", "作文 My Weekend", 20, ""}});
  CBaseOpr::execSql("update essay set [Desc]='请以 My Weekend 为题写一篇不少于60词的短文。' where EssayID='e2'");
  CBaseOpr::execSql("update RW_Ques set Name='Read the passage and fill in the blanks.' where CombID='c2'");
  auto* frame = new CWriteItemFrame(WindowOpeners(), SceneRequests(), SceneShared());
  HWND hwnd = frame->Create(nullptr, ProductTexts::PageTitle(CWriteItemFrame::kTitleSuffix).GetString(), kOverlapped,
                            0, 60, 40, 1000, 680);
  if (composition) {
    // The student has opened the writing box and begun (once the page is shown).
    CMessageWindow::PostDelayed(hwnd, 300, [frame] {
      TNotifyUI click;
      click.sType = "click";
      click.pSender = frame->PaintManager().FindControl("BtnPratice");
      if (click.pSender != nullptr) frame->Notify(click);
      if (CControlUI* edit = frame->PaintManager().FindControl("EdPratice")) {
        edit->SetText("Last weekend I visited my grandparents in the countryside. We picked apples and");
      }
      frame->UpdateWordCount();
    });
  }
  whenShown(hwnd);
  return true;
}

// The exam as the shared paper of its own practice, with its completion and score.
void ShareExam(double completion, double point, bool submitted) {
  auto data = std::make_shared<RWDataStruct::UISharedData>();
  data->homeworkId = "x1";
  data->name = "七年级下册 期中读写模拟 (一)";
  data->completion = completion;
  data->point = point;
  data->totalPoint = 65;
  data->submitted = submitted;
  SceneShared().Replace(data);
}

// The answer sheet of the exam: the first reading group answered, the second in part, the cloze
// and the task open, the composition drafted.
void ShowAnswerSheet(const std::function<void(HWND)>& whenShown) {
  ShareExam(35, 12, false);
  auto* frame = new CWriteAnswerSheetFrame(WindowOpeners(), SceneRequests(), SceneShared());
  HWND hwnd = frame->Create(nullptr, ProductTexts::PageTitle(CWriteAnswerSheetFrame::kTitleSuffix).GetString(),
                            kOverlapped, 0, 60, 40, 1000, 680);
  whenShown(hwnd);
}

// The report of the exam after its submission: the first reading group right, the second in part,
// the cloze and the task open, the composition scored 17 of 20; the wrongbook offered.
void ShowReport(const std::function<void(HWND)>& whenShown) {
  ShareExam(100, 29, true);
  CBaseOpr::execSql("update rw_result set Input='[{\"value\":\"gone\"}]' where CombID='c2' and [Order]='2'");
  auto* frame = new CWriteReportFrame(WindowOpeners(), SceneRequests(), SceneShared());
  HWND hwnd = frame->Create(nullptr, ProductTexts::PageTitle(CWriteReportFrame::kTitleSuffix).GetString(), kOverlapped,
                            0, 60, 40, 1000, 680);
  ::PostMessage(hwnd, WM_WRITE_REPORT_VIEW, 4, 0);
  whenShown(hwnd);
}

}  // namespace

const std::vector<std::string>& WriteSceneNames() {
  static const std::vector<std::string> names = {"limit-reached", "write-home", "write-select", "write-item",
                                                 "write-composition", "write-sheet", "write-report"};
  return names;
}

bool ShowWriteScene(const std::string& scene, const std::function<void(HWND)>& whenShown) {
  if (scene == "write-home" || scene == "write-select" || scene == "write-item" || scene == "write-composition" ||
      scene == "write-sheet" || scene == "write-report") {
    CPaintManagerUI::SetResourcePath(VEK_STAGE_DIR "/Skin");
    CMessageWindow::Instance();
    if (!PrepareWriteData()) return false;
    if (scene == "write-item" || scene == "write-composition") return ShowItemPage(whenShown, scene == "write-composition");
    if (scene == "write-sheet") {
      ShowAnswerSheet(whenShown);
    } else if (scene == "write-report") {
      ShowReport(whenShown);
    } else if (scene == "write-home") {
      ShowHomePage(whenShown);
    } else {
      ShowSelection(whenShown);
    }
    return true;
  }
  if (scene != "limit-reached") return false;
  CPaintManagerUI::SetResourcePath(VEK_STAGE_DIR "/Skin");
  auto* paper = new PaperFrame(kPaperLayout);
  HWND owner = paper->Create(nullptr, ProductTexts::PageTitle("-读写同步-练习页").GetString(), WS_POPUP | WS_VISIBLE,
                             0, 80, 60, 960, 630);
  whenShown(owner);
  auto* notice = new CLimitReachedFrame;
  HWND hwnd = notice->Create(owner, ProductTexts::ShortName().GetString(), kPopup, 0, 0, 0, 0, 0);
  notice->CenterWindow();
  notice->ShowWindow(true, true);
  whenShown(hwnd);
  return true;
}
