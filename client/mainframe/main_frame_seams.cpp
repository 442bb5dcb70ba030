// Rows of the message table for the module pages (handed to the current page through the feeds
// their modules install, main_frame_feeds.h), the home page's module entries and the page-frame
// forwarder; the rows kept in files of their own are named where they would stand. Each frees what
// its message carries and gives the result the table names when no page takes it.
#include <memory>

#include "client/core/main_wnd_records.h"
#include "client/core/window_messages.h"
#include "client/mainframe/homepage_wnd_controller.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/mainframe/module_cards.h"
#include "client/mainframe/page_frame_openers.h"
#include "client/mainframe/wnd_controller.h"

// Page frames: the current controller opens them; without one the records are freed.
LRESULT CMainFrameWnd::OnForwardToController(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  auto* request = reinterpret_cast<MainWndMsgParam*>(wParam);
  if (m_pages.Current() == nullptr) {
    if (request != nullptr) FreeUndeliveredFollowUp(*request);
    delete request;
    if (PageFrameOpeners::CarriesExtra(uMsg)) delete reinterpret_cast<MainWndMsgExtra*>(lParam);
    return 0;
  }
  m_pages.Current()->ShowFrame(uMsg, request, lParam);
  return 1;
}

// 1177: opening a module work: module_work.cpp.

// 1215 (the homework tab on a sub-tab) and 1250 (a notification's work item): work_item_opener.cpp.

// 1305: the module entries of the home page, or the cards of the synchronised-learning page,
// are rebuilt while that page is current.
LRESULT CMainFrameWnd::OnRebuildModuleEntries(UINT, WPARAM, LPARAM, BOOL&) {
  if (auto* home = dynamic_cast<CHomepageWndController*>(m_pages.Current())) home->BuildModuleEntries();
  if (auto* cards = dynamic_cast<CTbxlWndController*>(m_pages.Current())) cards->BuildModuleCards();
  return 1;
}

// 1242, 1243: the prediction page: main_frame_prediction.cpp.

// 1140, 1157, 1158: paper rows: main_frame_paper_rows.cpp.

// 1212, 1213: local paper import: main_frame_local_import.cpp.

// Texts for the module controllers (phonetic symbols 1195, read-write 1255, wrongbook 1287).
// 1195 refreshes the paper's stars on the map while the phonetic-symbol tab is current (0
// otherwise); 1255 runs the read-write exam's score refresh (the text is the exam id); 1287
// brings the wrongbook tab, when current, to its next mistake.
LRESULT CMainFrameWnd::OnModuleControllerText(UINT uMsg, WPARAM wParam, LPARAM, BOOL&) {
  std::unique_ptr<CString> text(reinterpret_cast<CString*>(wParam));
  if (uMsg == WM_SYMBOL_TEXT) {
    const auto symbol = m_feeds.symbolPaper;
    // The feed answers only while the phonetic-symbol tab's controller is the current one.
    if (!text || !symbol) return 0;
    return symbol(m_pages.Current(), WM_SYMBOL_TEXT, *text) ? 1 : 0;
  }
  if (uMsg == WM_WRITE_TEXT) {
    const auto reload = m_feeds.reloadExamScores;
    if (text && reload) reload(*text);
    return text ? 1 : 0;
  }
  if (uMsg == WM_WRONGBOOK_TEXT) {
    const auto next = m_feeds.wrongbookNext;
    if (next && m_pages.Current() != nullptr) next(m_pages.Current(), text ? *text : CString());
  }
  return 1;
}

// 1199 (an essay's score refreshed), 1200 (its draft changed): handed to the essay page when it
// is current; the pair of texts is freed here. 0.
LRESULT CMainFrameWnd::OnModuleControllerRecord(UINT uMsg, WPARAM wParam, LPARAM, BOOL&) {
  std::unique_ptr<MainWndTwoTexts> texts(reinterpret_cast<MainWndTwoTexts*>(wParam));
  const auto handOver = m_feeds.essayRecord;
  if (texts && handOver && m_pages.Current() != nullptr) handOver(m_pages.Current(), uMsg, texts->first, texts->second);
  return 0;
}

// 1270 (wrongbook), 1272 (classroom, study centre): handed to the current tab's feed; 0.
LRESULT CMainFrameWnd::OnModuleControllerRefresh(UINT uMsg, WPARAM, LPARAM, BOOL&) {
  const auto handOver = uMsg == WM_CLASSROOM_REFRESH ? m_feeds.classroomRefresh
                                                     : m_feeds.wrongbookRefresh;
  if ((uMsg == WM_CLASSROOM_REFRESH || uMsg == WM_WRONGBOOK_REFRESH) && handOver && m_pages.Current() != nullptr) {
    handOver(m_pages.Current());
  }
  return 0;
}
