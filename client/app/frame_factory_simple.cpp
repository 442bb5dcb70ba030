// The small frames without logic of their own, one row each: what is handed over, under which
// title, owner, style and size the window is made, where it is placed and how it runs.
#include <map>

#include "client/app/frame_factory.h"
#include "client/core/product_texts.h"
#include "client/core/window_openers_front.h"
#include "platform/dui/dui.h"

using namespace DuiLib;

namespace {

enum class Title { Short, Bare, Fixed, Product };  // Product: product name + text
enum class Owner { Given, Main, None };
enum class Run { Nothing, Modal, ShowActivate, Hide, ShowNoActivate };
enum Place : unsigned { kAsCreated = 0, kCentre = 1, kOwnerRect = 2, kAtXY = 4 };

struct Call {
  HWND owner;
  const std::vector<std::string>& texts;
  const std::vector<int>& numbers;
  const std::shared_ptr<void>& object;
  std::string Text(std::size_t i) const { return i < texts.size() ? texts[i] : std::string(); }
  int Number(std::size_t i) const { return i < numbers.size() ? numbers[i] : 0; }
};

struct Row {
  const char* frameClass;
  Title title;
  const char* titleText;
  Owner owner;
  DWORD style;
  DWORD exStyle;
  int width, height;
  unsigned place;
  Run run;
  FrameArgs (*args)(const Call&);
};

FrameArgs None(const Call&) { return {}; }
FrameArgs Texts(const Call& c) {
  FrameArgs a;
  for (const std::string& t : c.texts) a.Add(t);
  return a;
}
FrameArgs Text1(const Call& c) { return FrameArgs::Of(c.Text(0)); }

const std::map<std::string, Row>& Rows() {
  using namespace frame_styles;
  static const auto* rows = new std::map<std::string, Row>{
      {"ShowAnnouncement", {"CAnnouncementFrame", Title::Fixed, "下发消息", Owner::Given, kPopup, WS_EX_TOPMOST, 0, 0,
                            kCentre, Run::Modal,
                            [](const Call& c) { return FrameArgs::Of(c.Number(0) != 0, c.Text(0), c.Text(1)); }}},
      {"ShowScoreTip", {"CScoreTipFrameWnd", Title::Short, "", Owner::Given, kOverlapped, 0, 800, 572, kCentre,
                        Run::Modal, None}},
      {"ShowScoreRank", {"CScoreRankFrame", Title::Short, "", Owner::Given, kOverlapped, 0, 0, 0, kCentre, Run::Modal,
                         Texts}},
      {"ShowScoreResult", {"CScoreResultFrame", Title::Short, "", Owner::Given, kOverlapped, 0, 0, 0, kAsCreated,
                           Run::Modal, [](const Call& c) {
                             return FrameArgs::Of(c.owner, c.Number(0), c.Number(1), c.Number(2), c.Number(3),
                                                  c.Number(4));
                           }}},
      {"ShowUploadLog", {"CUploadLogFrameWnd", Title::Short, "", Owner::Given, kOverlapped, 0, 0, 0, kCentre,
                         Run::Modal, None}},
      {"ShowAppConfig", {"CAppConfigFrame", Title::Short, "", Owner::Main, kOverlapped, 0, 0, 0, kCentre, Run::Modal,
                         None}},
      {"ShowTransGuide", {"CTransGuideFrame", Title::Short, "", Owner::Given, kOverlapped, 0, 0, 0, kCentre,
                          Run::Modal, None}},
      {"ShowEngineConfig", {"CEngineConfigFrame", Title::Product, "-练习模式", Owner::Main, kOverlapped, 0, 0, 0,
                            kCentre, Run::Modal, None}},
      {"ShowDifficultyRate", {"CDifficultRateFrame", Title::Short, "", Owner::Given, kOverlapped, 0, 0, 0, kCentre,
                              Run::Modal, None}},
      {"ShowWordSetting", {"CWordSettingFrame", Title::Short, "", Owner::Given, kOverlapped, 0, 0, 0, kCentre,
                           Run::Modal, None}},
      {"ShowWordPracSetting", {"CWordPracSettingFrame", Title::Short, "", Owner::Given, kOverlapped, 0, 0, 0, kCentre,
                               Run::Modal, [](const Call& c) { return FrameArgs::Of(c.Number(0), c.Number(1)); }}},
      {"ShowWordSel", {"CWordSelFrame", Title::Short, "", Owner::Given, kOverlapped, 0, 0, 0, kCentre, Run::Modal,
                       None}},
      {"ShowWordTip", {"CWordTipFrame", Title::Short, "", Owner::Given, kOverlapped, 0, 0, 0, kAsCreated,
                       Run::ShowActivate, [](const Call& c) { return FrameArgs::Of(c.owner, c.object); }}},
      {"ShowItemSelect", {"CItemSelectFrame", Title::Bare, "", Owner::Given, kOverlapped, 0, 0, 0, kCentre, Run::Modal,
                          [](const Call& c) { return FrameArgs::Of(c.object); }}},
      {"ShowTips", {"CTipsFrame", Title::Short, "", Owner::Given, kPopup, 0, 0, 0, kAtXY, Run::ShowNoActivate,
                    Texts}},
      {"ShowNote", {"CNoteWnd", Title::Short, "", Owner::Given, kHiddenOverlapped, 0, 0, 0, kAtXY, Run::ShowActivate,
                    [](const Call& c) {
                      return FrameArgs::Of(c.Number(0), c.Number(1), c.Number(2), c.Number(3), c.owner, c.Text(0),
                                           c.Text(1));
                    }}},
      {"CreateBoardFrame", {"CBoardFrame", Title::Fixed, "挡板", Owner::Given, kPopup, 0, 0, 0, kOwnerRect,
                            Run::Nothing, None}},
      {"ShowDistrictSelect", {"CDistrictSelectFrame", Title::Short, "", Owner::Given, kPopup, 0, 0, 0, kAsCreated,
                              Run::Nothing,
                              [](const Call& c) { return FrameArgs::Of(c.Text(0), c.Text(1), c.object); }}},
      {"OpenEduExtLogin", {"CEduExtLoginFrame", Title::Short, "", Owner::None, kOverlapped, 0, 0, 0, kCentre,
                           Run::ShowActivate,
                           [](const Call& c) { return FrameArgs::Of(c.owner, c.Text(0), c.Text(1)); }}},
      {"ShowUpgradeStuInfo", {"CUpgradeStuInfoFrame", Title::Fixed, "更新学生信息框", Owner::Given, kOverlapped, 0, 0,
                              CW_USEDEFAULT, kCentre, Run::Nothing, Texts}},
      {"ShowPrivacy", {"CPrivacyWnd", Title::Product, "-隐私政策", Owner::None, kOverlapped, 0, 0, 0, kOwnerRect,
                       Run::Hide, [](const Call& c) { return FrameArgs::Of(c.Text(0), c.Number(0)); }}},
      {"ShowComplain", {"CComplainFrameWnd", Title::Product, "-投诉建议", Owner::Given, kOverlapped, 0, 0, 0,
                        kOwnerRect | kCentre, Run::Hide, Text1}},
      {"ShowIdentify", {"CIdentifyFrameWnd", Title::Product, "-实名认证", Owner::Given, kOverlapped, 0, 0, 0,
                        kOwnerRect | kCentre, Run::Hide, Text1}},
      {"ShowComment", {"CCommentFrameWnd", Title::Product, "-投诉建议", Owner::Given, kOverlapped, 0, 0, 0,
                       kOwnerRect | kCentre, Run::Hide, Text1}},
      {"ShowCustomerService", {"CCustomerServiceFrame", Title::Bare, "", Owner::None, kOverlapped, 0, 0, 0, kCentre,
                               Run::Nothing, None}},
      {"ShowJKReport", {"CJKReportFrame", Title::Bare, "", Owner::None, kOverlapped, 0, 0, 0, kCentre, Run::Nothing,
                        [](const Call& c) { return FrameArgs::Of(c.Number(0)); }}},
      {"ShowStudyInfoItem", {"CStudyInfoItemFrame", Title::Short, "", Owner::Given, kOverlapped, 0, 1280, 1024,
                             kCentre, Run::ShowActivate, Texts}},
      {"CreateMessageFrame", {"CMessageFrame", Title::Short, "", Owner::Given, kOverlapped, 0, 0, 0, kAsCreated,
                              Run::Nothing, None}},
      {"CreateRemarkWnd", {"CRemarkWnd", Title::Short, "", Owner::Given, kPopup, 0, 0, 0, kCentre, Run::Hide, None}},
      {"ShowLimitReached", {"CLimitReachedFrame", Title::Short, "", Owner::Given, kPopup, 0, 0, 0, kCentre,
                            Run::Nothing, None}},
      {"ShowLevelTips", {"CLevelTipsFrame", Title::Product, "", Owner::Given, kOverlapped, 0, 0, 0, kCentre,
                         Run::Modal, None}},
      {"ShowStudyInfoList", {"CStudyInfoListFrame", Title::Product, "", Owner::None, kOverlapped, 0, 0, 0, kCentre,
                             Run::ShowActivate, None}},
  };
  return *rows;
}

std::string TitleOf(const Row& row) {
  switch (row.title) {
    case Title::Short: return ProductTexts::ShortName().str();
    case Title::Bare: return ProductTexts::BareName().str();
    case Title::Product: return ProductTexts::PageTitle(row.titleText).str();
    case Title::Fixed: break;
  }
  return row.titleText;
}

}  // namespace

int CFrameFactory::ShowSimple(const std::string& opener, HWND owner, const std::vector<std::string>& texts,
                              const std::vector<int>& numbers, const std::shared_ptr<void>& object,
                              CWindowWnd** frame, HWND* window) {
  auto it = Rows().find(opener);
  if (it == Rows().end()) return -1;
  const Row& row = it->second;
  const Call call{owner, texts, numbers, object};
  FrameRequest r;
  r.frameClass = row.frameClass;
  r.args = row.args(call);
  r.owner = row.owner == Owner::Given ? owner : row.owner == Owner::Main ? MainWindow() : nullptr;
  r.title = TitleOf(row);
  r.style = row.style;
  r.exStyle = row.exStyle;
  r.width = row.width;
  r.height = row.height;
  if (row.place & kOwnerRect) {
    RECT base{};
    if (owner != nullptr && ::GetWindowRect(owner, &base)) {
      r.x = base.left;
      r.y = base.top;
      r.width = base.right - base.left;
      r.height = base.bottom - base.top;
    }
  }
  if (row.place & kAtXY) {
    r.x = call.Number(opener == "ShowNote" ? 2 : 0);
    r.y = call.Number(opener == "ShowNote" ? 3 : 1);
  }
  MadeFrame made = CreateFrame(r);
  if (made.window == nullptr) return -1;
  HWND hwnd = made.window->GetHWND();
  if (row.place & kCentre) made.window->CenterWindow();
  if (row.place & kAtXY) ::SetWindowPos(hwnd, nullptr, r.x, r.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (frame != nullptr) *frame = made.window;
  if (window != nullptr) *window = hwnd;
  switch (row.run) {
    case Run::Modal: return static_cast<int>(made.window->ShowModal());
    case Run::ShowActivate: made.window->ShowWindow(true, true); break;
    case Run::Hide: made.window->ShowWindow(false, false); break;
    case Run::ShowNoActivate: ::ShowWindow(hwnd, SW_SHOWNOACTIVATE); break;
    case Run::Nothing: break;
  }
  return 0;
}

int CFrameFactory::ShowScoreBestTips(HWND parent, int tipValue, double score, bool better) {
  FrameRequest r;
  r.frameClass = "CScoreBestTipsFrame";
  r.args = FrameArgs::Of(parent, tipValue, score, better);
  r.owner = parent;
  r.title = ProductTexts::BareName().str();
  r.style = frame_styles::kOverlapped;
  MadeFrame made = CreateFrame(r);
  if (made.window == nullptr) return -1;
  made.window->ShowWindow(false, false);
  return static_cast<int>(made.window->ShowModal());
}

void CFrameFactory::ShowTranslationGuide(HWND parent) { WindowOpeners(this).ShowTransGuide(parent); }
