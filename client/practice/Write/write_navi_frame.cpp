/*
 * Loads a read-write paper from the local tables, shows it as a tree of numbered buttons and turns
 * a button back into a jump to its item. InitControls sets the order: LoadPaper fills m_groups,
 * m_parts and the totals, BuildTree makes rows out of m_parts, and UpdateSummary runs last, when
 * the figures are ready. A button carries its item's identity only in its control name, which
 * BuildTree writes and the two Parse methods split again, so both sides must agree on the number
 * and order of the name's parts. JumpOf packs the result into a request, and OpenWithJump delivers
 * it to the window that is to show the item. The time label is fed from the shared record on each
 * answer timer tick.
 */
#include "client/practice/Write/write_navi_frame.h"

#include <ctime>

#include "client/core/message_payload.h"
#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "client/core/window_messages.h"
#include "client/core/string_util.h"
#include "client/db/essay_table.h"
#include "client/practice/Write/write_item_frame.h"
#include "client/practice/Write/write_shared_data.h"
#include "client/practice/Write/write_util.h"
#include "client/ui/tree_navi_ui.h"

using namespace DuiLib;

namespace {

// Empty parts are kept: "a__b" gives "a", "" and "b", and a name without an underscore gives one
// part. The number of parts is therefore the number of underscores plus one, which is what the
// Parse methods test.
std::vector<std::string> SplitName(const std::string& name) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const auto at = name.find('_', start);
    parts.push_back(name.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// Starts at the control itself and climbs through its parents, so a button nested at any depth in
// a row counts, while a control elsewhere in the window does not, whatever its name.
bool InTreeRow(CControlUI* control) {
  for (CControlUI* c = control; c != nullptr; c = c->GetParent()) {
    if (std::string(c->GetClass()) == "ListContainerElementUI") return true;
  }
  return false;
}

// Succeeds only when the whole text is a number: "-1" is read, "12a" is refused. Empty text needs
// its own test, because strtol would stop at its terminator and it would pass as 0. On failure out
// is left untouched.
bool ReadInt(const std::string& text, int& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (end == nullptr || *end != '\0') return false;
  out = static_cast<int>(value);
  return true;
}

}  // namespace

const std::vector<std::string>& CWriteNaviFrame::ClientClasses() const {
  // The list is static because a reference to it is returned and must outlive the call.
  static const std::vector<std::string> classes{"ButtonUI", "OptionUI", "TextUI"};
  return classes;
}

// "Essay_77_1_12_0" splits into five parts and yields the id "77". The number of parts alone tells
// the kinds of name apart, the prefix is not looked at, so an id that contained an underscore
// would not be recognized.
bool CWriteNaviFrame::ParseEssayNode(CControlUI* control, CString& compositionId) {
  if (control == nullptr || !InTreeRow(control)) return false;
  const std::vector<std::string> parts = SplitName(control->GetName());
  if (parts.size() != 5) return false;
  compositionId = parts[1].c_str();
  return true;
}

// "Comb_5_9_-1_2_1_7_0" splits into eight parts and yields combination "5", question "9",
// pre-order -1 and order 2.
bool CWriteNaviFrame::ParseQuestionNode(CControlUI* control, int& preOrder, int& order, CString& questionId,
                                        CString& combinationId) {
  if (control == nullptr || !InTreeRow(control)) return false;
  const std::vector<std::string> parts = SplitName(control->GetName());
  if (parts.size() != 8) return false;
  int pre = 0, ord = 0;
  // Both numbers are read into locals before any output is written, so a refused name leaves the
  // caller's values as they were.
  if (!ReadInt(parts[3], pre) || !ReadInt(parts[4], ord)) return false;
  combinationId = parts[1].c_str();
  questionId = parts[2].c_str();
  preOrder = pre;
  order = ord;
  return true;
}

// A bit's position is the index into kNames, so the names must stay in the order of ButtonBit.
// Flags of 0x22 (bits 1 and 5) show BtnSubmit and BtnRevise and hide the other five.
void CWriteNaviFrame::ShowButtons(unsigned flags) {
  static const char* const kNames[] = {"BtnReturn", "BtnSubmit", "BtnFinish", "BtnAnswer",
                                       "LbDisable", "BtnRevise", "BtnNextMistake"};
  for (unsigned bit = 0; bit < sizeof kNames / sizeof kNames[0]; ++bit) {
    if (CControlUI* c = m_pm.FindControl(kNames[bit])) c->SetVisible((flags & (1u << bit)) != 0);
  }
  if (CControlUI* bar = m_pm.FindControl("LyButtons")) bar->NeedUpdate();
}

// The question form is tried first. If it does not fit, the request is reset and only
// compositionId may be filled, the field by which OnJumpTo chooses between a composition and a
// group.
WriteJumpRequest CWriteNaviFrame::JumpOf(CControlUI* node) {
  WriteJumpRequest jump;
  if (!ParseQuestionNode(node, jump.preOrder, jump.order, jump.questionId, jump.combinationId)) {
    jump = WriteJumpRequest{};
    ParseEssayNode(node, jump.compositionId);
  }
  return jump;
}

void CWriteNaviFrame::OpenWithJump(UINT message, std::unique_ptr<MainWndMsgParam> request,
                                   const WriteJumpRequest* jump, const char* titleSuffix) const {
  if (request) {
    PostPageRequest(m_openers.MainWindow(), message, std::move(request));
  } else if (HWND main = m_openers.MainWindow()) {
    ::PostMessage(main, message, 0, 0);
  }
  if (jump == nullptr) return;
  // The posted job runs after this method has returned, when the caller's request may be gone, so
  // the job captures the request and the title by value.
  const WriteJumpRequest copy = *jump;
  const CString title = ProductTexts::Name() + titleSuffix;
  CMessageWindow::Post(nullptr, [copy, title] {
    // The window is looked up when the job runs, not when it is queued, because the message posted
    // above may first have to create it. If no window has the title by then, the jump is dropped.
    HWND target = ::FindWindow(nullptr, title.GetString());
    if (target == nullptr) return;
    msgpayload::Post<WM_WRITE_JUMP>(target, std::make_unique<WriteJumpRequest>(copy));
  });
}

HWND CWriteNaviFrame::FindPracticeWindow() {
  const CString title = ProductTexts::Name() + CWriteItemFrame::kTitleSuffix;
  return ::FindWindow(CWriteItemFrame::kClassName, title.GetString());
}

void CWriteNaviFrame::InitControls() {
  if (CControlUI* tree = m_pm.FindControl("TreeNavi")) {
    if (auto* list = dynamic_cast<CListUI*>(tree)) {
      if (CScrollBarUI* bar = list->GetVerticalScrollBar()) {
        bar->SetAttribute("width", "7");
        bar->SetAttribute("showbutton1", "false");
        bar->SetAttribute("showbutton2", "false");
      }
    }
  }
  // The order matters: the tree is built from the parts LoadPaper has read, and the summary of a
  // derived window can rely on both.
  LoadPaper();
  BuildTree();
  UpdateSummary();
}

// Fills the members from the shared record and the tables. An empty selection key stands for the
// whole paper, a set one for a single combination, and this decides whether compositions are
// loaded and where the totals come from.
void CWriteNaviFrame::LoadPaper() {
  const auto data = m_shared.Current(false);
  m_mode = data->mode;
  m_paperId = data->homeworkId;
  m_selectionKey = data->selectionKey;
  // Both lists are emptied first because BuildNaviEntries and AddEssayEntry append; a second load
  // would otherwise show each part twice.
  m_groups.clear();
  m_parts.clear();
  CReadWriteTable::getCombs(m_mode != WriteMode::kHomework, m_paperId, m_selectionKey, m_groups);
  WriteUtil::BuildNaviEntries(m_groups, m_parts);
  if (m_selectionKey.IsEmpty()) {
    std::vector<EssayRow> essays;
    if (m_mode == WriteMode::kHomework) {
      EssayTbl::GetHomeworkEssays(m_paperId, essays);
    } else {
      EssayTbl::GetExamEssays(m_paperId, essays);
    }
    // Compositions are added after the question groups, the same order the practice window gives
    // its pages.
    for (const EssayRow& essay : essays) WriteUtil::AddEssayEntry(essay, m_parts);
  }
  if (m_mode == WriteMode::kCorrection) {
    m_completion = data->completion;
    const WriteNaviEntry* first = m_parts.empty() ? nullptr : &m_parts.front();
    // In correction mode the score and points are those of the first question, not of the paper.
    // Without such a question both keep their former values.
    if (first != nullptr && !first->isComposition && !first->summary.questions.empty()) {
      m_score = first->summary.questions.front().score;
      m_totalPoints = first->summary.questions.front().totalPoint;
    }
  } else {
    m_paperName = CStringUtil::Utf8ToAnsiString(data->name.GetString());
    if (m_selectionKey.IsEmpty()) {
      m_completion = data->completion;
      m_score = data->point;
      m_totalPoints = data->totalPoint;
    } else {
      m_completion = CReadWriteTable::getCompletionPercent(m_selectionKey, false);
      m_score = CReadWriteTable::sumPoints(m_selectionKey, false);
      // With a selection key no compositions were added, so the first part, if there is one, is a
      // question group and its summary holds the points.
      m_totalPoints = m_parts.empty() ? 0 : m_parts.front().summary.totalPoint;
    }
  }
  m_finishTime = data->submitTime;
  // The deadline defaults to the present moment and is replaced only when a homework with an end
  // time is at hand.
  m_deadline = static_cast<std::int64_t>(std::time(nullptr));
  if (m_mode == WriteMode::kHomework && data->homework) {
    m_homeworkStatus = data->homework->Status;
    m_homeworkExpired = data->homework->IsExpired;
    m_publishMode = static_cast<unsigned char>(data->homework->ShowAnswerTime);
    m_deadline = data->homework->End;
  }
  // Counted last, when the groups and compositions are all in m_parts.
  m_unanswered = WriteUtil::CountUnanswered(m_parts);
}

// Each part gives a folder row with its name and, below it, one row with a button for each item. A
// paper of one group with three items and one composition gets buttons 1 to 3 and then 4.
void CWriteNaviFrame::BuildTree() {
  CControlUI* control = m_pm.FindControl("TreeNavi");
  // GetInterface returns an untyped pointer, null when the control is not of this kind; without
  // the tree nothing is built.
  auto* tree = control != nullptr ? static_cast<CTreeNaviUI*>(control->GetInterface("TreeNavi")) : nullptr;
  if (tree == nullptr) return;
  const int flag = CanShowAnswer() ? 1 : 0;
  int number = 0;
  for (const WriteNaviEntry& part : m_parts) {
    // A composition's name is stored in UTF-8 and converted for display, while a group's name is
    // used as it is.
    const std::string name = part.isComposition ? CStringUtil::Utf8ToAnsiString(part.essay.Name.GetString()).str()
                                                : part.summary.name.str();
    TreeNaviNode section(2);
    section.folder = true;
    section.empty = false;
    section.text = part.isComposition ? FormatEssayNodeText(part) : FormatQuestionNodeText(part);
    section.secondText = name;
    TreeNaviNode row(6);
    row.folder = false;
    row.empty = false;
    row.secondText = name;
    // The buttons are numbered from 1 over the whole paper.
    if (part.isComposition) {
      row.childNames.push_back(MakeTreeEssayName(part.essay.EssayID.str(), GetEssayNodeState(part), ++number, flag));
    } else {
      for (const WriteQuesSummary& ques : part.summary.questions) {
        for (const WriteItemMark& item : ques.items) {
          row.childNames.push_back(MakeTreeCombName(item.combinationId.str(), item.questionId.str(), item.preOrder,
                                                    item.order, GetQuestionNodeState(item), ++number, flag));
        }
      }
    }
    NaviNode* node = tree->AddItem(section);
    // The button row hangs below its section, so it is left out when the section could not be
    // added.
    if (node != nullptr) tree->AddItem(row, node);
  }
}

void CWriteNaviFrame::ShowTimeLeft() {
  const auto data = m_shared.Current(false);
  if (!data->homework) return;
  // The difference is in seconds: 125 left shows "02:05". Hours are not split off, so 3725 shows
  // "62:05".
  const int left = data->homework->LimitTime - data->homework->UseTime;
  CString text;
  text.Format("%02d:%02d", left / 60, left % 60);
  if (CControlUI* label = m_pm.FindControl("LeftTime")) {
    label->SetVisible(true);
    label->SetText(text.GetString());
  }
}

LRESULT CWriteNaviFrame::OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (wParam != kAnswerTimer) return FrameSkeleton::OnTimer(uMsg, wParam, lParam, bHandled);
  const auto data = m_shared.Current(false);
  // A record without a homework counts as -1, so the timer stops in that case too. Exactly 0 is
  // not yet over: it still shows "00:00", and the timer ends on a later tick that finds a negative
  // value. This handler only reads UseTime and does not advance it.
  const int left = data->homework ? data->homework->LimitTime - data->homework->UseTime : -1;
  if (left < 0) {
    // The time is over: the label keeps what it shows.
    ::KillTimer(GetHWND(), kAnswerTimer);
    return 0;
  }
  ShowTimeLeft();
  return 0;
}
