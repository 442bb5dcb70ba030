/*
 * Drives the wrongbook tab: it shows pages of mistakes for two subjects, in a view of those to
 * correct and a view of those corrected. A selection, a turned page or a reload leads to
 * RequestList, whose answer returns through OnListResult to ShowList, which stores the page,
 * builds the rows and then fills them from the stored page. RefreshSummary supplies the counts
 * that the option texts and visibility rules read, so it runs before they are updated. The view in
 * m_view and the selected option together decide which stored page is current. Request numbers in
 * m_listSeq keep a late answer from replacing a newer page, and a weak alive reference guards
 * callbacks that outlast the controller.
 */
#include "client/practice/wrongbook/wrongbook_wnd_controller.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "client/core/main_requests.h"
#include "client/core/message_payload.h"
#include "client/core/string_util.h"
#include "client/core/vek_global.h"
#include "client/core/web_links.h"
#include "client/core/window_messages.h"
#include "client/db/tbl_opr.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/practice/wrongbook/wrongbook_handler.h"
#include "client/ui/cef_browser_ui.h"
#include "client/ui/common_control_ui.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/paging_layout_ui.h"
#include "platform/base/mutex.h"
#include "platform/win/job_executor.h"

using namespace DuiLib;

namespace {

// FillItem puts one of these prefixes before the set id to name a row's detail button, and OnClick
// looks for them again to tell which way to open the mistake. Both places have to use the same
// constants.
constexpr const char* kWrongPrefix = "wrongbook_wrong_";
constexpr const char* kCorrectPrefix = "wrongbook_correct_";

// What the summary task hands back; read once the loading window it closes has ended.
struct SummaryResult {
  // The worker thread writes and the window's thread reads, possibly while the task is still
  // running after a loading timeout, so both sides take this lock.
  vek::Mutex lock;
  bool done GUARDED_BY(lock) = false;
  int counts[4] = {0, 0, 0, 0};
};

// Text no longer than n comes back whole: "abcdef" with n 4 gives "abcd", and "abc" stays "abc".
CString FirstChars(const CString& text, int n) { return text.GetLength() <= n ? text : text.Left(n); }

}  // namespace

// Looks up the page's controls once and keeps raw pointers to them. A control the layout lacks, or
// one of another kind, leaves a null pointer, which is why later uses test for null.
CWrongbookWndController::CWrongbookWndController(CPaintManagerUI* paintManager, bool startOnReadWrite,
                                                 const JobServices& services, std::atomic<int>& mistakesToCorrect,
                                                 const WindowOpeners& openers, WriteSharedData& writeShared)
    : m_startOnReadWrite(startOnReadWrite), m_services(services), m_mistakesToCorrect(mistakesToCorrect),
      m_openers(openers), m_writeShared(writeShared) {
  m_pPaintManager = paintManager;
  auto container = [this](const char* name) {
    CControlUI* c = Find(name);
    return c != nullptr ? static_cast<CContainerUI*>(c->GetInterface("Container")) : nullptr;
  };
  auto option = [this](const char* name) {
    CControlUI* c = Find(name);
    return c != nullptr ? static_cast<COptionUI*>(c->GetInterface("Option")) : nullptr;
  };
  m_listenList = container("listen_list");
  m_readWriteList = container("readwrite_list");
  CControlUI* tab = Find("wrongbook_tab");
  m_tab = tab != nullptr ? static_cast<CTabLayoutUI*>(tab->GetInterface("TabLayout")) : nullptr;
  m_bottom = Find("bottom_layout");
  m_cleanWrong = Find("clean_wrong");
  m_listenOp = option("listen_op");
  m_readWriteOp = option("readwrite_op");
  m_wrongCount = Find("wrong_count");
  m_noWrongTip = Find("no_wrong_tip");
  m_correctCount = Find("correct_count");
  m_summary = Find("summary_layout");
  CControlUI* pager = Find("wrongbook_page_layout");
  m_pager = pager != nullptr ? static_cast<CPagingLayoutUI*>(pager->GetInterface("PagingLayout")) : nullptr;
  if (m_listenList != nullptr) SetThinVScrollBar(m_listenList);
  if (m_readWriteList != nullptr) SetThinVScrollBar(m_readWriteList);
  m_view = 0;
  if (m_pager != nullptr) {
    // The pager keeps this callback, so it holds a weak reference that expires with the controller
    // and is tested before any member is touched.
    std::weak_ptr<bool> alive = AliveRef();
    m_pager->SetCallback([this, alive](CPagingLayoutUI*, int, int page) {
      if (!alive.expired()) PageChanged(page);
    });
  }
  m_wrongbookHandler = std::make_shared<CWrongbookHandler>(m_services.requests);
  // Scores read and written from here go to the ordinary score tables.
  m_services.tables.UseHomeworkTables(false);
}

CWrongbookWndController::~CWrongbookWndController() {
  // The pager is a control of the window and may outlast this object, so it must not keep a
  // callback that captures this.
  if (m_pager != nullptr) m_pager->SetCallback(nullptr);
}

void CWrongbookWndController::RegisterMaker(ControllerMakers& makers, MainFrameFeeds& feeds, WriteSharedData& writeShared) {
  makers.Register<CWrongbookWndController>("CWrongbookWndController", [&writeShared](const ControllerInputs& in) -> CWndController* {
    // The controller holds a reference to the run's mistakesToCorrect, so without a run none can
    // be built.
    if (in.run == nullptr) return nullptr;
    // A typeText of "1" opens the page on reading-writing; any other text opens it on listening.
    return new CWrongbookWndController(in.paintManager, in.typeText == "1",
                                       in.services != nullptr ? *in.services : JobServices(), in.run->mistakesToCorrect,
                                       in.openers, writeShared);
  });
  // The feeds receive whatever controller is current, so each one checks the class before the
  // static_cast; with another tab in front the call does nothing. They capture makers by
  // reference, so it has to outlive them.
  feeds.wrongbookPaperDownloaded = [&makers](CWndController* current, const CString& text, int result) {
    if (!makers.IsInstanceOf("CWrongbookWndController", current)) return;
    static_cast<CWrongbookWndController*>(current)->OnPaperReady(text, result != 0);
  };
  feeds.wrongbookRefresh = [&makers](CWndController* current) {
    if (!makers.IsInstanceOf("CWrongbookWndController", current)) return;
    static_cast<CWrongbookWndController*>(current)->Reload();
  };
  feeds.wrongbookNext = [&makers](CWndController* current, const CString& text) {
    if (!makers.IsInstanceOf("CWrongbookWndController", current)) return;
    static_cast<CWrongbookWndController*>(current)->NextMistake(text);
  };
}

CControlUI* CWrongbookWndController::Find(const char* name) const {
  return m_pPaintManager != nullptr ? m_pPaintManager->FindControl(name) : nullptr;
}

HWND CWrongbookWndController::MainWindow() const {
  HWND main = m_pPaintManager != nullptr ? m_pPaintManager->GetPaintWindow() : nullptr;
  return main != nullptr ? main : m_openers.MainWindow();
}

// Type 1 is listening and any other value is treated as reading-writing.
CContainerUI* CWrongbookWndController::ListOf(int type) const { return type == 1 ? m_listenList : m_readWriteList; }

// Without a listening option this is false, so CurrentType falls back to 2, reading-writing.
bool CWrongbookWndController::ListenSelected() const { return m_listenOp != nullptr && m_listenOp->IsSelected(); }

void CWrongbookWndController::SelectTab(int page) {
  if (m_tab != nullptr) m_tab->SelectItem(page);
}

void CWrongbookWndController::SetText(CControlUI* control, const CString& text) {
  if (control == nullptr) return;
  control->SetText(text.GetString());
  control->NeedParentUpdate();
}

std::shared_ptr<Wrongbook_Group>& CWrongbookWndController::PageSlot(int status, bool listen) {
  // Two slots for each view, listening first: corrected reading-writing is 2 + 1 = 3, and
  // listening still to correct is 0 + 0 = 0. CurrentPage uses the same formula and must change
  // together with this one.
  return m_pages[(status != 0 ? 2 : 0) + (listen ? 0 : 1)];
}

std::shared_ptr<Wrongbook_Group> CWrongbookWndController::CurrentPage() const {
  return m_pages[(m_view != 0 ? 2 : 0) + (ListenSelected() ? 0 : 1)];
}

std::shared_ptr<Wrongbook_Detail> CWrongbookWndController::FindMistake(const CString& id) const {
  // The copied pointer keeps the page alive during the search even if its slot is given another
  // group.
  const std::shared_ptr<Wrongbook_Group> page = CurrentPage();
  if (!page) return nullptr;
  for (const auto& detail : page->details) {
    if (detail && detail->id == id) return detail;
  }
  return nullptr;
}

void CWrongbookWndController::Notify(const CString&, int, TNotifyUI& msg) {
  if (msg.sType == "InitMessage") {
    OnInit();
  } else if (msg.sType == "click") {
    OnClick(msg.pSender);
  } else if (msg.sType == "selectchanged") {
    OnListItemSelect(CString(), 0, msg);
  }
}

void CWrongbookWndController::OnInit() {
  // The counts must be in place before an option is selected, because the selection handler writes
  // them into the texts.
  RefreshSummary();
  if (m_startOnReadWrite) {
    if (m_readWriteOp != nullptr) m_readWriteOp->Selected(true);
    return;
  }
  // Selecting the listening option asks for its page (OnListItemSelect); asked here only where the
  // selection did not (no option, or one selected already): one request, not two of the same page.
  const unsigned asked = m_listSeq;
  // If the selection is reported at once, OnListItemSelect raises m_listSeq, say from 0 to 1, and
  // the comparison below then skips the second request. An unchanged number means no page was
  // asked for.
  if (m_listenOp != nullptr) m_listenOp->Selected(true);
  if (m_listSeq == asked) RequestList(1, 0, 0, "0", "", false);
}

void CWrongbookWndController::OnListItemSelect(const CString&, int, TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const CString name(msg.pSender->GetName());
  if (name != "listen_op" && name != "readwrite_op") return;
  // A deselected option of the pair also reports; the page follows the selected one.
  auto* option = static_cast<COptionUI*>(msg.pSender->GetInterface("Option"));
  if (option != nullptr && !option->IsSelected()) return;
  SelectTab(kTabLoading);
  UpdateTexts();
  UpdateOptionTexts();
  RequestList(name == "listen_op" ? 1 : 2, m_view, 0, "0", "", false);
}

void CWrongbookWndController::OnClick(CControlUI* sender) {
  if (sender == nullptr) return;
  const CString name(sender->GetName());
  if (name == "correct_count") {
    ShowCorrected();
  } else if (name.Find(kWrongPrefix) >= 0 || name.Find(kCorrectPrefix) >= 0) {
    // 1 opens a mistake still to correct and 3 a corrected one. The button's user data carries the
    // mistake's id, while its name carries the set id.
    OpenItem(name.Find(kWrongPrefix) >= 0 ? 1 : 3, CString(sender->GetUserData()));
  } else if (name == "clean_wrong") {
    NextMistake(CString());
  }
}

void CWrongbookWndController::ShowCorrected() {
  // Set before anything else, since the texts and the requests raised by the selection below read
  // m_view.
  m_view = 1;
  if (m_bottom != nullptr) m_bottom->SetVisible(true);
  if (m_cleanWrong != nullptr) m_cleanWrong->SetVisible(true);
  if (m_summary != nullptr) m_summary->SetVisible(false);
  if (m_bottom != nullptr) m_bottom->SetVisible(false);
  MainRequests::PostMainMessage1246(m_openers.MainWindow(), "", true);
  RefreshSummary();
  UpdateOptionTexts();
  if (m_listenOp != nullptr) {
    // Each change of the selection asks for the listening page of the corrected view.
    if (m_listenOp->IsSelected()) m_listenOp->Selected(false);
    m_listenOp->Selected(true);
  }
  // This request takes the highest number, so answers to those raised by the selection just above
  // are dropped when they arrive.
  RequestList(1, 1, 0, "0", "", false);
}

// Callers may use m_counts as soon as this returns, because the loading window is waited for here.
// Reload and ShowCorrected rely on that when they update the texts right afterwards.
void CWrongbookWndController::RefreshSummary() {
  auto result = std::make_shared<SummaryResult>();
  const int hold = m_summaryHoldMs;
  // The task captures copies and shared ownership of the result but not this, so it can finish
  // after the controller has gone. It is started before ShowLoading because the task is what
  // closes that window.
  win::JobExecutor::Program().Run([result, hold, openers = m_openers, requests = m_services.requests] {
    int counts[4] = {0, 0, 0, 0};
    CString message;
    WrongbookUtil::GetMistakeSummary(requests, message, counts[0], counts[1], counts[2], counts[3]);
    {
      // The lock is released before the hold below; otherwise a reader whose loading window had
      // timed out would wait through the sleep as well.
      vek::MutexLock g(result->lock);
      for (int i = 0; i < 4; ++i) result->counts[i] = counts[i];
      result->done = true;
    }
    if (hold > 0) std::this_thread::sleep_for(std::chrono::milliseconds(hold));
    openers.CloseLoading(0);
  });
  m_openers.ShowLoading(MainWindow(), 0, 0);
  {
    // A loading window that timed out leaves a summary still on its way: the counts read 0.
    vek::MutexLock g(result->lock);
    for (int i = 0; i < 4; ++i) m_counts[i] = result->done ? result->counts[i] : 0;
  }
  // Stored before the message is posted, so its receiver finds the new total. With 3 listening and
  // 2 reading-writing mistakes to correct it becomes 5.
  m_mistakesToCorrect.store(m_counts[0] + m_counts[1]);
  msgpayload::Post<WM_WRONGBOOK_BADGES>(m_openers.MainWindow());
}

void CWrongbookWndController::UpdateOptionTexts() {
  CString text;
  // The corrected view shows just the two corrected counts on the options; the total and the link
  // to corrected mistakes belong to the other view.
  if (m_view == 1) {
    text.Format("听力/听说 (%d)", m_counts[2]);
    SetText(m_listenOp, text);
    text.Format("读写 (%d)", m_counts[3]);
    SetText(m_readWriteOp, text);
    return;
  }
  text.Format("%d", m_counts[0] + m_counts[1]);
  SetText(m_wrongCount, text);
  text.Format("听力/听说 (%d)", m_counts[0]);
  SetText(m_listenOp, text);
  text.Format("读写 (%d)", m_counts[1]);
  SetText(m_readWriteOp, text);
  // With counts 3, 2, 4, 0 the total reads 5, the options 3 and 2, and the link shows 4. At 0 the
  // link is hidden and its text left alone.
  const int corrected = m_counts[2] + m_counts[3];
  if (m_correctCount != nullptr) {
    m_correctCount->SetVisible(corrected > 0);
    if (corrected > 0) {
      text.Format("已订正错题(%d)>", corrected);
      SetText(m_correctCount, text);
    }
  }
}

// Depends on the selected option, m_view and m_counts, so it has to run after a change to any of
// them. With counts 0, 5, 0, 0 in the first view, the bottom area is hidden for listening and
// visible for reading-writing.
void CWrongbookWndController::UpdateTexts() {
  const bool listen = ListenSelected();
  const CString subject = listen ? "听力/听说" : "读写";
  SetText(m_cleanWrong, "订正" + subject + "错题");
  if (m_view == 0) {
    SetText(m_noWrongTip, "暂无" + subject + "错误");
    if (m_bottom != nullptr) m_bottom->SetVisible((listen ? m_counts[0] : m_counts[1]) > 0);
  } else {
    SetText(m_noWrongTip, "暂无" + subject + "已订正错题");
    if (m_bottom != nullptr) m_bottom->SetVisible((listen ? m_counts[2] : m_counts[3]) > 0);
  }
}

void CWrongbookWndController::RequestList(int type, int status, int offset, const CString& maxId,
                                          const CString& maxUpdateTime, bool keep) {
  // keep means the answer is to be opened as the next mistake, not listed, so the page on screen
  // stays instead of giving way to the loading tab.
  if (!keep) SelectTab(kTabLoading);
  // An ordinary request takes a new number: if 4 and then 5 are asked, the answer to 4 is dropped.
  // A keep request leaves the number as it is, so it does not invalidate a list still on its way.
  const unsigned seq = keep ? m_listSeq : ++m_listSeq;
  const int limit = m_pager != nullptr ? m_pager->GetPerCount() : 10;
  std::weak_ptr<bool> alive = AliveRef();
  // In the callback the alive test comes first, because m_listSeq belongs to the controller and
  // may not be read once that has gone.
  m_wrongbookHandler->GetMistakeListAsync(
      type, status, 0, limit, offset, maxId, maxUpdateTime, keep,
      [this, alive, seq](int t, int s, int random, bool k, std::shared_ptr<Wrongbook_Group> group) {
        // A page that comes back after the tab was left finds no controller; one asked before
        // the latest page (pages turned quickly, the subject changed) is not shown over it.
        if (alive.expired() || (!k && seq != m_listSeq)) return;
        OnListResult(t, s, random, k, group);
      });
}

void CWrongbookWndController::OnListResult(int type, int status, int, bool keep,
                                           const std::shared_ptr<Wrongbook_Group>& group) {
  // keep comes back unchanged from the request and separates a list to show from a next mistake to
  // open.
  if (!keep) {
    ShowList(type, status, group);
    return;
  }
  if (group && !group->details.empty()) {
    OpenNext(group);
    return;
  }
  // Nothing left to correct.
  CloseFrames({});
  ::ShowWindow(m_openers.MainWindow(), SW_SHOW);
  Reload();
}

void CWrongbookWndController::ShowList(int type, int status, const std::shared_ptr<Wrongbook_Group>& group) {
  if (!group) return;
  // The offset counts pages, not mistakes: PageChanged sends the page number as offset, and it
  // returns here as the pager's current page.
  if (m_pager != nullptr) m_pager->SetCurPage(group->offset);
  if (group->details.empty()) {
    SelectTab(kTabEmpty);
    UpdateTexts();
    return;
  }
  // FillItem finds its data through the stored page, so the slot has to be set before the rows are
  // filled.
  PageSlot(status, type == 1) = group;
  CContainerUI* list = ListOf(type);
  // The first mistake of page 0 becomes the anchor that PageChanged sends with later pages, so
  // turning pages keeps the same starting mark. Pages after the first leave it untouched.
  if (group->offset == 0) {
    m_anchorId = group->details.front()->id;
    m_anchorTime = group->details.front()->update_time;
  }
  if (m_pager != nullptr) m_pager->SetTotalCount(group->total_count);
  if (status == 1) {
    // Ten mistakes fit on one page, so a corrected total of 10 hides the bottom area and 11 shows
    // it.
    if (m_bottom != nullptr) m_bottom->SetVisible(group->total_count >= 11);
    if (m_cleanWrong != nullptr) m_cleanWrong->SetVisible(false);
  }
  if (list == nullptr) return;
  list->RemoveAll();
  auto spacer = [] {
    auto* c = new CControlUI;
    c->SetFixedHeight(1);
    return c;
  };
  // The spacers have no name, so the search by mistake id in FillItem passes over them.
  list->Add(spacer());
  for (const auto& detail : group->details) {
    if (type == 1) {
      AddAudioItem(detail->id, detail->read_type);
    } else {
      // Type 2 splits by chapter and everything else is kind 0. A mistake of type 2 with
      // is_chapter 0 gets kind 2, is marked "RW_NoChapter", and so has its page address built with
      // question_id.
      AddReadWriteItem(detail->id, detail->type == 2 ? (detail->is_chapter != 0 ? 1 : 2) : 0);
    }
  }
  list->Add(spacer());
  list->SetScrollPos(SIZE{0, 0});
  SelectTab(type == 1 ? kTabListen : kTabReadWrite);
  // Filling is a second pass, once the rows exist and the page is stored. FillItem goes by the
  // selected option, so it finds a row only when that option matches the list just built.
  for (const auto& detail : group->details) FillItem(detail->id);
}

void CWrongbookWndController::AddAudioItem(const CString& name, int readType) {
  if (m_listenList == nullptr) return;
  auto* item = new CCommonControlUI("WrongbookItem");
  m_listenList->Add(item);
  CControlUI* cef = m_pPaintManager->FindSubControlByName(item, "cef");
  CControlUI* body = m_pPaintManager->FindSubControlByName(item, "wrong_item");
  CControlUI* bottom = m_pPaintManager->FindSubControlByName(item, "bottom_layout");
  int h = cef != nullptr ? cef->GetFixedHeight() : 0;
  // Read types 1, 2 and 3 have fixed browser heights; others keep the layout's own. For type 3
  // with a bottom part of 40, the body and the row become 70 + 40 = 110 high.
  if (readType == 1 || readType == 2) h = 52;
  if (readType == 3) h = 70;
  if (cef != nullptr) cef->SetFixedHeight(h);
  if (body != nullptr) {
    body->SetFixedHeight(h + (bottom != nullptr ? bottom->GetFixedHeight() : 0));
    item->SetFixedHeight(body->GetFixedHeight());
  }
  // The name is the mistake's id, by which FillItem finds the row again; the user data later
  // selects the form of the address in ItemUrl.
  item->SetName(name.GetString());
  item->SetUserData("Audio");
}

void CWrongbookWndController::AddReadWriteItem(const CString& name, int kind) {
  if (m_readWriteList == nullptr) return;
  auto* item = new CCommonControlUI("WrongbookItem");
  m_readWriteList->Add(item);
  if (CControlUI* body = m_pPaintManager->FindSubControlByName(item, "wrong_item")) {
    item->SetFixedHeight(body->GetFixedHeight());
  }
  item->SetName(name.GetString());
  // ItemUrl compares these exact words, so a changed spelling here must be changed there too.
  item->SetUserData(kind == 0 ? "RW_Essay" : kind == 1 ? "RW_Chapter" : "RW_NoChapter");
}

void CWrongbookWndController::FillItem(const CString& id) {
  CContainerUI* list = ListenSelected() ? m_listenList : m_readWriteList;
  const std::shared_ptr<Wrongbook_Detail> mistake = FindMistake(id);
  if (list == nullptr || !mistake) return;
  CControlUI* item = nullptr;
  for (int i = 0; i < list->GetCount() && item == nullptr; ++i) {
    CControlUI* c = list->GetItemAt(i);
    if (c != nullptr && CString(c->GetName()) == id) item = c;
  }
  if (item == nullptr) return;
  auto sub = [&](const char* name) { return m_pPaintManager->FindSubControlByName(item, name); };
  // Keeps the first 10 characters of the update time, the part shown as the date.
  if (CControlUI* date = sub("date")) date->SetText(FirstChars(mistake->update_time, 10).GetString());
  if (CControlUI* type = sub("paper_type")) {
    // The item type is held as UTF-8 and the control is given ANSI text, so it is converted first.
    type->SetText(CStringUtil::Utf8ToAnsiString(mistake->question_type.GetString()).GetString());
  }
  const bool corrected = mistake->status != 0;
  if (CControlUI* detail = sub("detail")) {
    detail->SetName(((corrected ? kCorrectPrefix : kWrongPrefix) + mistake->set_id).GetString());
    detail->SetUserData(mistake->id.GetString());
  }
  if (CControlUI* count = sub("item_count")) {
    if (m_listenOp != nullptr && m_listenOp->IsVisible()) {
      count->SetVisible(false);
    } else {
      CString text;
      text.Format("共%d题", CTblOpr::getSubItemCount(mistake->set_id));
      count->SetText(text.GetString());
      count->SetVisible(true);
    }
  }
  // The cast gives null when the row has no "cef" control or it is not a browser; the row then
  // keeps its texts and loads no page.
  if (auto* browser = dynamic_cast<CCefBrowserUI*>(sub("cef"))) {
    browser->LoadUrl(ItemUrl(*mistake, CString(item->GetUserData()),
                             m_services.scores.config != nullptr ? m_services.scores.config->Get() : ProgramConfig(),
                             ResourceRows::Of(m_services)));
  }
}

CString CWrongbookWndController::ItemUrl(const Wrongbook_Detail& mistake, const CString& userData,
                                         const ProgramConfig& config, const ResourceRows& rows) {
  CString url;
  if (userData == "Audio") {
    // Listening mistakes are addressed by real_id, reading-writing ones by their own id, and only
    // the latter also carry the parent account.
    url = WebLinks::GetTeacherPageUrl(CStringUtil::UrlEncode(mistake.real_id, false), "id=%s", config);
  } else {
    // Just "RW_Essay" uses composition_id; the chapter and no-chapter kinds share question_id.
    url = WebLinks::GetTeacherPageUrl(CStringUtil::UrlEncode(mistake.id, false),
                                         userData == "RW_Essay" ? "composition_id=%s" : "question_id=%s", config);
    const CString parent = rows.GetCurrentUserInfo().ParentID;
    url += "&parent_account_id=" + CStringUtil::UrlEncode(parent, false);
  }
  // The orders are the client's own list of numbers.
  if (mistake.min_unit == 2) url += "&order=" + (mistake.status != 0 ? mistake.correct_orders : mistake.wrong_orders);
  return url;
}

void CWrongbookWndController::PageChanged(int page) {
  // Page 0 starts afresh with "0" and an empty time, and its answer sets a new anchor. Page 2, for
  // example, sends the anchor taken from page 0.
  const CString maxId = page == 0 ? CString("0") : m_anchorId;
  const CString maxTime = page == 0 ? CString() : m_anchorTime;
  RequestList(ListenSelected() ? 1 : 2, m_view, page, maxId, maxTime, false);
}

void CWrongbookWndController::Reload() {
  // The summary comes first so that the option texts are written from fresh counts; the list then
  // restarts at its first page in the current view.
  RefreshSummary();
  UpdateOptionTexts();
  RequestList(CurrentType(), m_view, 0, "0", "", false);
}

// Offset 0 asks for the head of the list again, and keep makes OnListResult open a mistake from
// the answer instead of redrawing the page.
void CWrongbookWndController::NextMistake(const CString&) { RequestList(CurrentType(), m_view, 0, "", "", true); }
