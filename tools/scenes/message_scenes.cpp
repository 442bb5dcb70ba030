#include "tools/scenes/message_scenes.h"

#include "client/frame/confirm_frame.h"
#include "client/frame/info_frame.h"
#include "client/frame/loading_frame_wnd.h"
#include "client/frame/warning_frame_wnd.h"
#include "client/scoring/score_error_text.h"
#include "platform/dui/dui.h"
#include "tools/scenes/scene_frame.h"

using namespace DuiLib;

namespace {

constexpr DWORD kOverlapped = 0x10CF0000;  // WS_VISIBLE | WS_OVERLAPPEDWINDOW, as the openers use
constexpr DWORD kPopup = 0x96C80000;       // the info box's pop-up style

// The parent: a plain page of the size of the client's main window.
const char kParentLayout[] = R"(<Window size="960,630">
  <Font id="0" name="Noto Sans CJK SC" size="16" default="true"/>
  <VerticalLayout bkcolor="#FFF4F6FA">
    <HorizontalLayout height="56" bkcolor="#FF00CF69">
      <Label text="英语听说练习" textcolor="#FFFFFFFF" padding="24,0,0,0"/>
    </HorizontalLayout>
    <Text text="Unit 3 · 第三单元  Listen and repeat." textcolor="#FF333333" padding="24,24,24,0" height="60"/>
    <Control/>
  </VerticalLayout>
</Window>)";

// The parent, gone with its window.
class ParentFrame : public SceneFrame {
 public:
  using SceneFrame::SceneFrame;
  void OnFinalMessage(HWND) override { delete this; }
};

// x = parent left + parent width / 2 - own width / 2, y = parent bottom - 80.
void PlaceAtBottom(HWND window, HWND parent) {
  RECT own{}, base{};
  ::GetWindowRect(window, &own);
  ::GetWindowRect(parent, &base);
  ::SetWindowPos(window, nullptr, base.left + (base.right - base.left) / 2 - (own.right - own.left) / 2,
                 base.bottom - 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

}  // namespace

const std::vector<std::string>& MessageSceneNames() {
  static const std::vector<std::string> names = {"loading",     "loading-text", "warning",         "toast",
                                                 "score-error", "info",         "info-titled",     "confirm",
                                                 "confirm-compact", "message-box", "question-box"};
  return names;
}

bool ShowMessageScene(const std::string& scene, const std::function<void(HWND)>& whenShown) {
  bool known = false;
  for (const std::string& name : MessageSceneNames()) known |= name == scene;
  if (!known) return false;
  CPaintManagerUI::SetResourcePath(VEK_STAGE_DIR "/Skin");

  auto* parent = new ParentFrame(kParentLayout);
  HWND owner = parent->Create(nullptr, "Vek scene: parent", WS_POPUP | WS_VISIBLE, 0, 80, 60, 960, 630);
  whenShown(owner);
  if (scene == "message-box" || scene == "question-box") {
    // A message box of the client over its owner (the desktop's dialog, modal to the owner): the
    // mock test's "no items" error, or a yes/no question. Shown once the owner is up; the box's
    // own loop keeps the scene's messages flowing.
    static bool question = false;
    question = scene == "question-box";
    ::SetTimer(owner, 1, 200, [](HWND hwnd, UINT, UINT_PTR id, DWORD) {
      ::KillTimer(hwnd, id);
      if (question) {
        ::MessageBox(hwnd, "There was an unexpected error:\n\nWould you like to save a diagnostic file?", "Vek", MB_YESNO);
      } else {
        ::MessageBox(hwnd, "未获取到试题数据", "", MB_OK | MB_ICONERROR);
      }
    });
    return true;
  }

  FrameSkeleton* frame = nullptr;
  const char* title = "";
  DWORD style = kOverlapped;
  int width = 0, height = 0;
  if (scene == "loading" || scene == "loading-text") {
    auto* loading = new CLoadingFrameWnd;
    if (scene == "loading-text") loading->SetText(283, 155, "配音视频合成中, 请稍候...");
    frame = loading;
    title = "LoadingFrameWnd";
  } else if (scene == "warning" || scene == "toast") {
    const std::string text = scene == "warning" ? "提交成功，我们将尽快处理" : "3道题已加入错题本";
    const int kind = scene == "warning" ? 2 : 3;
    frame = new CWarningFrameWnd(text, kind, 600000);
    title = "WarningFrame";
    width = 12 * 20 + 137;  // the width the opener gives a text of 12 characters
    height = scene == "warning" ? 100 : 46;
    if (scene == "toast") width = 9 * 20 + 137;
  } else if (scene == "score-error") {
    // An answer without a score: the longest message of its code, at the width the opener gives
    // it (20 a character and 137).
    const std::string text = ScoreErrorText(28683).str();
    frame = new CWarningFrameWnd(text, 0, 600000);
    title = "WarningFrame";
    int characters = 0;
    for (const unsigned char c : text) characters += (c & 0xC0) != 0x80;
    width = characters * 20 + 137;
    height = 100;
  } else if (scene == "info" || scene == "info-titled") {
    auto* info = new CInfoFrame(scene == "info" ? 0 : 1);
    info->SetTexts("{g 1}网络异常, 请检查网络后重试{/g}", scene == "info" ? "确定" : "我知道了");
    frame = info;
    title = "提示";
    style = kPopup;
  } else {
    auto* confirm = new CConfirmFrame;
    confirm->SetMessage("{g 1}录音上传中...{/g}");
    confirm->SetOkText("再等一会");
    confirm->SetCancelText("马上退出");
    confirm->SetOkLook(1);
    confirm->SetCancelLook(0);
    confirm->SetMode(scene == "confirm" ? 0 : 1);
    frame = confirm;
    title = "NorvaneVek";
    width = 960;
    height = 630;
  }
  HWND hwnd = frame->Create(owner, title, style, 0, 0, 0, width, height);
  if (scene == "toast") {
    PlaceAtBottom(hwnd, owner);
  } else {
    frame->CenterWindow();
  }
  frame->ShowWindow(true, true);
  whenShown(hwnd);
  return true;
}
