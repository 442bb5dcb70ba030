/*
 * Runs a lesson window: a two-level page tree, a list built from it and a browser view that loads
 * the chosen page. RegisterMaker fills the tree right after construction; InitWindow then builds
 * the rows and selects the page to resume. Buttons, keys and messages turn pages through
 * SelectPageItem, whose list selection comes back to Notify and ends in ShowPage, which records
 * the current and visited pages. Full screen and banner changes set flags and post a layout pass.
 * Finish saves the progress once and clears the tree.
 */
#include "client/practice/homework/classroom_main_frame.h"

#include <set>
#include <utility>

#include "client/core/app_paths.h"
#include "client/core/program_config.h"
#include "client/core/download_file_thread.h"
#include "client/core/log.h"
#include "client/core/message_payload.h"
#include "client/core/message_window.h"
#include "client/core/mic_recorder.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/resource_tables.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/paper/controller_mgr.h"
#include "client/practice/homework/blackboard_frame.h"
#include "client/practice/homework/listen_class_util.h"
#include "client/scoring/stream_listener.h"
#include "client/server/net_check.h"
#include "client/server/package_check.h"
#include "client/ui/cef_browser_ui.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/frame_makers.h"
#include "livegrade/livegrade.h"

using namespace DuiLib;

namespace {

constexpr char kVisitedColour[] = "#B2B2B2";

// A null item gives null, so callers can pass a row that could not be built without testing it
// first.
CControlUI* Sub(CPaintManagerUI& pm, CControlUI* item, const char* name) {
  return item != nullptr ? pm.FindSubControlByName(item, name) : nullptr;
}

void Grey(CPaintManagerUI& pm, CControlUI* item) {
  if (CControlUI* title = Sub(pm, item, "LbTitle")) title->SetAttribute("textcolor", kVisitedColour);
}

// The pages in list order: each top-level page, then its children.
std::vector<CString> Ordered(const std::vector<std::shared_ptr<ClassPageNode>>& tree) {
  // For a page A with children A1 and A2, followed by B, the order is A, A1, A2, B. BuildPageList
  // adds its rows in the same order, which keeps page turning in step with the list.
  std::vector<CString> ids;
  for (const auto& top : tree) {
    ids.push_back(top->id);
    for (const auto& child : top->children) ids.push_back(child->id);
  }
  return ids;
}

}  // namespace

// The maker keeps references, so feeds, services, openers and the classroom state have to outlive
// it. The arguments are read by position and type: the lesson first, then the pages with their
// parent ids.
void CClassroomMainFrame::RegisterMaker(FrameMakers& makers, const MainFrameFeeds& feeds, const JobServices& services,
                                        const WindowOpeners& openers, ListenClassState& classroom) {
  makers.Register("CClassroomMainFrame", [&feeds, &services, &openers, &classroom](const FrameArgs& args) {
    auto* frame = new CClassroomMainFrame(args.Get<CString>(0), [&feeds] { feeds.ForceClose(); }, services, openers,
                                          classroom);
    using Pages = std::vector<std::pair<ClassroomPageEntry, CString>>;
    for (const auto& [entry, parentId] : args.Get<Pages>(1)) {
      auto node = std::make_shared<ClassPageNode>();
      node->id = entry.id;
      node->html = entry.html;
      node->tasks = entry.ppr;
      node->caption = entry.caption;
      node->complete = entry.complete;
      frame->AddPage(node, parentId);
    }
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

CClassroomMainFrame::~CClassroomMainFrame() = default;

// ---- the page tree -------------------------------------------------------------------------------

void CClassroomMainFrame::AddPage(std::shared_ptr<ClassPageNode> node, const CString& parentId) {
  // A child may come before its parent. A child "c" of "p" that arrives first gets an empty
  // placeholder "p" at the top level; when the row "p" follows, it fills that placeholder in
  // instead of adding a second "p".
  if (!node) return;
  node->parentId = parentId;
  if (parentId.IsEmpty()) {
    for (auto& top : m_tree) {
      if (top->id != node->id) continue;
      // A placeholder (or an earlier row) of that id takes the row's texts; its children stay
      // unless the row brings its own.
      top->html = node->html;
      top->tasks = node->tasks;
      top->caption = node->caption;
      top->complete = node->complete;
      top->item = node->item;
      if (!node->children.empty()) top->children = node->children;
      return;
    }
    m_tree.push_back(std::move(node));
    return;
  }
  if (std::shared_ptr<ClassPageNode> parent = FindPage(parentId)) {
    parent->children.push_back(std::move(node));
    return;
  }
  auto placeholder = std::make_shared<ClassPageNode>();
  placeholder->id = parentId;
  placeholder->children.push_back(std::move(node));
  m_tree.push_back(std::move(placeholder));
}

std::shared_ptr<ClassPageNode> CClassroomMainFrame::FindPage(const CString& id) const {
  for (const auto& top : m_tree) {
    if (top->id == id) return top;
    for (const auto& child : top->children) {
      if (child->id == id) return child;
    }
  }
  return nullptr;
}

std::shared_ptr<ClassPageNode> CClassroomMainFrame::FindTopPage(const CString& id) const {
  std::shared_ptr<ClassPageNode> node = FindPage(id);
  if (!node) return nullptr;
  return node->parentId.IsEmpty() ? node : FindPage(node->parentId);
}

CString CClassroomMainFrame::PrevPageId(const CString& id) const {
  const std::vector<CString> ids = Ordered(m_tree);
  // Starts at 1 because the first page has no predecessor; the first page and an unknown id both
  // give an empty text.
  for (std::size_t i = 1; i < ids.size(); ++i) {
    if (ids[i] == id) return ids[i - 1];
  }
  return CString();
}

CString CClassroomMainFrame::NextPageId(const CString& id) const {
  const std::vector<CString> ids = Ordered(m_tree);
  // Written as i + 1 < size because size() - 1 would wrap to a huge value for an empty lesson.
  for (std::size_t i = 0; i + 1 < ids.size(); ++i) {
    if (ids[i] == id) return ids[i + 1];
  }
  return CString();
}

// ---- opening -------------------------------------------------------------------------------------

void CClassroomMainFrame::InitWindow() {
  m_services.requests.TrackEvent("Event_Ppt_Enter_Ppt", "", m_lesson);
  // Has to come before m_classroom.lastPage is read below, just as BuildPageList has to come
  // before the resume page's row is looked up, since it sets node->item.
  ListenClassUtil::LoadLastPage(m_classroom, m_services.requests, m_lesson);
  CControlUI* page = m_pm.FindControl("CefPage");
  m_page = page != nullptr ? static_cast<CCefBrowserUI*>(page->GetInterface("CefBrowser")) : nullptr;
  CControlUI* list = m_pm.FindControl("LstPages");
  m_list = list != nullptr ? static_cast<CListUI*>(list->GetInterface("List")) : nullptr;
  m_prev = m_pm.FindControl("BtnPrevPage");
  m_next = m_pm.FindControl("BtnNextPage");
  m_maxButton = m_pm.FindControl("MaxBtn");
  m_restoreButton = m_pm.FindControl("RestoreBtn");
  if (m_list != nullptr) SetThinVScrollBar(m_list);
  BuildPageList();
  // Resume where the student left the lesson; a page the lesson no longer has starts it anew.
  const CString last = m_classroom.lastPage;
  std::shared_ptr<ClassPageNode> resume = last.IsEmpty() ? nullptr : FindPage(last);
  if (m_list != nullptr && m_list->GetCount() > 0) {
    // An unknown page, a page without a row and a row missing from the list all fall back to index
    // 0. The selection raises the item-select event that shows the page.
    const int index = resume && resume->item != nullptr ? m_list->GetItemIndex(resume->item) : 0;
    m_list->SelectItem(index >= 0 ? index : 0, false);
  }
  ResourceDetailRow row;
  if (CResourceDetailTable::getRowByPubNo(m_lesson, &row, "", false, "") == 1) SetControlText("ItemName", row.PaperName.str());
}

CControlUI* CClassroomMainFrame::BuildItem(const std::string& layout, const ClassPageNode& node) {
  CControlUI* item = BuildControlFromLayout(layout.c_str());
  if (item == nullptr) return nullptr;
  // The page id travels as the row's user data; ItemIdAt and ItemIdOf read it back from there. The
  // caller must have checked m_list.
  item->SetUserData(node.id);
  m_list->Add(item);
  if (CControlUI* title = Sub(m_pm, item, "LbTitle")) {
    title->SetText(node.caption);
    if (node.complete) Grey(m_pm, item);
  }
  // Collects the ids of the pages that got a row; Finish hands them to SaveProgress as the
  // lesson's pages.
  m_pageIds[node.id] = true;
  return item;
}

void CClassroomMainFrame::BuildPageList() {
  if (m_list == nullptr || m_tree.empty()) return;
  for (const auto& top : m_tree) {
    top->item = BuildItem("ListenClass\\TreeParentNode", *top);
    if (CControlUI* fold = Sub(m_pm, top->item, "BtnFold")) fold->SetVisible(!top->children.empty());
    for (const auto& child : top->children) {
      // Children that arrived inside a node rather than through AddPage may lack their parent id,
      // which FindTopPage depends on.
      child->parentId = top->id;
      child->item = BuildItem("ListenClass\\TreeChildNode", *child);
    }
  }
  // Taken from the list once it is complete; ShowPage, NextPage and PrevPage compare against these
  // two ids to find the ends of the lesson.
  m_firstPage = ItemIdAt(0);
  m_lastPage = ItemIdAt(m_list->GetCount() - 1);
}

CString CClassroomMainFrame::ItemIdAt(int index) const {
  CControlUI* item = m_list != nullptr ? m_list->GetItemAt(index) : nullptr;
  return item != nullptr ? CString(item->GetUserData().c_str()) : CString();
}

// The clicked button sits somewhere inside a row, so the search climbs the parents up to the list
// element that carries the page id; outside a row the result is empty.
CString CClassroomMainFrame::ItemIdOf(CControlUI* control) const {
  for (CControlUI* c = control; c != nullptr; c = c->GetParent()) {
    if (c->GetInterface("ListContainerElement") != nullptr) return CString(c->GetUserData().c_str());
  }
  return CString();
}

// ---- pages ---------------------------------------------------------------------------------------

void CClassroomMainFrame::ShowPage(const CString& id) {
  // Keeps each id once, in the order of first showing, so going back to a page does not add it
  // again.
  bool seen = false;
  for (const CString& v : m_visited) seen |= v == id;
  if (!seen) m_visited.push_back(id);
  m_currentPage = id;
  if (std::shared_ptr<ClassPageNode> node = FindPage(id); node && m_page != nullptr) {
    // Folder and lesson are joined without a separator, so the data folder must end in one:
    // "D:\data\", "L1" and "2.html" give "D:\data\L1\html\pc-class\chapter_1\2.html".
    m_page->LoadUrlFormat("%s%s\\html\\pc-class\\chapter_1\\%s",
                          ProgramConfigRecord::DataFolder(m_services.requests.config).GetString(), m_lesson.GetString(),
                          node->html.GetString());
    if (m_fullScreen == 1) {
      RunScript("buttonDisplay(1)");
      RunScript("classFull()");
    } else {
      RunScript("buttonDisplay(-1)");
    }
  }
  // Both buttons are enabled first, so leaving an end of the lesson revives the one that was
  // switched off there.
  if (m_prev != nullptr) m_prev->SetEnabled(true);
  if (m_next != nullptr) m_next->SetEnabled(true);
  if (id == m_firstPage) {
    if (m_prev != nullptr) m_prev->SetEnabled(false);
  } else if (id == m_lastPage) {
    if (m_next != nullptr) m_next->SetEnabled(false);
    if (CResourceDetailTable::getNextClassPubNo(m_lesson).IsEmpty()) RunScript("nextHide()");
    m_services.requests.TrackEvent("Event_Ppt_Last_Page", "", m_lesson);
  }
}

void CClassroomMainFrame::SelectPageItem(const CString& id) {
  std::shared_ptr<ClassPageNode> node = FindPage(id);
  // Turning a page goes through the list rather than straight to ShowPage, so the selected row,
  // the grey title and the shown page change together. A page without a row is ignored.
  if (!node || node->item == nullptr || m_list == nullptr) return;
  const int index = m_list->GetItemIndex(node->item);
  if (index < 0) return;
  // A list on a folded banner (or in full screen) refuses selections: it is shown for the one that
  // turns the page (which shows the page at once) and folded again.
  CControlUI* banner = m_pm.FindControl("LeftBannerLayout");
  const bool folded = banner != nullptr && !banner->IsVisible();
  if (folded) banner->SetVisible(true);
  m_list->SelectItem(index, false);
  if (folded) banner->SetVisible(false);
}

void CClassroomMainFrame::NextPage() {
  if (m_currentPage == m_lastPage) return;
  const CString next = NextPageId(m_currentPage);
  if (next.IsEmpty()) return;
  // The page's branch is unfolded before the selection, as a row hidden by a folded parent could
  // not be selected. Stepping from A to its child A1 therefore unfolds A; for a page without
  // children ExpandPage does nothing.
  if (std::shared_ptr<ClassPageNode> top = FindTopPage(next)) ExpandPage(top->id, true);
  SelectPageItem(next);
}

void CClassroomMainFrame::PrevPage() {
  if (m_currentPage == m_firstPage) return;
  const CString prev = PrevPageId(m_currentPage);
  if (prev.IsEmpty()) return;
  if (std::shared_ptr<ClassPageNode> top = FindTopPage(prev)) ExpandPage(top->id, true);
  SelectPageItem(prev);
}

// Swaps the two buttons and shows or hides the children's rows; the rows stay in the list either
// way, so the indexes from GetItemIndex do not shift.
void CClassroomMainFrame::ExpandPage(const CString& id, bool expand) {
  std::shared_ptr<ClassPageNode> node = FindPage(id);
  if (!node || node->children.empty()) return;
  if (node->item != nullptr) {
    if (CControlUI* fold = Sub(m_pm, node->item, "BtnFold")) fold->SetVisible(expand);
    if (CControlUI* unfold = Sub(m_pm, node->item, "BtnUnFold")) unfold->SetVisible(!expand);
  }
  for (const auto& child : node->children) {
    if (child->item != nullptr) child->item->SetVisible(expand);
  }
}

void CClassroomMainFrame::ExpandLeftBanner() { ShowLeftBanner(true); }

void CClassroomMainFrame::CollapseLeftBanner() { ShowLeftBanner(false); }

void CClassroomMainFrame::ShowLeftBanner(bool shown) {
  m_leftBanner = shown ? 1 : 0;
  // A visible maximise button means the window is at normal size, hence mode 4, otherwise 3.
  // ApplyLayout treats both alike: it hides or restores no part and only redoes the layout.
  PostLayout(m_maxButton != nullptr && m_maxButton->IsVisible() ? 4 : 3);
  if (CControlUI* c = m_pm.FindControl("LeftBannerCollapseBtn")) c->SetVisible(shown);
  FitLeftBanner();
}

// The banner shows while it is expanded and the window is not in full screen.
void CClassroomMainFrame::FitLeftBanner() {
  if (CControlUI* c = m_pm.FindControl("LeftBannerLayout")) c->SetVisible(m_leftBanner == 1 && m_fullScreen == 0);
  if (CControlUI* c = m_pm.FindControl("LeftBannerExpandBtn")) c->SetVisible(m_leftBanner == 0 && m_fullScreen == 0);
}

void CClassroomMainFrame::RunScript(const char* script) {
  if (m_page != nullptr) m_page->ExecuteJavaScript(CefString(script));
}

// The page view follows the window's new size once it has taken it.
void CClassroomMainFrame::PostLayout(int mode) {
  CMessageWindow::PostDelayed(m_hWnd, 10, [this, mode] { ApplyLayout(mode); });
}

// Modes: 1 full screen, 2 leaving it, 3 maximised, 4 normal. In full screen the page takes the
// whole window: the window's other parts give way and the page's panel loses its margins; leaving
// it brings them back (the left banner as it was) and the page to where it was.
void CClassroomMainFrame::ApplyLayout(int mode) {
  if (mode == 1 || mode == 2) {
    const bool full = mode == 1;
    for (const char* name : {"TitleBar", "PageBar"}) {
      if (CControlUI* c = m_pm.FindControl(name)) c->SetVisible(!full);
    }
    FitLeftBanner();
    if (auto* panel = static_cast<CContainerUI*>(
            m_pm.FindControl("MainContentPanel") != nullptr ? m_pm.FindControl("MainContentPanel")->GetInterface("Container")
                                                            : nullptr)) {
      // The margins come from m_savedPanelInset, which EnterFullScreen fills before it posts mode
      // 1, so mode 2 finds the values from before.
      panel->SetInset(full ? RECT{0, 0, 0, 0} : m_savedPanelInset);
    }
  }
  // The layout is computed at once, not at the next paint, so that UpdateBrowserPos below works
  // with the new position. In mode 2 the saved position is then put over the computed one.
  m_pm.NeedUpdate();
  m_pm.LayoutNow();
  if (m_page != nullptr) {
    if (mode == 2) m_page->SetPos(m_savedPagePos);
    m_page->UpdateBrowserPos();
  }
}

void CClassroomMainFrame::EnterFullScreen() {
  // A second entry would save the full-screen sizes over the normal ones, and leaving could no
  // longer restore the window.
  if (m_fullScreen == 1) return;
  m_fullScreen = 1;
  if (m_page != nullptr) m_savedPagePos = m_page->GetPos();
  if (CControlUI* panel = m_pm.FindControl("MainContentPanel")) {
    if (auto* box = static_cast<CContainerUI*>(panel->GetInterface("Container"))) m_savedPanelInset = box->GetInset();
  }
  PostLayout(1);
  ::GetWindowRect(m_hWnd, &m_savedWindowRect);
  const RECT screen = win::ScreenRect();
  ::SetWindowPos(m_hWnd, nullptr, screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top,
                 SWP_SHOWWINDOW);
  RunScript("setWin()");
  RunScript("classFull()");
  RunScript("buttonDisplay(1)");
}

void CClassroomMainFrame::QuitFullScreen() {
  if (m_fullScreen == 0) return;
  m_fullScreen = 0;
  PostLayout(2);
  const RECT& r = m_savedWindowRect;
  ::SetWindowPos(m_hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_SHOWWINDOW);
  RunScript("setWin()");
  RunScript("classQuit()");
  RunScript("buttonDisplay(-1)");
}

// ---- input ---------------------------------------------------------------------------------------

void CClassroomMainFrame::Notify(TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_WINDOWINIT) {
    PostLayout(4);
    return;
  }
  if (msg.sType == DUI_MSGTYPE_ITEMSELECT && m_list != nullptr && msg.pSender == m_list) {
    CControlUI* item = m_list->GetItemAt(m_list->GetCurSel());
    if (item == nullptr) return;
    Grey(m_pm, item);
    ShowPage(CString(item->GetUserData().c_str()));
    return;
  }
  if (msg.sType != DUI_MSGTYPE_CLICK || msg.pSender == nullptr) {
    FrameSkeleton::Notify(msg);
    return;
  }
  // Maximise and restore are sent as system commands, so these buttons take the same route through
  // OnSysCommand as the system menu, and the swap of the buttons and the new layout are done in
  // one place.
  const std::string name = msg.pSender->GetName();
  if (name == "CloseBtn") {
    OnCloseClicked();
  } else if (name == "BtnFold") {
    ExpandPage(ItemIdOf(msg.pSender), false);
  } else if (name == "BtnUnFold") {
    ExpandPage(ItemIdOf(msg.pSender), true);
  } else if (name == "LeftBannerCollapseBtn") {
    CollapseLeftBanner();
  } else if (name == "LeftBannerExpandBtn") {
    ExpandLeftBanner();
  } else if (msg.pSender == m_maxButton) {
    ::SendMessage(m_hWnd, WM_SYSCOMMAND, win::SC_MAXIMIZE, 0);
  } else if (msg.pSender == m_restoreButton) {
    ::SendMessage(m_hWnd, WM_SYSCOMMAND, win::SC_RESTORE, 0);
  } else if (name == "BtnFullScreen") {
    EnterFullScreen();
  } else if (name == "BtnNextPage") {
    NextPage();
  } else if (name == "BtnPrevPage") {
    PrevPage();
  } else if (name == "BtnPen") {
    OpenBlackboard();
  }
}

bool CClassroomMainFrame::OnKeyUp(WPARAM key) {
  switch (key) {
    // The numbers are virtual key codes: 27 is Escape, 37 and 38 are left and up, 39 and 40 are
    // right and down. Escape outside full screen returns false, so the key is reported as not
    // handled.
    case 27:
      if (m_fullScreen != 1) return false;
      QuitFullScreen();
      return true;
    case 37:
    case 38: PrevPage(); return true;
    case 39:
    case 40: NextPage(); return true;
    default: return false;
  }
}

LRESULT CClassroomMainFrame::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // Messages count as handled unless a case says otherwise; the timer and destroy cases clear the
  // flag after their work, so the usual processing can still follow.
  bHandled = TRUE;
  switch (uMsg) {
    case WM_KEYUP:
      bHandled = OnKeyUp(wParam) ? TRUE : FALSE;
      return 0;
    case WM_CLASS_PAGE:
      if (msgpayload::TakeText<WM_CLASS_PAGE>(wParam) == "1") {
        NextPage();
      } else {
        PrevPage();
      }
      return 0;
    case WM_CLASS_PEN:
      m_services.requests.TrackEvent("Event_Ppt_Use_Pen", "", m_lesson);
      // ShowModal keeps running until the blackboard closes; posting the call lets this handler
      // return first.
      CMessageWindow::PostDelayed(m_hWnd, 100, [this] { OpenBlackboard(); });
      return 0;
    case WM_CLASS_RETURN:
      LeaveFromEnd();
      return 0;
    case WM_CLASS_NEXT:
      GoToNextLesson();
      return 0;
    case WM_PAPER_DONE:
      OnPaperDownloaded(lParam);
      return 0;
    case WM_CLASS_OPEN_NEXT:
      OnOpenNextLesson();
      return 0;
    case WM_CLASS_RECORD:
      StartRecord(msgpayload::TakeText<WM_CLASS_RECORD>(wParam));
      return 0;
    case WM_CLASS_STOP_RECORD:
      bHandled = OnClassStopRecord(msgpayload::TakeText<WM_CLASS_STOP_RECORD>(wParam)) ? TRUE : FALSE;
      return 0;
    case WM_COPYDATA:
      OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
      return 1;
    case WM_TIMER:
      if (wParam == kScoreTimer) OnScoreTimer();
      bHandled = FALSE;
      return 0;
    case WM_DESTROY:
      // WM_DESTROY comes while the window handle is still valid, which Finish needs to stop its
      // timer.
      Finish();
      bHandled = FALSE;
      return 0;
    case WM_CLASS_QUIT_FULL:
      QuitFullScreen();
      return 0;
    default:
      bHandled = FALSE;
      return 0;
  }
}

LRESULT CClassroomMainFrame::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  // The closure takes a copy of the callback instead of the frame, so it still works if the frame
  // is gone when it runs. The default processing is skipped, so no WM_CLOSE follows from here.
  if (wParam == win::SC_CLOSE) {
    // Closing the lesson from the system menu or with Alt+F4 ends the client.
    CMessageWindow::Post(nullptr, [close = m_forceClose] {
      if (close) close();
    });
    return 0;
  }
  // The default processing changes the window first; the buttons and the posted layout then follow
  // the new state.
  const LRESULT result = ::DefWindowProc(m_hWnd, uMsg, wParam, lParam);
  if (wParam == win::SC_MAXIMIZE || wParam == win::SC_RESTORE) {
    const bool maximised = wParam == win::SC_MAXIMIZE;
    if (m_maxButton != nullptr) m_maxButton->SetVisible(!maximised);
    if (m_restoreButton != nullptr) m_restoreButton->SetVisible(maximised);
    PostLayout(maximised ? 3 : 4);
  }
  return result;
}

// ---- leaving -------------------------------------------------------------------------------------

void CClassroomMainFrame::OnCloseClicked() {
  const CString selected = m_list != nullptr ? ItemIdAt(m_list->GetCurSel()) : CString();
  ListenClassUtil::SaveLastPage(m_classroom, m_services.requests, m_lesson, selected);
  ::PostMessage(m_openers.MainWindow(), WM_RETURN_TO_MAIN, 0, 0);
}

// The lesson's end ("classReturn"): the next visit starts at the first page.
void CClassroomMainFrame::LeaveFromEnd() {
  ListenClassUtil::SaveLastPage(m_classroom, m_services.requests, m_lesson, ItemIdAt(0));
  ::PostMessage(m_openers.MainWindow(), WM_RETURN_TO_MAIN, 0, 0);
}

void CClassroomMainFrame::OpenBlackboard() { Blackboard::Open(m_hWnd, m_pm); }

// "classNext": the next lesson of the column, downloaded first when its package is not in place.
void CClassroomMainFrame::GoToNextLesson() {
  // Done before the next lesson is looked up, so this lesson restarts at its first page even when
  // no next one exists or its download fails.
  ListenClassUtil::SaveLastPage(m_classroom, m_services.requests, m_lesson, ItemIdAt(0));
  m_nextLesson = CResourceDetailTable::getNextClassPubNo(m_lesson);
  if (m_nextLesson.IsEmpty()) return;
  // 0 means the package is in place; the opening is then posted as the same message that
  // OnPaperDownloaded sends after a download, so both routes meet in OnOpenNextLesson.
  if (PaperPackages::IsPaperPackageValid(m_nextLesson, m_services.accounts.CurrentResource()) == 0) {
    ::PostMessage(m_hWnd, WM_CLASS_OPEN_NEXT, 0, 0);
    return;
  }
  if (!CNetCheck::CheckNetworkWithTip(m_openers, m_services.requests.network)) {
    m_openers.ShowWarning(m_hWnd, 0, "请检查网络", 2000, 330, 100);
    return;
  }
  const CString resId = ResourceRows::Of(m_services).GetCurrentUserInfo().ResID;
  const CString link = CResourceDetailTable::getLinkByPubNo(resId, m_nextLesson);
  if (link.IsEmpty()) return;
  // Only a web address is downloaded.
  const std::string address = link.GetString();
  // rfind with position 0 matches only at the start of the text, so a local path or another scheme
  // is refused, as is a prefix in capitals.
  if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) {
    VEK_LOG(LOG_WARNING, "next lesson %s: not a web address, not downloaded", m_nextLesson.GetString());
    return;
  }
  auto* download =
      new CDownloadFileThread(link, AppPaths::GetPaperZipPath(m_nextLesson), nullptr, m_hWnd, m_services);
  download->SetPaperPubNo(m_nextLesson);
  // An accepted request is left to the pool; only a refused one is deleted here. The outcome comes
  // back to this window as WM_PAPER_DONE, where the loading display is closed.
  if (!VekGlobal::GetThreadPool().PostRequest(download)) {
    VEK_LOG(LOG_ERROR, "next lesson %s: the pool refused the download", m_nextLesson.GetString());
    delete download;
    return;
  }
  m_openers.ShowLoading(m_hWnd, 0, 0);
}

// 1158: the next lesson's package download ended (lParam 0: verified).
void CClassroomMainFrame::OnPaperDownloaded(LPARAM result) {
  m_openers.CloseLoading(0);
  if (result != 0) {
    m_openers.ShowWarning(m_hWnd, 0, "下载失败!", 2000, 330, 100);
    return;
  }
  CResourceDetailTable::clearPaperNew(m_nextLesson);
  ::PostMessage(m_hWnd, WM_CLASS_OPEN_NEXT, 0, 0);
}

// 1284: the next lesson unpacked when it has to be (a failure keeps this lesson open), then this
// lesson closes (1228) and the next opens (1271).
void CClassroomMainFrame::OnOpenNextLesson() {
  if (m_nextLesson.IsEmpty()) return;
  const CString dataFolder = ProgramConfigRecord::DataFolder(m_services.requests.config);
  // 0 stands for already unpacked, and the && runs the unpacking only when that is not so. Nothing
  // has been posted yet, so a failure leaves this window as it is.
  if (PaperPackages::IsPaperUnpacked(dataFolder, m_nextLesson) != 0 &&
      !OnPptUnzipDone(m_hWnd, dataFolder, m_nextLesson, m_openers, m_services.requests.events,
                      m_services.papers.importJobs)) {
    return;
  }
  HWND main = m_openers.MainWindow();
  ::PostMessage(main, WM_RETURN_TO_MAIN, 0, 0);
  PostOpenPptCourse(m_openers.MainWindow(), m_nextLesson);
}

// The pages shown are recorded and the classroom tab refreshed, once, when the window goes.
void CClassroomMainFrame::Finish() {
  // Reached from WM_DESTROY and again from OnFinalMessage; without the flag the second call would
  // save progress from the lists that the first one cleared.
  if (m_finished) return;
  m_finished = true;
  ::KillTimer(m_hWnd, kScoreTimer);
  // A stream scoring still running is suspended; its listener, told first that the window goes,
  // drops it (it would score the recording as a file for a window that is gone).
  if (const std::shared_ptr<CEngineStreamListenerImpl> listener = m_streamListener.lock()) listener->ForgetOwner();
  if (m_services.scores.StreamScoreOn() && m_services.scores.StreamEngineOn() && lgr::IsStreamScoreBusy()) lgr::SuspendStreamScore();
  if (m_recorder && m_recorder->IsRecording()) m_recorder->StopRecord();
  std::set<CString> lessonPages;
  for (const auto& [id, shown] : m_pageIds) lessonPages.insert(id);
  // Must run before the lists are cleared below, since it is given the page ids and the visited
  // pages.
  ListenClassUtil::SaveProgress(m_classroom, m_services.requests, m_lesson, lessonPages, m_visited);
  ::PostMessage(m_openers.MainWindow(), WM_CLASSROOM_REFRESH, 0, 0);
  m_tree.clear();
  m_visited.clear();
  m_pageIds.clear();
}

void CClassroomMainFrame::OnFinalMessage(HWND hWnd) {
  Finish();
  FrameSkeleton::OnFinalMessage(hWnd);
}
