/*
 * Shows one word at a time beside a list of all words handed over, and lets the student page,
 * record, replay and mark words for the notebook. m_materialId names the word on show; selecting a
 * row changes it and redraws the page, and the paging buttons and arrow keys work by selecting
 * rows. A recording runs from the record button through the handler to a WM_COPYDATA reply, whose
 * score is then uploaded from a pool job and shown as a replay button. Jobs, delayed tasks and
 * posted tasks come back to the UI thread and must find m_alive still held before they touch the
 * frame.
 */
#include "client/practice/Word/word_detail_frame.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "client/core/frame_state.h"
#include "client/core/log.h"
#include "client/core/media_player.h"
#include "client/core/message_window.h"
#include "client/core/window_messages.h"
#include "client/db/user_tables.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/wnd_controller.h"
#include "client/practice/Word/word_list_frame.h"
#include "client/practice/Word/word_result_frame.h"
#include "client/practice/Word/word_window_util.h"
#include "client/scoring/score_error_text.h"
#include "client/ui/cef_browser_ui.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/frame_makers.h"
#include "platform/win/clock.h"
#include "platform/win/copydata.h"

using namespace DuiLib;

namespace {

using WordWindow::IdText;
using WordWindow::AsOption;

// The replay's pass line is fixed here, whatever the practice window's test setting says.
constexpr double kReplayPassScore = 79.9999;

}  // namespace

// The handler is shared so that a running score upload can keep it after the frame is gone. The
// value m_alive points to means nothing: tasks hold weak copies of it and only ask whether it
// still exists.
CWordDetailFrame::CWordDetailFrame(const MainWndMsgParam& request, const JobServices::Scores& scores,
                                   WordStores& stores, const WindowOpeners& openers,
                                   const ControllerMakers* controllers)
    : m_request(request),
      m_stores(stores),
      m_openers(openers),
      m_handler(std::make_shared<CWordDetailHandler>(stores)),
      m_scores(scores),
      m_alive(std::make_shared<bool>(true)),
      m_controllers(controllers) {}

CWordDetailFrame::~CWordDetailFrame() {
  ::KillTimer(m_hWnd, kResultTimer);
  // From here on lock() fails on the weak copies held by pending tasks, so they return without
  // using their raw this pointer. This relies on nobody else keeping a strong copy of m_alive.
  m_alive.reset();
}

void CWordDetailFrame::RegisterMaker(FrameMakers& makers, const JobServices::Scores& scores, WordStores& stores,
                                     const WindowOpeners& openers, const ControllerMakers& controllers) {
  // The maker keeps references to the services, stores, openers and controllers, so these must
  // outlive the registration. Only the request is taken afresh from the arguments of each window.
  makers.Register("CWordDetailFrame", [&scores, &stores, &openers, &controllers](const FrameArgs& args) {
    auto* frame = new CWordDetailFrame(args.Get<MainWndMsgParam>(0), scores, stores, openers, &controllers);
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

void CWordDetailFrame::SetVisible(const char* name, bool visible) {
  if (CControlUI* c = F(name)) c->SetVisible(visible);
}

// Null when the skin has no such control or it is not a container; callers test for both at once.
CContainerUI* CWordDetailFrame::WordList() {
  CControlUI* list = F("WordList");
  return list != nullptr ? static_cast<CContainerUI*>(list->GetInterface("Container")) : nullptr;
}

// Tasks may capture this directly, since the wrapper runs them only while the frame lives. Call it
// on the UI thread, where the frame is also destroyed, so that the check cannot go stale before
// the task runs.
void CWordDetailFrame::Later(unsigned delayMs, std::function<void()> task) {
  std::weak_ptr<bool> alive = m_alive;
  CMessageWindow::PostDelayed(m_hWnd, delayMs, [alive, task = std::move(task)] {
    if (alive.lock()) task();
  });
}

// ---- creation and messages ------------------------------------------------------------------------

void CWordDetailFrame::InitWindow() {
  FrameState::SetCurrentWindow(m_hWnd);
  // The words must be loaded first: BindControls takes the title, the rows and the first word from
  // what this leaves in the members and the handler.
  LoadWords();
  BindControls();
}

void CWordDetailFrame::LoadWords() {
  const MainWndWordContext& word = m_request.wordContext;
  m_taskId = m_request.name;
  m_materialId = word.firstMaterialId;
  m_source = word.sourceList;
  m_ids = word.idList;
  m_listData = word.listData;
  m_favourites = word.favourites;
  m_handler->SetOwnerWindow(m_hWnd);
  m_handler->SetScoreServices(m_scores);
  m_handler->SetRequestServices(m_scores.requests);
  std::shared_ptr<WordNotebookData_Group> notebook;
  // The list data carries no type of its own and this cast checks nothing, so an opener that names
  // "NewNotebook" as source must hand over a WordNotebookData_Group. For other sources notebook
  // stays null.
  if (m_source == "NewNotebook") notebook = std::static_pointer_cast<WordNotebookData_Group>(m_listData);
  m_handler->LoadWords(notebook, m_ids, m_source, m_favourites);
}

void CWordDetailFrame::BindControls() {
  m_maxBtn = F("MaxBtn");
  m_restoreBtn = F("RestoreBtn");
  const char* title = m_source == "NewNotebook" ? "生词本"
                      : m_source == "WordList"  ? "全部单词"
                      : m_source == "WordResult" ? "高频错词"
                                                 : "";
  SetControlText("LblLeftTitle", title);
  ShowNextTipOnce();
  BuildWordList();
  ShowWord();
  // The delay gives the new rows a layout pass first; scrolling needs their height and the list's
  // scroll range.
  Later(100, [this] { ScrollToItem(m_handler->ItemOf(m_materialId), true); });
}

// Shows the paging hint on the first opening only. A missing value or "0" counts as not yet shown,
// and "1" is stored at once, not after the hint has gone, so closing the window early does not
// bring it back.
void CWordDetailFrame::ShowNextTipOnce() {
  CString value;
  CConfigTable::GetValue("WordUI", "NextQuesTipShowed", value);
  const bool show = value.IsEmpty() || value == "0";
  SetVisible("BgNextWordTip", show);
  CConfigTable::SetValueNow("WordUI", "NextQuesTipShowed", "1");
  if (!show) return;
  std::weak_ptr<bool> alive = m_alive;
  const HWND window = m_hWnd;
  // The three-second wait sits on a pool thread to keep the window responsive. The job itself
  // never uses this; only the posted task does, after its check on the UI thread.
  WordJobs::Run("NextWordTip", [this, alive, window] {
    ::Sleep(3000);
    CMessageWindow::Post(window, [this, alive] {
      if (alive.lock()) SetVisible("BgNextWordTip", false);
    });
    return 0;
  });
}

// Makes one row for each entry and registers it under its position and material id, which paging
// and scrolling use to find it again. An entry or layout that cannot be had is skipped without
// shifting the positions of the rows after it.
void CWordDetailFrame::BuildWordList() {
  CContainerUI* list = WordList();
  if (list == nullptr) return;
  SetThinVScrollBar(list);
  const int count = m_handler->Count();
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<WordPracData> entry = m_handler->GetEntryAt(i);
    if (!entry) continue;
    CControlUI* row = CWordBaseHandler::CreateControl("Layout\\Word\\WordDetail_SingleWord.xml");
    if (row == nullptr) continue;
    auto sub = [&](const char* name) { return m_pm.FindSubControlByName(row, name); };
    if (CControlUI* text = sub("LblWordTxt")) text->SetText(entry->ex.content.GetString());
    // The star marks words with in_class other than 1, and only the unit's word list shows it.
    if (CControlUI* star = sub("LblWordStar")) star->SetVisible(m_source == "WordList" && entry->in_class != 1);
    if (CControlUI* grasp = sub("LblFloatGrasp")) grasp->SetVisible(entry->grasp == 1);
    CControlUI* item = sub("WordItem");
    if (!list->Add(row)) {
      // The list owns a row only once Add succeeds, so a rejected one has to be deleted here.
      delete row;
      continue;
    }
    if (item == nullptr) continue;
    item->SetAttribute("bkcolor", i % 2 == 0 ? "#FFF8FBFF" : "#FFFFFFFF");
    // OnSelectChanged and ScrollToItem read the material id back from this text, so it must stay a
    // plain decimal number.
    item->SetUserData(IdText(entry->material_id).GetString());
    m_handler->RegisterItem(i, entry->material_id, item);
    if (entry->material_id == m_materialId) {
      // The second argument keeps the selection from raising "selectchanged". BindControls calls
      // ShowWord itself once the list is complete, and the paging buttons are set right below.
      if (COptionUI* option = AsOption(item)) option->Selected(true, false);
      UpdatePrevNext();
    }
  }
  // Leaves a gap under the last row. It is not registered with the handler, so paging never lands
  // on it.
  auto* spacer = new CControlUI;
  spacer->SetFixedHeight(10);
  list->Add(spacer);
}

// Redraws the whole page from the entry of m_materialId. Without an entry it returns early and the
// controls keep what they showed.
void CWordDetailFrame::ShowWord() {
  std::shared_ptr<WordPracData> entry = m_handler->GetEntry(m_materialId);
  if (!entry) return;
  CString progress;
  // Positions count from 0, the display from 1: position 0 of 20 words reads 1/20.
  progress.Format("当前进度: %d/%d", entry->position + 1, m_handler->Count());
  SetControlText("ItemIdx", progress.GetString());
  SetControlText("Word", entry->ex.content.GetString());
  CControlUI* phonics = F("Phonics");
  CWordBaseHandler::ShowWordSymbolPage(
      ProgramConfigRecord::DataFolder(m_scores.requests.config),
      phonics != nullptr ? static_cast<CCefBrowserUI*>(phonics->GetInterface("CefBrowser")) : nullptr,
      entry->ex.phonics, entry->ex.audio_url, "#FFFFFF", "left", false);
  SetControlText("Trans", entry->ex.translate.GetString());
  SetControlText("Content", CWordBaseHandler::FormatTranslations(entry->ex.eg).GetString());
  SetVisible("LblEg", !entry->ex.eg.IsEmpty());
  for (const char* name : {"BtnRecord", "GifRecord"}) {
    if (CControlUI* c = F(name)) c->SetUserData(IdText(m_materialId).GetString());
  }
  SetRecordState(kIdle);
  SetFavourite(entry->collect == 1);
  ShowReplay();
}

// Shows the replay button when the current word has a recording link, and hides the replay area
// otherwise. It reads the entry's stored point and link, so it serves both a newly opened word and
// a fresh score.
void CWordDetailFrame::ShowReplay() {
  std::shared_ptr<WordPracData> entry = m_handler->GetEntry(m_materialId);
  if (!entry || entry->link.IsEmpty()) {
    SetReplayState(0);
    return;
  }
  if (CControlUI* small = F("BtnReplay_Small")) {
    // The colour follows the exact point while the number is cut to an integer: 80 shows "80" as
    // passed, 79.95 shows "79" as failed.
    const bool passed = entry->point > kReplayPassScore;
    small->SetText(IdText(static_cast<int>(entry->point)).GetString());
    small->SetAttribute("bkimage", passed ? "file='Word\\Icon_Replay_Correct_Small.png'"
                                          : "file='Word\\Icon_Replay_Wrong_Small.png'");
    small->SetAttribute("textcolor", passed ? "#FF00CF6B" : "#FFFA4F4F");
    // A click on the button plays whatever link is stored here, so it has to be renewed with each
    // word.
    small->SetUserData(entry->link.GetString());
  }
  SetVisible("TabReplay", true);
  SetReplayState(1);
}

// Shows exactly one of the three controls. The state is used as an index, so the order of the
// names must match the values of kIdle, kRecording and kScoring. BlockWhileBusy reads the state
// back from their visibility.
void CWordDetailFrame::SetRecordState(int state) {
  const char* controls[] = {"BtnRecord", "GifRecord", "GifLoadingScore"};
  for (int i = 0; i < 3; ++i) SetVisible(controls[i], i == state);
}

// State 0 hides the replay area, 1 offers the play button, 2 shows the animation while audio
// plays.
void CWordDetailFrame::SetReplayState(int state) {
  SetVisible("BtnReplay_Small", state == 1);
  SetVisible("GifReplay_Small", state == 2);
  SetVisible("TabReplay", state != 0);
}

void CWordDetailFrame::Notify(TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_CLICK) {
    OnClick(msg);
  } else if (msg.sType == DUI_MSGTYPE_SELECTCHANGED) {
    OnSelectChanged(msg);
  } else if (msg.sType == DUI_MSGTYPE_SETFOCUS) {
    OnSetFocus(msg);
  }
}

// Returns true when the click is to be dropped because a recording or its scoring is under way,
// and tells the student which. No separate flag exists: the visible animation is the busy state.
// Closing stays possible at any time.
bool CWordDetailFrame::BlockWhileBusy(const std::string& name) {
  if (name == "CloseBtn") return false;
  const char* toast = nullptr;
  if (CControlUI* gif = F("GifRecord"); gif != nullptr && gif->IsVisible()) {
    toast = "录音中, 请稍候";
  } else if (CControlUI* scoring = F("GifLoadingScore"); scoring != nullptr && scoring->IsVisible()) {
    toast = "评分中, 请稍候";
  }
  if (toast == nullptr) return false;
  m_openers.ShowWarning(m_hWnd, 1, toast, 3000, 0, 100);
  return true;
}

void CWordDetailFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (BlockWhileBusy(name)) return;
  if (name == "CloseBtn") {
    ReturnToSource();
  } else if (name == "LeftBannerCollapseBtn") {
    SetVisible("LeftBannerCollapseBtn", false);
    SetVisible("LeftBannerLayout", false);
    SetVisible("LeftBannerExpandBtn", true);
  } else if (name == "LeftBannerExpandBtn") {
    SetVisible("LeftBannerExpandBtn", false);
    SetVisible("LeftBannerCollapseBtn", true);
    SetVisible("LeftBannerLayout", true);
  } else if (name == "MaxBtn") {
    ::SendMessage(m_hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  } else if (name == "RestoreBtn") {
    ::SendMessage(m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  } else if (name == "PrevWord" || name == "NextWord") {
    OnPrevNext(name == "NextWord");
  } else if (name == "BtnAddFav") {
    OnFavouriteClicked();
  } else if (name == "BtnRecord") {
    SetRecordState(kRecording);
    m_handler->StartScore(m_materialId, m_handler->GetWordExData(m_materialId));
  } else if (name == "BtnReplay_Small") {
    m_handler->PlayAudioUrl(msg.pSender->GetUserData().c_str(), "");
    // State 2 lasts until the player reports its end through WM_MEDIA_END or the animation gets
    // the focus.
    SetReplayState(2);
  }
}

// The two animations are stopped by taking the focus, not by a click: pressing the recording one
// ends the recording and starts the wait for a score, pressing the replay one stops the audio.
void CWordDetailFrame::OnSetFocus(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name == "GifRecord") {
    SetRecordState(kScoring);
    m_handler->StopScore(m_materialId);
  } else if (name == "GifReplay_Small") {
    SetReplayState(1);
    m_handler->StopAudio();
  }
}

// The one place where the word on show changes after opening. Mouse selection and paging both
// arrive here, so code that wants another word should select its row and not set m_materialId
// itself. Other option controls are filtered out by name.
void CWordDetailFrame::OnSelectChanged(TNotifyUI& msg) {
  if (msg.pSender == nullptr || std::string(msg.pSender->GetName()) != "WordItem") return;
  m_materialId = std::atoi(msg.pSender->GetUserData().c_str());
  UpdatePrevNext();
  ShowWord();
}

LRESULT CWordDetailFrame::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  return WordWindow::SysCommand(
      m_hWnd, wParam, [&] { return CWindowWnd::HandleMessage(uMsg, wParam, lParam); },
      [this] { Close(kSysCloseCode); }, m_maxBtn, m_restoreBtn);
}

// Ends the wait for a score that did not come in time. Windows timers repeat, so this one is
// killed on its first tick; otherwise the warning would come back at each interval.
LRESULT CWordDetailFrame::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;  // other timers go on to the paint manager's own
  if (wParam != kResultTimer) return 0;
  ::KillTimer(m_hWnd, kResultTimer);
  m_handler->ClearTaskId();
  m_openers.ShowWarning(m_hWnd, 0, "评分开小差请重试", 3000, 0, 100);
  SetRecordState(kIdle);
  bHandled = TRUE;
  return 0;
}

LRESULT CWordDetailFrame::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (uMsg == WM_KEYUP) {
    OnKeyUp(wParam);
    bHandled = TRUE;
    return 0;
  }
  if (uMsg == WM_COPYDATA) {
    bHandled = TRUE;
    return OnCopyData(lParam);
  }
  if (uMsg == WM_MEDIA_END) {
    // The pointer is only compared, not followed, so a message from a player that is already gone
    // does no harm. The end of some other player's audio leaves the replay state alone.
    auto* player = reinterpret_cast<CMediaPlayer*>(wParam);
    if (player != nullptr && player == m_handler->GetPlayer()) SetReplayState(1);
    bHandled = TRUE;
    return 0;
  }
  bHandled = FALSE;
  return 0;
}

// ---- paging ------------------------------------------------------------------------------------------

void CWordDetailFrame::UpdatePrevNext() {
  std::shared_ptr<WordPracData> entry = m_handler->GetEntry(m_materialId);
  // A word without an entry gets -1, which disables both buttons. With 5 words, position 0
  // disables "PrevWord" and position 4 disables "NextWord", as 4 < 4 is false.
  const int position = entry ? entry->position : -1;
  if (CControlUI* prev = F("PrevWord")) prev->SetEnabled(position >= 1);
  if (CControlUI* next = F("NextWord")) next->SetEnabled(position >= 0 && position < m_handler->Count() - 1);
}

// Moves by selecting the neighbouring row, which keeps list, page and buttons in step. It does
// nothing past either end or where the target has no row.
void CWordDetailFrame::OnPrevNext(bool next) {
  std::shared_ptr<WordPracData> entry = m_handler->GetEntry(m_materialId);
  if (!entry) return;
  const int target = entry->position + (next ? 1 : -1);
  if (target < 0 || target >= m_handler->Count()) return;
  CControlUI* item = m_handler->ItemAt(target);
  COptionUI* option = AsOption(item);
  if (option == nullptr) return;
  option->Selected(true);  // "selectchanged" shows the word
  ScrollToItem(item, false);
}

// Acts on key release, so holding a key moves one word and not many. Activating the button raises
// the same click as the mouse, and the busy check in OnClick therefore covers the keys too.
void CWordDetailFrame::OnKeyUp(WPARAM key) {
  const char* button = nullptr;
  if (key == VK_LEFT || key == VK_UP) button = "PrevWord";
  if (key == VK_RIGHT || key == VK_DOWN) button = "NextWord";
  if (button == nullptr) return;
  // Activating a disabled button (the first or the last word) does nothing.
  if (CControlUI* c = F(button)) c->Activate();
}

// Brings a row into view, either in one jump or in steps of 20 pixels. The stepping mode moves
// once and then schedules itself again until the row lies inside the visible band or the list can
// scroll no further.
void CWordDetailFrame::ScrollToItem(CControlUI* item, bool atOnce) {
  CContainerUI* list = WordList();
  if (list == nullptr || item == nullptr || list->GetVerticalScrollBar() == nullptr) return;
  SIZE pos = list->GetScrollPos();
  if (atOnce) {
    std::shared_ptr<WordPracData> entry = m_handler->GetEntry(std::atoi(item->GetUserData().c_str()));
    // Before its first layout a row has height 0, so the fixed height stands in.
    const int height = item->GetHeight() > 0 ? item->GetHeight() : item->GetFixedHeight();
    // Puts the row at the top of the list, given that all rows are equally high: height 60 and
    // position 12 give an offset of 720.
    pos.cy = height * (entry ? entry->position : 0);
    list->SetScrollPos(pos);
    return;
  }
  RECT window{};
  ::GetClientRect(m_hWnd, &window);
  const RECT& rc = item->GetPos();
  // The row is in view when its top is at least 90 and its bottom at most 10 pixels above the
  // window's lower edge. In a window 700 high a bottom of 750 takes three steps, 730, 710, 690,
  // and then stops because 690 is not above the limit.
  if (rc.top < 90) {
    pos.cy -= 20;
  } else if (rc.bottom > window.bottom - 10) {
    pos.cy += 20;
  } else {
    return;
  }
  const int before = list->GetScrollPos().cy;
  list->SetScrollPos(pos);
  // At either end of the list the item may stay outside: no step moves it any more.
  if (list->GetScrollPos().cy == before) return;
  // The raw item pointer is valid as long as the row stays in the list. Code that removes or
  // rebuilds rows would have to cancel a pending step first.
  Later(100, [this, item] { ScrollToItem(item, false); });
}

// ---- favourites ----------------------------------------------------------------------------------

void CWordDetailFrame::SetFavourite(bool on) {
  CControlUI* button = F("BtnAddFav");
  if (button == nullptr) return;
  button->SetFixedWidth(on ? 117 : 104);
  button->SetAttribute("bkimage", on ? "Word\\Icon_Fav.png" : "Word\\Icon_NotFav.png");
  // OnFavouriteClicked decides between adding and removing by this text, so it has to change
  // together with the look of the button.
  button->SetUserData(on ? "1" : "0");
  button->SetText(on ? "已加入生词本" : "加入生词本");
  button->SetAttribute("textcolor", on ? "#FF5ADC93" : "#FFB2BDCD");
}

// Writes the new state in two places: the handler's entry, so that paging back to the word shows
// it, and the record of the source the words came from, so that the opener sees it after closing.
void CWordDetailFrame::RecordFavourite(int materialId, int inNotebook) {
  std::shared_ptr<WordPracData> entry = m_handler->GetEntry(materialId);
  if (!entry) return;
  entry->collect = inNotebook;
  if (m_source == "WordList") {
    // The list store is keyed by word id, not by the material id used elsewhere in this window.
    m_stores.list.SetCollect(entry->id, inNotebook);
  } else if (m_source == "WordResult") {
    m_favourites[materialId] = inNotebook;
  } else if (m_source == "NewNotebook") {
    auto notebook = std::static_pointer_cast<WordNotebookData_Group>(m_listData);
    // The loop walks a copy of the pointers, but the records behind them are shared with the
    // opener's list data, so the change arrives there directly. A null notebook gives an empty
    // loop.
    for (const auto& item : notebook ? notebook->items : std::vector<std::shared_ptr<WordNotebookData>>{}) {
      if (item && item->ex && item->ex->material_id == materialId) item->in_notebook = inNotebook;
    }
  }
}

// Switches the button and the records at once, then sends the change from a pool job and takes it
// back if that fails.
void CWordDetailFrame::OnFavouriteClicked() {
  CControlUI* button = F("BtnAddFav");
  if (button == nullptr || !m_handler->GetEntry(m_materialId)) return;
  const int add = button->GetUserData() == "0" ? 1 : 0;
  // Kept by value because the student may have paged on by the time the request fails.
  const int materialId = m_materialId;
  SetFavourite(add == 1);
  RecordFavourite(materialId, add);
  std::weak_ptr<bool> alive = m_alive;
  const HWND window = m_hWnd;
  WordJobs::Run("AddToNotebook", [this, alive, window, materialId, add, requests = m_scores.requests] {
    // Material id 0 also ends in the failure path, since AddToNotebook answers it with -1 without
    // a request.
    const int result = WordUtil::AddToNotebook(requests, materialId, add);
    if (result == 0) return result;
    // The change did not reach the notebook: the button and the source's record turn back.
    CMessageWindow::Post(window, [this, alive, window, materialId, add] {
      if (!alive.lock()) return;
      RecordFavourite(materialId, add == 1 ? 0 : 1);
      // The record is always restored, the button only if the same word is still on show;
      // otherwise it would show this word's state on another one.
      if (materialId == m_materialId) SetFavourite(add != 1);
      m_openers.ShowWarning(window, 0, "网络异常", 3000, 0, 100);
    });
    return result;
  });
}

// ---- scoring ---------------------------------------------------------------------------------------

LRESULT CWordDetailFrame::OnCopyData(LPARAM lParam) {
  EngineScoreMessage message;
  std::shared_ptr<TaskResource> task;
  // Returns 0 to the sender when the helper takes no score reply from the message; replies that
  // are used, refused ones included, return 1.
  if (!WordWindow::ReadScoreReply(m_hWnd, *m_handler, m_scores, lParam, message, task)) return 0;
  if (WordWindow::IsRefusedReply(message)) {
    // The engine refused the recording: nothing to report, the student may record again.
    SetRecordState(kIdle);
    // Codes known as unjudged have their own explanation; the rest get the general request to try
    // again.
    const std::string warning =
        IsUnjudgedCode(message.msgcode) ? ScoreErrorText(message.msgcode).str() : std::string("评分失败, 请重试");
    m_openers.ShowWarning(m_hWnd, 0, warning, 3000, 0, 100);
    return 1;
  }
  ScoreReport report;
  report.materialId = m_materialId;
  // The point and the local recording come from the task, while the addresses and ids of the
  // uploaded files come from the reply.
  report.point = task->point;
  report.recordLink = task->wavPath;
  report.audioFileUrl = message.wavUrl;
  report.audioFileId = message.wavFileId;
  report.xmlFileUrl = message.xmlUrl;
  report.xmlFileId = message.xmlFileId;
  std::weak_ptr<bool> alive = m_alive;
  // The sender of WM_COPYDATA is blocked until this handler returns, and ReportScore waits for an
  // upload. It is therefore posted, with its own copy of the report, because the message data is
  // valid only during the call.
  CMessageWindow::Post(m_hWnd, [this, alive, report] {
    if (alive.lock()) ReportScore(report);
  });
  return 1;
}

void CWordDetailFrame::ReportScore(const ScoreReport& report) {
  // The job keeps the handler while it runs and hands it back to the UI thread, where the last
  // reference may go.
  std::shared_ptr<CWordDetailHandler> handler = m_handler;
  // The job works on copies of the openers and the stream setting and never touches the frame,
  // which may be closed before the upload ends. It is mutable so that the handler can be moved out
  // at the end.
  const bool queued = WordJobs::Run("ReportWordScore", [handler, report, openers = m_openers,
                                                      streamScore = m_scores.StreamScoreOn()]() mutable {
    const int result = handler->ReportScore(report, streamScore);
    openers.CloseLoading(result);
    CMessageWindow::Post(nullptr, [held = std::move(handler)] {});
    return result;
  });
  std::weak_ptr<bool> alive = m_alive;
  // The loading window yields the result the job passes to CloseLoading. If the job was not queued
  // nothing would ever close it, so it is not opened and -1 stands for failure.
  const int result = queued ? m_openers.ShowLoading(m_hWnd, 0, 0) : -1;
  // The frame may have been destroyed during the wait, so no member may be used before this check.
  if (!alive.lock()) return;
  SetRecordState(kIdle);
  if (result != 0) {
    m_openers.ShowWarning(m_hWnd, 0, "分数上传失败, 请重试", 3000, 0, 100);
    return;
  }
  ShowReplay();
  RECT rc{};
  if (CControlUI* detail = F("LyDetail")) rc = detail->GetPos();
  // Uses the same pass line as the replay button, so the result window and the button's colour
  // agree. The rectangle stays all zero if the detail area is missing.
  m_openers.ShowScoreResult(m_hWnd, rc.left, rc.top, rc.right, rc.bottom, report.point > kReplayPassScore);
}

// ---- closing ---------------------------------------------------------------------------------------

void CWordDetailFrame::ReturnToSource() {
  auto request = std::make_unique<MainWndMsgParam>();
  request->wordContext.unitId = m_unitNumber;
  request->name = m_taskId;
  request->recreate = false;
  request->closeCurrent = true;
  request->wordContext.favourites = m_favourites;
  const MainWndWordContext& opener = m_request.wordContext;
  if (m_source == "WordList") {
    // The opener may have been closed meanwhile or be a different window; the cast then gives null
    // and only the request is posted.
    if (auto* list = dynamic_cast<CWordListFrame*>(WordWindow::FrameOf(opener.openerWindow, "WordListFrame"))) {
      list->RefreshFavourites();
    }
    PostPageRequest(m_openers.MainWindow(), WM_OPEN_WORD_LIST, std::move(request));
  } else if (m_source == "WordResult") {
    if (auto* result = dynamic_cast<CWordResultFrame*>(WordWindow::FrameOf(opener.openerWindow, "CWordResultFrame"))) {
      result->SetFavStates(m_favourites);
    }
    PostPageRequest(m_openers.MainWindow(), WM_OPEN_WORD_RESULT, std::move(request));
  } else if (m_source == "NewNotebook") {
    // The order of the tests matters: the controller is a raw pointer and may be used only after
    // its alive token has been locked. The page request is not sent for this source, as the
    // changed marks already sit in the shared notebook items.
    if (opener.openerController != nullptr && opener.openerControllerAlive.lock() && m_controllers != nullptr &&
        m_controllers->IsInstanceOf("CNewNotebookWndController", opener.openerController)) {
      opener.openerController->Refresh();
    }
    if (HWND main = m_openers.MainWindow()) ::PostMessage(main, WM_RETURN_TO_MAIN, 0, 0);
  }
}
