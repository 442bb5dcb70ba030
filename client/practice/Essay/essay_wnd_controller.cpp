/*
 * Shows one column's essays as a list and keeps single items up to date while the page stays open.
 * A column choice reaches LoadList through Notify, which turns each table row into a view record
 * with ItemOf and into controls with BuildItem. Each item control carries the essay id as its
 * name: clicks read it to ask the main window for the practice window, and the later score and
 * draft messages use it to find the item again. Those updates do nothing until LoadList has set
 * m_items.
 */
#include "client/practice/Essay/essay_wnd_controller.h"

#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/score_bands.h"
#include "client/core/window_messages.h"
#include "client/db/essay_table.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/server/net_check.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/frame_controls.h"
#include "platform/win/window.h"

using namespace DuiLib;

namespace {

const char* const kEssayItemLayout = "Layout\\Essay\\EssayListItem.xml";
const char* const kEssayListLayout = "Layout\\Essay\\EssayListFrame.xml";

CString EssayStarImage(float score, float maximum) {
  // A maximum of 0 counts as 0 percent, which avoids a division by zero. A score of 45 out of 60
  // passes 75 to GetScoreLevel.
  const float percent = maximum != 0.0f ? score / maximum * 100.0f : 0.0f;
  CString image;
  image.Format("file='TreeNavi/star_%d.png' dest='0,13,59,23'", ScoreBands::GetScoreLevel(percent));
  return image;
}

CString EssayScoreText(float score, float maximum) {
  CString text;
  // Both numbers are rounded to whole points for display: 44.6 of 60 reads "45分 / 60分".
  text.Format("%.0f分 / %.0f分", score, maximum);
  return text;
}

// The score and its colour: the share of the full marks it reached.
void ShowEssayScore(CControlUI* label, float score, float maximum) {
  if (label == nullptr) return;
  label->SetText(EssayScoreText(score, maximum).GetString());
  // The maximum goes before the score in this call, the reverse of EssayScoreText.
  label->SetAttribute("textcolor", ScoreBands::GetScoreColorByRatio(maximum, score, 1).GetString());
}

// Accepts null, so callers can pass a FindIn result straight in even when the layout lacks that
// control.
void EssayShow(CControlUI* control, bool visible) {
  if (control != nullptr) control->SetVisible(visible);
}

}  // namespace

CEssayWndController::CEssayWndController(CPaintManagerUI* paintManager, const WindowOpeners& openers,
                                         const ProgramConfigRecord* config, const NetworkTest* network,
                                         const TransferLookups* lookups)
    : CImgCacheQueueInterface(config, network, lookups), m_openers(openers), m_network(network) {
  // Must be set before FindList, which searches through it.
  m_pPaintManager = paintManager;
  FindList();
}

// Cover requests are made for controls of this page, so they are dropped before the controller
// goes.
CEssayWndController::~CEssayWndController() { ClearRequests(); }

void CEssayWndController::FindList() {
  CControlUI* found = m_pPaintManager != nullptr ? m_pPaintManager->FindControl("HorLstEssay") : nullptr;
  m_list = found != nullptr ? static_cast<CContainerUI*>(found->GetInterface("Container")) : nullptr;
  // Items built in an earlier container no longer count. FindItem returns null until LoadList
  // fills the list again.
  m_items = nullptr;
}

void CEssayWndController::Notify(const CString&, int, TNotifyUI& msg) {
  if (msg.sType == "selectchanged") {
    // Every "selectchanged" that reaches this controller reloads the list; clicks are passed on
    // only when they come from inside a list item.
    OnColumnSelected(msg);
  } else if (msg.sType == "click" && msg.pSender != nullptr &&
             FindParentControl(msg.pSender, "ListContainerElementUI", 0) != nullptr) {
    OnItemClick(msg);
  }
}

void CEssayWndController::OnColumnSelected(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  // The caption of the chosen tab is itself the key for the table query, so changing the caption
  // changes which essays are found.
  LoadList(CString(msg.pSender->GetText().c_str()));
}

EssayListItem CEssayWndController::ItemOf(const EssayRow& row) {
  EssayListItem item;
  item.EssayID = row.EssayID;
  item.Name = row.Name;
  item.Cover = row.Cover;
  item.Content = row.Instruction;
  // Only a row with a sequence id has been marked. Otherwise the score keeps its default of -1,
  // which BuildItem takes as unmarked, so a real score of 0 stays distinct from no score.
  if (!row.SeqID.IsEmpty()) {
    item.Score = static_cast<float>(row.Point);
    item.MaxScore = static_cast<float>(row.MaxScore);
  }
  item.HasDraft = !row.Draft.IsEmpty();
  item.CreateTime = row.CreateTime;
  item.IsNew = row.IsNew;
  return item;
}

void CEssayWndController::LoadList(const CString& column) {
  // Requests are cleared first because they were made for cover controls that RemoveAll is about
  // to take away.
  ClearRequests();
  if (m_list == nullptr) return;
  m_list->RemoveAll();
  // Stays null until the new container is found, so an early return below leaves an empty list and
  // not a pointer to removed controls.
  m_items = nullptr;
  CDialogBuilder builder;
  CDialogBuilderCallbackEx callback;
  CControlUI* frame = builder.Create(kEssayListLayout, nullptr, &callback, m_pPaintManager, nullptr);
  if (frame == nullptr) return;
  m_list->Add(frame);
  CControlUI* items = m_pPaintManager != nullptr ? m_pPaintManager->FindSubControlByName(frame, "listItems") : nullptr;
  if (items == nullptr) return;
  ApplyThinScrollBar(items);
  m_items = static_cast<CContainerUI*>(items->GetInterface("Container"));
  if (m_items == nullptr) return;
  for (const EssayRow& row : EssayTbl::GetEssayList(column)) {
    if (CControlUI* item = BuildItem(ItemOf(row))) m_items->Add(item);
  }
}

// Finds a control by name in the item's tree, the item itself included. With a paint manager the
// search is left to it; without one the tree is walked depth first. A null item gives null, which
// SetItemUndone relies on for essays not listed.
CControlUI* CEssayWndController::FindIn(CControlUI* item, const char* name) {
  CPaintManagerUI* pm = item != nullptr ? item->GetManager() : nullptr;
  if (pm != nullptr) return pm->FindSubControlByName(item, name);
  // Not attached yet: a plain walk of the item's tree.
  if (item == nullptr) return nullptr;
  if (CString(item->GetName()) == name) return item;
  if (auto* box = static_cast<CContainerUI*>(item->GetInterface("Container"))) {
    for (int i = 0; i < box->GetCount(); ++i) {
      if (CControlUI* c = FindIn(box->GetItemAt(i), name)) return c;
    }
  }
  return nullptr;
}

CControlUI* CEssayWndController::BuildItem(const EssayListItem& item) {
  CDialogBuilderCallbackEx callback;
  // The builder is a member, so the layout file is read for the first item only and later items
  // are made from the loaded markup, across list reloads too.
  CControlUI* built = m_itemBuilder.IsLoaded()
                          ? m_itemBuilder.Create(&callback, m_pPaintManager, nullptr)
                          : m_itemBuilder.Create(kEssayItemLayout, nullptr, &callback, m_pPaintManager, nullptr);
  if (built == nullptr) return nullptr;
  CControlUI* cover = FindIn(built, "lbCover");
  if (cover != nullptr && !item.Cover.IsEmpty()) LoadImage(cover, item.Cover, 0, 0);
  if (CControlUI* title = FindIn(built, "lbTitle")) title->SetText(item.Name.GetString());
  if (CControlUI* content = FindIn(built, "lbContent")) content->SetText(item.Content.GetString());
  // Zero is a valid mark; only a negative score means unmarked.
  const bool marked = item.Score >= 0.0f;
  CControlUI* star = FindIn(built, "lbStar");
  CControlUI* score = FindIn(built, "lbScore");
  if (marked) {
    if (star != nullptr) star->SetBkImage(EssayStarImage(item.Score, item.MaxScore).GetString());
    ShowEssayScore(score, item.Score, item.MaxScore);
  }
  EssayShow(star, marked);
  EssayShow(score, marked);
  // The "undone" label needs both conditions: an essay with a mark or with a draft does not show
  // it. A marked essay with a newer draft shows its score and the draft label together.
  EssayShow(FindIn(built, "lbUndone"), !marked && !item.HasDraft);
  EssayShow(FindIn(built, "lbDraft"), item.HasDraft);
  if (CControlUI* button = FindIn(built, "btnPratice")) button->SetText(item.HasDraft ? "继续答题" : "开始答题");
  // FindItem and OnItemClick identify the essay by this name, so it must stay the bare id.
  built->SetName(item.EssayID.GetString());
  EssayShow(FindIn(built, "New"), item.IsNew == 1);
  return built;
}

void CEssayWndController::OnItemClick(TNotifyUI& msg) {
  CControlUI* item = msg.pSender != nullptr ? FindParentControl(msg.pSender, "ListContainerElementUI", 0) : nullptr;
  if (item == nullptr) return;
  const CString sender = msg.pSender->GetName().c_str();
  int result;
  // The clicked part picks the page to open: 1 for the score or stars, 0 for the button, title,
  // instruction or cover. Clicks on other parts of the item are ignored.
  if (sender == "lbScore" || sender == "lbStar") {
    result = 1;
  } else if (sender == "btnPratice" || sender == "lbTitle" || sender == "lbContent" || sender == "lbCover") {
    result = 0;
  } else {
    return;
  }
  HWND main = m_openers.MainWindow();
  // Tested before the message is built, so without a network the user gets a notice and the
  // practice window is not requested.
  if (!CNetCheck::IsNetworkAvailable(m_network)) {
    m_openers.ShowInfo(main, "当前无网络，不能进入作文练习", "确定", -1, -1, 0, false, true);
    return;
  }
  auto param = std::make_unique<MainWndMsgParam>();
  param->text2 = item->GetName().c_str();  // the essay id
  param->name.Empty();                     // no homework
  param->sourceTitle = m_hostName;
  msgpayload::Post<WM_OPEN_ESSAY_QUESTION>(main, std::move(param), result);
}

CControlUI* CEssayWndController::FindItem(const CString& essayId) const {
  // An empty id is turned away so that it cannot match an item that has no name.
  if (m_items == nullptr || essayId.IsEmpty()) return nullptr;
  for (int i = 0; i < m_items->GetCount(); ++i) {
    CControlUI* item = m_items->GetItemAt(i);
    if (item != nullptr && CString(item->GetName()) == essayId) return item;
  }
  return nullptr;
}

void CEssayWndController::OnScoreChanged(const CString& essayId, const CString&) {
  // The message carries no score, so the row is read from the table. The sender must have stored
  // the new mark before posting, as the score refresh does.
  EssayRow row;
  EssayTbl::GetEssay(essayId, row);
  SetItemScore(essayId, static_cast<float>(row.AvgPoint), static_cast<float>(row.Point),
               static_cast<float>(row.MaxScore));
  // The order matters: clearing the draft turns the "undone" label on, and the next call hides it
  // again because the essay now has a mark.
  SetItemDraft(essayId, false);
  SetItemUndone(essayId, false);
}

void CEssayWndController::OnDraftChanged(const CString& essayId, const CString& draft) {
  SetItemDraft(essayId, !draft.IsEmpty());
}

void CEssayWndController::SetItemScore(const CString& essayId, float, float score, float maximum) {
  CControlUI* item = FindItem(essayId);
  if (item == nullptr) return;
  if (CControlUI* label = FindIn(item, "lbScore")) {
    ShowEssayScore(label, score, maximum);
    label->SetVisible(true);
  }
  if (CControlUI* star = FindIn(item, "lbStar")) {
    star->SetBkImage(EssayStarImage(score, maximum).GetString());
    star->SetVisible(true);
  }
}

void CEssayWndController::SetItemDraft(const CString& essayId, bool hasDraft) {
  CControlUI* item = FindItem(essayId);
  if (item == nullptr) return;
  if (CControlUI* button = FindIn(item, "btnPratice")) button->SetText(hasDraft ? "继续答题" : "开始答题");
  EssayShow(FindIn(item, "lbDraft"), hasDraft);
  // Draft and "undone" labels are switched as opposites here; a caller that knows of a mark must
  // hide "undone" afterwards.
  SetItemUndone(essayId, !hasDraft);
}

void CEssayWndController::SetItemUndone(const CString& essayId, bool show) {
  EssayShow(FindIn(FindItem(essayId), "lbUndone"), show);
}

void RegisterEssayController(ControllerMakers& makers, MainFrameFeeds& feeds) {
  makers.Register<CEssayWndController>("CEssayWndController", [](const ControllerInputs& in) {
    return new CEssayWndController(in.paintManager, in.openers, in.config,
                                   in.services != nullptr ? in.services->requests.network : nullptr,
                                   in.services != nullptr ? in.services->requests.lookups : nullptr);
  });
  // The feed keeps a reference to makers, so makers must outlive feeds.
  feeds.essayRecord = [&makers](CWndController* current, UINT message, const CString& essayId, const CString& text) {
    // The current page may belong to another controller. The check makes the cast below valid and
    // drops the message for other pages.
    if (!makers.IsInstanceOf("CEssayWndController", current)) return;
    auto* essay = static_cast<CEssayWndController*>(current);
    if (message == WM_ESSAY_ITEM) {
      essay->OnScoreChanged(essayId, text);
    } else if (message == WM_ESSAY_STATE) {
      essay->OnDraftChanged(essayId, text);
    }
  };
}
