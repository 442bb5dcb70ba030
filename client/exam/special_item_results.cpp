// The special-training window's scoring: the send step to the engine host, the replies through
// the shared reply handler, the end of a run and the section's scores in the answer page.
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "client/core/engine_choice.h"
#include "client/core/log.h"
#include "client/core/string_util.h"
#include "client/core/vek_global.h"
#include "client/db/base_opr.h"
#include "client/db/resource_rows.h"
#include "client/db/score_tables.h"
#include "client/db/tbl_opr.h"
#include "client/exam/loading_thread.h"
#include "client/exam/score_reply.h"
#include "client/exam/special_item_frame.h"
#include "client/exam/step_scripts.h"
#include "client/paper/paper_util.h"
#include "client/paper/paper_v2_reader.h"
#include "client/scoring/engine_util.h"
#include "client/scoring/task_resource.h"
#include "client/server/ali_oss.h"
#include "client/server/net_check.h"
#include "client/server/srv_interface.h"
#include "platform/win/file.h"
#include "platform/win/window.h"

// Defined in special_item_frame.cpp and declared here by hand, so a signature changed there has to
// be changed here too.
bool SpecialListenCategory(const CString& category);
bool SpecialReplayCategory(const CString& category);

namespace {

// A separate copy of the bound in special_item_frame.cpp. The two must stay equal, or the section
// tree and the page would disagree on which scores exist.
constexpr double kPresent = -0.00001;

// The MarkLog ResultStatus of an engine error.
int ErrorStatus(int code) {
  if (code == 28676) return -1;
  if (code == 28673) return -5;
  return -3;
}

}  // namespace

ScoreVerdict CSpecialItemFrameWnd::JudgeSpecialReply(const ScoreReply& reply, bool detailCategory,
                                                     const std::function<CString(const CString&, const CString&)>& adjustWordScores,
                                                     const CString& resId, int rateScale) {
  ScoreVerdict v;
  v.withDetail = detailCategory;
  // The error test comes before the task test, so an error reply is handled whatever its task is.
  // No score is set on this path, and the verdict keeps its default one.
  if (reply.msgCode != 0) {
    v.engineError = true;
    v.handled = true;
    return v;
  }
  if (reply.task != "resultmark") return v;
  if (detailCategory) {
    CPaperUtil::ParseResult(CString(), reply.resultXml, reply.category, v.detail, CString(), std::u16string(),
                            adjustWordScores);
    v.detail.accuracyScore = AdjustAndRoundScore(v.detail.accuracyScore, 2, true, 0, rateScale);
    v.detail.fluencyScore = AdjustAndRoundScore(v.detail.fluencyScore, 2, true, 0, rateScale);
    v.detail.integrityScore = AdjustAndRoundScore(v.detail.integrityScore, 2, true, 0, rateScale);
    v.detail.standardScore = AdjustAndRoundScore(v.detail.standardScore, 2, true, 0, rateScale);
  }
  // The total comes from resultFs, not from the parsed detail. The rate adjustment is applied
  // first and the rounding second. atof gives 0 for empty or unreadable text, which then goes
  // through the same steps as a real 0.
  const double adjusted = EngineChoice::AdjustEngineScore(reply.category, std::atof(reply.resultFs.GetString()), resId);
  v.score = AdjustAndRoundScore(adjusted, 2, false, 0, 0);
  v.handled = true;
  return v;
}

int CSpecialItemFrameWnd::ScoredTasks(const PracticeItemInfo& section) {
  int scored = 0;
  // An empty pointer counts as not scored. With three tasks of which two are scored the result is
  // 2, one short of what the run waits for.
  for (const auto& [itemId, task] : section.Tasks) scored += task && task->scored ? 1 : 0;
  return scored;
}

// ---- send step ------------------------------------------------------------------------------------

void CSpecialItemFrameWnd::SendScoreTask(CString engineType, int itemId) {
  PracticeItemInfo* section = Section(m_sel.index);
  if (section == nullptr) return;
  if (EngineUtil::FindEngineWindow() == nullptr) return;
  if (section->Tasks.empty()) {
    VEK_LOG(LOG_ERROR, "评分任务为空!");
    return;
  }
  auto it = section->Tasks.find(itemId);
  if (it == section->Tasks.end() || !it->second) return;
  // A shared_ptr of its own keeps the task alive through the call even if its map entry goes away.
  const std::shared_ptr<TaskResource> task = it->second;
  // A fresh id per send: a late reply of an earlier send of the task no longer matches.
  task->id = EngineUtil::MakeTaskId("SCORE", -1);
  m_taskId = task->id;
  EngineUtil::SendMarkTask(m_hWnd, engineType, task, m_services.scores);
  // Noted at send time, because OnCopyData takes the item that a reply is handled for from these
  // two members.
  m_paperItemId = section->ItemPubID;
  m_paperItemType = section->SectionName;
}

// ---- replies --------------------------------------------------------------------------------------

LRESULT CSpecialItemFrameWnd::OnCopyData(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  const std::optional<CString> text = CopyDataText(lParam);
  if (!text) return 0;
  PracticeItemInfo* section = Section(m_sel.index);

  // Built anew for each reply from the window's members. After the handling, paperItemId is the
  // one field copied back.
  ScoreReplyState state;
  if (section != nullptr) state.sections.push_back(section);
  state.currentSectionOnly = true;
  state.pubNo = m_open.pubNo;
  state.homeworkId = m_open.homeworkId;
  state.paperItemId = m_paperItemId;
  state.paperItemType = m_paperItemType;
  state.voiceTotal = section != nullptr ? static_cast<int>(section->Tasks.size()) : 0;
  state.scored = section != nullptr ? ScoredTasks(*section) : 0;
  state.waiting = m_wait.Waiting();

  const bool detail = section != nullptr && IsDetailCategory(section->Category);
  ScoreReplyPolicy policy;
  policy.homeworkTime = &HomeworkTime();
  policy.tables = m_services.tables;
  policy.moduleName = "Special";
  policy.blankAfterTaskId = true;
  policy.failedCodes = false;
  policy.errorStatus = ErrorStatus;
  policy.scores = m_services.scores;  // the task's points read the rate scale of its rows
  const int rateScale = ResourceRows::Of(m_services.scores.requests).GetCurrentUserInfo().rate_scale;
  // detail and rateScale are fixed for this reply, while the study context's current resource is
  // read when the judge runs. Without a study context the resource id is empty.
  policy.judge = [detail, adjust = m_services.scores.adjustWordScores, study = m_services.accounts.study,
                  rateScale](const ScoreReply& reply) {
    return JudgeSpecialReply(reply, detail, adjust, study != nullptr ? study->GetCurrentValue() : CString(),
                             rateScale);
  };
  policy.store = [detail, keeper = policy.homeworkTime, requests = m_services.requests, tables = m_services.tables](
                     PracticeItemInfo& owner, TaskResource& task, HistoryScoreRow& row) {
    row.RecordFileUrl.Empty();
    row.XMLFileUrl.Empty();
    row.IsRecordDownload = 0;
    row.IsXmlDownload = 0;
    row.RecordFile = task.recordFile;
    // The score is saved locally before the upload is recorded. A failed save returns false at
    // once, so no upload record is made for a score that is not in the tables.
    if (CTblOpr::saveItemScore(row, "Special", false, tables.HomeworkTables()) == CBaseOpr::kFailed) return false;
    // A detail category keeps the whole row, since ShowSectionScore reads the sub-scores and the
    // word list from it. ShowResult later overwrites Score.Score with the section's total and
    // leaves those other fields alone.
    if (detail) owner.Score = row;
    VEK_LOG(LOG_DEBUG, "CSpecialItemFrameWnd::OnCopyData aliInst.InsertRecord >>");
    CAliOSS uploads(requests);
    uploads.InsertRecord(*keeper, &owner, row.RecordFile, &row, false);
    VEK_LOG(LOG_DEBUG, "CSpecialItemFrameWnd::OnCopyData aliInst.InsertRecord <<");
    return true;
  };

  if (section == nullptr) {
    // No section shown: the reply is read for its validity only.
    ScoreReply reply;
    if (!ParseScoreReply(*text, reply, m_services.scores.hostWatch)) {
      ::MessageBox(m_hWnd, "评分失败", "", MB_OK);
      return -1;
    }
    return 0;
  }
  const ScoreReplyOutcome outcome = HandleScoreReply(*text, policy, state);
  if (outcome.badText) {
    ::MessageBox(m_hWnd, "评分失败", "", MB_OK);
    return -1;
  }
  ShowScoreReplyNotes(m_openers, m_hWnd, outcome);
  // Counted again here because state.scored holds the number from before this reply was handled.
  m_wait.SetVoiceDone(ScoredTasks(*section));
  m_paperItemId = state.paperItemId;
  // Both conditions are needed. With three tasks the third score gives 3 == 3 and shows the
  // result, but a full count outside the wait shows nothing from here.
  if (m_wait.Waiting() && m_wait.VoiceDone() == static_cast<int>(section->Tasks.size())) {
    ShowResult(1);
  } else {
    EndWaitOfUnjudged(*section);
  }
  return 0;
}

void CSpecialItemFrameWnd::EndWaitOfUnjudged(const PracticeItemInfo& section) {
  // Acts only during a wait and when AnsweredWithUnjudged holds. The time-out timer is stopped
  // before the wait is abandoned, so it does not go on running for a wait that is over.
  if (!m_wait.Waiting() || !AnsweredWithUnjudged(section)) return;
  ::KillTimer(m_hWnd, itemtimer::kResultTimeout);
  AbandonResultWait();
}

// ---- result ---------------------------------------------------------------------------------------

void CSpecialItemFrameWnd::ShowAnswerPage() {
  PracticeItemInfo* section = m_sel.current;
  if (section == nullptr || m_controls.cefContent == nullptr) return;
  m_controls.cefContent->SetVisible(true);
  ItemCursor* steps = Steps(m_sel.index);
  if (m_paperReader && steps != nullptr && !steps->IsEmpty()) {
    // The first step's Serial picks the answer view. Rewinding also leaves the cursor at the start
    // of the section's steps.
    const ItemCtrlInfo first = steps->Rewind();
    CString url, data, answers;
    m_paperReader->GetAnswerView(first.Serial, url, data, answers);
    LoadPage(url);
    RunPageScript(StepScripts::SetDataCall(data, answers, m_open.pubNo));
  } else {
    // Without a paper reader or steps, the section's own answer page is loaded and gets no data
    // script.
    LoadPage(section->AnswerPagePath);
  }
}

void CSpecialItemFrameWnd::ShowResult(int mode) {
  VEK_LOG(LOG_DEBUG, "CSpecialItemFrameWnd::ShowResult>>");
  PracticeItemInfo* section = m_sel.current;
  if (section == nullptr) return;
  if (mode == 1) {
    // The first mode 1 call just starts the upload and returns with the wait still on, which
    // matters because OnScoreWaitEnd lets a result through only while waiting. The call that finds
    // redoRequested set ends the wait and goes on.
    if (!m_run.redoRequested) {
      // Comes back through 1220 once the homework's recordings are uploaded.
      RedoAfterUpload();
      VEK_LOG(LOG_DEBUG, "CSpecialItemFrameWnd::ShowResult>>");
      return;
    }
    m_wait.End();
    ::KillTimer(m_hWnd, itemtimer::kResultTimeout);
    double total = -1;
    CTblOpr::getSectionTotal(section->PaperID, section->SecID, total, m_services.tables.HomeworkTables());
    VEK_LOG(LOG_DEBUG, "Get choose section score, paperid=%d, secid=%d, score=%.2lf", section->PaperID,
            section->SecID, total);
    // "choose" and "Fill_in_the_blanks" keep their tasks. For other categories the map is emptied,
    // so ScoredTasks gives 0 until tasks are entered again.
    if (section->Category != "choose" && section->Category != "Fill_in_the_blanks") section->Tasks.clear();
    section->SectionTotal = total;
    section->Score.Score = total;
    section->PointScore = total;
    // Passing true turns a missing total into "0" in the tree. ShowSectionScore does not do the
    // same: with a score of -1 it returns without calling the page.
    SetNodeScore(*section, true);
  } else {
    std::vector<int> itemIds;
    CTblOpr::getItemIDsOfSection(section->SecID, itemIds);
    const int itemId = itemIds.empty() ? section->ItemID : itemIds.front();
    std::vector<CString> downloads;
    CTblOpr::getDownloadXMLFile(itemId, downloads, m_services.tables.HomeworkTables());
    // Fetching needs the flag at "1", a network and at least one file to fetch. If one of them is
    // missing, section->Score stays as it was.
    if (ProgramConfigRecord::PostToServerFlag(m_services.requests.config) == "1" &&
        CNetCheck::IsNetworkAvailable(m_services.requests.network) && !downloads.empty()) {
      (new CLoadingThread(m_services.scores, m_openers, m_services.tables))->Post(downloads);
      m_openers.ShowLoading(m_hWnd, 0, 0);
      CHistoryScoreTable::getItemRow(section->PaperID, section->SecID, itemId, section->Score, m_services.tables.HomeworkTables());
    }
  }
  m_run.askBeforeExit = false;
  SetBottomState(Bottom::Complete);
  m_recorded = false;
  ShowAnswerPage();
  ShowVideoSurface(false);
  ::SetTimer(m_hWnd, kTimerPageReady, 200, nullptr);
  if (auto* banner = dynamic_cast<DuiLib::CContainerUI*>(m_controls.leftBanner)) banner->SetMouseChildEnabled(true);
  if (SpecialReplayCategory(section->Category)) ShowReplayButtons(true);
  if (SpecialListenCategory(section->Category)) {
    const CString material = SectionMaterial(*section);
    // The material must exist on disk as well as the category being listed, while the replay
    // buttons depend on the category alone.
    if (!material.IsEmpty() && ::PathFileExists(material.GetString())) ShowListenButtons(true);
  }
  FrameShowResult(mode);
  VEK_LOG(LOG_DEBUG, "CSpecialItemFrameWnd::ShowResult>>");
}

// ---- section scores in the page -------------------------------------------------------------------

void CSpecialItemFrameWnd::ShowSectionScore() {
  PracticeItemInfo* section = m_sel.current;
  if (section == nullptr || !(section->Score.Score > kPresent)) return;
  const CString& category = section->Category;
  double total = section->Score.Score;
  if (category == "choose" || category == "Fill_in_the_blanks") {
    CTblOpr::getSectionTotal(section->PaperID, section->SecID, total, m_services.tables.HomeworkTables());
  }
  CString call;
  // With a maximum of 10, a total of 7.5 and colorSample 1 the call is "showScore( 10.00, 7.50,
  // 0)"; another colorSample gives 1 as the last argument.
  call.Format("showScore( %.02f, %.02f, %d)", section->SectionMaxScore, total, m_scores.colorSample != 1 ? 1 : 0);
  RunPageScript(call);

  ShowCategoryScores(*section, false);
  // Sub-scores need a detail category and a word list. A section without them ends here, with its
  // total already sent to the page.
  if (!IsDetailCategory(category) || section->Score.WordList.IsEmpty()) return;
  const HistoryScoreRow& row = section->Score;
  RunPageScript(StepScripts::ScoreDetailCall(row.Accuracy, row.Fluency, row.Integrity, row.StandardScore,
                                             m_config.clientSettings.Get().show_standard_score));
  ShowEssay(row.WordList);
}
