/*
 * Draws the notebook page as day groups and word rows, and turns clicks and option changes on them
 * into audio, masking, favourite requests and the detail window. The first load and the pager both
 * end in ShowList, which rebuilds m_rows and m_transButtons; later actions find their controls
 * through these. The raw pointers in them belong to the page shown and hold only until the next
 * rebuild. Callbacks that arrive later test a weak reference to m_alive before they use the
 * controller.
 */
#include "client/wordbook/new_notebook_wnd_controller.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "client/core/main_wnd_records.h"
#include "client/core/media_player.h"
#include "client/core/message_payload.h"
#include "client/core/message_window.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/user_tables.h"
#include "client/mainframe/controller_factory.h"
#include "client/practice/Word/word_handler.h"
#include "client/practice/Word/word_window_util.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/paging_layout_ui.h"
#include "client/wordbook/new_notebook_handler.h"
#include "platform/dui/dui.h"

using namespace DuiLib;

namespace {

constexpr const char* kDayLayout = "Layout\\Word\\WordList_notebook.xml";
constexpr const char* kRowLayout = "Layout\\Word\\WordList_notebook_word.xml";
constexpr const char* kMaskedColour = "#FFE6F0FA";
constexpr const char* kShownColour = "#FFF0F6FD";
constexpr int kPageSize = 10;

void SetVisible(CControlUI* control, bool visible) {
  if (control != nullptr) control->SetVisible(visible);
}

// GetInterface returns an untyped pointer, null when the control is no container, so the name
// asked for and the type cast to must stay a matching pair.
CContainerUI* AsContainer(CControlUI* control) {
  return control != nullptr ? static_cast<CContainerUI*>(control->GetInterface("IContainer")) : nullptr;
}

}  // namespace

CNewNotebookWndController::CNewNotebookWndController(CPaintManagerUI* paintManager, const WindowOpeners& openers,
                                                     const JobServices::Requests& requests)
    : m_handler(std::make_unique<CNewNotebookHandler>()),
      m_mainWindow(openers.MainWindow()),
      m_openers(openers) {
  m_pPaintManager = paintManager;
  CMessageWindow::Instance();
  m_handler->SetOwnerWindow(m_mainWindow);
  m_handler->SetRequestServices(requests);
  RECT rect{};
  if (m_mainWindow != nullptr && ::GetWindowRect(m_mainWindow, &rect)) m_openers.NotePageRect(rect);
}

// Expires the weak references while the other members still exist, so a callback that arrives
// afterwards returns without using this.
CNewNotebookWndController::~CNewNotebookWndController() { m_alive.reset(); }

// Searches below one parent because the rows repeat the same control names. A null parent gives
// null, so Sub(RowOf(id), "OpItemFav") needs no check when the row is gone.
CControlUI* CNewNotebookWndController::Sub(CControlUI* parent, const char* name) const {
  return parent != nullptr && m_pPaintManager != nullptr ? m_pPaintManager->FindSubControlByName(parent, name)
                                                          : nullptr;
}

CControlUI* CNewNotebookWndController::RowOf(int materialId) const {
  auto it = m_rows.find(materialId);
  return it != m_rows.end() ? it->second : nullptr;
}

void CNewNotebookWndController::Notify(const CString&, int number, TNotifyUI& msg) {
  if (msg.sType == "InitMessage") {
    OnInit();
  } else if (msg.sType == DUI_MSGTYPE_CLICK) {
    OnClick(msg);
  } else if (msg.sType == DUI_MSGTYPE_SELECTCHANGED) {
    OnListItemSelect(CString(), number, msg);
  }
}

// ---- loading -------------------------------------------------------------------------------------

void CNewNotebookWndController::OnInit() {
  if (m_pPaintManager == nullptr) return;
  CControlUI* sort = m_pPaintManager->FindControl("SortOption");
  m_content = AsContainer(sort != nullptr ? m_pPaintManager->FindSubControlByName(sort, "LyContent") : nullptr);
  CControlUI* pager = m_pPaintManager->FindControl("LyNotebookPage");
  m_pager = pager != nullptr ? static_cast<CPagingLayoutUI*>(pager->GetInterface("PagingLayout")) : nullptr;
  SetThinVScrollBar(m_content);
  std::weak_ptr<bool> alive = m_alive;
  if (m_pager != nullptr) {
    // m_alive is tested at both steps, since the controller may be destroyed between the pick of a
    // page and its arrival.
    m_pager->SetCallback([this, alive](CPagingLayoutUI*, int, int pageIndex) {
      if (!alive.lock()) return;
      m_handler->LoadPageAsync(pageIndex, kPageSize, CString(), [this, alive] {
        if (alive.lock()) ShowList();
      });
    });
  }
  CNewNotebookHandler* handler = m_handler.get();
  // The job takes the handler and a copy of the openers, not this. Its CloseLoading ends the wait
  // in ShowLoading; when the job was not queued nothing would end it, so ShowLoading is skipped
  // and -1 stands for the failure.
  const bool queued = WordJobs::Run("NotebookFirstPage", [handler, openers = m_openers] {
    const int result = handler->LoadPage(0, kPageSize, CString());
    openers.CloseLoading(result);
    return result;
  });
  // The loading window waits for the job, so the handler outlives it.
  const int result = queued ? m_openers.ShowLoading(m_mainWindow, 0, 0) : -1;
  if (result != 0) return;
  m_handler->TakeFetched();
  ShowList();
}

void CNewNotebookWndController::ShowList() {
  if (m_pPaintManager == nullptr) return;
  const std::shared_ptr<WordNotebookData_Group>& page = m_handler->Page();
  if (m_pager != nullptr) {
    m_pager->SetTotalCount(page->count);
    m_pager->SetCurPage(page->offset);
  }
  const CNewNotebookHandler::DayGroups days = m_handler->GroupByDay();
  // The stored pointers go before RemoveAll destroys their controls; otherwise MaskAll or RowOf
  // could reach a row of the previous page.
  m_transButtons.clear();
  m_rows.clear();
  const bool masked = IsMaskOn();
  if (CControlUI* total = m_pPaintManager->FindControl("LblTotalCount")) {
    total->SetText(WordWindow::IdText(page->count).GetString());
    if (total->GetParent() != nullptr) total->GetParent()->NeedUpdate();
  }
  // The false sets the option without raising selectchanged, which would run OnListItemSelect and
  // store the mask setting again for each page drawn.
  if (COptionUI* mask = WordWindow::AsOption(m_pPaintManager->FindControl("OpMaskTrans"))) mask->Selected(masked, false);
  if (m_content == nullptr) return;
  m_content->RemoveAll();
  SetVisible(m_pPaintManager->FindControl("LyNoData"), days.empty());
  SetVisible(m_content, !days.empty());
  // Newest day first.
  for (auto day = days.rbegin(); day != days.rend(); ++day) {
    CControlUI* group = BuildControlWithCallback(kDayLayout);
    if (group == nullptr) continue;
    m_content->Add(group);
    if (CControlUI* name = Sub(group, "LblTopicName")) name->SetText(day->first.GetString());
    CContainerUI* list = AsContainer(Sub(group, "LyTopicWords"));
    // Counts the rows added to this day, so the day's first row (0) gets #FFF8FBFF and the second
    // (1) white, whatever the day before ended with.
    int i = 0;
    for (const std::shared_ptr<WordNotebookData>& entry : day->second) {
      const int materialId = entry->ex ? entry->ex->material_id : 0;
      CControlUI* row = BuildControlWithCallback(kRowLayout);
      // Nothing owns the row until list->Add, so it is deleted here when the day has no list;
      // deleting a null row does nothing.
      if (row == nullptr || list == nullptr) {
        delete row;
        continue;
      }
      list->Add(row);
      // The speaker and detail buttons read this id from their direct parent, so in the row layout
      // they must stay immediate children of the row.
      const CString id = WordWindow::IdText(materialId);
      row->SetUserData(id.GetString());
      row->SetAttribute("bkcolor", i % 2 == 1 ? "#FFFFFFFF" : "#FFF8FBFF");
      if (CControlUI* word = Sub(row, "LblItemWordTxt")) word->SetText(entry->ex ? entry->ex->content.GetString() : "");
      if (CControlUI* trans = Sub(row, "BtnShowTrans")) {
        // The translation is kept in the user data because the button's text may be the mask.
        // While masking is on, the new row keeps the text and colour of its layout.
        trans->SetUserData(entry->ex ? entry->ex->translate.GetString() : "");
        if (!masked) {
          trans->SetText(trans->GetUserData().c_str());
          trans->SetAttribute("bkcolor", kShownColour);
        }
        m_transButtons.push_back(trans);
      }
      if (CControlUI* speaker = Sub(row, "BtnItemSpeaker")) {
        speaker->SetUserData(entry->ex ? entry->ex->audio_url.GetString() : "");
      }
      if (COptionUI* fav = WordWindow::AsOption(Sub(row, "OpItemFav"))) {
        fav->SetUserData(id.GetString());
        fav->Selected(true, false);
      }
      m_rows[materialId] = row;
      ++i;
    }
  }
}

// ---- clicks and options ----------------------------------------------------------------------------

void CNewNotebookWndController::OnClick(TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  if (sender == nullptr) return;
  const std::string name = sender->GetName().c_str();
  if (name == "BtnShowTrans") {
    // The visible text is the row's only record of its state. Toggling one row leaves the stored
    // setting alone, so the next page follows "OpMaskTrans" again.
    if (sender->GetText() == kMaskText) {
      sender->SetText(sender->GetUserData().c_str());
      sender->SetAttribute("bkcolor", kShownColour);
    } else {
      sender->SetText(kMaskText);
      sender->SetAttribute("bkcolor", kMaskedColour);
    }
  } else if (name == "BtnItemSpeaker") {
    const int id = WordWindow::UserDataNumber(sender->GetParent());
    // The id goes along as the sound's tag and comes back through GetMediaPath in OnEvent: word 42
    // is sent as "42", which atoi there turns into 42 again.
    m_handler->PlayAudioUrl(sender->GetUserData().c_str(), WordWindow::IdText(id));
    SetSpeakerState(id, true);
  } else if (name == "BtnItemTrans") {
    OpenDetail(sender);
  }
}

void CNewNotebookWndController::OpenDetail(CControlUI* sender) {
  auto request = std::make_unique<MainWndMsgParam>();
  MainWndWordContext& word = request->wordContext;
  word.sourceList = "NewNotebook";
  word.firstMaterialId = WordWindow::UserDataNumber(sender->GetParent());
  // The page is shared, not copied, so RefreshFavourites can read the detail window's changes from
  // m_handler->Page().
  word.listData = m_handler->Page();
  word.openerController = this;
  word.openerControllerAlive = AliveRef();
  msgpayload::Post<WM_OPEN_WORD_DETAIL>(m_mainWindow, std::move(request));
}

void CNewNotebookWndController::OnListItemSelect(const CString&, int, TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName().c_str();
  COptionUI* option = WordWindow::AsOption(msg.pSender);
  if (option == nullptr) return;
  if (name == "OpItemFav") {
    ToggleFavourite(option);
  } else if (name == "OpMaskTrans") {
    const bool on = option->IsSelected();
    MaskAll(on);
    // Stored as well as applied, because ShowList asks IsMaskOn for each new page and would
    // otherwise return to the earlier choice.
    CConfigTable::SetValueNow("NewNotebook", "MaskTrans", on ? "1" : "0");
  }
}

bool CNewNotebookWndController::IsMaskOn() const {
  CString value;
  CConfigTable::GetValue("NewNotebook", "MaskTrans", value);
  return value == "1" || value.IsEmpty();
}

void CNewNotebookWndController::MaskAll(bool on) {
  for (CControlUI* button : m_transButtons) {
    button->SetText(on ? kMaskText : button->GetUserData().c_str());
    button->SetAttribute("bkcolor", on ? kMaskedColour : kShownColour);
  }
}

// Sends the star's new state from the pool and settles the outcome on the UI thread. The request
// itself needs only copies; this and option are merely carried along until the posted task has
// checked m_alive.
void CNewNotebookWndController::ToggleFavourite(COptionUI* option) {
  const int flag = option->IsSelected() ? 1 : 0;
  const int id = WordWindow::UserDataNumber(option);
  std::weak_ptr<bool> alive = m_alive;
  HWND main = m_mainWindow;
  WordJobs::Run("NotebookFavourite", [this, alive, main, id, flag, option, requests = m_handler->RequestServices()] {
    const int result = WordUtil::AddToNotebook(requests, id, flag);
    CMessageWindow::Post(main, [this, alive, main, id, flag, option, result] {
      if (!alive.lock()) return;
      // On failure option is compared before it is used, as a page change may have destroyed it:
      // if word 42 has left the page, RowOf(42) is null, the comparison fails and only the warning
      // appears. Otherwise flag 1 restores an unselected star and flag 0 a selected one, without
      // an event that would send another request.
      if (result == 0) {
        m_handler->SetFavourite(id, flag);
        return;
      }
      // The star goes back (while its row is still shown); the page keeps the word's old state.
      if (Sub(RowOf(id), "OpItemFav") == option) option->Selected(flag == 0, false);
      m_openers.ShowWarning(main, 0, "网络异常", 3000, 0, 100);
    });
    return result;
  });
}

void CNewNotebookWndController::SetSpeakerState(int materialId, bool playing) {
  if (playing) {
    // Starting a word resets the rows first: if 7 plays and 9 is clicked, 7 gets its button back
    // before 9 shows the animation. Stopping changes one row, or none when the word has left the
    // page.
    for (const auto& [id, row] : m_rows) {
      SetVisible(Sub(row, "BtnItemSpeaker"), true);
      SetVisible(Sub(row, "GifItemSpeaker"), false);
    }
  }
  CControlUI* row = RowOf(materialId);
  if (row == nullptr) return;
  SetVisible(Sub(row, "BtnItemSpeaker"), !playing);
  SetVisible(Sub(row, "GifItemSpeaker"), playing);
}

int CNewNotebookWndController::OnEvent(int message, int, int) {
  if (message != static_cast<int>(WM_MEDIA_END)) return 0;
  // The main window hands the player over as a narrowed number: the handler's own player is read.
  const CString tag = m_handler->GetPlayer() != nullptr ? m_handler->GetPlayer()->GetMediaPath() : CString();
  SetSpeakerState(std::atoi(tag.GetString()), false);
  return 1;
}

void CNewNotebookWndController::Refresh() { RefreshFavourites(); }

void CNewNotebookWndController::RefreshFavourites() {
  // Entries without ex have no id to look up. The stars are set without an event, so following the
  // page sends no favourite requests.
  for (const std::shared_ptr<WordNotebookData>& entry : m_handler->Page()->items) {
    if (!entry || !entry->ex) continue;
    if (COptionUI* fav = WordWindow::AsOption(Sub(RowOf(entry->ex->material_id), "OpItemFav"))) {
      fav->Selected(entry->in_notebook == 1, false);
    }
  }
}

void RegisterNotebookController(ControllerMakers& makers) {
  makers.Register<CNewNotebookWndController>(
      "CNewNotebookWndController",
      [](const ControllerInputs& in) {
        return new CNewNotebookWndController(in.paintManager, in.openers,
                                             in.services != nullptr ? in.services->requests : JobServices::Requests());
      });
}
