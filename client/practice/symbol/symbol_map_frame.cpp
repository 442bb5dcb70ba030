/*
 * Shows the map page of the phonetic-symbol papers and sends it their stars. InitWindow loads the
 * page and starts a timer; once the load flag is set, OnTimer stops the timer and calls
 * SetAllStars. SetPaperStar later updates a single paper, and both pass their list through
 * RunStars to the page's script.
 */
#include "client/practice/symbol/symbol_map_frame.h"

#include <vector>

#include "client/core/program_config.h"
#include "client/core/log.h"
#include "client/core/script_literal.h"
#include "client/db/resource_rows.h"
#include "client/db/resource_tables.h"
#include "client/practice/symbol/symbol_windows.h"
#include "platform/win/window.h"

using namespace DuiLib;

const std::vector<std::string>& CSymbolMapFrame::ClientClasses() const { return SymbolWindows::CaptionClientClasses(); }

void CSymbolMapFrame::InitWindow() {
  m_map = m_pm.FindControl("cefMap");
  // Without the control neither the load nor the timer starts, so OnTimer does not get to send
  // stars.
  if (m_map == nullptr) {
    ::MessageBox(m_hWnd, "资源错误, cefMap not found", "", MB_OK);
    return;
  }
  LoadPage(m_dataFolder + "\\common\\phonogramMap.html");
  ::SetTimer(m_hWnd, kTimerPageLoaded, 200, nullptr);
}

void CSymbolMapFrame::LoadPage(const CString& url) { SymbolWindows::LoadPage(m_map, url, m_pageReady); }

void CSymbolMapFrame::RunPageScript(const CString& script) { SymbolWindows::RunScript(m_map, script); }

LRESULT CSymbolMapFrame::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  bHandled = TRUE;
  if (wParam == kTimerPageLoaded && IsPageReady()) {
    ::KillTimer(m_hWnd, kTimerPageLoaded);
    SetAllStars();
  }
  return 0;
}

LRESULT CSymbolMapFrame::OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (uMsg == WM_DESTROY) ::KillTimer(m_hWnd, kTimerPageLoaded);
  return FrameSkeleton::OnClose(uMsg, wParam, lParam, bHandled);
}

void CSymbolMapFrame::RunStars(const CString& list) {
  VEK_LOG(LOG_INFO, "Symbol map stars: %s", list.GetString());
  // The literal brings its own quotes, so none are written around it here.
  RunPageScript(CString(("phonogramSetStar(" + ScriptStringLiteral(list.str()) + ")").c_str()));
}

void CSymbolMapFrame::SetAllStars() {
  std::vector<std::shared_ptr<ResourceDetailRow>> rows;
  CResourceDetailTable::getRowsByType(m_rows.GetCurrentUserInfo().ResID, "6", rows);
  std::vector<const ResourceDetailRow*> list;
  // These are borrowed pointers: rows must stay alive until StarList has built its text.
  for (const auto& row : rows) list.push_back(row.get());
  RunStars(SymbolWindows::StarList(list));
}

void CSymbolMapFrame::SetPaperStar(const CString& publishNo) {
  ResourceDetailRow row;
  if (CResourceDetailTable::getRowByPubNo(publishNo, &row, "", false, "") == 0) return;
  // Written as a negated comparison, the test also turns away a rate that is not a number.
  if (!(row.CompleteRate >= SymbolWindows::kMapComplete)) return;
  RunStars(SymbolWindows::StarList({&row}));
}
