// The special-training window: start-up, the section tree, the current-section display, the
// buttons and the messages.
#include "client/exam/special_item_frame.h"

#include <memory>
#include <vector>

#include "client/core/log.h"
#include "client/core/media_player.h"
#include "client/core/product_texts.h"
#include "client/core/score_bands.h"
#include "client/core/script_literal.h"
#include "client/core/string_util.h"
#include "client/core/window_messages.h"
#include "client/db/score_tables.h"
#include "client/db/tbl_opr.h"
#include "client/exam/step_scripts.h"
#include "client/exam/volume_ctrl_wnd.h"
#include "client/paper/paper_v2_reader.h"
#include "client/scoring/task_resource.h"
#include "client/ui/cef_browser_ui.h"
#include "client/ui/frame_makers.h"
#include "platform/win/window.h"

using namespace DuiLib;

namespace {

// Lower bound of a score that exists. A missing score is held as -1.0, so "score > kPresent" is
// true for 0 and false for -1.0.
constexpr double kPresent = -0.00001;
// The categories whose sections show the listen and the replay buttons.
constexpr const char* kListenCategories = "read_chapter,topic,read_word,read_sentence";
constexpr const char* kReplayCategories = "read_chapter,topic,read_word,read_sentence";

bool Visible(const CControlUI* c) { return c != nullptr && c->IsVisible(); }

}  // namespace

CSpecialItemFrameWnd::CSpecialItemFrameWnd(const JobServices& services, const ProgramConfigRecord& config,
                                           CHomeworkTime& homeworkTime, RunState& run,
      const WindowOpeners& openers)
    : CStepItemFrameWnd(services, homeworkTime, run, openers), m_config(config) {
  // Handed over in the body because m_rules is a member of this class: it is constructed after the
  // base, so the base constructor could not have used it.
  UseStrategy(m_rules);
}
CSpecialItemFrameWnd::~CSpecialItemFrameWnd() = default;

void CSpecialItemFrameWnd::RegisterMaker(FrameMakers& makers, const JobServices& services,
                                         const ProgramConfigRecord& config, CHomeworkTime& homeworkTime, RunState& run,
      const WindowOpeners& openers) {
  makers.Register("CSpecialItemFrameWnd", [&services, &config, &homeworkTime, &run, &openers](const FrameArgs& args) {
    auto* wnd = new CSpecialItemFrameWnd(services, config, homeworkTime, run, openers);
    wnd->SetOpening(OpeningOf(args));
    return MadeFrame{wnd, &wnd->PaintManager()};
  });
}

CString CSpecialItemFrameWnd::WindowTitle() { return ProductTexts::Name() + "-专项训练"; }

// The setting is one string and the category is looked for anywhere in it, so a category that is
// part of a longer listed name matches too. An empty category is refused before the search.
bool CSpecialItemFrameWnd::IsDetailCategory(const CString& category) const {
  return !category.IsEmpty() && m_config.Get().Special_BNEnginePaperTypeList.Find(category) >= 0;
}

// ---- start-up -------------------------------------------------------------------------------------

void CSpecialItemFrameWnd::Init() {
  VEK_LOG(LOG_DEBUG, "CSpecialItemFrameWnd::Init >>>");
  // The section list lives in the left banner.
  InitStepLayout("Special", 1);

  FrameInit();
  ShowNavButtons(true, false);
  if (m_controls.itemName != nullptr) m_controls.itemName->SetText(m_open.paperName.GetString());
  BindVideoHost();
  m_runState.itemWindowKind.SetKind("Special");
  VEK_LOG(LOG_DEBUG, "CSpecialItemFrameWnd::Init End >>>");
}

// ---- the section tree -----------------------------------------------------------------------------

void CSpecialItemFrameWnd::BuildItemTree() {
  if (m_treeList != nullptr) m_treeList->SetVisible(true);
  m_sel.index = 1;
  m_sel.count = 0;
  std::vector<PaperItemRow> rows;
  CTblOpr::getPaperItems(m_open.pubNo, rows, 0);
  // Has to be a value that no row's SecID has: the first row must open a section, or
  // m_steps.back() below would be called on an empty vector.
  int previousSection = -1;
  // The rows of a section have to come one after another, since a new section starts wherever
  // SecID differs from the row before. Rows with SecID 7, 7, 9 give two sections, the first with
  // two steps and the second with one.
  for (const PaperItemRow& row : rows) {
    if (row.SecID != previousSection) {
      previousSection = row.SecID;
      PracticeItemInfo* section = NewSection(row, "Special");
      section->SectionTotal = 0;
      CString text;
      if (!IsDetailCategory(row.Category)) {
        double total = -1.0;
        CTblOpr::getSectionTotal(row.PaperID, row.SecID, total, m_services.tables.HomeworkTables());
        // A homework section that is not complete goes back to -1.0, so its tree node stays blank
        // instead of showing a partial total.
        if (HasHomework() && !CTblOpr::isSectionComplete(row.PaperID, row.SecID, m_services.tables.HomeworkTables())) total = -1.0;
        section->Score.Score = total;
      } else {
        // Detail categories read a whole history row, not just a total, because ShowSectionScore
        // later sends its sub-scores and word list to the page. The -1.0 set first leaves the
        // section unscored if nothing is read.
        section->Score.Score = -1.0;
        CHistoryScoreTable::getSectionRow(row.PaperID, row.SecID, section->Score, m_services.tables.HomeworkTables());
        text = CTblOpr::getWordContent(row.PaperID, row.SecID, row.ItemID);
      }
      section->PointScore = section->Score.Score;
      AddSectionNode(*section);
      // m_sel.items, m_steps and m_sectionTexts run in parallel: entry i of each belongs to the
      // same section. They are extended together here, so the text is pushed even when it is
      // empty.
      m_sel.items.push_back(section);
      m_steps.emplace_back();
      m_sectionTexts.push_back(text);
    }
    m_steps.back().Append(row.Control);
    if (row.Control.PlayType == "action.record") {
      PracticeItemInfo* section = m_sel.items.back();
      // The size of this map is the number of scores a run waits for. It is keyed by ItemID, so
      // two recording steps of one item share a task and count once.
      section->Tasks[row.Control.ItemID] = std::make_shared<TaskResource>();
    }
  }
  for (ItemCursor& steps : m_steps) steps.Rewind();
  m_sel.count = static_cast<int>(m_sel.items.size());
  VEK_LOG(LOG_INFO, "Paper [%s] Total Section Count : %d", m_open.pubNo.GetString(), m_sel.count);
}

void CSpecialItemFrameWnd::AddSectionNode(PracticeItemInfo& section) {
  CDialogBuilder builder;
  CControlUI* node = builder.Create("Layout\\Special\\SpecialTreeItem.xml", nullptr, nullptr, nullptr, nullptr);
  if (node == nullptr) return;
  // SetNodeScore finds the node again by this name, so sections of one tree need different
  // TreeName values.
  node->SetName(section.TreeName.GetString());
  auto* list = dynamic_cast<CContainerUI*>(m_treeList);
  if (list == nullptr) {
    // The list has not taken the node over yet, so it has to be deleted here. A missing tree also
    // ends here, since dynamic_cast of null gives null.
    delete node;
    return;
  }
  list->Add(node);
  if (CControlUI* title = FindIn(node, "TreeItem")) title->SetText(section.SectionName.GetString());
  if (CControlUI* score = FindIn(node, "Score")) {
    score->SetText(section.Score.Score > kPresent ? ScoreText(section.Score.Score).GetString() : "");
    score->SetAttribute(
        "textcolor", ScoreBands::GetScoreColorByRatio(section.SectionMaxScore, section.Score.Score, 1).GetString());
  }
}

void CSpecialItemFrameWnd::SetNodeScore(PracticeItemInfo& section, bool zeroWhenAbsent) {
  CControlUI* node = FindIn(m_treeList, section.TreeName.GetString());
  CControlUI* label = FindIn(node, "Score");
  if (label == nullptr) return;
  const double score = section.Score.Score;
  label->SetText(score > kPresent ? ScoreText(score).GetString() : (zeroWhenAbsent ? "0" : ""));
  label->SetAttribute("textcolor", ScoreBands::GetScoreColorByRatio(section.SectionMaxScore, score, 1).GetString());
}

void CSpecialItemFrameWnd::OnItemClick(TNotifyUI& msg) {
  const int number = SectionNodeNumber(msg);
  // Section numbers start at 1 and 0 means the click was not on a section node. Number 3 selects
  // items[2].
  if (number == 0) return;
  m_sel.current = m_sel.items[static_cast<size_t>(number - 1)];
  // Must be set before the refresh, which looks the section up again by m_sel.index.
  m_sel.index = number;
  RefreshSelectionStatus();
}

// ---- the current section --------------------------------------------------------------------------

void CSpecialItemFrameWnd::ShowSectionPage(const ItemCtrlInfo& first) {
  ShowStepPage(first);
}

void CSpecialItemFrameWnd::RefreshSelectionStatus() {
  FrameRefreshSelection();
  m_practiseReset = false;
  ::KillTimer(m_hWnd, kTimerCountDown);
  m_countDown.counting = false;
  if (m_media.player) {
    m_media.player->Stop();
    m_media.player->Release();
  }
  PracticeItemInfo* section = Section(m_sel.index);
  m_sel.current = section;
  m_recorded = false;
  m_run.askBeforeExit = false;
  ShowNavButtons(true, false);
  SetBottomState(Bottom::Play);
  if (m_controls.cefContent != nullptr) {
    m_controls.cefContent->SetVisible(true);
    ItemCursor* steps = Steps(m_sel.index);
    // Rewind puts the cursor on the first step and returns it, so the page shown belongs to the
    // step the cursor stands on.
    if (steps != nullptr && !steps->IsEmpty()) ShowSectionPage(steps->Rewind());
  }
  StopPlayer();
  ShowVideoSurface(false);
  ListenMaterial(false);
  ReplayRecording(false);
  ShowListenButtons(false);
  ShowReplayButtons(false);
  if (m_controls.unitName != nullptr && section != nullptr) {
    m_controls.unitName->SetText(
        (section->SectionName + " (本题" + ScoreText(section->SectionMaxScore) + "分)").GetString());
  }
  AfterSelectionRefresh();
}

// ---- buttons --------------------------------------------------------------------------------------

void CSpecialItemFrameWnd::OnClick(TNotifyUI& msg) {
  CCommonFrameWnd::OnClick(msg);
  if (msg.pSender == nullptr) return;
  const CString name = msg.pSender->GetName().c_str();
  if (name == "NextQuestionItemBtn") {
    StopCurrentStep();
    NextOperFlow();
  } else if (name == "PrevQuestionItemBtn") {
    StopCurrentStep();
    PrevOperFlow();
  } else if (name == "PlayBtn") {
    // Where getHomeworkExam is true for the homework, a section that has a score cannot be run
    // again; a score of 0 blocks it too, -1.0 does not. The check comes before the buttons change,
    // so a refusal leaves the panel as it was.
    if (m_sel.current != nullptr && CTblOpr::getHomeworkExam(m_open.homeworkId) &&
        m_sel.current->Score.Score > kPresent) {
      m_openers.ShowWarning(m_hWnd, 0, "不可重复练习哦", 3000, 300, 102);
      return;
    }
    SetBottomState(Bottom::Stop);
    ShowNavButtons(false, true);
    // The flag tells a paused run from no run. "StopBtn" below leaves it as it is, so the next
    // "PlayBtn" resumes; RefreshSelectionStatus and ShowResult clear it, so after them "PlayBtn"
    // goes through OperFlow.
    if (m_run.askBeforeExit) {
      ResumePlay();
    } else {
      OperFlow();
    }
  } else if (name == "StopBtn") {
    SetBottomState(Bottom::Play);
    PausePlay();
  } else {
    ClickRecordingButton(name);
  }
}

// ---- messages -------------------------------------------------------------------------------------

LRESULT CSpecialItemFrameWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  switch (uMsg) {
    case WM_MEDIA_END:
      OnMediaEnd();
      bHandled = TRUE;
      return 1;
    case WM_MIC_LEVEL:
      // Level messages keep coming while recording, so the panel is switched only when neither
      // recording control is visible yet.
      if (!Visible(m_controls.recordStopBtn) && !Visible(m_controls.recordStopGif)) {
        SetBottomState(Bottom::RecordStop);
      }
      return OnRecordLevel(uMsg, wParam, lParam, bHandled);
    case WM_SPECIAL_CHOICES_SCORED:
      OnScoreWaitEnd(lParam);
      bHandled = TRUE;
      return 1;
    case WM_RECORD_COMMAND:
      PlayPageRequest(wParam, lParam, "page audio");
      bHandled = TRUE;
      return 1;
    default:
      return CCommonFrameWnd::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
  }
}

void CSpecialItemFrameWnd::OnMediaEnd() { OnStepMediaEnd(); }

void CSpecialItemFrameWnd::OnScoreWaitEnd(LPARAM mode) {
  // A message that arrives after the wait has ended is dropped, so it does not show the result
  // once more.
  if (m_wait.Waiting()) ShowResult(static_cast<int>(mode));
}

// Where the listen and replay buttons show at a result (special_item_results.cpp reads them).
bool SpecialListenCategory(const CString& category) {
  return !category.IsEmpty() && CString(kListenCategories).Find(category) >= 0;
}
bool SpecialReplayCategory(const CString& category) {
  return !category.IsEmpty() && CString(kReplayCategories).Find(category) >= 0;
}
