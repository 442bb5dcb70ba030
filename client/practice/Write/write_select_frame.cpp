/*
 * Lists the parts of an own-practice paper and opens the one chosen, either to practise or to see
 * its last result. ListParts reads combinations and compositions from the tables into plain Part
 * values, ButtonsOf turns each into button texts, and BuildPartList puts them into rows. Each
 * row's buttons carry a tag made of a kind prefix and an id, and OnClick passes this tag to
 * OpenPart, the sole link from a row back to its data. For a combination the exam is reloaded into
 * the shared data and the selection key set before the next window is requested.
 */
#include "client/practice/Write/write_select_frame.h"

#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/score_bands.h"
#include "client/core/string_util.h"
#include "client/core/window_messages.h"
#include "client/db/essay_table.h"
#include "client/db/read_write_table.h"
#include "client/practice/Write/write_shared_data.h"
#include "client/practice/Write/write_util.h"
#include "client/practice/textbook/practice_stat_recorder.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/frame_makers.h"
#include "platform/win/window.h"

using namespace DuiLib;

namespace {

constexpr const char* kLoadFailed = "获取数据失败, 请重试";
constexpr double kTiny = 0.000001;

CControlUI* Child(CPaintManagerUI& pm, CControlUI* row, const char* name) {
  return pm.FindSubControlByName(row, name);
}

// Rows for headers and parts come from the same layout; the tab page chosen here decides which of
// them a row is. Row and tab get the same height, and a row without the tab just gets its height.
void SelectPage(CPaintManagerUI& pm, CControlUI* row, int page, int height) {
  row->SetFixedHeight(height);
  CControlUI* tab = Child(pm, row, "TabItem");
  if (auto* layout = tab != nullptr ? static_cast<CTabLayoutUI*>(tab->GetInterface("TabLayout")) : nullptr) {
    layout->SetFixedHeight(height);
    layout->SelectItem(page);
  }
}

// The exam's shared data with a new selection key, published as a whole.
void SetSelectionKey(WriteSharedData& shared, const CString& key) {
  // Changes go through Update, so a snapshot fetched earlier with Current should not be relied on
  // to show the new key.
  shared.Update([&key](RWDataStruct::UISharedData& data) { data.selectionKey = key; });
}

}  // namespace

// The maker refers to its arguments by reference, so they must outlive the registration. The
// window's first open argument must be a string.
void CWriteSelectFrame::RegisterMaker(FrameMakers& makers, const WindowOpeners& openers,
                                      const JobServices::Requests& requests, WriteSharedData& shared) {
  makers.Register("CWriteSelectFrame", [&openers, &requests, &shared](const FrameArgs& args) {
    auto* frame = new CWriteSelectFrame(args.Get<CString>(0), openers, requests, shared);
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

const std::vector<std::string>& CWriteSelectFrame::ClientClasses() const {
  // A static local, so the returned reference stays valid after the call.
  static const std::vector<std::string> classes{"ButtonUI", "OptionUI", "TextUI"};
  return classes;
}

std::vector<CWriteSelectFrame::Part> CWriteSelectFrame::ListParts(const CString& examId) {
  // Groups in the order their module names first appear; inside a group, reading order.
  std::vector<std::pair<CString, std::vector<Part>>> groups;
  // Searches the existing groups one by one and starts a new one at the end if none matches.
  // Modules arriving as A, B, A give the order A, A, B, which BuildPartList needs to write one
  // header per module.
  auto add = [&groups](Part part) {
    for (auto& group : groups) {
      if (group.first == part.group) {
        group.second.push_back(std::move(part));
        return;
      }
    }
    // The key is copied first because the part is moved in the next statement, where reading its
    // group could come too late.
    const CString key = part.group;
    groups.push_back({key, {std::move(part)}});
  };
  RwCombList combinations;
  CReadWriteTable::getCombs(true, examId, CString(), combinations);
  for (const auto& comb : combinations) {
    if (!comb) continue;
    Part part;
    part.group = comb->ModuleName;
    part.name = comb->Name;
    part.data = "Comb" + comb->ID;
    part.completion = CReadWriteTable::getCompletionPercent(comb->ID, false);
    // The score is set only if something has been answered; otherwise the part keeps its default,
    // and ButtonsOf takes a negative score as no result. An answered part that earned nothing thus
    // still has a score of 0.
    if (CReadWriteTable::countAnswered(comb->ID, false) > 0) {
      part.score = CReadWriteTable::sumPoints(comb->ID, false);
      // 15 of 20 points give 75; a combination without points gets 0 instead of a division by
      // zero.
      part.percent = comb->TotalPoint > 0 ? part.score / comb->TotalPoint * 100 : 0;
    }
    add(std::move(part));
  }
  std::vector<EssayRow> essays;
  EssayTbl::GetExamEssays(examId, essays);
  for (const EssayRow& essay : essays) {
    // Entries whose row is missing or of another type are left out of the list.
    auto row = std::dynamic_pointer_cast<EssayWriteRow>(essay.exRow);
    if (!row) continue;
    Part part;
    // Converted from UTF-8 so that the name can match a combination's module name and the
    // composition joins that group.
    part.group = CStringUtil::Utf8ToAnsiString(row->ModuleName.GetString());
    part.name = CStringUtil::Utf8ToAnsiString(essay.Name.GetString());
    part.data = "Essay" + essay.EssayID;
    // A composition has no partial progress: any draft counts as 100 percent. Its score depends on
    // SeqID instead, so a draft alone shows as finished but without a result.
    part.completion = row->Draft.IsEmpty() ? 0 : 100;
    if (!row->SeqID.IsEmpty()) {
      part.score = row->Point;
      part.percent = row->MaxScore > 0 ? row->Point / row->MaxScore * 100 : 0;
    }
    add(std::move(part));
  }
  std::vector<Part> parts;
  for (auto& group : groups) {
    for (Part& part : group.second) parts.push_back(std::move(part));
  }
  return parts;
}

CWriteSelectFrame::Buttons CWriteSelectFrame::ButtonsOf(const Part& part) {
  Buttons b;
  if (part.score < 0) {
    if (part.completion < kTiny) {
      b.state = "未练习";
      b.action = "开始练习";
    } else {
      // Rounded to whole percent, so 99.6 already shows as 100.
      b.state.Format("已完成%.0f%%", part.completion);
      b.action = "继续练习";
    }
    b.stateEnabled = false;
    return b;
  }
  b.stateEnabled = true;
  b.stars.Format("file='TreeNavi/star_%d.png' dest='50,14,109,24'",
                 ScoreBands::GetScoreLevel(static_cast<float>(part.percent)));
  b.state.Format("%.2f分", part.score);
  // A score with no progress means the stored answers are gone but a result remains, so the button
  // offers a fresh start.
  b.action = part.completion < kTiny ? "重新练习" : "继续练习";
  return b;
}

void CWriteSelectFrame::ShowPaper() {
  CControlUI* name = m_pm.FindControl("PaperName");
  if (name == nullptr) return;
  name->SetText("");
  const CString paperName = CStringUtil::Utf8ToAnsiString(m_shared.Current(false)->name.GetString());
  // Line breaks are replaced so that the name fits a single-line title.
  name->SetText(CStringUtil::ReplaceLineBreaks(paperName).GetString());
  BuildPartList();
}

// Adds to what the list already holds, so it expects an empty one. A header is due wherever a
// part's group differs from the one before, which works because ListParts delivers groups in one
// piece.
void CWriteSelectFrame::BuildPartList() {
  auto* list = dynamic_cast<CContainerUI*>(m_pm.FindControl("MainFrame"));
  if (list == nullptr) return;
  ApplyThinScrollBar(list);
  const std::vector<Part> parts = ListParts(m_shared.Current(false)->homeworkId);
  // One header per group, then its parts.
  int headers = 0;
  // Must use the same test as the loop that fills the rows; 5 parts in 2 groups need 7 rows.
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i == 0 || parts[i].group != parts[i - 1].group) ++headers;
  }
  std::vector<CControlUI*> rows =
      BuildControlsFromLayout("Write\\WriteSelectItem", headers + static_cast<int>(parts.size()));
  std::size_t next = 0;
  // Returns null once the rows run out, so a layout that yields too few leaves out entries instead
  // of reading past the end.
  auto take = [&rows, &next]() -> CControlUI* { return next < rows.size() ? rows[next++] : nullptr; };
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Part& part = parts[i];
    if (i == 0 || part.group != parts[i - 1].group) {
      if (CControlUI* header = take()) {
        list->Add(header);
        SelectPage(m_pm, header, 0, 56);
        if (CControlUI* label = Child(m_pm, header, "LbModuleName")) label->SetText(part.group.GetString());
      }
    }
    CControlUI* row = take();
    if (row == nullptr) continue;
    list->Add(row);
    SelectPage(m_pm, row, 1, 100);
    if (CControlUI* label = Child(m_pm, row, "LbCombName")) label->SetText(part.name.GetString());
    const Buttons b = ButtonsOf(part);
    if (CControlUI* state = Child(m_pm, row, "BtnLastEffort")) {
      state->SetText(b.state.GetString());
      state->SetEnabled(b.stateEnabled);
      if (!b.stars.IsEmpty()) state->SetBkImage(b.stars.GetString());
      // This tag is what OnClick later hands to OpenPart; both buttons of a row carry the same
      // one.
      state->SetUserData(part.data.GetString());
    }
    if (CControlUI* action = Child(m_pm, row, "BtnPratice")) {
      action->SetText(b.action.GetString());
      action->SetUserData(part.data.GetString());
    }
  }
  while (next < rows.size()) delete rows[next++];
}

void CWriteSelectFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name == "CloseBtn") {
    // Closing leads back to the detail window if this one was opened from there or if such a
    // window still exists, and asks it to refresh its list; otherwise to the main window.
    if (m_origin == "ZxxlDetailFrame" || ::FindWindow("ZxxlDetailFrame", nullptr) != nullptr) {
      auto request = std::make_unique<MainWndMsgParam>();
      request->recreate = false;
      request->followUpMsg = WM_REFRESH_LIST;
      PostPageRequest(m_openers.MainWindow(), WM_OPEN_ZXXL_DETAIL, std::move(request));
    } else {
      msgpayload::Post<WM_RETURN_TO_MAIN>(m_openers.MainWindow());
    }
  } else if (name == "BtnPratice") {
    PracticePart(CString(msg.pSender->GetUserData().c_str()));
  } else if (name == "BtnLastEffort") {
    ShowPartResult(CString(msg.pSender->GetUserData().c_str()));
  }
}

// Reloads the exam behind a loading window and returns 0 on success. A result of -1 means this
// window is gone, so the caller must then leave without touching a member.
int CWriteSelectFrame::LoadPartData(const CString& examId, bool viewLast) {
  HWND self = m_hWnd;
  // The window may be closed while the load runs. The handle and this weak pointer are locals, so
  // they can be checked afterwards without using the object.
  std::weak_ptr<bool> alive = m_alive;
  const int code = WriteUtil::RunBehindLoading(m_openers, self, "read-write selection's exam " + examId + " loaded",
                                               [examId, viewLast, requests = m_requests, &shared = m_shared] {
                                                 return WriteUtil::ReloadOwnPractice(requests, shared, examId, viewLast);
                                               });
  if (alive.expired() || !::IsWindow(self)) return -1;
  if (code != 0) m_openers.ShowWarning(self, 0, kLoadFailed, 3000, 0, 0);
  return code;
}

void CWriteSelectFrame::PracticePart(const CString& data) { OpenPart(data, false); }

void CWriteSelectFrame::ShowPartResult(const CString& data) { OpenPart(data, true); }

void CWriteSelectFrame::OpenPart(const CString& data, bool result) {
  // Name and paper id are taken before any reload; paperId is a copy and is still used for the
  // record at the end.
  std::shared_ptr<RWDataStruct::UISharedData> shared = m_shared.Current(false);
  const CString paperId = shared->homeworkId;
  // The prefix written by ListParts selects the branch and is stripped to leave the bare id. A
  // composition is opened without reloading the exam or setting a selection key.
  if (data.Find("Essay") >= 0) {
    CString essayId = data;
    essayId.Replace("Essay", "");
    auto request = std::make_unique<MainWndMsgParam>();  // the main window frees it
    request->recreate = true;
    request->text3 = paperId;
    request->subId = essayId;
    request->name = shared->name;
    msgpayload::Post<WM_OPEN_ESSAY_WRITING>(m_openers.MainWindow(), std::move(request), result ? 1 : 0);
  } else if (data.Find("Comb") >= 0) {
    // A failed load or a closed window ends the method here, so no window is opened and no
    // practice is recorded.
    if (LoadPartData(paperId, result) != 0) return;
    CString combinationId = data;
    combinationId.Replace("Comb", "");
    // Set after the reload, so the key is applied to the freshly loaded data.
    SetSelectionKey(m_shared, combinationId);
    auto request = std::make_unique<MainWndMsgParam>();
    request->recreate = true;
    if (result) {
      request->followUpMsg = WM_WRITE_REPORT_VIEW;
      // 8 is the report's open flag for a selection's last result; the follow-up message delivers
      // it to OnOpenFlags.
      request->followUpWParam = 8;
    }
    PostPageRequest(m_openers.MainWindow(), result ? WM_OPEN_WRITE_REPORT : WM_OPEN_WRITE_ITEM, std::move(request));
  }
  // Viewing a result doesn't count as practice.
  if (!result) PracticeStatRecorder().Record(2, paperId);
}
