#include "tools/scenes/dialog_scenes.h"

#include "client/core/window_openers_front.h"
#include "client/db/resource_rows.h"
#include "client/dialogs/app_config_frame.h"
#include "client/dialogs/examine_resume_frame.h"
#include "client/dialogs/info_frames.h"
#include "client/dialogs/loading_score_wnd.h"
#include "client/dialogs/popup_frames.h"
#include "client/account/disclaimer_frame.h"
#include "client/account/district_select_frame.h"
#include "client/dialogs/settings_frames.h"
#include "client/dialogs/sound_test_frame_wnd.h"
#include "client/dialogs/upload_log_frame.h"
#include "client/dialogs/voice_test_mic_wnd.h"
#include "client/account/me_info_frame.h"
#include "client/core/reference_lists.h"
#include "client/core/signed_in_session.h"
#include "client/core/window_messages.h"
#include "client/exam/pprcheck_frame.h"
#include "client/mainframe/update_prompt.h"
#include "client/popups/tips_popups.h"
#include "client/popups/webview_font_frame.h"
#include "platform/dui/dui.h"
#include "platform/win/copydata.h"
#include "platform/win/geometry.h"
#include "tools/scenes/scene_frame.h"

using namespace DuiLib;

namespace {

constexpr DWORD kOverlapped = 0x10CF0000;  // WS_VISIBLE | WS_OVERLAPPEDWINDOW, as the openers use

const char kParentLayout[] = R"(<Window size="960,630">
  <Font id="0" name="Noto Sans CJK SC" size="16" default="true"/>
  <VerticalLayout bkcolor="#FFF4F6FA">
    <HorizontalLayout height="56" bkcolor="#FF00CF69">
      <Label text="英语听说练习" textcolor="#FFFFFFFF" padding="24,0,0,0"/>
    </HorizontalLayout>
    <Control/>
  </VerticalLayout>
</Window>)";

// The translation guide's parent: an item window at its own size on the start screen of a paper,
// the question on the white page and the paper's name on the card under it (a card of its own,
// Examine\ExamineUnderBrowserLayout's), where the item window has them.
const char kItemPageLayout[] = R"(<Window size="1024,700">
  <Font id="0" name="Noto Sans CJK SC" size="14" default="true"/>
  <Font id="1" name="DejaVu Sans" size="26"/>
  <Font id="2" name="Noto Sans CJK SC" size="16" bold="true"/>
  <VerticalLayout bkcolor="#FFF3F5F8">
    <HorizontalLayout height="48" bkcolor="#FF00B860">
      <Label text="中考听说模拟考试（一）" font="2" textcolor="#FFFFFFFF" padding="16,0,0,0"/>
    </HorizontalLayout>
    <HorizontalLayout>
      <VerticalLayout width="200" bkcolor="#FFFFFFFF" inset="12,8,8,8">
        <Label text="题目列表" font="2" height="32" textcolor="#FF323232"/>
        <Label text="模仿朗读" height="36" textcolor="#FF333333"/>
        <Label text="朗读短文" height="36" textcolor="#FF333333"/>
      </VerticalLayout>
      <VerticalLayout bkcolor="#FFFFFFFF" padding="12,12,12,0" inset="36,24,36,0">
        <Label text="中考听说模拟考试（一）" height="28" textcolor="#FF999999"/>
        <Label text="听录音, 模仿朗读。" height="32" textcolor="#FF00B860"/>
        <Text text="Reading is a good way to learn about the world." font="1" height="96" padding="0,16,0,0"
              textcolor="#FF333333"/>
        <Control/>
        <VerticalLayout height="150" padding="0,8,0,24" inset="20,12,20,12" bkcolor="#FFF2FBF6"
                        bordercolor="#FFD8F5E6" bordersize="1" borderround="6,6">
          <Label text="中考听说模拟考试（一）" font="2" height="28" textcolor="#FF333333"/>
        </VerticalLayout>
      </VerticalLayout>
    </HorizontalLayout>
    <HorizontalLayout height="64"/>
  </VerticalLayout>
</Window>)";

class ParentFrame : public SceneFrame {
 public:
  using SceneFrame::SceneFrame;
  void OnFinalMessage(HWND) override { delete this; }
};

// The paper check window in the middle of a run: two numbers typed, the second paper under test,
// the tally after three answers and one missing file.
void ShowPaperCheckScene(const std::function<void(HWND)>& whenShown) {
  auto* frame = new CPPRCheckFrame(WindowOpeners(), JobServices::Requests(), nullptr, nullptr, nullptr);  // no run starts
  HWND hwnd = frame->Create(nullptr, "PPRCheck", kOverlapped, 0, 80, 60, 800, 409);
  if (CControlUI* list = frame->PaintManager().FindControl("paperlist")) list->SetText("881\n882");
  if (CControlUI* check = frame->PaintManager().FindControl("check")) check->SetEnabled(false);
  ::SendMessage(hwnd, 11025, 0, 3);
  ::SendMessage(hwnd, 11029, 0, 0);
  for (const char* code : {"0", "0", "6"}) {
    win::SendCopyDataText(hwnd, std::string(R"({"id":"SCORE_1_20261217120000001","task":"resultmark","content":{"msgcode":")") +
                                    code + R"(","msgstr":"","resultxml":""}})");
  }
  ::SendMessage(hwnd, 11024, reinterpret_cast<WPARAM>(new CString("[2/2] Paper Two (882) 评分中...")), 0);
  frame->ShowWindow(true, true);
  whenShown(hwnd);
}

}  // namespace

const std::vector<std::string>& DialogSceneNames() {
  static const std::vector<std::string> names = {"resume",     "disclaimer",    "district",   "me-info", "loading-score",
                                                 "settings",   "engine-config", "upload-log", "update",  "app-config",
                                                 "about",      "copyright",     "trans-guide", "difficulty", "announcement",
                                                 "font-menu",  "import-progress", "wrongbook-tip", "wrongbook-fixed",
                                                 "info-list", "pprcheck", "sound-test", "headset-test"};
  return names;
}

bool ShowDialogScene(const std::string& scene, const std::function<void(HWND)>& whenShown) {
  bool known = false;
  for (const std::string& name : DialogSceneNames()) known |= name == scene;
  if (!known) return false;
  CPaintManagerUI::SetResourcePath(VEK_STAGE_DIR "/Skin");
  // The paper check window is the check mode's only window: no parent.
  if (scene == "pprcheck") {
    ShowPaperCheckScene(whenShown);
    return true;
  }

  // The mock test's headset test (the UT look) as its opener makes it: the main window's rectangle,
  // the main window standing centred on the screen.
  if (scene == "headset-test") {
    const RECT mainAt = win::CentredInWorkArea(win::WorkAreaRect(), 960, 630);
    auto* voice = new CWndExamineVoiceTestUT("", "", "", "");
    HWND hwnd = voice->Create(nullptr, "Vek scene: headset test", kOverlapped, 0, mainAt.left, mainAt.top, 960, 630);
    voice->ShowWindow(true, true);
    whenShown(hwnd);
    return true;
  }
  // The sound test as the menu opens it over the main window standing centred on the screen.
  if (scene == "sound-test") {
    auto* main = new ParentFrame(kParentLayout);
    const RECT mainAt = win::CentredInWorkArea(win::WorkAreaRect(), 960, 630);
    HWND mainWindow = main->Create(nullptr, "Vek scene: main window", WS_POPUP | WS_VISIBLE, 0, mainAt.left,
                                   mainAt.top, 960, 630);
    whenShown(mainWindow);
    auto* dialog = new CSoundTestFrameWnd(WindowOpeners());
    HWND hwnd = dialog->Create(mainWindow, "SoundTestWnd", WS_OVERLAPPEDWINDOW, 0, 0, 0, 960, 560);
    CSoundTestFrameWnd::PlaceOn(hwnd, mainAt);
    dialog->ShowWindow(true, true);
    whenShown(hwnd);
    return true;
  }
  const bool itemPage = scene == "trans-guide";
  auto* parent = new ParentFrame(itemPage ? kItemPageLayout : kParentLayout);
  HWND owner = parent->Create(nullptr, "Vek scene: parent", WS_POPUP | WS_VISIBLE, 0, 80, 60, itemPage ? 1024 : 960,
                              itemPage ? 700 : 630);
  whenShown(owner);

  FrameSkeleton* frame = nullptr;
  if (scene == "resume") {
    auto* resume = new CExamineResumeFrame;
    resume->SetMessage("上次完成40%, 是否继续?");  // as the practice's resume question words it
    frame = resume;
  } else if (scene == "disclaimer") {
    // The free practice's page, whose text wraps onto a second line.
    frame = new CDisclaimerFrame("exam", 1);
  } else if (scene == "district") {
    static const ReferenceLists& lists = *new ReferenceLists;  // the scenes' run: no lists read
    frame = new CDistrictSelectFrame(lists, "440000", "440300");
  } else if (scene == "me-info") {
    static const SignedInSessionRecord& session = *new SignedInSessionRecord;  // the scenes' run: none signed in
    frame = new CMeInfoFrame(session, WindowOpeners());
  } else if (scene == "settings") {
    frame = new CSettingFrameWnd;
  } else if (scene == "engine-config") {
    static EngineChoiceRecord& engineChoice = *new EngineChoiceRecord;  // the scenes' run: the local host
    static ScoreRouteRecord& route = *new ScoreRouteRecord;  // the scenes' run: through the host
    frame = new CEngineConfigFrame(engineChoice, &route);
  } else if (scene == "upload-log") {
    static const MachineFactsRecord& facts = *new MachineFactsRecord;  // the scenes' machine: the defaults
    static const ProgramConfigRecord& config = *new ProgramConfigRecord;  // the scenes' run: no version
    // The scenes send nothing.
    frame = new CUploadLogFrameWnd(facts, WindowOpeners(), config, JobServices::Requests());
  } else if (scene == "update") {
    frame = new CWndUpdateFrame(false, nullptr);
  } else if (scene == "app-config") {
    static EngineChoiceRecord& engineChoice = *new EngineChoiceRecord;  // the scenes' run: the local host
    static ScoreRouteRecord& route = *new ScoreRouteRecord;  // the scenes' run: through the host
    // The scenes send nothing and open no update window.
    frame = new CAppConfigFrame(engineChoice, &route, WindowOpeners(), JobServices::Requests(), nullptr);
  } else if (scene == "about") {
    static const ProgramConfigRecord& config = *new ProgramConfigRecord;  // the scenes' run: no version
    frame = new CAboutVekFrameWnd(WindowOpeners(), config);
  } else if (scene == "copyright") {
    frame = new CCopyrightFrame;
  } else if (scene == "trans-guide") {
    frame = new CTransGuideFrame;
  } else if (scene == "font-menu") {
    static const ProgramConfigRecord& config = *new ProgramConfigRecord;  // the scenes' run: its zoom memo
    frame = new CWebViewFontConfigFrame(owner, &config);
  } else if (scene == "import-progress") {
    frame = new CWndProgreeBar(20);
  } else if (scene == "wrongbook-tip") {
    frame = new CWrongbookTipFrame;
  } else if (scene == "wrongbook-fixed") {
    frame = new CWrongbookFixRespFrame(true);
  } else if (scene == "info-list") {
    frame = new CWndInfoList({"Unit 1 听力训练", "Unit 2 口语练习", "期中模拟考试 (二)"});
  } else if (scene == "difficulty") {
    frame = new CDifficultRateFrame;
  } else if (scene == "announcement") {
    frame = new CAnnouncementFrame(true, "系统公告",
                                   "寒假期间作业照常布置, 请同学们按时完成练习。\n如有问题请联系老师或客服。");
  } else {
    frame = new CLoadingScoreWnd("set1", "", owner, false, WindowOpeners(), JobServices::Scores(),
                                 ResourceRows::Of(nullptr));
  }
  HWND hwnd = frame->Create(owner, scene.c_str(), kOverlapped, 0, 0, 0, 0, 0);
  frame->CenterWindow();
  frame->ShowWindow(true, true);
  // The import window with 8 of its 20 items imported, its bar part filled.
  if (scene == "import-progress") {
    for (int i = 0; i < 8; ++i) ::PostMessage(hwnd, WM_ITEM_IMPORTED, 0, 0);
  }
  whenShown(hwnd);
  return true;
}
