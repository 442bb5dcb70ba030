/*
 * Loads the result page into the browser control when the window is initialised and then hands it
 * the scripts collected by the constructor. The window closes itself on WM_CLASS_CLOSE_RESULT,
 * while system commands go to the pen pop-up's handler.
 */
#include "client/practice/homework/web_result_wnd.h"

#include "client/core/program_config.h"
#include "client/core/log.h"
#include "client/core/product_texts.h"
#include "client/core/window_messages.h"
#include "client/practice/homework/pen_popup_wnd.h"
#include "client/ui/cef_browser_ui.h"

std::string CWebResultWnd::Title() { return ProductTexts::PageTitle("-听说课堂-练习结果").GetString(); }

LRESULT CWebResultWnd::OnSysCommand(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  return CPenPopUpWnd::HandleSysCommand(wParam, bHandled);
}

void CWebResultWnd::InitWindow() { LoadResultPage(); }

LRESULT CWebResultWnd::HandleCustomMessage(UINT uMsg, WPARAM, LPARAM, BOOL& bHandled) {
  if (uMsg != WM_CLASS_CLOSE_RESULT) {
    bHandled = FALSE;
    return 0;
  }
  bHandled = TRUE;
  Close(1);
  return 0;
}

void CWebResultWnd::LoadResultPage() {
  DuiLib::CControlUI* control = m_pm.FindControl("CefPage");
  // GetInterface answers by type name, so a CefPage control of another type also ends in the
  // logged early return.
  m_page = control != nullptr ? static_cast<CCefBrowserUI*>(control->GetInterface("CefBrowser")) : nullptr;
  if (m_page == nullptr) {
    VEK_LOG(LOG_ERROR, "the classroom result window has no page");
    return;
  }
  m_page->LoadUrlFormat("%s\\common\\pc-class-result-index.html", m_dataFolder.GetString());
  // Scripts given before the browser exists wait in the control and run, in order, once it does.
  for (const std::string& script : m_scripts) m_page->ExecuteJavaScript(CefString(script));
}
