// The listening item window's item list and tree: the items of the paper with their steps and
// scoring tasks, the tree's section and item nodes with their states and stars, the last item
// visited, and showing an item and its result view.
#include <cmath>
#include <memory>
#include <string>

#include "client/core/log.h"
#include "client/core/window_messages.h"
#include "client/core/media_player.h"
#include "client/core/string_util.h"
#include "client/db/parse_paper.h"
#include "client/db/tbl_opr.h"
#include "client/exam/listen_item_frame.h"
#include "client/exam/step_scripts.h"
#include "client/paper/paper_v2_reader.h"
#include "client/scoring/task_resource.h"
#include "platform/win/window.h"

using namespace DuiLib;

namespace {

// Section totals below this count as unscored. The marker -1 falls under it, while a real 0 stays
// above it and counts as scored, even if rounding leaves it a hair negative.
constexpr double kTreePresent = -0.00001;

void TreeShow(CControlUI* c, bool on) {
  if (c != nullptr) c->SetVisible(on);
}

}  // namespace

// ---- item kinds -----------------------------------------------------------------------------------

bool CListenItemFrameWnd::IsReadItem(const CString& category) {
  // These categories are spoken ones too, since IsAnswerCategory does not list them. They are told
  // apart because each read item gets its own tree entry and, with a paper reader, steps made by
  // MakeReadSteps.
  return category == "read_sentence" || category == "read_word";
}

// Turns a score into 0 to 10 stars by its percentage of the full score. 43 of 50 is 86 percent and
// gives 8; 46 of 50 is 92 and gives 9; 48 of 50 is 96 and gives 10.
long long CListenItemFrameWnd::GetScoreLevel(double score, double fullScore) {
  const double p = score / fullScore * 100.0;
  // Written as a negated comparison so that NaN from 0 / 0 is caught along with negative scores. A
  // positive score over a zero full score becomes infinity and is caught by the upper bound.
  if (!(p >= 0.0) || p > 100.0) return 0;
  if (p >= 95.0) return 10;
  if (p >= 90.0) return 9;
  return static_cast<long long>(std::floor(p / 10.0));
}

// ---- the tree's nodes -----------------------------------------------------------------------------

TreeNaviNode CListenItemFrameWnd::MakeTreeNode(int nodeType) {
  // Makes a leaf node. OnItemClick ignores nodes that are not folders, so a click does not try to
  // expand it.
  TreeNaviNode node(nodeType);
  node.folder = false;
  return node;
}

// Adds a top-level node for a section and returns it as the parent for the section's child node.
// Returns null when the window has no tree.
NaviNode* CListenItemFrameWnd::AddSectionNode(const PaperItemRow& row) {
  if (m_treeNavi == nullptr) return nullptr;
  TreeNaviNode node(2);
  // OnItemClick opens and closes only nodes with this flag.
  node.folder = true;
  node.empty = false;
  node.text = row.SectionName.GetString();
  return m_treeNavi->AddItem(node, nullptr);
}

void CListenItemFrameWnd::SetTreeNodeState(const CString& nodeName, int state) {
  auto* option = dynamic_cast<COptionUI*>(FindIn(m_treeNavi, nodeName.GetString()));
  if (option == nullptr) return;
  // The option's present selection is passed back in, so changing the state leaves the selected
  // item as it is.
  CTreeNaviUI::SetOptionState(option, state, option->IsSelected(), true);
}

// Puts the star picture on an item's node. The level becomes part of the image file name, so it
// has to be one that has a picture; GetScoreLevel yields 0 to 10.
void CListenItemFrameWnd::SetTreeNodeStars(const CString& nodeName, long long level) {
  CControlUI* option = FindIn(m_treeNavi, nodeName.GetString());
  if (option == nullptr) return;
  CString image;
  image.Format("file='TreeNavi/star_%lld.png' dest='90,8,150,18'", level);
  option->SetForeImage(image.GetString());
}

// ---- the item list --------------------------------------------------------------------------------

void CListenItemFrameWnd::BuildItemTree() { BuildItemList(); }

// Makes an item and grows m_extras, m_steps and m_sectionTexts by one entry each, so that entry
// number - 1 in each belongs to it. The caller must push the returned item onto m_sel.items before
// the next call: the number comes from that list's size, and a skipped push would give two items
// the same number.
PracticeItemInfo* CListenItemFrameWnd::NewItem(const PaperItemRow& row) {
  auto* item = new PracticeItemInfo;
  item->Number = static_cast<int>(m_sel.items.size()) + 1;
  item->Kind = "Listen";
  // The third item is named TreeChild_3. OnSelectChanged reads the number back from this name, so
  // the two must change together.
  item->TreeName.Format("%s_%d", "TreeChild", item->Number);
  item->ItemPubID = row.ItemPublishID;
  item->SectionName = row.SectionName;
  item->ItemName = row.SectionName;
  item->Category = row.Category;
  item->SetID = m_open.pubNo;
  item->PaperID = row.PaperID;
  item->SecID = row.SecID;
  item->ItemID = row.ItemID;
  item->HomeworkID = m_open.homeworkId;
  item->Score = row.Score;
  ItemExtra extra;
  extra.viewSerial = row.Control.Serial;
  extra.paperNumber = row.PaperPublishNo;
  extra.text = row.WordContent;
  m_extras.push_back(extra);
  m_steps.emplace_back();
  m_sectionTexts.push_back(row.WordContent);
  return item;
}

// Called for the items in list order while the list is built. If a last visited item is known, its
// number becomes the start; otherwise the first unscored item does. With items 1 scored, 2 and 3
// unscored and no last visit, the start is 2. If nothing fits, the index stays at the 1 set by
// BuildItemList.
void CListenItemFrameWnd::ChooseStart(const PracticeItemInfo& item, bool unscored) {
  if (m_startItemKey != 0 && m_startItemKey == item.ItemID) {
    m_sel.index = item.Number;
  } else if (m_startItemKey == 0 && unscored) {
    m_sel.index = item.Number;
    // Remembering the key makes it nonzero, which keeps later unscored items from taking over the
    // start.
    m_startItemKey = item.ItemID;
  }
}

void CListenItemFrameWnd::BuildItemList() {
  TreeShow(m_treeNavi, true);
  m_sel.index = 1;
  m_sel.count = 0;
  std::vector<PaperItemRow> rows;
  if (m_paperReader && !m_paperReader->HasCtrlSteps()) {
    CTblOpr::getPaperItemsWithScores(m_open.pubNo, rows, m_services.tables.HomeworkTables());
  } else {
    CTblOpr::getPaperItems(m_open.pubNo, rows, 0);
  }
  // Without rows the count stays 0, so OnSelectChanged turns down every number.
  if (rows.empty()) {
    m_openers.ShowWarning(m_hWnd, 0, "数据异常, 请重试", 3000, 0, 100);
    VEK_LOG(LOG_ERROR, "getPaperDetailWithCtrlByPublishNo return 0, paperpubno=%s", m_open.pubNo.GetString());
    return;
  }
  if (!m_sim) m_openArg = rows.front().PaperName;
  PaperItemMap sections;
  CTblOpr::getSectionTypeList(sections, rows);
  // Has to be read before the sections are walked, because ChooseStart compares each new item with
  // it.
  m_startItemKey = CTblOpr::getLastAccessItem(rows.front().PaperID, m_open.homeworkId);
  for (auto& [secId, group] : sections) {
    if (group.empty()) continue;
    NaviNode* sectionNode = AddSectionNode(group.front());
    const CString& category = group.front().Category;
    // Kind 4 nodes show a text and stars and are used for spoken items; kind 3 nodes show a number
    // and a state for items answered on the page.
    const int kind = IsReadItem(category) || ListenItemStrategy::IsOralItem(category) ? 4 : 3;
    TreeNaviNode childNode = MakeTreeNode(kind);
    // Answered and read sections are split into one item per item ID. Any other spoken section
    // becomes a single item that holds the steps of all its rows.
    if (ListenItemStrategy::IsAnswerCategory(category) || IsReadItem(category)) {
      AddRowItems(sectionNode, group, kind, childNode);
    } else {
      AddSectionItem(sectionNode, group, kind, childNode);
    }
    // The child node collects the names of the whole section first and is then added once, so it
    // must come after the item calls above.
    if (m_treeNavi != nullptr && !childNode.childNames.empty()) m_treeNavi->AddItem(childNode, sectionNode);
  }
  // Set after all sections are in, as the search below and the tree's number check work on the
  // finished list.
  m_sel.count = static_cast<int>(m_sel.items.size());
  // A section chosen in the section selector: its first item opens.
  if (m_sectionType != 0) {
    for (const PracticeItemInfo* item : m_sel.items) {
      // A section type other than 0 overrides the start picked by ChooseStart. If no item belongs
      // to it, that earlier choice stands.
      if (CTblOpr::getSectionTypeID(item->SecID) != m_sectionType) continue;
      m_sel.index = item->Number;
      break;
    }
  }
  for (ItemCursor& steps : m_steps) steps.Rewind();
  VEK_LOG(LOG_INFO, "Listen paper [%s] items: %d, tasks: %d", m_open.pubNo.GetString(), m_sel.count, m_taskCount);
}

// Makes one item per item ID; the rows that share the ID are the steps of that item. Scores are
// read per item, with -1 standing for unscored.
void CListenItemFrameWnd::AddRowItems(NaviNode*, const std::vector<PaperItemRow>& rows, int nodeKind,
                                      TreeNaviNode& childNode) {
  PaperItemMap byItem = CTblOpr::groupItemsByItemID(rows);
  for (auto& [itemId, itemRows] : byItem) {
    const PaperItemRow& first = itemRows.front();
    PracticeItemInfo* item = NewItem(first);
    item->ItemName = CRichTextUtil::ConvertRoleMarkup(first.WordContent, true, false);
    // The maximum from the step control wins; 0 there means none is given and the row's full score
    // is used.
    item->FullScore = first.Control.ItemScoreMax != 0 ? first.Control.ItemScoreMax : first.FullScore;
    double score = -1, full = 0;
    // A return of 0 is taken as no score found, whatever the call left in the variable.
    if (CTblOpr::getItemScore(first.PaperID, first.SecID, first.ItemID, score, full, m_services.tables.HomeworkTables()) == 0) score = -1;
    item->PointScore = score;
    item->Score.Score = score;
    item->SectionMaxScore = full;
    ChooseStart(*item, score == -1);
    // The entry NewItem has just added. The reference must not be kept past the next NewItem call,
    // which can move the vector's contents.
    ItemCursor& steps = m_steps.back();
    for (const PaperItemRow& row : itemRows) {
      if (row.Control.PlayType.IsEmpty()) continue;  // a row read without its steps
      steps.Append(row.Control);
      // Each recording step gets a scoring task under its control's item ID, not the row's, and is
      // counted for the whole paper.
      if (row.Control.PlayType == "action.record") {
        item->Tasks[row.Control.ItemID] = std::make_shared<TaskResource>();
        ++m_taskCount;
      }
    }
    m_sel.items.push_back(item);
    // Comes after the push because the steps are made for an item looked up by its number. They
    // replace any steps appended above.
    if (IsReadItem(item->Category) && m_paperReader) MakeReadSteps(item->Number);
    if (nodeKind == 4) {
      const long long stars = score != -1 ? GetScoreLevel(score, full) : 0;
      std::string text = item->ItemName.GetString();
      if (text.empty()) text = item->SectionName.GetString();
      childNode.childNames.push_back(MakeTreeChildTextName(item->Number, stars, text));
    } else {
      // State 0 is unscored, 1 full marks and 2 anything less: with a full score of 2, a score of
      // -1 gives 0, 2 gives 1 and 1.5 gives 2.
      const int state = score == -1 ? 0 : (score == full ? 1 : 2);
      childNode.childNames.push_back(MakeTreeChildName(item->Number, state, ""));
    }
  }
}

// Makes one item for the whole section, identified by its first row and scored by the section's
// totals; the steps of all rows are put in one cursor in row order.
void CListenItemFrameWnd::AddSectionItem(NaviNode*, const std::vector<PaperItemRow>& rows, int nodeKind,
                                         TreeNaviNode& childNode) {
  const PaperItemRow& first = rows.front();
  PracticeItemInfo* item = NewItem(first);
  item->FullScore = first.FullScore;
  item->AnswerPagePath = GetAnswerPagePath(CTblOpr::getSectionOrder(first.SecID));
  double score = -1, full = 0;
  CTblOpr::getSectionScoreTotals(first.PaperID, first.SecID, score, full, m_services.tables.HomeworkTables());
  // In a homework, a section with a control count of 0 is held as unscored even if the totals gave
  // a number.
  if (HasHomework() && CTblOpr::getSectionControlCount(first.PaperID, first.SecID) == 0) score = -1;
  item->PointScore = score;
  item->Score.Score = score;
  item->SectionMaxScore = full;
  ChooseStart(*item, score < kTreePresent);
  m_sel.items.push_back(item);
  ItemCursor& steps = m_steps.back();
  for (const PaperItemRow& row : rows) {
    if (row.Control.PlayType.IsEmpty()) continue;
    steps.Append(row.Control);
    if (row.Control.PlayType == "action.record") {
      item->Tasks[row.Control.ItemID] = std::make_shared<TaskResource>();
      ++m_taskCount;
    }
  }
  if (nodeKind == 4) {
    const long long stars = score < kTreePresent ? 0 : GetScoreLevel(score, full);
    // One item stands for the section, so its label is fixed to the words for the first question.
    childNode.childNames.push_back(MakeTreeChildTextName(item->Number, stars, "第一题"));
  } else {
    const int state = score < kTreePresent ? 0 : (score == full ? 1 : 2);
    childNode.childNames.push_back(MakeTreeChildName(item->Number, state, ""));
  }
}

// Gives a read item a fixed run of four steps, numbered 1 to 4: show the page, play the sample,
// wait for the start of recording, record. Does nothing when the number has no item or cursor.
void CListenItemFrameWnd::MakeReadSteps(int number) {
  PracticeItemInfo* item = Section(number);
  ItemCursor* steps = Steps(number);
  if (item == nullptr || steps == nullptr) return;
  struct Row {
    const char* type;
    bool named;
    const char* hint;
    const char* params;
  };
  // The recording step is named after the item too: its recording is "<real id>_<time>.wav" like
  // every other recording of a paper (an empty name made every read item's "_<time>.wav").
  static const Row kRows[] = {{"view.html", false, "", ""},
                              {"file.audio", true, "请听录音", ""},
                              {"pause", true, "点击开始录音", "record"},
                              {"action.record", true, "点击提交录音", ""}};
  *steps = ItemCursor();
  // Starting from an empty cursor drops earlier steps, so calling this again does not double them.
  int serial = 0;
  for (const Row& r : kRows) {
    ItemCtrlInfo step;
    step.Serial = ++serial;
    step.ItemID = item->ItemID;
    step.PublishID = item->ItemPubID;
    step.PlayType = r.type;
    step.FileName = r.named ? item->ItemPubID : CString();
    step.PlayHint = r.hint;
    step.FileParams = r.params;
    step.ItemScoreMax = item->FullScore;
    // Only the recording step has a length: 5 for a single word, 20 for a sentence.
    step.PlayTime = step.PlayType == "action.record" ? (item->Category == "read_word" ? 5 : 20) : 0;
    steps->Append(step);
  }
  steps->Rewind();
}

// Stores the current item per paper and homework. BuildItemList reads it back at the next build
// and ChooseStart opens the list there.
void CListenItemFrameWnd::SaveLastAccess() {
  if (m_sel.current == nullptr) return;
  CTblOpr::saveLastAccess(m_sel.current->PaperID, m_sel.current->SecID, m_sel.current->ItemID, m_open.homeworkId);
}

// ---- selection ------------------------------------------------------------------------------------

void CListenItemFrameWnd::SelectTreeItem() {
  PracticeItemInfo* item = Section(m_sel.index);
  if (item == nullptr) return;
  if (auto* option = dynamic_cast<COptionUI*>(FindIn(m_treeNavi, item->TreeName.GetString()))) option->Selected(true);
  // The history score is offered for scored items, -1 being the unscored marker, but not for the
  // page that checks the answers.
  ShowHistoryScoreButtons(item->PointScore != -1 && item->Category != "check_answers");
}

// Opens or closes a section when its row is clicked.
void CListenItemFrameWnd::OnItemClick(TNotifyUI& msg) {
  if (m_treeNavi == nullptr || msg.pSender == nullptr) return;
  if (std::string(msg.pSender->GetClass()) != "ListContainerElementUI") return;
  // The sender must be a row of this tree before its tag is read: the tag is cast to a node
  // pointer unchecked, and another control's tag could be anything.
  if (m_treeNavi->GetItemIndex(msg.pSender) < 0) return;
  auto* node = reinterpret_cast<NaviNode*>(msg.pSender->GetTag());
  if (node == nullptr || !node->Data().folder) return;
  m_treeNavi->SetChildVisible(node, !node->Data().childVisible);
}

// Makes the item behind a newly selected tree option current and shows it. The number is read from
// the option's name: TreeChild_12 gives 12, which is entry 11 of the list.
void CListenItemFrameWnd::OnSelectChanged(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name.find("TreeChild") == std::string::npos) return;
  const size_t cut = name.rfind('_');
  // Text without a leading number makes atoi return 0, which the range check below turns down.
  const int number = cut == std::string::npos ? 0 : std::atoi(name.c_str() + cut + 1);
  if (number < 1 || number > m_sel.count || number > static_cast<int>(m_sel.items.size())) {
    VEK_LOG(LOG_WARNING, "Tree node %s names no item of %d", name.c_str(), m_sel.count);
    return;
  }
  m_sel.current = m_sel.items[static_cast<size_t>(number - 1)];
  m_sel.index = number;
  // The result count belongs to the item being left, so it starts over before the new one is
  // shown.
  m_resultCount = 0;
  RefreshSelectionStatus();
}

// ---- showing an item ------------------------------------------------------------------------------

void CListenItemFrameWnd::ShowItemPage() {
  ItemCursor* steps = Steps(m_sel.index);
  if (m_controls.cefContent != nullptr) m_controls.cefContent->SetVisible(true);
  // Without steps the page loaded before stays in place.
  if (steps == nullptr || steps->IsEmpty()) return;
  const ItemCtrlInfo first = steps->Rewind();
  if (m_paperReader) {
    CString page, a, b, c;
    const bool listen =
        ViewSerial(m_sel.index) == 0 || (m_sel.current != nullptr && IsReadItem(m_sel.current->Category));
    if (listen) {
      m_paperReader->GetListenView(m_sel.index, page, a, b);
    } else {
      CString serial;
      serial.Format("%d", ViewSerial(m_sel.index));
      m_paperReader->GetItemView(serial, page, a, b, c);
    }
    // The page is loaded before the script, which hands the material to that page.
    LoadPage(page);
    RunPageScript(StepScripts::ListenSetDataCall(a, b, m_open.pubNo, CString()));
  } else if (first.PlayType == "view.html") {
    LoadPage(StepPaths(m_paths.paperRoot, m_open.pubNo, m_paths.userDataDir)
                 .GetViewPagePath(first.PublishID, first.FileName));
  } else {
    LoadPage(m_paths.defaultPage);
  }
}

// Fills m_stepMedia for an item answered on the page and tells whether there is something to play.
// Kind 0 is audio and 1 is video. Spoken items return false, as their audio is played by their
// steps.
bool CListenItemFrameWnd::GetStepMedia() {
  if (m_sel.current == nullptr || ListenItemStrategy::IsOralItem(m_sel.current->Category)) return false;
  if (m_paperReader) {
    // The item's material of a paper read without steps; a paper with steps has none here.
    m_stepMedia.kind = 0;
    // With a reader the path is filled in; without one, only the file name below is.
    return m_paperReader->GetMaterialPath(m_sel.index, m_stepMedia.path);
  }
  CString file, type;
  if (!CTblOpr::getItemMediaFile(m_sel.current->ItemPubID, file, type)) return false;
  if (type == "file.audio") {
    m_stepMedia.kind = 0;
  } else if (type == "file.video") {
    m_stepMedia.kind = 1;
  } else {
    return false;
  }
  m_stepMedia.name = file;
  return true;
}

// Moves the window to the item at m_sel.index: first everything still running for the old item is
// stopped, then the page and buttons are set, and last the item is reviewed, shown with its result
// or started. The stopping comes before the null check, so it happens even when the index names no
// item.
void CListenItemFrameWnd::RefreshSelectionStatus() {
  // The review's 订 正 (the base's fix click) turns the review into a correction.
  m_sim5 = m_open.wrongbookDetail;
  // Marks delayed work of earlier selections as outdated. If a review result waits with serial 7
  // and another item is picked, the serial is 8 and the waiting call does nothing.
  ++m_selectionSerial;
  FrameRefreshSelection();
  m_sel.current = Section(m_sel.index);
  ::KillTimer(m_hWnd, kTimerCountDown);
  m_countDown.counting = false;
  if (m_media.player) {
    m_media.player->Stop();
    m_media.player->Release();
  }
  m_recordedInItem = false;
  m_stepping = false;
  m_wait.End();
  // Cleared so that an item without media cannot replay the file of the one before.
  m_stepMedia = StepMedia();
  if (m_sel.current == nullptr) return;
  ShowItemPage();
  ShowVideoSurface(false);
  PlayMaterial(false);
  PlayRecording(0);
  ShowListenButtons(false);
  ShowReplayButtons(false);
  if (m_controls.unitName != nullptr) m_controls.unitName->SetText(m_sel.current->SectionName.GetString());
  if (auto* banner = dynamic_cast<CContainerUI*>(m_controls.leftBanner)) banner->SetMouseChildEnabled(true);
  // The correction bar shows in review mode (its 订 正 starts a correction), not while an item
  // is answered.
  m_wrongbook.ShowFixBar(m_sim5, m_sel.current);
  if (m_sim5) {
    // Review mode: the result view a moment after the item shows; no step runs.
    Later(kReviewDelayMs, [this, selection = m_selectionSerial] {
      if (selection == m_selectionSerial) ShowResult(0);
    });
    return;
  }
  // A locked item shows its result at once and is not started.
  if (ItemLocked()) {
    ShowResult(0);
    return;
  }
  StartItem();
  AfterSelectionRefresh();
}

// Starts the current item, which must not be null. The start is posted as a button press, so it is
// handled from the message queue after RefreshSelectionStatus has finished, not in the middle of
// it.
void CListenItemFrameWnd::StartItem() {
  if (ListenItemStrategy::IsOralItem(m_sel.current->Category)) {
    ShowStepControls(kPlay);
    ShowNavButtons(false, true);
    ::PostMessage(m_hWnd, WM_LISTEN_PRESS_PLAY, 0, 0);
    return;
  }
  // Decides the controls only: the replay press below is posted with or without media.
  if (GetStepMedia()) {
    ShowStepControls(kReplayMedia);
  } else {
    ShowStepControls(kStepNone);
    SetStatus("");
  }
  ShowNavButtons(m_sel.current->Category != "check_answers", false);
  ::PostMessage(m_hWnd, WM_LISTEN_PRESS_REPLAY, 0, 0);
}

// Shows the result view. Mode 0 shows it straight away; any other mode restarts the result count
// and needs redoRequested, failing which RedoAfterUpload runs instead and nothing is shown yet.
void CListenItemFrameWnd::ShowResult(int mode) {
  const bool reset = mode != 0;
  if (reset) {
    m_resultCount = 0;
  }
  // The results may be shown once the homework's uploads are through: 1220 (the base's redo
  // message) marks them ready and asks for this view again.
  if (m_run.redoRequested || !reset) {
    ShowNavButtons(true, false);
    if (m_sel.current != nullptr && ListenItemStrategy::IsOralItem(m_sel.current->Category)) {
      // A false return ends here, before the frame's result view and the correction bar are
      // updated.
      if (!ShowOralResult(reset)) return;
    } else {
      ShowChoiceResult(reset);
    }
    FrameShowResult(mode);
    // A correction's result says whether the item is now right: 下一题 goes on to the next
    // mistake, 订 正 answers it again.
    m_wrongbook.ShowAfterResult(CanShowAnswer(), m_sel.current);
    VEK_LOG(LOG_DEBUG, "CListenItemFrameWnd::ShowResult>>");
    return;
  }
  RedoAfterUpload();
}
