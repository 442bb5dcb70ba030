// The window factory's question, progress and anchored openers: retry of a download, resume of
// a practice, the import progress and failures, the account window, the font settings, the
// wrong-answer book tips, the overlay and the video player.
#include <cstdio>

#include "client/frame/trans_layout_frame.h"
#include "client/app/frame_factory.h"
#include "client/app/paper_readiness.h"
#include "client/core/product_texts.h"
#include "client/core/window_openers_front.h"
#include "client/db/tbl_opr.h"
#include "client/server/net_check.h"
#include "platform/dui/dui.h"

using namespace DuiLib;

namespace {

HWND HandleOf(const MadeFrame& made) { return made.window != nullptr ? made.window->GetHWND() : nullptr; }

RECT WindowRect(HWND window) {
  RECT r{};
  if (window == nullptr || !::GetWindowRect(window, &r)) r = RECT{0, 0, 0, 0};
  return r;
}

// x = owner.left + anchor centre - own width / 2, y = owner.top + anchor.bottom + gap.
POINT BelowAnchor(HWND owner, const RECT& anchor, HWND own, int gap) {
  const RECT base = WindowRect(owner);
  const RECT self = WindowRect(own);
  return POINT{base.left + anchor.left + (anchor.right - anchor.left) / 2 - (self.right - self.left) / 2,
               base.top + anchor.bottom + gap};
}

void EnsureTransLayoutMaker(FrameMakers& makers) {
  if (makers.IsRegistered("CTransLayoutFrameWnd")) return;
  makers.Register("CTransLayoutFrameWnd", [](const FrameArgs&) {
    auto* frame = new CTransLayoutFrameWnd;
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

}  // namespace

const PaperReadiness& CFrameFactory::PaperReadinessOrNone() const {
  static const PaperReadiness none;
  return readiness_ != nullptr ? *readiness_ : none;
}

bool CFrameFactory::AskRetryDownload(HWND owner, const std::string& paperId) {
  const PaperReadiness& readiness = PaperReadinessOrNone();
  const bool packageMissing = readiness.PackageMissing(paperId);
  if (!packageMissing && !readiness.FolderMissing(paperId)) return true;
  // A present package that is not unpacked goes to the download window, which unpacks it. The
  // windows are this factory's own.
  const WindowOpeners own(this);
  if (packageMissing && !CNetCheck::CheckNetworkWithTip(own, Network())) return false;
  for (;;) {
    const int code = own.ShowDownload(owner, paperId);
    if (code == 0 || code == 1) {
      own.CloseTransLayoutFrame();
      return code == 0;
    }
    const char* text = code == -1 ? "{g 1}下载失败, 请重试{/g}" : code == -2 ? "{g 1}解压失败, 请重试{/g}" : "";
    if (own.ShowConfirm(owner, text, "重试", "取消", 0, 1, 0) != 1) {
      own.CloseTransLayoutFrame();
      return false;
    }
  }
}

int CFrameFactory::ShowImportProgress(const std::vector<std::string>& files, HWND* window) {
  FrameRequest r;
  r.frameClass = "CWndProgreeBar";
  r.args = FrameArgs::Of(files);
  r.owner = MainWindow();
  r.title = "正在导入";
  r.style = frame_styles::kPopup;
  MadeFrame made = CreateFrame(r);
  if (window != nullptr) *window = HandleOf(made);
  if (made.window == nullptr) return -1;
  made.window->CenterWindow();
  return static_cast<int>(made.window->ShowModal());
}

int CFrameFactory::ShowImportFailList(const std::vector<std::string>& list) {
  FrameRequest r;
  r.frameClass = "CWndInfoList";
  r.args = FrameArgs::Of(std::vector<std::string>(list));
  r.owner = MainWindow();
  r.title = "导入失败";
  r.style = frame_styles::kPopup;
  MadeFrame made = CreateFrame(r);
  if (made.window == nullptr) return -1;
  made.window->CenterWindow();
  return static_cast<int>(made.window->ShowModal());
}

std::string CFrameFactory::AskResumePractice(const std::string& paperId, int& mode, const std::string& homeworkId) {
  std::string answer = "no";
  mode = 3;
  const double rate = PaperReadinessOrNone().AnsweredRate(paperId, homeworkId,
                                                          tables_ != nullptr && tables_->HomeworkTables());
  if (!(rate > 0.0001 && rate < 99.9999)) return answer;
  int result = 1;
  if (!CTblOpr::getHomeworkExam(homeworkId.c_str())) {
    char question[128];
    std::snprintf(question, sizeof question, "上次完成%.0lf%%, 是否继续?", rate);
    FrameRequest r;
    r.frameClass = "CExamineResumeFrame";
    r.args = FrameArgs::Of(std::string(question), homeworkId);
    r.owner = MainWindow();
    r.title = ProductTexts::ShortName().str();
    r.style = frame_styles::kOverlapped;
    r.width = 252;
    r.height = 285;
    MadeFrame made = CreateFrame(r);
    if (made.window == nullptr) return answer;
    made.window->CenterWindow();
    result = static_cast<int>(made.window->ShowModal());
  }
  if (result == -1) return "cancel";
  if (result == 1) {
    answer = "yes";
    const int last = CTblOpr::getLastSelectMode(paperId.c_str(), homeworkId.c_str());
    mode = last != 0 ? last : 3;
  }
  return answer;
}

HWND CFrameFactory::ShowMeInfo(HWND owner, CControlUI* anchor) {
  FrameRequest r;
  r.frameClass = "CMeInfoFrame";
  r.style = frame_styles::kPopup;
  if (anchor != nullptr) {
    MadeFrame made = CreateFrame(r);
    if (made.window == nullptr) return nullptr;
    made.window->ShowWindow(true, true);
    const POINT at = BelowAnchor(owner, anchor->GetPos(), HandleOf(made), 0);
    ::SetWindowPos(HandleOf(made), HWND_TOPMOST, at.x, at.y, 0, 0, SWP_NOSIZE);
    return HandleOf(made);
  }
  r.owner = owner;
  MadeFrame made = CreateFrame(r);
  if (made.window == nullptr) return nullptr;
  ::MoveWindow(HandleOf(made), 100, 200, 400, 400, FALSE);
  made.window->ShowModal();
  return nullptr;
}

void CFrameFactory::ShowWebViewFontConfig(HWND owner, CControlUI* anchor) {
  if (HWND existing = ::FindWindow("NorvVekWebViewFontConfigFrame", nullptr)) ::SendMessage(existing, WM_CLOSE, 0, 0);
  FrameRequest r;
  r.frameClass = "CWebViewFontConfigFrame";
  r.args = FrameArgs::Of(owner);
  r.owner = owner;
  r.style = frame_styles::kPlainPopup;
  MadeFrame made = CreateFrame(r);
  if (made.window == nullptr) return;
  const RECT a = anchor != nullptr ? anchor->GetPos() : RECT{0, 0, 0, 0};
  RECT client{};
  ::GetClientRect(HandleOf(made), &client);
  const int half = (client.right - client.left) / 2 - (a.right - a.left) / 2;
  POINT at{a.left - half, a.top + (a.bottom - a.top) + 5};
  ::ClientToScreen(owner, &at);
  ::SetWindowPos(HandleOf(made), nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ::ShowWindow(HandleOf(made), SW_SHOW);
}

CWindowWnd* CFrameFactory::ShowWrongbookTip(HWND owner, const RECT& anchor) {
  FrameRequest r;
  r.frameClass = "CWrongbookTipFrame";
  r.style = frame_styles::kPopup;
  MadeFrame made = CreateFrame(r);
  if (made.window == nullptr) return nullptr;
  made.window->CenterWindow();
  const POINT at = BelowAnchor(owner, anchor, HandleOf(made), 5);
  ::SetWindowPos(HandleOf(made), nullptr, at.x, at.y, 0, 0, SWP_NOSIZE);
  made.window->ShowWindow(true, true);
  return made.window;
}

CWindowWnd* CFrameFactory::ShowWrongbookFixResp(HWND owner, int flag) {
  FrameRequest r;
  r.frameClass = "CWrongbookFixRespFrame";
  r.args = FrameArgs::Of(flag);
  r.style = frame_styles::kPopup;
  MadeFrame made = CreateFrame(r);
  if (made.window == nullptr) return nullptr;
  made.window->CenterWindow();
  PlaceBottomCentre(HandleOf(made), owner);
  made.window->ShowWindow(true, true);
  return made.window;
}

HWND CFrameFactory::OpenTransLayout(HWND owner) {
  if (HWND existing = ::FindWindow(nullptr, "TransLayoutFrameWnd")) return existing;
  EnsureTransLayoutMaker(Makers());
  const RECT base = WindowRect(owner);
  FrameRequest r;
  r.frameClass = "CTransLayoutFrameWnd";
  r.owner = owner;
  r.title = "TransLayoutFrameWnd";
  r.style = frame_styles::kOverlapped;
  r.width = base.right - base.left;
  r.height = base.bottom - base.top;
  r.fixedSize = true;
  MadeFrame made = CreateFrame(r);
  if (made.window == nullptr) return nullptr;
  // The layout file carries a size of its own: the overlay takes the owner's place and size.
  ::SetWindowPos(HandleOf(made), nullptr, base.left, base.top, r.width, r.height, SWP_NOACTIVATE | SWP_NOZORDER);
  made.window->ShowWindow(true, true);
  return HandleOf(made);
}

void CFrameFactory::CloseTransLayoutFrame() {
  if (HWND layout = ::FindWindow("NorvVekTransLayoutFrameWnd", nullptr)) ::PostMessage(layout, WM_CLOSE, 0, 0);
}

void CFrameFactory::ShowPlayer(HWND owner, const std::string& media) {
  const WindowOpeners own(this);
  HWND layout = own.OpenTransLayout(owner);
  FrameRequest r;
  r.frameClass = "CPlayerFrame";
  r.args = FrameArgs::Of(media);
  r.owner = layout;
  r.title = ProductTexts::ShortName().str();
  r.style = frame_styles::kPopup;
  MadeFrame made = CreateFrame(r);
  if (made.window != nullptr) {
    made.window->CenterWindow();
    made.window->ShowModal();
  }
  own.CloseTransLayoutFrame();
}
