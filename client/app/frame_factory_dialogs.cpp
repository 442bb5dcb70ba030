// The window factory's openers of the download window, the listening selection and the
// disclaimer.
#include "client/app/frame_factory.h"
#include "client/core/product_texts.h"
#include "client/core/window_openers_front.h"
#include "client/db/paper_tables.h"
#include "client/db/tbl_opr.h"
#include "client/db/user_tables.h"
#include "client/server/curl_ex.h"
#include "platform/dui/dui.h"

using namespace DuiLib;

namespace {

MadeFrame MakeDownload(const CFrameFactory& factory, HWND owner, const std::string& paperId) {
  FrameRequest r;
  r.frameClass = "CDownloadFrame";
  r.args = FrameArgs::Of(paperId);
  r.owner = owner;
  r.title = "正在下载";
  r.style = frame_styles::kPopup;
  MadeFrame made = factory.CreateFrame(r);
  if (made.window == nullptr) return made;
  DownloadState::downloadWindow.store(made.window->GetHWND());
  made.window->CenterWindow();
  return made;
}

}  // namespace

int CFrameFactory::ShowDownload(HWND owner, const std::string& paperId) {
  MadeFrame made = MakeDownload(*this, owner, paperId);
  return made.window != nullptr ? static_cast<int>(made.window->ShowModal()) : -1;
}

CWindowWnd* CFrameFactory::ShowDownloadModeless(HWND owner, const std::string& paperId) {
  return MakeDownload(*this, owner, paperId).window;
}

void CFrameFactory::ShowListenSelect(const std::string& paperId, const std::string& text) {
  std::vector<SecTypeTotal> types;
  CTblOpr::getSectionTypeTotals(paperId.c_str(), types);
  const int height = WindowOpeners(this).ListenSelectHeight(static_cast<int>(types.size()));
  FrameRequest r;
  r.frameClass = "CListenSelectFrame";
  r.args = FrameArgs::Of(text, paperId);
  r.owner = MainWindow();
  r.title = ProductTexts::ShortName().str();
  r.style = frame_styles::kOverlapped;
  r.width = 250;
  r.height = height;
  r.fixedSize = true;
  MadeFrame made = CreateFrame(r);
  if (made.window == nullptr) return;
  made.window->CenterWindow();
  made.window->ShowModal();
}

void CFrameFactory::ShowDisclaimer(HWND /*owner*/, const std::string& module, int flag) {
  const ResourceRow item = ResourceRowsOrNone().GetCurrentUserInfo();
  int freeSwitch = -1;
  if (module == "Follow") {
    freeSwitch = item.follow_read_free;
  } else if (module == "Practice") {
    freeSwitch = item.read_free;
  } else if (module == "Text") {
    freeSwitch = item.text_read_free;
  } else {
    return;
  }
  if (freeSwitch == 0) flag = 1;
  CString confirmed;
  CConfigTable::GetValue(module.c_str(), "ConfirmDisclaimer", confirmed);
  if (confirmed == "1") return;
  FrameRequest r;
  r.frameClass = "CDisclaimerFrame";
  r.args = FrameArgs::Of(module, flag);
  r.owner = MainWindow();
  r.title = "DisclaimFrame";
  r.style = frame_styles::kPopup;
  MadeFrame made = CreateFrame(r);
  if (made.window == nullptr) return;
  made.window->CenterWindow();
  made.window->ShowModal();
}
