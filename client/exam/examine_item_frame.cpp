// The exam item window: start-up, the section tree, the current-section display, messages,
// clicks, the homework rules for practising again, the results, the start screen and the card.
#include "client/core/data_folder.h"
#include "client/core/main_requests.h"
#include "client/core/message_payload.h"
#include "client/core/score_bands.h"
#include "client/exam/examine_item_frame.h"

#include <ctime>

#include "client/core/homework_time.h"
#include "client/core/log.h"
#include "client/core/main_wnd_records.h"
#include "client/core/media_player.h"
#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "client/core/string_util.h"
#include "client/core/window_messages.h"
#include "client/db/score_tables.h"
#include "client/db/resource_tables.h"
#include "client/db/resource_util.h"
#include "client/db/tbl_opr.h"
#include "client/exam/audio_control_wnd.h"
#include "client/exam/result_card.h"
#include "client/exam/step_scripts.h"
#include "client/paper/paper_v2_reader.h"
#include "client/scoring/engine_util.h"
#include "client/scoring/task_resource.h"
#include "client/server/vek_global_config.h"
#include "client/ui/cef_browser_ui.h"
#include "client/ui/frame_makers.h"
#include "livegrade/livegrade.h"
#include "platform/win/file.h"
#include "platform/win/window.h"

using namespace DuiLib;

namespace {

// Scores start at -1 for "none", and a stored 0 is a real result. The limit just below zero parts
// them: 0 passes the test, -1 does not.
constexpr double kPresent = -0.00001;

void SelectTab(CControlUI* tab, int page) {
  if (auto* layout = dynamic_cast<CTabLayoutUI*>(tab)) layout->SelectItem(page);
}

}  // namespace

CExamineItemFrameWnd::CExamineItemFrameWnd(const JobServices& services, const ProgramConfigRecord& config,
                                           CHomeworkTime& homeworkTime, RunState& run,
      const WindowOpeners& openers)
    : CStepItemFrameWnd(services, homeworkTime, run, openers), m_config(config) {
  UseStrategy(m_rules);
  if (!m_services.scores.StreamScoreOn()) EngineUtil::SendHealthCheck(m_services.scores, m_openers.MainWindow());
  m_fastAction = DataFolder::GetTestIniValue("UI", "allow_fast_action") == "1";
  m_singleSubmit = DataFolder::GetTestIniValue("UI", "exam_single_enabled") == "1";
}

CExamineItemFrameWnd::~CExamineItemFrameWnd() {
  // A stream still being scored is suspended as the window goes; both conditions are needed, the
  // engine in use and busy.
  if (m_services.scores.StreamEngineOn() && lgr::IsStreamScoreBusy()) lgr::SuspendStreamScore();
}

void CExamineItemFrameWnd::RegisterMaker(FrameMakers& makers, const JobServices& services,
                                         const ProgramConfigRecord& config, CHomeworkTime& homeworkTime, RunState& run,
      const WindowOpeners& openers) {
  // The lambda holds references, so all five objects have to outlive the maker. Arguments are read
  // by position and type, so the opener's order and types must match these calls. Everything is
  // set before the frame is handed back, since Init already reads the opening.
  makers.Register("CExamineItemFrameWnd", [&services, &config, &homeworkTime, &run, &openers](const FrameArgs& args) {
    auto* wnd = new CExamineItemFrameWnd(services, config, homeworkTime, run, openers);
    ItemWindowOpening open = OpeningOf(args);
    open.followUpId = args.Get<CString>(3);
    open.wrongbookDate = args.Get<CString>(4);
    open.requestNumber = args.Get<int>(6);
    open.origin = args.Get<CString>(8);
    open.wrongbookMode = args.Get<bool>(10);
    open.wrongbookDetail = args.Get<bool>(11);
    wnd->SetOpening(open);
    wnd->SetResume(args.Get<bool>(5));
    wnd->SetOriginClass(args.Get<CString>(7));
    wnd->SetReviewOnOpen(args.Get<bool>(9));
    return MadeFrame{wnd, &wnd->PaintManager()};
  });
}

CString CExamineItemFrameWnd::WindowTitle() const { return ProductTexts::Name() + "-练习模式"; }

// ---- start-up -------------------------------------------------------------------------------------

void CExamineItemFrameWnd::Init() {
  VEK_LOG(LOG_DEBUG, "CExamineItemFrameWnd::Init >>>");
  // Both placeholders are filled before the lookups below, so that controls which come with their
  // layouts can be found.
  FillPlaceholder(Find("BottomControlPanel"), "Examine\\ExamineBottomControlPanel");
  FillPlaceholder(Find("UnderBrowserLayout"), "Examine\\ExamineUnderBrowserLayout");
  // The section list lives in the left banner.
  if (CControlUI* navi = Find("tbLeftNavi")) {
    auto* from = dynamic_cast<CContainerUI*>(navi->GetParent());
    auto* to = dynamic_cast<CContainerUI*>(Find("TreeContainer"));
    if (from != nullptr && to != nullptr) {
      // The true keeps the control alive while it changes parents; without it navi would be
      // destroyed before Add. A height of 0 lets DuiLib stretch it in its new place.
      from->Remove(navi, true);
      navi->SetFixedHeight(0);
      to->Add(navi);
    }
  }
  m_underBrowser = Find("UnderBrowserLayout");
  if (m_underBrowser != nullptr) m_underBrowser->SetFixedHeight(150);
  BindStepControls();
  m_returnToExamine = Find("ReturnToExamine");
  m_submit = Find("Submit");
  m_tabCtrl = Find("TabCtrl");
  m_startSimMode = Find("StartSimMode");
  m_leftNavi = Find("tbLeftNavi");
  m_prevScore = Find("PrevScore");
  m_mistakeDate = Find("MistakeDate");
  m_contentLayout1 = Find("Content_Layout_1");
  m_contentLayout2 = Find("Content_Layout_2");

  const CString paperType = CResourceDetailTable::getPaperType(m_open.pubNo);
  // In wrongbook mode, or for a paper type CheckResource accepts, there is no simulation to go to:
  // its button is hidden and the start label in OnPageInitComplete leaves out the mode's name.
  m_noSimulation = CResourceUtil::CheckResource(paperType) || m_open.wrongbookMode;
  if (m_noSimulation) {
    if (m_startSimMode != nullptr) m_startSimMode->SetVisible(false);
    if (m_returnToExamine != nullptr) m_returnToExamine->SetText("返回练习");
  }
  ShowUnderTab(1);
  SelectTab(m_leftNavi, 1);
  ShowReplayButtons(false);
  ShowListenButtons(false);

  FrameInit();
  if (m_sel.current == nullptr) {
    // No current section: Init of the base has already asked to leave when the paper is empty.
    if (!m_sel.items.empty()) ::PostMessage(m_hWnd, WM_CLOSE, 0, 0);
    return;
  }

  if (m_open.wrongbookMode) {
    // The tree panel folds away.
    if (m_controls.leftBanner != nullptr) m_controls.leftBanner->SetVisible(false);
    if (m_controls.bannerCollapseBtn != nullptr) m_controls.bannerCollapseBtn->SetVisible(false);
    if (m_controls.bannerExpandBtn != nullptr) m_controls.bannerExpandBtn->SetVisible(false);
  }
  ShowHistoryScoreButtons(false);
  ShowReturnButtons(false);
  BindVideoHost();

  ResourceDetailRow detail;
  CResourceDetailTable::getRowByPubNo(m_open.pubNo, &detail, m_open.homeworkId, false, "");
  if (m_resultsShown) {
    ShowPlayControls(false);
    m_bars.ShowRankButton();
    m_bars.ShowUseTime(false);
    if (m_prevScore != nullptr && CTblOpr::hasHistoryScores(m_open.pubNo, m_services.tables.HomeworkTables())) {
      CString text;
      // Wrongbook mode shows the points of the current section, the other modes those of the whole
      // paper from its resource row.
      if (m_open.wrongbookMode) {
        text.Format("得分:%s/%s分", ScoreText(m_sel.current->Score.Score).GetString(),
                    ScoreText(m_sel.current->SectionMaxScore).GetString());
      } else {
        text.Format("得分:%s/%s分", ScoreText(detail.Point).GetString(), ScoreText(detail.TotalPoint).GetString());
      }
      m_prevScore->SetText(text.GetString());
    }
  }
  if (m_submit != nullptr) {
    const bool testVersion = m_config.Get().testVersion;
    // The test version offers the button until results are shown; the exam_single_enabled switch
    // shows it here in either case.
    m_submit->SetVisible((testVersion && !m_resultsShown) || m_singleSubmit);
  }
  m_runState.itemWindowKind.SetKind("Examine");
  if (m_returnToExamine != nullptr && (m_runState.homeworkReview.load() || IsWrongbookDetail())) {
    m_returnToExamine->SetVisible(false);
  }
  // Results of the simulation window are taken in as a fresh finish: reason 1 reloads each
  // section's total, returns to the first section and may post the homework windows.
  if (m_resultsShown && m_originClass == "NorvVekExamineSimModeWnd") ShowResult(1);
  VEK_LOG(LOG_DEBUG, "CExamineItemFrameWnd::Init End >>>");
}

// One section is made per run of rows with equal SecID, and each row adds its step to the section
// last opened. SecIDs 5, 5, 6 give two sections, the first with two steps; rows of a section must
// therefore stay adjacent. m_sel.items, m_steps and m_sectionTexts grow together, so one position
// means the same section in each.
void CExamineItemFrameWnd::BuildItemTree() {
  std::vector<PaperItemRow> rows;
  CTblOpr::getPaperItems(m_open.pubNo, rows, 0);
  if (m_treeList != nullptr) m_treeList->SetVisible(true);
  if (m_resume) {
    // Resuming needs both: the section chooses m_sel.index here, and the item is sought by
    // OnPageInitComplete when play starts.
    m_resumeItem = CTblOpr::getNextUnansweredItemID(m_open.pubNo, m_services.tables.HomeworkTables());
    m_resumeSection = CTblOpr::getNextUnansweredSecID(m_open.pubNo, m_services.tables.HomeworkTables());
  }
  const CString detailCategories = m_config.Get().Special_BNEnginePaperTypeList;
  int previousSection = -1;
  for (const PaperItemRow& row : rows) {
    if (row.SecID != previousSection) {
      previousSection = row.SecID;
      PracticeItemInfo* section = NewSection(row, "Examine");
      if (m_resume && row.SecID == m_resumeSection) m_sel.index = section->Number;
      section->Score.Score = -1;
      section->PointScore = -1;
      // Categories outside the configured list take the total stored for the section; those in it
      // take the history row of the item and fall back on the section's row. The -1 stays when the
      // lookup writes nothing.
      if (detailCategories.Find(row.Category) < 0) {
        double total = -1;
        CTblOpr::getSectionTotal(row.PaperID, row.SecID, total, m_services.tables.HomeworkTables());
        section->Score.Score = total;
      } else {
        CHistoryScoreTable::getItemRow(row.PaperID, row.SecID, row.ItemID, section->Score, m_services.tables.HomeworkTables());
        // A section's answer is stored under its question's item: the section's own row.
        if (!(section->Score.Score > kPresent)) CHistoryScoreTable::getSectionRow(row.PaperID, row.SecID, section->Score, m_services.tables.HomeworkTables());
      }
      section->PointScore = section->Score.Score;
      if (auto* list = dynamic_cast<CContainerUI*>(m_treeList)) {
        CDialogBuilder builder;
        CControlUI* node = builder.Create("Layout\\Examine\\ExamineTreeItem.xml", nullptr, nullptr, nullptr, nullptr);
        if (node != nullptr) {
          node->SetName(section->TreeName.GetString());
          list->Add(node);
          if (CControlUI* title = FindIn(node, "TreeItem")) title->SetText(section->ItemName.GetString());
          if (CControlUI* score = FindIn(node, "Score")) {
            score->SetText("");
            // A 0 is shown as a score, while -1 leaves the label blank.
            if (m_resultsShown && section->Score.Score > kPresent) {
              score->SetText(ScoreText(section->Score.Score).GetString());
              score->SetAttribute(
                  "textcolor",
                  ScoreBands::GetScoreColorByRatio(section->SectionMaxScore, section->Score.Score, 1).GetString());
            }
          }
        }
      }
      m_sel.items.push_back(section);
      m_steps.emplace_back();
      m_sectionTexts.push_back(CTblOpr::getWordContent(row.PaperID, row.SecID, row.ItemID));
    }
    m_steps.back().Append(row.Control);
  }
  // Rewound once all rows are in, so that play begins at each section's first step.
  for (ItemCursor& steps : m_steps) steps.Rewind();
  VEK_LOG(LOG_INFO, "Paper [%s] Total Task Count : %d", m_open.pubNo.GetString(), static_cast<int>(m_sel.items.size()));
  m_sel.count = static_cast<int>(m_sel.items.size());
}

void CExamineItemFrameWnd::OnItemClick(TNotifyUI& msg) {
  const int number = SectionNodeNumber(msg);
  // 0 means the click was not on a section; section numbers start at 1.
  if (number == 0) return;
  m_sel.index = number;
  RefreshSelectionStatus();
}

// With reviewing set, shows the answer page, or a notice page when answers are withheld, and
// returns early. Otherwise it shows the current view step or a neutral page.
// RefreshSelectionStatus passes m_resultsShown, so that flag decides which half runs.
void CExamineItemFrameWnd::ShowCurrentPage(bool reviewing) {
  PracticeItemInfo* section = m_sel.current;
  if (section == nullptr) return;
  if (reviewing) {
    ShowVideoSurface(false);
    if (m_controls.cefContent != nullptr) m_controls.cefContent->SetVisible(true);
    if (CanShowAnswer()) {
      ItemCursor* steps = Steps(m_sel.index);
      if (m_paperReader && steps != nullptr && !steps->IsEmpty()) {
        // A section played to its end rests on its last step (a recording): its page is shown.
        const StepView view =
            ReaderStepView(*m_paperReader, steps->PageAtOrBefore(), m_open.pubNo, m_open.homeworkId, true);
        // The script fills the page just asked for, so the load has to come first.
        LoadPage(view.url);
        RunPageScript(view.setData);
      } else {
        LoadPage(section->AnswerPagePath);
      }
    } else {
      CString page;
      page.Format("%s\\common\\pc-listen-warn-result.html", m_config.Get().dataFolder.GetString());
      LoadPage(page);
    }
    ::SetTimer(m_hWnd, kTimerPageReady, 200, nullptr);
    // The date is written before UpdateUnderBrowser, which keeps the strip visible for as long as
    // this label has text.
    if (m_mistakeDate != nullptr && !m_open.wrongbookDate.IsEmpty())
      m_mistakeDate->SetText(m_open.wrongbookDate.GetString());
    UpdateUnderBrowser();
    return;
  }
  if (m_controls.cefContent != nullptr) m_controls.cefContent->SetVisible(true);
  const ItemCtrlInfo first = CurrentStep();
  if (first.PlayType == "view.html") {
    ShowStepView(first, false);
  } else {
    // RefreshSelectionStatus clears askBeforeExit before it calls this, so a change of section
    // leads to the default page; the blank one is for a run under way.
    LoadPage(m_run.askBeforeExit ? CString("about:blank") : m_paths.defaultPage);
  }
}

// Brings the whole window in line with m_sel.index and m_resultsShown. It first sets the state for
// playing, then lays the result state over it, loads the page, and last closes the popups and sets
// the buttons of the section shown. Callers must set both values, and redo, beforehand.
void CExamineItemFrameWnd::RefreshSelectionStatus() {
  FrameRefreshSelection();
  m_run.askBeforeExit = false;
  ShowNavButtons(true, false);
  SetBottomState(Bottom::Play);
  if (auto* banner = dynamic_cast<CContainerUI*>(m_controls.leftBanner)) {
    const bool testVersion = m_config.Get().testVersion;
    // The section list takes clicks in the test version, but not during a redo, and whenever
    // single submit is on. With results shown it is opened again further down.
    banner->SetMouseChildEnabled((testVersion && !m_run.redo) || m_singleSubmit);
  }
  if (m_slots.nextBtn != nullptr) m_slots.nextBtn->SetVisible(false);
  if (m_slots.prevBtn != nullptr) m_slots.prevBtn->SetVisible(false);
  PracticeItemInfo* section = m_sel.current;
  if (section == nullptr) return;

  if (m_resultsShown) {
    m_bars.ShowRankButton();
    m_bars.ShowUseTime(false);
    if (m_prevScore != nullptr && CTblOpr::hasHistoryScores(m_open.pubNo, m_services.tables.HomeworkTables())) {
      ResourceDetailRow detail;
      CResourceDetailTable::getRowByPubNo(m_open.pubNo, &detail, m_open.homeworkId, false, "");
      CString text;
      if (m_open.wrongbookMode) {
        text.Format("得分:%s/%s分", ScoreText(section->Score.Score).GetString(),
                    ScoreText(section->SectionMaxScore).GetString());
      } else {
        text.Format("得分:%s/%s分", ScoreText(detail.Point).GetString(), ScoreText(detail.TotalPoint).GetString());
      }
      m_prevScore->SetText(text.GetString());
    }
    if (auto* banner = dynamic_cast<CContainerUI*>(m_controls.leftBanner)) banner->SetMouseChildEnabled(true);
    ShowPlayControls(false);
    if (m_controls.mainContent != nullptr) {
      m_controls.mainContent->SetAttribute(
          "bordercolor", GetScoreBorderColor(section->SectionMaxScore, section->Score.Score).GetString());
    }
  }
  ShowCurrentPage(m_resultsShown);

  // Sound or video of the section left behind must not run on under the new page.
  StopPlayer();
  ShowVideoSurface(false);
  if (m_open.wrongbookMode) {
    m_wrongbook.ShowFixBar(m_resultsShown, m_sel.current);
    if (!m_resultsShown) {
      ShowListenButtons(false);
      ShowReplayButtons(false);
    }
  }
  m_wrongbook.ShowHomeworkBar(m_resultsShown);
  ShowHistoryScoreButtons(false);
  ShowReturnButtons(false);
  ListenMaterial(false);
  ReplayRecording(false);
  m_popups.ShowControls(false, false);

  if (m_resultsShown && CanShowAnswer()) {
    const ProgramConfig config = m_config.Get();
    // Both sides are wrapped in commas so that only whole names match: "read_chapter" is not found
    // in a list holding just "read_chapter_special", where a plain search would find it.
    const CString replayList = "," + config.CategoryListFirst + ",";
    const CString listenList = "," + config.CategoryListSecond + ",";
    const bool listed = replayList.Find("," + section->Category + ",") >= 0;
    const bool listenListed = listenList.Find("," + section->Category + ",") >= 0;
    const bool subItems = CTblOpr::hasScoredSubitems(section->SecID);
    // Each pair follows the section shown: one shown for the section before stays no longer.
    const bool replay = listed && !subItems;
    if (m_slots.replayBtn != nullptr) m_slots.replayBtn->SetVisible(replay);
    if (m_slots.replayDescBtn != nullptr) m_slots.replayDescBtn->SetVisible(replay);
    bool listen = false;
    // Listening also needs the material's file on disk; a section with scored sub-items gets
    // neither pair of buttons.
    if (listenListed && !subItems) {
      const CString material = SectionMaterial(*section);
      listen = !material.IsEmpty() && ::PathFileExists(material.GetString());
    }
    if (m_slots.listenBtn != nullptr) m_slots.listenBtn->SetVisible(listen);
    if (m_slots.listenDescBtn != nullptr) m_slots.listenDescBtn->SetVisible(listen);
  }
  ShowSectionTitle();
  ::KillTimer(m_hWnd, kTimerCountDown);
  // Has to follow ShowPlayControls(false), which makes the return button visible again for
  // results.
  UpdateReturnButton();
  AfterSelectionRefresh();
}

// Only ever hides the button; showing it is left to ShowPlayControls.
void CExamineItemFrameWnd::UpdateReturnButton() {
  if (m_returnToExamine == nullptr) return;
  bool hide = m_runState.homeworkReview.load() || m_open.wrongbookMode || IsColumn103Homework();
  if (HasHomework()) {
    const tag_HomeworkItem homework = HomeworkList::GetHomework(m_open.homeworkId);
    // Above 99.9999 stands for a complete homework whatever the rounding. It must also be overtime
    // or past its end: a homework complete at 100 with time left keeps the button, unless a rule
    // above hides it.
    if (homework.Complete > 99.9999 && (homework.Overtime == 1 || HomeworkList::IsEndTimePassed(m_open.homeworkId))) {
      hide = true;
    }
  }
  if (hide) m_returnToExamine->SetVisible(false);
}

// ---- results --------------------------------------------------------------------------------------

void CExamineItemFrameWnd::ShowResult(int reason) {
  ::KillTimer(m_hWnd, itemtimer::kResultTimeout);
  // Reason 1 is a finished run: scores are counted from 0 and the homework windows follow. With
  // another value, such as 0 from the check_score link, the present scores are the starting point
  // and the method ends before those windows.
  m_timedOut = false;
  // Has to come before homeworkReview is set further down, as the condition would then fail.
  if (reason == 1 && !m_runState.homeworkReview.load() && HasHomework()) HomeworkTime().SetStartTime(0);
  for (PracticeItemInfo* section : m_sel.items) {
    if (reason == 1) section->Score.Score = 0;
    // The present value goes in as the default and stands when getSectionTotal leaves it alone.
    double total = section->Score.Score;
    CTblOpr::getSectionTotal(section->PaperID, section->SecID, total, m_services.tables.HomeworkTables());
    section->Score.Score = total;
    section->PointScore = total;
    VEK_LOG(LOG_DEBUG, "Get choose section score, paperid=%d, secid=%d, score=%.2lf", section->PaperID,
            section->SecID, total);
    // Recorded sections are done with their tasks once the total is read; the two categories named
    // here keep theirs.
    if (section->Category != "choose" && section->Category != "Fill_in_the_blanks") section->Tasks.clear();
    if (auto* list = dynamic_cast<CContainerUI*>(m_treeList)) {
      CControlUI* node = FindIn(list, section->TreeName.GetString());
      if (CControlUI* label = FindIn(node, "Score")) {
        label->SetText(total > kPresent ? ScoreText(total).GetString() : "0");
        label->SetAttribute("textcolor",
                            ScoreBands::GetScoreColorByRatio(section->SectionMaxScore, total, 1).GetString());
      }
    }
  }
  // Set before the refresh, which picks its review branch by this flag.
  m_resultsShown = true;
  // After a redo the section practised stays in view; otherwise the results open at the first. The
  // redo flag is cleared only at the end because the refresh reads it too.
  if (!m_run.redo) m_sel.index = 1;
  m_wrongbook.UpdateEntry(CanShowAnswer());
  if (HasHomework()) m_runState.homeworkReview.store(true);
  RefreshSelectionStatus();
  m_run.askBeforeExit = false;
  if (m_submit != nullptr) m_submit->SetVisible(false);
  if (m_open.wrongbookMode) m_wrongbook.ShowFixBar(true, m_sel.current);
  m_wrongbook.ShowHomeworkBar(true);
  m_run.redo = false;

  if (reason != 1) return;
  ResourceDetailRow detail;
  CResourceDetailTable::getRowByPubNo(m_open.pubNo, &detail, "", false, "");
  if (detail.Type == "6") return;
  const CString homeworkId = m_open.homeworkId;
  HWND self = m_hWnd;
  // Posted, so that the windows open after this method has returned. The closure holds copies and
  // not the frame itself. A -1 from the first window leads on to the feedback.
  CMessageWindow::Post(m_hWnd, [self, homeworkId, openers = m_openers] {
    if (openers.ShowHomeworkFail(self, homeworkId) == -1) openers.ShowHomeworkFeedback(self, homeworkId, 3000);
  });
}

// The return button is the counterpart of the play controls and gets the opposite state.
void CExamineItemFrameWnd::ShowPlayControls(bool on) {
  for (CControlUI* c : {m_nextQuestionBtn, m_prevQuestionBtn, m_slots.nextBtn, m_slots.prevBtn, m_playBtn, m_stopBtn,
                        m_controls.recordStopBtn, m_slots.scoreLoadingGif, m_controls.recordStopGif, m_completeLbl,
                        m_statusTxt, m_controls.volumeBtn}) {
    if (c != nullptr) c->SetVisible(on);
  }
  if (m_returnToExamine != nullptr) m_returnToExamine->SetVisible(!on);
}

// ---- clicks ---------------------------------------------------------------------------------------

void CExamineItemFrameWnd::OnClick(TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  if (sender == nullptr) return;
  const std::string name = sender->GetName();
  if (sender == m_nextQuestionBtn) {
    // The step under way is stopped before the flow moves on, so that it does not run on into the
    // next one.
    StopCurrentStep();
    NextOperFlow();
  } else if (sender == m_prevQuestionBtn) {
    StopCurrentStep();
    PrevOperFlow(false);
  } else if (sender == m_playBtn) {
    m_runState.homeworkReview.store(false);
    // The first press only: leaves the start screen, selects the first list entry and resets the
    // recorded scores. Later presses skip this, so a pause does not wipe the scores.
    if (!m_started) {
      if (m_contentLayout1 != nullptr) ShowResultLayout(0);
      ShowUnderTab(0);
      if (auto* list = dynamic_cast<CListUI*>(m_treeList)) list->SelectItem(0);
      ShowSectionTitle();
      m_started = true;
      if (!m_open.wrongbookMode) m_wrongbook.StartCheck(m_alive, m_services.requests);
      ResetScoreInRecord();
    }
    SetBottomState(Bottom::Stop);
    ShowNavButtons(false, true);
    // With the flag set the button takes up the paused run; a refresh clears it, after which the
    // same button starts the flow of the chosen section.
    if (m_run.askBeforeExit) {
      ResumePlay();
    } else {
      OperFlow();
    }
  } else if (sender == m_stopBtn) {
    SetBottomState(Bottom::Play);
    PausePlay();
  } else if (sender == m_controls.recordStopBtn) {
    EndRecordingEarly();
  } else if (sender == m_returnToExamine) {
    // Two refusals come before the request: homework that allows one try, and homework locked
    // after its late hand-in.
    if (CTblOpr::getHomeworkExam(m_open.homeworkId)) {
      m_openers.ShowWarning(m_hWnd, 0, "不可重复练习哦", 3000, 0, 100);
      return;
    }
    if (HasHomework() && HomeworkList::IsOvertimeLocked(m_open.homeworkId)) {
      m_openers.ShowWarning(m_hWnd, 0, "作业已经补交, 不可重复练习", 3000, 0, 100);
      return;
    }
    auto request = std::make_unique<MainWndMsgParam>();
    request->id = m_open.pubNo;
    request->name = m_open.homeworkId;
    request->subId = m_open.paperName;
    request->sourceTitle = m_open.origin;
    auto option = std::make_unique<MainWndMsgExtra>();
    option->kind = 3;
    // Both objects are moved into the post, so neither may be used here afterwards.
    msgpayload::Post<WM_OPEN_EXAMINE_ITEM>(m_openers.MainWindow(), std::move(request), std::move(option));
  } else if (sender == m_slots.listenBtn ||
             (sender == m_slots.listenDescBtn && m_slots.listenBtn != nullptr && m_slots.listenBtn->IsVisible())) {
    // An open popup is left where it is. The text beside the button acts like the button, but only
    // while the button is visible.
    if (MaterialControl() != nullptr && MaterialControl()->IsVisible()) return;
    PlaceControlWindow(MaterialControl(), m_slots.listenBtn);
    m_popups.ShowControls(true, false);
    CCommonFrameWnd::OnClick(msg);
  } else if (sender == m_slots.replayBtn ||
             (sender == m_slots.replayDescBtn && m_slots.replayBtn != nullptr && m_slots.replayBtn->IsVisible())) {
    if (RecordingControl() != nullptr && RecordingControl()->IsVisible()) return;
    PlaceControlWindow(RecordingControl(), m_slots.replayBtn);
    m_popups.ShowControls(false, true);
    CCommonFrameWnd::OnClick(msg);
  } else if (sender == m_submit) {
    // Recorder, player, wait and blink timer end before the results are drawn, so that nothing of
    // the run changes the window afterwards.
    m_media.recorder.StopRecord();
    StopPlayer();
    ShowPlayControls(false);
    m_skipOnce = true;
    m_wait.End();
    ::KillTimer(m_hWnd, itemtimer::kRecordBlink);
    VEK_LOG(LOG_INFO, "Paper [%s] Show result when click submit button", m_open.pubNo.GetString());
    ShowResult(1);
  } else if (name == "Common_CloseBtn") {
    // Closing before play was started clears the homework's start time; after a start it stays.
    if (!m_started) HomeworkTime().SetStartTime(0);
    CTblOpr::saveLastSelectMode(m_open.pubNo, 3, m_open.homeworkId);
    CCommonFrameWnd::OnClick(msg);
  } else if (name == "StartSimMode") {
    MainRequests::PostOpenModuleItem(m_openers.MainWindow(), m_open.pubNo.GetString(), m_open.homeworkId.GetString(),
                                     m_open.paperName.GetString(), "");
  } else if (name == "BtnRedone") {
    Redo();
  } else if (name == "LbDifficultyRate") {
    m_openers.ShowDifficultyRate(m_hWnd);
  } else {
    CCommonFrameWnd::OnClick(msg);
  }
}

void CExamineItemFrameWnd::OnLink(TNotifyUI& msg) {
  // wParam is the index of the link in its text control.
  auto* text = dynamic_cast<CTextUI*>(msg.pSender);
  if (text == nullptr) return;
  const CDuiString* link = text->GetLinkContent(static_cast<int>(msg.wParam));
  if (link == nullptr || *link != "check_score") return;
  // Reason 0 redraws the totals without opening the homework windows.
  ShowResult(0);
  ShowResultLayout(0);
  ShowUnderTab(0);
}

void CExamineItemFrameWnd::OnSetFocus(TNotifyUI& msg) {
  // Focus on the recording picture ends the recording just as the stop button does in OnClick.
  if (msg.pSender != nullptr && msg.pSender == m_controls.recordStopGif) EndRecordingEarly();
}

void CExamineItemFrameWnd::OnRedoRefused(const char* text) { m_openers.ShowWarning(m_hWnd, 0, text, 3000, 0, 100); }

// Refused for expired or single-try homework before any state changes. The flags are then set
// ahead of the refresh, which reads them to lock the section list and load the play page; OperFlow
// comes last, once the controls are in place.
void CExamineItemFrameWnd::Redo() {
  const tag_HomeworkItem homework = HomeworkList::GetHomework(m_open.homeworkId);
  if (homework.Expire == 1) {
    OnRedoRefused("该作业已经截止, 不能进行重做");
    return;
  }
  if (homework.Exam == 1) {
    OnRedoRefused("该作业老师设置了只能练习一次, 不能进行重做");
    return;
  }
  m_run.redo = true;
  m_runState.homeworkReview.store(false);
  m_resultsShown = false;
  if (auto* banner = dynamic_cast<CContainerUI*>(m_controls.leftBanner)) banner->SetMouseChildEnabled(false);
  RefreshSelectionStatus();
  HomeworkTime().SetStartTime(static_cast<std::int64_t>(std::time(nullptr)));
  m_bars.ShowUseTime(true);
  // Comes after the refresh, which hides several of these controls; ShowNavButtons then sets the
  // navigation buttons for a run.
  ShowPlayControls(true);
  m_bars.ShowBottomPanel(false);
  ShowNavButtons(false, true);
  ShowListenButtons(false);
  ShowReplayButtons(false);
  m_started = true;
  OperFlow();
}

// ---- messages -------------------------------------------------------------------------------------

LRESULT CExamineItemFrameWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  switch (uMsg) {
    case WM_MEDIA_END:
      OnMediaEnd();
      return 1;
    case WM_MIC_LEVEL:
      // Levels arrive again and again during a recording, so the bottom bar is switched only when
      // neither stop control is visible yet.
      if ((m_controls.recordStopBtn == nullptr || !m_controls.recordStopBtn->IsVisible()) &&
          (m_controls.recordStopGif == nullptr || !m_controls.recordStopGif->IsVisible())) {
        SetBottomState(Bottom::RecordStop);
      }
      return OnRecordLevel(uMsg, wParam, lParam, bHandled);
    case WM_RECORD_COMMAND:
      OnPlayRecordingRequest(wParam, lParam);
      return 0;
    case WM_SCORE_AGAIN:
      return RetryFailedTasks();
    case WM_SCORE_CONFIRMED:
      ShowResult(static_cast<int>(lParam));
      return 0;
    case WM_EXIT_WITHOUT_ASKING:
      CTblOpr::saveLastSelectMode(m_open.pubNo, 3, m_open.homeworkId);
      return CCommonFrameWnd::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
    default:
      return CCommonFrameWnd::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
  }
}

// ---- start screen, result card and section title --------------------------------------------------

void CExamineItemFrameWnd::OnPageInitComplete() {
  // A resumed paper and wrongbook practice start by themselves; a plain opening and the wrongbook
  // detail wait on the start screen, except in homework review, which leaves the window as it is.
  const bool autoStart = m_resume || (m_open.wrongbookMode && !IsWrongbookDetail());
  if (!autoStart) {
    if (m_runState.homeworkReview.load()) return;
    ShowSelectIndex(false);
    m_started = false;
    SetStatus(m_noSimulation ? "开始" : "练习模式开始");
    ShowResultLayout(1);
    // The card is filled only while its layout is visible, so the layout is switched first.
    ShowResultCard();
    if (auto* list = dynamic_cast<CListUI*>(m_treeList)) list->SelectItem(-1);
    if (m_resultsShown) {
      ShowResultLayout(0);
      ShowUnderTab(0);
    }
    return;
  }
  if (m_resume) {
    ItemCursor* steps = Steps(m_sel.index);
    // A failed seek is only logged, and play starts from where the cursor stands.
    if (steps == nullptr || !steps->SeekById(m_resumeItem)) {
      VEK_LOG(LOG_ERROR, "Fail to set start point in resume exam");
    }
  }
  ShowUnderTab(0);
  SetBottomState(Bottom::Stop);
  ShowNavButtons(false, true);
  m_started = true;
  OperFlow();
}

void CExamineItemFrameWnd::ShowUnderTab(int page) {
  SelectTab(m_tabCtrl, page);
  UpdateUnderBrowser();
}

void CExamineItemFrameWnd::UpdateUnderBrowser() {
  if (m_underBrowser == nullptr) return;
  auto* tab = dynamic_cast<CTabLayoutUI*>(m_tabCtrl);
  // Any one of the three keeps the strip: the card on page 1, a visible video or a mistake date.
  const bool card = tab != nullptr && tab->GetCurSel() == 1;
  const bool video = m_videoPlayer != nullptr && m_videoPlayer->IsVisible();
  const bool date = m_mistakeDate != nullptr && !CString(m_mistakeDate->GetText()).IsEmpty();
  m_underBrowser->SetVisible(card || video || date);
}

void CExamineItemFrameWnd::ShowResultLayout(int card) {
  if (m_contentLayout2 != nullptr) m_contentLayout2->SetVisible(card == 1);
  if (m_contentLayout1 != nullptr) m_contentLayout1->SetVisible(card != 1);
  ShowUnderTab(card == 1 ? 1 : 0);
}

void CExamineItemFrameWnd::ShowResultCard() {
  if (m_contentLayout2 == nullptr || !m_contentLayout2->IsVisible()) return;
  if (m_controls.unitName != nullptr) {
    if (m_open.wrongbookDate.IsEmpty()) {
      m_controls.unitName->SetText(CStringUtil::ReplaceLineBreaks(m_open.paperName).GetString());
    } else if (m_sel.current != nullptr) {
      m_controls.unitName->SetText(m_sel.current->ItemName.GetString());
    }
  }
  if (CControlUI* name = FindIn(m_contentLayout2, "PaperName")) name->SetText(m_open.paperName.GetString());
  ResourceDetailRow detail;
  CResourceDetailTable::getRowByPubNo(m_open.pubNo, &detail, m_open.homeworkId, false, "");
  if (CControlUI* score = FindIn(m_contentLayout2, "Score")) {
    if (ResultCard::ShowsScore(detail.CompleteRate, HasHomework())) {
      const CString color = ScoreBands::GetScoreColor(detail.AvgPoint, 2);
      score->SetText(ResultCard::FillScore(score->GetText().c_str(), detail.Point, detail.TotalPoint, color).GetString());
      score->SetVisible(true);
    } else {
      score->SetVisible(false);
    }
  }
  if (CControlUI* rate = FindIn(m_contentLayout2, "LbDifficultyRate")) {
    rate->SetVisible(detail.DifficultyRate > kPresent);
    if (detail.DifficultyRate > kPresent) {
      // The layout's text is the format of the one number: used only when it holds one "%".
      const CString templ = rate->GetText().c_str();
      CString text;
      // A template "难度 %.2f" with 0.5 gives "难度 0.50". One with a second "%" could make Format
      // read an argument that was not passed, so it goes in as plain text with the number after
      // it.
      if (templ.Find('%') >= 0 && templ.Find('%') == templ.ReverseFind('%') && templ.Find("%.2f") >= 0) {
        text.Format(templ.GetString(), detail.DifficultyRate);
      } else {
        text.Format("%s %.2f", templ.GetString(), detail.DifficultyRate);
      }
      rate->SetText(text.GetString());
    }
  }
}

void CExamineItemFrameWnd::ShowSectionTitle() {
  if (m_controls.unitName == nullptr || m_sel.current == nullptr) return;
  m_controls.unitName->SetText(
      ResultCard::SectionTitle(m_sel.current->ItemName, m_sel.current->SectionMaxScore).GetString());
}

