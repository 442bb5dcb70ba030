/*
 * Opens the essay list or the essay practice window on made-up data, so that each can be looked at
 * without the real service. ShowEssayScene checks the name, sets the skin path and a closed
 * request address, has PrepareEssayData write the files, start a loopback web host and fill the
 * essay tables, and only then opens a window. The windows come last because they are built on that
 * configuration and those rows. The list and practice paths share the essay IDs, child IDs and
 * column name written during preparation, so a change to one of these has to be made in both
 * places.
 */
#include "tools/scenes/essay_scenes.h"
#include "tools/scenes/scene_data.h"

#include <stdlib.h>

#include "client/core/homework_time.h"
#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "client/core/vek_global.h"
#include "client/db/base_opr.h"
#include "client/db/essay_table.h"
#include "client/practice/Essay/essay_prac_frame.h"
#include "client/practice/Essay/essay_wnd_controller.h"
#include "client/server/srv_interface.h"
#include "client/ui/dialog_builder_callback.h"
#include "platform/dui/dui.h"
#include "platform/win/file.h"
#include "tests/client/server/testutil/signed_requests.h"
#include "tools/fakeservice/http_server.h"
#include "tools/paperfixture/common_pages.h"
#include "tools/scenes/scene_account.h"
#include "tools/scenes/scene_frame.h"

using namespace DuiLib;

namespace {

// The scene program's homework use-time keeper, for the program's whole run (nothing is timed).
CHomeworkTime& SceneHomeworkTime() {
  // Held by reference to a heap object that is not deleted, so no destructor runs at program exit
  // while an open practice window still refers to it.
  static CHomeworkTime& keeper = *new CHomeworkTime;
  return keeper;
}

constexpr DWORD kOverlapped = 0x10CF0000;  // WS_VISIBLE | WS_OVERLAPPEDWINDOW, as the openers use

const char kListLayout[] = R"(<Window size="960,630">
  <Font id="0" name="Noto Sans CJK SC" size="14" default="true"/>
  <Font id="1" name="Noto Sans CJK SC" size="18"/>
  <Font id="3" name="Noto Sans CJK SC" size="13"/>
  <VerticalLayout bkcolor="#FFF4F6FA">
    <HorizontalLayout height="56" bkcolor="#FF00CF69">
      <Label text="作文练习 · 记叙文" textcolor="#FFFFFFFF" padding="24,0,0,0" font="1"/>
    </HorizontalLayout>
    <HorizontalLayout name="HorLstEssay"/>
  </VerticalLayout>
</Window>)";

// What the service's result page shows of a marked essay (the scene's stand-in for it).
const char kResultPage[] = R"(<!DOCTYPE html><html lang="zh-CN"><head><meta charset="utf-8"><style>
html,body{margin:0;background:#fff;color:#333;font-family:"Noto Sans CJK SC",sans-serif}
.head{display:flex;align-items:baseline;gap:16px;padding:22px 32px 10px}
.score{font-size:40px;color:#00B860;font-weight:bold}.max{font-size:16px;color:#999}
.text{margin:8px 32px;padding:14px 18px;background:#F6F8FA;border-radius:6px;font-size:15px;line-height:1.8}
.note{margin:12px 32px;font-size:14px;color:#666;line-height:1.7}
</style></head><body><div class="head"><span class="score">85</span><span class="max">/ 100 分</span></div>
<div class="text">Last Sunday I went to the zoo with my parents. We saw pandas, monkeys and a big elephant.</div>
<div class="note">点评: 内容完整, 语句通顺。注意时态: "jump" 应为 "jumped"。</div></body></html>)";

// Owns the list's controller as well as itself: both must come from new, and nobody else may
// delete them.
class EssayListScene : public SceneFrame {
 public:
  using SceneFrame::SceneFrame;
  // The controller was given a pointer to this frame's paint manager, so it goes first, while that
  // manager still exists. Nothing may touch a member after the frame deletes itself.
  void OnFinalMessage(HWND) override {
    delete controller;
    delete this;
  }
  // Set by ShowList only after the window is created. Until then it is null, which delete accepts.
  CEssayWndController* controller = nullptr;
};

// Gives false as soon as one step fails, leaving the earlier steps' files and rows in place. The
// folder is first since the page and the config file are written below it.
bool PrepareEssayData() {
  const std::string dir = PrepareSceneProgramFolder("vekessayscene");
  if (dir.empty()) return false;
  win::CreateDirectories(dir + "/Data/common");
  if (!win::WriteFileBytes(dir + "/Data/common/pc-paper.html", paperfix::kEssayTaskPage)) return false;
  // The service's marked result page, from a loopback web host for every environment.
  static auto* web = new fake::HttpServer;
  // The web host is static and not deleted, because the result page may be asked for long after
  // this function has returned.
  web->AddRoute("GET", "/zw/pc-result.html", [](const fake::Request&) {
    fake::Reply r = fake::Reply::Text(200, kResultPage);
    // The type is set outright, with its charset, so that the page is taken as HTML and its
    // Chinese text is read as UTF-8.
    r.contentType = "text/html; charset=utf-8";
    return r;
  });
  // The host must be running before its base address is read, since that address is written into
  // config.ini below. All three essay addresses point at this one host.
  if (!web->Start()) return false;
  const std::string base = web->BaseUrl();
  if (!win::WriteFileBytes(dir + "/Data/config.ini", "[Web]\nEssayTestBaseUrl=" + base + "\nEssaySecureBaseUrl=" + base +
                                                         "\nEssayPlainBaseUrl=" + base + "\n")) {
    return false;
  }
  // One essay for each state of the list: E1 and E4 marked (85 and 96 points, with a sequence ID),
  // E2 new with a draft begun, E3 untouched.
  const struct {
    const char* id;
    const char* name;
    const char* instruction;
    const char* draft;
    const char* seq;
    double point;
    int isNew;
  } essays[] = {
      {"E1", "My Best Friend", "Write about your best friend: looks, hobbies and why you like them.", "", "s1", 85, 0},
      {"E2", "A Day at the Zoo", "Describe a visit to the zoo in about 80 words.", "Last Sunday I went", "", 0, 1},
      {"E3", "My Dream Job", "What do you want to be? Give two reasons.", "", "", 0, 0},
      {"E4", "Spring Festival", "How does your family spend the Spring Festival?", "", "s4", 96, 0},
  };
  int order = 0;
  for (const auto& e : essays) {
    EssayRow row;
    row.EssayID = e.id;
    row.Column = "记叙文";
    row.Name = e.name;
    row.Instruction = e.instruction;
    row.SeqID = e.seq;
    row.Point = e.point;
    row.MaxScore = 100;
    row.IsNew = e.isNew;
    // The order follows the array, from 1 for E1 to 4 for E4.
    row.Order = ++order;
    EssayTbl::AddEssay(row);
    // The draft is stored by essay ID in a call of its own, so the row has to be added first.
    EssayTbl::UpdateDraft(e.id, e.draft);
  }
  const char* const topics[][2] = {
      {"k1", "Write about a visit to a zoo, a park or a museum. Say when you went, who you went with and what you "
             "saw.\nWrite about 80 words."},
      {"k2", "Write about a day out with your family. Say where you went and how you felt.\nWrite about 80 words."}};
  // The IDs k1 and k2 are the ones ShowPractice lists in ChildIDList. A child row carries only its
  // ID and its text.
  for (const auto& topic : topics) {
    EssayRow row;
    row.EssayID = topic[0];
    row.Desc = topic[1];
    EssayTbl::SaveEssayChild(row);
  }
  return true;
}

void ShowList(const std::function<void(HWND)>& whenShown) {
  auto* frame = new EssayListScene(kListLayout);
  HWND hwnd = frame->Create(nullptr, ProductTexts::BareName().GetString(), kOverlapped, 0, 80, 60, 960, 630);
  // The scenes have no window factory.
  frame->controller = new CEssayWndController(&frame->pm, WindowOpeners(), nullptr, nullptr, nullptr);
  // The column must be the one PrepareEssayData wrote into the essay rows.
  frame->controller->LoadList("记叙文");
  whenShown(hwnd);
}

void ShowPractice(const std::string& scene, const std::function<void(HWND)>& whenShown) {
  EssayPracParam p;
  p.Mode = 2;
  p.EssayID = "E2";
  p.Title = "A Day at the Zoo";
  p.Draft = "Last Sunday I went to the zoo with my parents. We saw pandas, monkeys and a big elephant.\r\n"
            "The pandas were eating bamboo and the monkeys jumped from tree to tree.";
  p.MaxScore = 100;
  // The two child topics come from the table by these IDs, with k1 the one open at first.
  p.HasChild = 1;
  p.ChildIDList = "k1,k2";
  p.ActiveChildID = "k1";
  // Marked once before: the last score's button shows beside the editing title.
  p.SeqID = "s1";
  // The scene's run: the defaults, its requests to the closed port.
  const ProgramConfigRecord& config = SceneConfig();
  JobServices::Requests requests;
  servertest::FillSignedRequests(requests, nullptr, &config);
  auto* frame = new CEssayPraticeFrame(SceneHomeworkTime(), WindowOpeners(), config, requests);
  // The parameters and the result flag are given before Create, so the window already has them
  // while it is being built.
  frame->SetParam(p);
  frame->SetOpenOnResult(scene == "essay-prac-result" ? 1 : 0);
  HWND hwnd = frame->Create(nullptr, ProductTexts::PageTitle("-作文题").GetString(), kOverlapped, 0, 60, 40, 1000, 680);
  if (scene == "essay-prac") {
    // The student opened the editing panel.
    TNotifyUI click;
    click.sType = "click";
    click.pSender = frame->PaintManager().FindControl("btnPratice");
    // The click goes straight to the frame's handler, without a mouse event. If the button is not
    // found, the window is shown with its panel unopened.
    if (click.pSender != nullptr) frame->Notify(click);
  } else if (scene == "essay-prac-marking") {
    frame->ShowPage(2);
  }
  whenShown(hwnd);
}

}  // namespace

const std::vector<std::string>& EssaySceneNames() {
  static const std::vector<std::string> names = {"essay-list", "essay-prac", "essay-prac-marking",
                                                 "essay-prac-result"};
  return names;
}

bool ShowEssayScene(const std::string& scene, const std::function<void(HWND)>& whenShown) {
  bool known = false;
  // The comparison binds tighter than the assignment, so known becomes true on the first match and
  // stays so.
  for (const std::string& name : EssaySceneNames()) known |= name == scene;
  if (!known) return false;
  CPaintManagerUI::SetResourcePath(VEK_STAGE_DIR "/Skin");
  CMessageWindow::Instance();
  SceneConfig().requestBase.Set("http://127.0.0.1:9");
  // False here means that the data could not be set up. No window has been opened by then and
  // whenShown is not called.
  if (!PrepareEssayData()) return false;
  if (scene == "essay-list") {
    ShowList(whenShown);
  } else {
    ShowPractice(scene, whenShown);
  }
  return true;
}
