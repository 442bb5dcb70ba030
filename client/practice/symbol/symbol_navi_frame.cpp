/*
 * Shows the answer card of one paper: its items by section with their score levels, and either the
 * number left or the stars earned. ReadCard gathers the figures from the database once, and
 * InitWindow derives the buttons, tree and tab from that result. Clicks leave the card by posting
 * requests to the main window, most of them through OpenPractice, which can carry a follow-up
 * message for the practice window. On WM_DESTROY the card cancels its pending tip and has the map
 * refresh the paper's stars.
 */
#include "client/practice/symbol/symbol_navi_frame.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "client/core/main_requests.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "client/core/score_bands.h"
#include "client/core/string_util.h"
#include "client/core/window_messages.h"
#include "client/db/homework_list.h"
#include "client/db/paper_items.h"
#include "client/db/resource_rows.h"
#include "client/db/resource_tables.h"
#include "client/db/tbl_opr.h"
#include "client/practice/symbol/symbol_item_frame.h"
#include "client/practice/symbol/symbol_windows.h"
#include "client/ui/frame_makers.h"
#include "client/ui/tree_navi_ui.h"
#include "platform/win/window.h"

using namespace DuiLib;

namespace {

void Show(CControlUI* c, bool on) {
  if (c != nullptr) c->SetVisible(on);
}

}  // namespace

// Walks the paper's step rows once, filling the sections and the totals together. An item with
// several step rows has its entry rewritten with each one, but enters the totals once.
CSymbolNaviFrame::Card CSymbolNaviFrame::ReadCard(const CString& publishNo, bool homeworkTables) {
  Card card;
  std::vector<PaperItemRow> rows;
  CTblOpr::getPaperItems(publishNo, rows, 0);
  if (!rows.empty()) card.paperName = rows.front().PaperName;
  double totalScore = 0;
  double totalMax = 0;
  // Items are counted once each, whatever their number of step rows.
  std::map<std::pair<int, int>, bool> counted;
  for (const PaperItemRow& row : rows) {
    Section& section = card.sections[row.SecID];
    if (section.items.empty() && section.name.IsEmpty()) {
      section.secId = row.SecID;
      section.name = row.SectionName;
    }
    double score = -1;
    double full = 0;
    // A return of 0 means no stored score; -1 then marks the item as unanswered, which differs
    // from an answered item scored 0.
    if (CTblOpr::getItemScore(row.PaperID, row.SecID, row.ItemID, score, full, homeworkTables) == 0) score = -1;
    Item& item = section.items[row.ItemID];
    item.secId = row.SecID;
    item.itemId = row.ItemID;
    // The level is taken from a percentage: 3 points of 4 give 75. A full score of 0 gives 0
    // instead of a division by zero.
    item.level = score == -1 ? -1
                              : ScoreBands::GetScoreLevel(full > 0 ? static_cast<float>(score / full * 100) : 0.0f);
    item.word = row.WordContent;
    // emplace reports true only for a new pair of section and item, so an item with three step
    // rows adds one to the count. The section is part of the key, so equal item ids in two
    // sections count separately.
    if (counted.emplace(std::make_pair(row.SecID, row.ItemID), true).second) {
      ++card.itemCount;
      totalMax += full;
      if (score > -1) {
        ++card.answered;
        totalScore += score;
      }
    }
  }
  // A paper without rows has 0 of 0 answered and so counts as fully answered; the test of totalMax
  // below then prevents a division by zero.
  card.allAnswered = card.answered == card.itemCount;
  // The rate weighs items by their full score: 3 of 5 and 9 of 10 give 12 of 15, which is 80. With
  // items unanswered the rate keeps its initial value.
  if (card.allAnswered && totalMax > 0) card.scoreRate = static_cast<float>(totalScore / totalMax * 100);
  return card;
}

CString CSymbolNaviFrame::NextPaper(const CString& publishNo) {
  CString next;
  // The following paper is the next whole number: "41" gives "42". Whether such a paper exists is
  // for the caller to check.
  next.Format("%d", std::atoi(publishNo.GetString()) + 1);
  return next;
}

CSymbolNaviFrame::CSymbolNaviFrame(CString homeworkId, CString publishNo, bool fromLearning,
                                   std::vector<CString> candidates, bool justCompleted, const WindowOpeners& openers,
                                   const ResourceRows& rows, const JobServices::Tables& tables)
    : m_pubNo(std::move(publishNo)),
      m_homeworkId(std::move(homeworkId)),
      m_fromLearning(fromLearning),
      m_candidates(std::move(candidates)),
      m_justCompleted(justCompleted),
      m_openers(openers),
      m_rows(rows),
      m_tables(tables) {}

CSymbolNaviFrame::~CSymbolNaviFrame() = default;

void CSymbolNaviFrame::RegisterMaker(FrameMakers& makers, const WindowOpeners& openers, const ResourceRows& rows,
                                     const JobServices::Tables& tables) {
  // The openers and rows are captured by reference and must outlive the maker; the tables are
  // captured by copy.
  makers.Register("CSymbolNaviFrame", [&openers, &rows, tables](const FrameArgs& args) {
    auto* wnd = new CSymbolNaviFrame(args.Get<CString>(0), args.Get<CString>(1), args.Get<unsigned char>(2) != 0,
                                     args.Get<std::vector<CString>>(3), args.Get<bool>(4), openers, rows, tables);
    return MadeFrame{wnd, &wnd->PaintManager()};
  });
}

CString CSymbolNaviFrame::WindowTitle() { return ProductTexts::Name() + "-音标练习-答题卡"; }

const std::vector<std::string>& CSymbolNaviFrame::ClientClasses() const {
  return SymbolWindows::CaptionClientClasses();
}

void CSymbolNaviFrame::InitWindow() {
  // The steps below read m_card, so it has to be filled before the buttons, the tree and the tab
  // are set.
  m_card = ReadCard(m_pubNo, m_tables.HomeworkTables());
  if (CControlUI* tree = Find("TreeNavi")) {
    tree->SetAttribute("vscrollbarstyle",
                       "showbutton1=\"false\" showbutton2=\"false\" button1normalimage=\"\" button2normalimage=\"\" "
                       "thumbnormalimage=\"file='Common\\Icon_ScrollBar_Normal.png' corner='0,2,0,2'\" "
                       "thumbhotimage=\"file='Common\\Icon_ScrollBar_Hover.png' corner='0,2,0,2'\" "
                       "thumbpushedimage=\"file='Common\\Icon_ScrollBar_Pushed.png' corner='0,2,0,2'\" width=\"7\"");
  }
  SymbolWindows::SetPaperTitle(m_pm, m_pubNo);
  if (m_fromLearning) {
    Show(Find("btnReturn"), false);
    Show(Find("btnFinish"), false);
  } else {
    Show(Find("btnReturn"), true);
    // Finishing is offered only when no item is left; a card opened from learning shows neither
    // button.
    Show(Find("btnFinish"), m_card.allAnswered);
  }
  BuildTree();
  if (!m_card.allAnswered) {
    CString left;
    // With 10 items of which 7 are answered, the label reads 3.
    left.Format("%d", m_card.itemCount - m_card.answered);
    SetControlText("lbLeftCount", left.str());
  } else if (CControlUI* rate = Find("lbScoreRate")) {
    CString image;
    image.Format("file='Symbol/star_%d.png'", ScoreBands::GetStarLevel(m_card.scoreRate));
    rate->SetBkImage(image.GetString());
  }
  // Tab 1 goes with a fully answered card and tab 0 with one that still has items left.
  if (CTabLayoutUI* tab = FindTabLayout("tbComRate")) tab->SelectItem(m_card.allAnswered ? 1 : 0);
  ShowWrongbookButton();
}

void CSymbolNaviFrame::BuildTree() {
  auto* tree = dynamic_cast<CTreeNaviUI*>(Find("TreeNavi"));
  if (tree == nullptr) return;
  // Each section becomes two nodes: a folder header with its name and, below it, one grid node
  // holding the entries of its items.
  for (const auto& [secId, section] : m_card.sections) {
    TreeNaviNode header(2);
    header.folder = true;
    header.empty = false;
    header.text = section.name.str();
    header.secondText = std::to_string(secId);
    TreeNaviNode grid(5);
    grid.folder = false;
    grid.empty = false;
    int place = 0;
    for (const auto& [itemId, item] : section.items) {
      // A row reads its item's word; an item without one by its place in the section.
      CString name = CRichTextUtil::StripMarkup(item.word).Trim();
      // The place advances for items with a word too, so a third item without one reads "第3题" even
      // when the first two show words.
      ++place;
      if (name.IsEmpty()) name.Format("第%d题", place);
      grid.childNames.push_back(MakeTreeRowName(item.secId, item.itemId, item.level, name.str()));
    }
    NaviNode* node = tree->AddItem(header);
    tree->AddItem(grid, node);
  }
}

void CSymbolNaviFrame::ShowWrongbookButton() {
  // Hidden first, so each early return below leaves the button hidden.
  Show(Find("BtnWrongbook"), false);
  if (m_rows.GetCurrentUserInfo().mistake_support == 0 || !m_justCompleted) return;
  // An id of "0" counts as no homework here, like an empty one.
  const bool homework = !m_homeworkId.IsEmpty() && m_homeworkId != "0";
  const std::vector<CString> weak = CTblOpr::getWeakItems(m_pubNo, homework);
  // One weak item that is also among the candidates handed to this card is enough to show the
  // button.
  const bool any = std::any_of(weak.begin(), weak.end(), [this](const CString& id) {
    return std::find(m_candidates.begin(), m_candidates.end(), id) != m_candidates.end();
  });
  if (!any) return;
  Show(Find("BtnWrongbook"), true);
  // The tip half a second later, on this thread, only while the card lives.
  const HWND self = m_hWnd;
  // The task captures this, so it tests the weak pointer before touching the card. OnClose drops
  // the shared pointer on WM_DESTROY, which makes a task still pending return at once.
  std::weak_ptr<bool> alive = m_alive;
  CMessageWindow::PostDelayed(self, 500, [this, self, alive] {
    if (alive.expired() || !::IsWindow(self)) return;
    if (CControlUI* anchor = Find("BtnWrongbook")) m_openers.ShowWrongbookTip(self, anchor->GetPos());
  });
}

void CSymbolNaviFrame::OnWindowInit(TNotifyUI&) {
  Show(Find("BtnRank"), HomeworkList::IsRankVisible(m_homeworkId));
}

// Posts a request for the practice window with an optional follow-up message and its value. With
// closeQuestion the from-learning flag is sent as 0 whatever the card was opened from.
void CSymbolNaviFrame::OpenPractice(unsigned followUp, std::uintptr_t followUpValue, bool closeQuestion) {
  auto request = std::make_unique<MainWndMsgParam>();
  request->id = m_pubNo;
  request->name = m_homeworkId;
  request->recreate = false;
  request->followUpMsg = followUp;
  request->followUpWParam = followUpValue;
  msgpayload::Post<WM_OPEN_SYMBOL_ITEM>(m_openers.MainWindow(), std::move(request),
                                        closeQuestion ? 0 : (m_fromLearning ? 1 : 0));
}

void CSymbolNaviFrame::LeaveToStudyPlanOrMain() {
  // The study plan comes first; the return to the main page is posted only when it could not be
  // activated.
  if (MainRequests::ActivateStudyPlan(m_openers.MainWindow())) return;
  if (HWND main = m_openers.MainWindow()) ::PostMessage(main, WM_RETURN_TO_MAIN, 0, 0);
}

void CSymbolNaviFrame::OpenNextPaper() {
  const CString next = NextPaper(m_pubNo);
  ResourceDetailRow row;
  // No row for the next number means this paper is the last: the student is told so and the card
  // stays open.
  if (CResourceDetailTable::getRowByPubNo(next, &row, "", false, "") == 0) {
    m_openers.ShowInfo(m_hWnd, "已经是最后一个题", "确定", -1, -1, 0, true, true);
    return;
  }
  // The return is posted ahead of the paper request, so the main window receives the two in that
  // order.
  if (HWND main = m_openers.MainWindow()) ::PostMessage(main, WM_RETURN_TO_MAIN, 0, 0);
  msgpayload::PostText<WM_SYMBOL_PAPER>(m_openers.MainWindow(), next.str());
}

void CSymbolNaviFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  const bool homework = !m_homeworkId.IsEmpty();
  if (name == "btnClose") {
    // Closing has three outcomes: a card from practice goes back there with the leave question,
    // one from learning reopens the learning page, and one from learning with a homework id goes
    // to the study plan or main page.
    if (!m_fromLearning) {
      // The practice window asks the student whether to leave.
      OpenPractice(WM_FOLLOW_UP_LEAVE_AS_IS, 0, true);
    } else if (!homework) {
      auto request = std::make_unique<MainWndMsgParam>();
      request->id = m_pubNo;
      request->name = m_homeworkId;
      request->recreate = true;
      msgpayload::Post<WM_OPEN_SYMBOL_LEARN>(m_openers.MainWindow(), std::move(request), 0);
    } else {
      LeaveToStudyPlanOrMain();
    }
  } else if (name == "btnReturn") {
    OpenPractice(0, 0, false);
  } else if (name == "btnFinish") {
    if (!homework) {
      OpenNextPaper();
    } else {
      LeaveToStudyPlanOrMain();
    }
  } else if (name == "BtnRank") {
    m_openers.ShowScoreRank(m_hWnd, m_homeworkId.str(), "");
  } else if (name == "BtnWrongbook") {
    MainRequests::ShowMainAndWrongbook(m_openers.MainWindow());
  } else {
    // An item entry: "<section>_<item>" of its list element.
    CControlUI* element = msg.pSender;
    while (element != nullptr && element->GetInterface("ListContainerElement") == nullptr) element = element->GetParent();
    const std::vector<CString> parts =
        CStringUtil::SplitByChar(CString((element != nullptr ? element : msg.pSender)->GetName().c_str()), '_');
    // "2_15" gives section 2 and item 15. Names that do not split into exactly two parts belong to
    // other controls and are ignored.
    if (parts.size() != 2) return;
    // The record travels as a plain integer in the follow-up value, so no smart pointer guards it;
    // the practice window frees it on receipt.
    auto* pick = new CSymbolItemFrameWnd::NaviPick{std::atoi(parts[0].GetString()), std::atoi(parts[1].GetString())};
    OpenPractice(WM_SYMBOL_NAVI_PICK, reinterpret_cast<std::uintptr_t>(pick), false);
  }
}

LRESULT CSymbolNaviFrame::OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (uMsg == WM_DESTROY) {
    m_card.sections.clear();
    *m_alive = false;
    // Releasing the shared pointer expires the weak copy held by the delayed tip task.
    m_alive.reset();
    // The map refreshes this paper's stars.
    msgpayload::PostText<WM_SYMBOL_TEXT>(m_openers.MainWindow(), m_pubNo.str());
  }
  return FrameSkeleton::OnClose(uMsg, wParam, lParam, bHandled);
}
