// Paper rows of the module pages kept current while papers download (1157, 1158) and after a
// row's work was practised or synchronised (1140). Rows are found by name: the paper-row map of
// the sort list, or the name of the work item the student last clicked.
#include <memory>

#include "client/core/window_openers_front.h"
#include "client/core/log.h"
#include "client/core/paper_downloads.h"
#include "client/core/window_messages.h"
#include "client/db/read_write_table.h"
#include "client/db/resource_tables.h"
#include "client/db/set_column_table.h"
#include "client/db/word_struct_table.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/mainframe/wnd_controller.h"
#include "client/server/curl_ex.h"

using namespace DuiLib;

namespace {

CControlUI* Child(CPaintManagerUI& pm, CControlUI* container, const char* name) {
  return container != nullptr ? pm.FindSubControlByName(container, name) : nullptr;
}

}  // namespace

LRESULT CMainFrameWnd::OnPaperRows(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (uMsg == WM_PAPER_PROGRESS) return OnPaperDownloadProgress(uMsg, wParam, lParam, bHandled);
  if (uMsg == WM_PAPER_DONE) return OnPaperDownloadFailed(uMsg, wParam, lParam, bHandled);
  return OnResourceRow(uMsg, wParam, lParam, bHandled);
}

// 1157: wParam the paper's publish number, lParam the percent.
LRESULT CMainFrameWnd::OnPaperDownloadProgress(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
  if (wParam == 0) return 0;
  CString number;
  number.Format("%d", static_cast<int>(wParam));
  const CString rowName = CWndController::SortRowName(number);
  CControlUI* row = rowName.IsEmpty() ? nullptr : m_pm.FindControl(rowName);
  CControlUI* container = row != nullptr ? row->GetParent() : nullptr;
  if (container == nullptr) return 1;
  CControlUI* percent = Child(m_pm, container, "DownloadPercent");
  if (percent != nullptr && percent->GetUserData() == "2") return 1;
  if (percent != nullptr) {
    CString picture;
    picture.Format("Progress\\Icon_progress_%.2d.png", static_cast<int>(lParam));
    percent->SetBkImage(picture);
  }
  row->SetMouseEnabled(false);
  if (CControlUI* button = Child(m_pm, container, "DownloadBtn")) button->SetVisible(false);
  if (CControlUI* status = Child(m_pm, container, "DownloadStatus")) status->SetText("下载中");
  return 1;
}

// 1158: wParam the paper's publish number, lParam 0 when the download succeeded, 1 or 2 when it
// failed.
LRESULT CMainFrameWnd::OnPaperDownloadFailed(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&) {
  if (wParam == 0) return 0;
  const HWND downloadWindow = DownloadState::downloadWindow.load();
  if (downloadWindow != nullptr && ::IsWindow(downloadWindow)) ::PostMessage(downloadWindow, uMsg, 0, lParam);
  CString number;
  number.Format("%d", static_cast<int>(wParam));
  const int result = static_cast<int>(lParam);
  if (m_controllerMakers.IsInstanceOf("CWrongbookWndController", m_pages.Current())) {
    const auto handOver = m_feeds.wrongbookPaperDownloaded;
    if (handOver) handOver(m_pages.Current(), number, result);
    return 1;
  }
  const CString rowName = CWndController::SortRowName(number);
  if (m_services.papers.downloads != nullptr) m_services.papers.downloads->RemoveDownloadingPaper(number);
  if (result == 0) CResourceDetailTable::clearPaperNew(number);
  CControlUI* row = rowName.IsEmpty() ? nullptr : m_pm.FindControl(rowName);
  CControlUI* container = row != nullptr ? row->GetParent() : nullptr;
  if (container == nullptr) return 1;
  row->SetMouseEnabled(true);
  CControlUI* status = Child(m_pm, container, "DownloadStatus");
  CControlUI* percent = Child(m_pm, container, "DownloadPercent");
  CControlUI* button = Child(m_pm, container, "DownloadBtn");
  if (percent != nullptr && button != nullptr) {
    if (result != 0) {
      VEK_LOG(LOG_ERROR, "Paper download fail, PaperPubNo=%s", number.GetString());
      m_openers.ShowWarning(m_hWnd, 0, "下载失败, 请重试", 2000, 0, 0);
      button->SetVisible(true);
    }
    percent->SetVisible(false);
    if (status != nullptr) status->SetText("");
  }
  return 1;
}

// 1140: wParam the row's key (a heap CString for type 127, else a heap character array),
// lParam the resource type. The key is freed on every path.
LRESULT CMainFrameWnd::OnResourceRow(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
  CString type;
  type.Format("%d", static_cast<int>(lParam));
  CString key;
  if (type == "127") {
    std::unique_ptr<CString> text(reinterpret_cast<CString*>(wParam));
    if (text) key = *text;
  } else {
    std::unique_ptr<char[]> text(reinterpret_cast<char*>(wParam));
    if (text) key = text.get();
  }
  if (m_controllerMakers.IsInstanceOf("CHomeworkWndController", m_pages.Current())) return 1;

  ResourceDetailRow record;
  bool found = false;
  if (CSetColumnTable::isWriteType(type)) {  // "10", "12" and the write columns
    RWStructRow node;
    found = CReadWriteTable::getStruct(key, node) > 0;
    CResourceDetailTable::fillRowFromWriteStruct(node, &record);
  } else if (type == "127") {
    const WordStructRow word = CWordStructTable::getById(atoi(key.GetString()));
    found = word.ID != 0;
    CResourceDetailTable::fillRowFromWordStruct(word, &record);
  } else {
    found = CResourceDetailTable::getRowByPubNo(key, &record, "", false, "") > 0;
  }
  // A key that names nothing stored leaves the row as it is (an empty record would blank its title).
  if (!found) {
    VEK_LOG(LOG_INFO, "paper row refresh: nothing stored under %s (type %s)", key.GetString(), type.GetString());
    return 1;
  }
  if (record.Type == "9" || record.Type == "5" || (record.Type == "4" && !record.ParentID.IsEmpty())) {
    CResourceDetailTable::fillUnitTotals(&record);
    // The row is the unit's, as its page painted it: titled by the unit (not by the paper just
    // practised), and a follow-reading unit scored by its texts' average.
    if (!record.UnitName.IsEmpty()) record.PaperName = record.UnitName;
    if (record.Type == "9") record.Point = record.AvgPoint;
  }
  CControlUI* clicked = m_text.IsEmpty() ? nullptr : m_pm.FindControl(m_text);
  CControlUI* container = clicked != nullptr ? clicked->GetParent() : nullptr;
  if (container == nullptr) return 1;
  auto copy = std::make_unique<ResourceDetailRow>(record);
  CWndController::FillSortListItem(container, copy.get());
  return 1;
}
