#include "tools/scenes/write_scenes.h"

#include "client/core/product_texts.h"
#include "client/practice/Write/limit_reached_frame.h"
#include "platform/dui/dui.h"
#include "tools/scenes/scene_frame.h"

using namespace DuiLib;

namespace {

constexpr DWORD kPopup = 0x96C80000;  // the factory's pop-up with a dialog frame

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

}  // namespace

const std::vector<std::string>& WriteSceneNames() {
  static const std::vector<std::string> names = {"limit-reached"};
  return names;
}

bool ShowWriteScene(const std::string& scene, const std::function<void(HWND)>& whenShown) {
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
