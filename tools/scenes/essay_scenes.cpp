#include "tools/scenes/essay_scenes.h"

#include <stdlib.h>

#include "client/core/common_util.h"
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
#include "tools/scenes/scene_frame.h"

using namespace DuiLib;

namespace {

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

class EssayListScene : public SceneFrame {
 public:
  using SceneFrame::SceneFrame;
  void OnFinalMessage(HWND) override {
    delete controller;
    delete this;
  }
  CEssayWndController* controller = nullptr;
};

bool PrepareEssayData() {
  char tmpl[] = "/tmp/vekessaysceneXXXXXX";
  if (::mkdtemp(tmpl) == nullptr) return false;
  const std::string dir = tmpl;
  std::string db;
  if (!win::ReadFileBytes(VEK_STAGE_DIR "/localdata/VEK.db", &db)) return false;
  win::CreateDirectories(dir + "/localdata");
  if (!win::WriteFileBytes(dir + "/localdata/VEK.db", db)) return false;
  win::CreateDirectories(dir + "/Log");
  SetLogFolder(dir + "/Log");
  CBaseOpr::SetAppDirectoryForTest(dir);
  CCommonUtil::SetAppDirectoryForTest(dir.c_str());
  VekGlobal::InitCore();
  CCommonUtil::SetDataFolder((dir + "/Data").c_str());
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
    row.Order = ++order;
    EssayTbl::AddEssay(row);
    EssayTbl::UpdateDraft(e.id, e.draft);
  }
  for (const char* child : {"k1", "k2"}) {
    EssayRow row;
    row.EssayID = child;
    row.Desc = "topic";
    EssayTbl::SaveEssayChild(row);
  }
  return true;
}

void ShowList(const std::function<void(HWND)>& whenShown) {
  auto* frame = new EssayListScene(kListLayout);
  HWND hwnd = frame->Create(nullptr, ProductTexts::BareName().GetString(), kOverlapped, 0, 80, 60, 960, 630);
  frame->controller = new CEssayWndController(&frame->pm);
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
  p.HasChild = 1;
  p.ChildIDList = "k1,k2";
  p.ActiveChildID = "k1";
  if (scene == "essay-prac-result") p.SeqID = "s1";
  auto* frame = new CEssayPraticeFrame;
  frame->SetParam(p);
  frame->SetOpenOnResult(scene == "essay-prac-result" ? 1 : 0);
  HWND hwnd = frame->Create(nullptr, ProductTexts::PageTitle("-作文题").GetString(), kOverlapped, 0, 60, 40, 1000, 680);
  if (scene == "essay-prac") {
    frame->ShowUnderPanel(1);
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
  for (const std::string& name : EssaySceneNames()) known |= name == scene;
  if (!known) return false;
  CPaintManagerUI::SetResourcePath(VEK_STAGE_DIR "/Skin");
  CMessageWindow::Instance();
  CSrvInterface::SetCachedServerName("http://127.0.0.1:9");
  if (!PrepareEssayData()) return false;
  if (scene == "essay-list") {
    ShowList(whenShown);
  } else {
    ShowPractice(scene, whenShown);
  }
  return true;
}
