#include "client/popups/webview_font_frame.h"

#include <cstdio>

#include "client/core/window_messages.h"
#include "client/db/homework_item_db.h"
#include "client/ui/dialog_builder_callback.h"

using namespace DuiLib;

const std::vector<std::string>& CWebViewFontConfigFrame::ClientClasses() const {
  static const std::vector<std::string> classes = {"ButtonUI"};
  return classes;
}

void CWebViewFontConfigFrame::InitWindow() {
  const bool enlarged = HomeworkItemDb::LoadWebViewZoom(m_config) > 1.00001;
  auto* option = static_cast<COptionUI*>(m_pm.FindControl(enlarged ? "enlarge" : "normal"));
  if (option != nullptr && option->GetInterface("Option") != nullptr) option->Selected(true);
}

LRESULT CWebViewFontConfigFrame::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, BOOL& bHandled) {
  // The menu goes away when the user clicks elsewhere.
  if (uMsg == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE) {
    ::ShowWindow(m_hWnd, SW_HIDE);
  }
  bHandled = FALSE;
  return 0;
}

void CWebViewFontConfigFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name != "enlarge" && name != "normal") return;
  HomeworkItemDb::StoreWebViewZoom(m_config, name == "enlarge" ? 1 : 0);
  if (m_owner != nullptr) ::PostMessage(m_owner, WM_APPLY_ZOOM, 0, 0);
}

const std::vector<std::string>& CWndInfoList::ClientClasses() const {
  static const std::vector<std::string> classes = {"ButtonUI", "OptionUI"};
  return classes;
}

void CWndInfoList::InitWindow() {
  auto* list = static_cast<CListUI*>(m_pm.FindControl("ListInfo"));
  if (list != nullptr && list->GetInterface("List") != nullptr) {
    for (const std::string& item : m_items) {
      auto* row = new CListLabelElementUI;
      row->SetText(item.c_str());
      list->Add(row);
    }
    ApplyThinScrollBar(list);
  }
  char text[160];
  std::snprintf(text, sizeof text, "%d个题目内容更新失败，请检查是否最新试题内容", static_cast<int>(m_items.size()));
  SetControlText("TxtTips", text);
}

void CWndInfoList::OnClick(TNotifyUI& msg) {
  if (msg.pSender != nullptr && msg.pSender->GetName() == "confirm") Close(1);
}

LRESULT CWebViewFontConfigFrame::OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  return SizingBorderOrCaptionHit(uMsg, wParam, lParam, bHandled);
}
