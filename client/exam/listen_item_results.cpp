// The listening item window's results: the scoring replies (judged, logged, stored, queued for
// upload and counted), the result view of spoken and answer items, the page's score scripts once
// the answer page has loaded, and the wait for a homework's uploads before an answer is shown.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "client/core/local_files.h"
#include "client/core/log.h"
#include "client/core/script_literal.h"
#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"
#include "client/db/base_opr.h"
#include "client/db/homework_item_db.h"
#include "client/db/parse_paper.h"
#include "client/db/resource_tables.h"
#include "client/db/score_tables.h"
#include "client/db/tbl_opr.h"
#include "client/db/upload_tables.h"
#include "client/db/resource_rows.h"
#include "client/exam/listen_item_frame.h"
#include "client/exam/upload_wait.h"
#include "client/exam/loading_thread.h"
#include "client/exam/step_player.h"
#include "client/exam/step_scripts.h"
#include "client/paper/paper_util.h"
#include "client/paper/paper_v2_reader.h"
#include "client/scoring/task_resource.h"
#include "client/server/ali_oss.h"
#include "client/server/net_check.h"
#include "client/server/srv_interface.h"
#include "client/ui/item_cursor.h"
#include "platform/win/window.h"

using namespace DuiLib;

namespace {

// ShowOralScores shows a score only when PointScore lies above this mark. A score of 0 passes,
// because 0 is greater than -0.00001, while the -1.0 that ShowScoreFailed writes does not.
constexpr double kResultPresent = -0.00001;

double Round2(double value) { return AdjustAndRoundScore(value, 2, false, 0, 0); }

// Turns an engine error code into the errorStatus of the reply policy: 28676 gives -1, 28673 gives
// -5 and every other code gives -3.
int ListenErrorStatus(int code) {
  if (code == 28676) return -1;
  if (code == 28673) return -5;
  return -3;
}

// A substring search, not a comparison of whole entries: a category also matches when it is part
// of a longer name in the list. An empty category is refused first, so an item without one never
// counts as listed.
bool InList(const CString& list, const CString& category) { return !category.IsEmpty() && list.Find(category) >= 0; }

void ResultShow(CControlUI* c, bool on) {
  if (c != nullptr) c->SetVisible(on);
}

// The wait for a homework's uploads on the pool: closes the loading window with 0 once nothing
// waits for upload, with -1 when the checks are used up.
class UploadWaitCloseJob : public ThreadRequest {
 public:
  UploadWaitCloseJob(CString homeworkId, CString userId, int checks, const WindowOpeners& openers)
      : homeworkId_(std::move(homeworkId)), userId_(std::move(userId)), checks_(checks), openers_(openers) {}
  int Execute() override {
    openers_.CloseLoading(UploadWait::Wait(homeworkId_, userId_, checks_) ? 0 : -1);
    // The job owns itself once the pool has accepted it, so the poster must not touch it after a
    // successful PostRequest. Only when the post fails does ShowScoreFailed delete it.
    delete this;
    return 0;
  }

 private:
  CString homeworkId_;
  CString userId_;
  int checks_;
  const WindowOpeners openers_;
};

}  // namespace

// ---- the reply --------------------------------------------------------------------------------------

bool CListenItemFrameWnd::IsSpokenListCategory(const CString& category) const {
  return InList(m_config.Get().CategoryListFirst, category);
}

// Ends in one of three verdicts: an engine error (handled, without detail), a reply that is not a
// "resultmark" (left unhandled), or a score. The error is tested before the task name, so an error
// code counts whatever task the reply names.
ScoreVerdict CListenItemFrameWnd::JudgeListenReply(const ScoreReply& reply, double threshold,
                                                   const CString& paperType, const CString& category,
                                                   const JobServices::Scores& scores) {
  ScoreVerdict v;
  int code = reply.msgCode;
  const double raw = std::atof(reply.resultFs.GetString());
  // A reject code is forgiven when the raw score reaches the threshold. With a threshold of 3.0, a
  // rejected reply of 3.5 is scored as usual, and one of 2.9 stays an engine error.
  if (IsRejectCode(code) && raw >= threshold) code = 0;
  if (code != 0) {
    v.engineError = true;
    v.handled = true;
    v.withDetail = false;
    return v;
  }
  if (reply.task != "resultmark") return v;
  CString xml = reply.resultXml;
  xml.Trim();
  // The trimmed copy serves only to see whether there is any XML; the parser gets the text as it
  // came. Without XML the detail keeps its defaults, but the reply still gets a score below.
  if (!xml.IsEmpty()) {
    CPaperUtil::ParseResult(CString(), reply.resultXml, category, v.detail, CString(), std::u16string(),
                            scores.adjustWordScores);
    v.detail.accuracyScore = Round2(v.detail.accuracyScore);
    v.detail.fluencyScore = Round2(v.detail.fluencyScore);
    v.detail.integrityScore = Round2(v.detail.integrityScore);
    v.detail.standardScore = Round2(v.detail.standardScore);
  }
  // The score comes from the raw number of the reply, adjusted by paper type and category, and not
  // from the parsed detail. Both are rounded to two places.
  v.score = Round2(scores.AdjustedScore(CString(), paperType, category, raw));
  v.handled = true;
  return v;
}

// Receives a scoring reply by WM_COPYDATA and runs it through HandleScoreReply with a policy built
// here. It then copies the detail into the current item, adds to the count of results, and shows
// the result or ends the wait. It returns -1 only for text that can't be parsed as a reply.
LRESULT CListenItemFrameWnd::OnCopyData(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  const std::optional<CString> text = CopyDataText(lParam);
  if (!text) return 0;
  PracticeItemInfo* item = m_sel.current;

  ScoreReplyState state;
  if (item != nullptr) state.sections.push_back(item);
  state.currentSectionOnly = true;
  state.pubNo = m_open.pubNo;
  state.homeworkId = m_open.homeworkId;
  state.paperItemId = m_taskPubId;
  state.paperItemType = m_taskItemType;
  state.voiceTotal = item != nullptr ? static_cast<int>(item->Tasks.size()) : 0;
  state.waiting = m_wait.Waiting();

  // What the judge saw of this reply (it runs once per reply that reaches a current item's task
  // table; a repeated id never reaches it).
  bool judged = false;
  int code = 0;
  CString replyXml;
  ScoreVerdict verdict;
  const CString category = item != nullptr ? item->Category : CString();
  // The configured value is held between 0 and 5: a setting of 7 works as 5, and one of -1 works
  // as 0, which lets through every rejected reply whose raw score is not negative.
  const double threshold = std::clamp(m_config.clientSettings.Get().pc_accept_reject_score, 0.0, 5.0);
  const CString paperType = CResourceDetailTable::getPaperType(m_open.pubNo);
  ScoreReplyPolicy policy;
  policy.homeworkTime = &HomeworkTime();
  policy.tables = m_services.tables;
  policy.requests = m_services.requests;
  policy.moduleName = "Listen";
  policy.blankAfterTaskId = true;
  policy.mistakeId = m_open.followUpId;
  policy.failedCodes = false;
  policy.plainPoints = true;
  policy.errorStatus = ListenErrorStatus;
  // The callbacks capture locals of this call by reference, so the policy must not be kept beyond
  // it. This one also leaves its verdict in the outer variables, where the store callback and the
  // code after HandleScoreReply read it.
  policy.judge = [&](const ScoreReply& reply) {
    judged = true;
    code = reply.msgCode;
    replyXml = reply.resultXml;
    verdict = JudgeListenReply(reply, threshold, paperType, category, m_services.scores);
    return verdict;
  };
  policy.store = [&](PracticeItemInfo& owner, TaskResource&, HistoryScoreRow& row) {
    // The verdict read here is the one the judge callback set, so judging has to come before
    // storing. An engine error goes into the history with a raw score of 0.
    if (verdict.engineError) row.RawEngineScore = 0;
    return ScoreReplyStore(policy, owner, row);
  };
  policy.stored = [this](PracticeItemInfo& owner, const HistoryScoreRow& row) {
    // For the listed categories the stored row replaces the item's whole Score. The detail values
    // copied further down are then written over it, so that order matters.
    if (InList(m_config.Get().Special_BNEnginePaperTypeList, owner.Category)) owner.Score = row;
  };

  ScoreReplyOutcome outcome;
  if (item != nullptr) {
    outcome = HandleScoreReply(*text, policy, state);
  } else {
    // No item shown: the reply is read for its validity only.
    ScoreReply reply;
    outcome.badText = !ParseScoreReply(*text, reply, m_services.scores.hostWatch);
  }
  if (outcome.badText) {
    // A toast, not a message box: the sender waits in SendMessage while this runs.
    m_openers.ShowWarning(m_hWnd, 0, "评分失败", 3000, 0, 100);
    return -1;
  }
  if (item == nullptr) return 0;
  ShowScoreReplyNotes(m_openers, m_hWnd, outcome);
  // The handler works on the state, not on the window, so the publish id it leaves there is taken
  // back for the next reply.
  m_taskPubId = state.paperItemId;
  if (judged && verdict.engineError && code == 28676 && item->Category == "read_chapter") {
    m_openers.ShowWarning(m_hWnd, 0, "请正常朗读!", 3000, 0, 100);
  }
  // A reply without XML leaves the item's earlier ResultXml and detail scores as they are. An
  // engine error changes none of them either.
  if (judged && !verdict.engineError && verdict.handled) {
    CString xml = replyXml;
    xml.Trim();
    if (!xml.IsEmpty()) {
      item->ResultXml = replyXml;
      item->Score.Accuracy = verdict.detail.accuracyScore;
      item->Score.Fluency = verdict.detail.fluencyScore;
      item->Score.Integrity = verdict.detail.integrityScore;
      item->Score.StandardScore = verdict.detail.standardScore;
      item->Score.WordList = verdict.detail.wordScores;
      item->Score.MistakeID = m_open.followUpId;
      item->Score.WindowText3 = verdict.detail.extraText;
    }
  }
  // Counts the replies scored so far against the item's tasks. With three tasks, the third scored
  // reply shows the result if the window is already waiting. If it is not, NextStep makes the same
  // comparison when the last step ends.
  m_resultCount += state.scored;
  if (m_wait.Waiting() && m_resultCount == static_cast<int>(item->Tasks.size())) {
    ShowResult(1);
  } else {
    EndWaitOfUnjudged(*item);
  }
  return 0;
}

// Ends a wait that can no longer reach its full count because AnsweredWithUnjudged holds for the
// item. The timer is stopped first, so OnResultWaitTimeout does not fire later for a wait that is
// already over.
void CListenItemFrameWnd::EndWaitOfUnjudged(const PracticeItemInfo& item) {
  if (!m_wait.Waiting() || !AnsweredWithUnjudged(item)) return;
  ::KillTimer(m_hWnd, itemtimer::kResultTimeout);
  AbandonResultWait();
}

// ---- the result view ----------------------------------------------------------------------------------

void CListenItemFrameWnd::ApplyPageZoom() {
  CString zoom;
  zoom.Format("setZoom(%.02f)", HomeworkItemDb::WebViewZoom(&m_config));
  RunPageScript(zoom);
}

// Read items are looked up by item, the others by section. With a paper reader, a read item is
// found by its index and the others by publish number. Without one, the number must be a plain
// name before it is used to search for a file. The result may be empty, so callers test it and the
// file's existence before they play it.
CString CListenItemFrameWnd::OralMaterialPath() {
  if (m_sel.current == nullptr) return CString();
  CString pubNo;
  if (IsReadItem(m_sel.current->Category)) {
    CTblOpr::getItemPubNo(m_sel.current->SecID, m_sel.current->ItemID, pubNo);
  } else {
    CTblOpr::getPubNoBySec(m_sel.current->SecID, pubNo);
  }
  CString path;
  if (m_paperReader) {
    if (IsReadItem(m_sel.current->Category)) {
      m_paperReader->GetMaterialPath(m_sel.index, path);
    } else {
      m_paperReader->GetMediaFile(pubNo, path);
    }
  } else if (CParsePaper::IsPlainName(pubNo)) {
    path = FindMaterialMedia(m_open.pubNo, pubNo);
  }
  return path;
}

bool CListenItemFrameWnd::ShowOralResult(bool reset) {
  // Keeps a second call out while the first still runs, since the selection can change during the
  // download below. Each exit clears the flag again, except the one where the window has gone and
  // no member may be touched.
  if (m_scoreQueried) return false;
  m_scoreQueried = true;
  ::KillTimer(m_hWnd, itemtimer::kResultTimeout);
  PracticeItemInfo* item = m_sel.current;
  if (item == nullptr) {
    m_scoreQueried = false;
    return true;
  }
  const bool read = IsReadItem(item->Category);
  if (reset) {
    // The points must be added up before the tasks are cleared. Tasks of 2 and 1.5 points and an
    // entry without a task give 3.5, which becomes the item's total and decides its stars in the
    // tree.
    double total = 0;
    for (const auto& [itemId, task] : item->Tasks) total += task ? task->point : 0;
    item->Tasks.clear();
    item->SectionTotal = total;
    item->PointScore = total;
    item->Score.Score = total;
    SetTreeNodeStars(item->TreeName, GetScoreLevel(total, item->FullScore));
  } else {
    std::vector<CString> downloads;
    if (read) {
      CTblOpr::getDownloadXMLFile(item->ItemID, downloads, m_services.tables.HomeworkTables());
    } else {
      std::vector<int> ids;
      CTblOpr::getItemIDsOfSection(item->SecID, ids);
      for (int id : ids) CTblOpr::getDownloadXMLFile(id, downloads, m_services.tables.HomeworkTables());
    }
    // The fetch needs files to load, the configured permission and a network. If one is missing,
    // the view goes on with the scores the item already holds.
    if (!downloads.empty() && ProgramConfigRecord::PostToServerFlag(m_services.requests.config) == "1" &&
        CNetCheck::IsNetworkAvailable(m_services.requests.network)) {
      // A snapshot to compare after the download: a different serial means the student has chosen
      // something else, and this result must not be drawn over it.
      const unsigned selection = m_selectionSerial;
      if (!FetchServerFiles(downloads)) return false;  // the window has gone: nothing of it is touched
      if (selection != m_selectionSerial) {
        // The student went on while the files came (the review's 订 正 started the correction):
        // this result is not the item's now.
        m_scoreQueried = false;
        return false;
      }
      // Read again only after the fetch, and only if the selection still holds, so that the row
      // goes to the item it belongs to.
      CHistoryScoreTable::getItemRow(item->PaperID, item->SecID, item->ItemID, item->Score, m_services.tables.HomeworkTables());
    }
  }
  m_stepping = false;
  m_recordedInItem = false;
  ShowStepControls(read ? kRePracticeForSR : kComplete);
  ResultShow(m_controls.cefContent, true);
  // A read item keeps the page it already shows. The others load their answer page first and get
  // its data and zoom by script afterwards.
  if (!read) {
    if (m_paperReader) {
      CString page, data, answers;
      m_paperReader->GetAnswerView(ViewSerial(m_sel.index), page, data, answers);
      LoadPage(page);
      RunPageScript(StepScripts::ListenSetDataCall(data, answers, m_open.pubNo, CString()));
    } else {
      LoadPage(item->AnswerPagePath);
    }
    ApplyPageZoom();
  }
  ShowVideoSurface(false);
  ::SetTimer(m_hWnd, kTimerPageReady, 200, nullptr);
  // NextStep switched off the mouse for the banner's children when the wait began; the shown
  // result gives it back.
  if (auto* banner = dynamic_cast<CContainerUI*>(m_controls.leftBanner)) banner->SetMouseChildEnabled(true);
  if (IsSpokenListCategory(item->Category) || read) ShowReplayButtons(true);
  // The replay buttons depend on the category alone, while the listen buttons also need a material
  // file that exists on disk.
  if (read || IsSpokenListCategory(item->Category)) {
    const CString material = OralMaterialPath();
    if (!material.IsEmpty() && LocalFiles::FileExists(material)) ShowListenButtons(true);
  }
  m_scoreQueried = false;
  return true;
}

// Unlike the spoken result, the score here comes from the tables and not from the item's tasks.
// The total starts at -1, so a lookup that sets nothing leaves the item below kResultPresent.
void CListenItemFrameWnd::ShowChoiceResult(bool reset) {
  ::KillTimer(m_hWnd, itemtimer::kResultTimeout);
  VEK_LOG(LOG_DEBUG, "CListenItemFrameWnd::ShowResult>>");
  PracticeItemInfo* item = m_sel.current;
  if (item == nullptr) return;
  if (reset) {
    double total = -1, full = 0;
    CTblOpr::getItemScore(item->PaperID, item->SecID, item->ItemID, total, full, m_services.tables.HomeworkTables());
    item->SectionTotal = total;
    item->SectionMaxScore = full;
    VEK_LOG(LOG_DEBUG, "Get item score, paperid=%d, secid=%d, itemId=%d ,score=%.2lf", item->PaperID, item->SecID,
            item->ItemID, total);
    item->PointScore = total;
    item->Score.Score = total;
  }
  ShowStepControls(kRePractice);
  m_stepping = false;
  m_recordedInItem = false;
  ::SetTimer(m_hWnd, kTimerPageReady, 200, nullptr);
  if (auto* banner = dynamic_cast<CContainerUI*>(m_controls.leftBanner)) banner->SetMouseChildEnabled(true);
  ShowListenButtons(true);
  if (IsSpokenListCategory(item->Category)) ShowReplayButtons(true);
}

// Stops the page timer, which would otherwise repeat, and sends the scores to the page: points and
// detail for spoken items, answer marks for the others.
void CListenItemFrameWnd::OnPageLoaded() {
  ::KillTimer(m_hWnd, kTimerPageReady);
  if (m_sel.current == nullptr) return;
  if (ListenItemStrategy::IsOralItem(m_sel.current->Category)) {
    ShowOralScores();
  } else {
    ShowChoiceMarks();
  }
}

void CListenItemFrameWnd::ShowOralScores() {
  ::KillTimer(m_hWnd, kTimerPageReady);
  PracticeItemInfo* item = m_sel.current;
  if (item == nullptr || !(item->PointScore > kResultPresent)) return;
  const CString& category = item->Category;
  double score = item->PointScore;
  // For items that are not read items the page shows the total of the section, with the item's own
  // points as the starting value.
  if (!IsReadItem(category)) CTblOpr::getSectionTotal(item->PaperID, item->SecID, score, m_services.tables.HomeworkTables());
  // A score of 7.5 out of 10 goes to the page as 75.00. A full score of 0 gives 0 and avoids the
  // division.
  const float percent = item->FullScore > 0 ? static_cast<float>(score / item->FullScore * 100) : 0.0f;
  CString call;
  call.Format("showScore( 100, %.02f, %d)", percent, m_scores.colorSample == 1 ? 0 : 1);
  RunPageScript(call);

  // The first test matches any category that contains the text, the other two only the exact name.
  if (category.Find("simple_expression") >= 0 || category == "read_sentence" || category == "read_choice") {
    std::vector<CString> entries;
    CTblOpr::getSectionScoreEntries(item->SecID, entries, m_services.tables.HomeworkTables());
    RunPageScript(StepScripts::ScoreListCall("set3q5aScore", entries));
  }
  const bool detailList = InList(m_config.Get().Special_BNEnginePaperTypeList, category);
  const bool sentence = category == "read_sentence";
  if ((!detailList && !sentence) || item->Score.WordList.IsEmpty()) return;
  // A reference, not a copy: the history values loaded next go into the item itself and are then
  // read by the detail script.
  HistoryScoreRow& h = item->Score;
  CTblOpr::loadItemHistory(m_open.homeworkId, item->ItemID, h.Integrity, h.Fluency, h.Accuracy, h.StandardScore, m_services.tables.HomeworkTables());
  RunPageScript(StepScripts::ScoreDetailCall(h.Accuracy, h.Fluency, h.Integrity, h.StandardScore,
                                             m_config.clientSettings.Get().show_standard_score));
  // A read_sentence item that is also in the configured list takes the essay form, since the list
  // is tested first.
  if (detailList) {
    ShowEssay(h.WordList, "showEssay_2", false);
  } else {
    ShowEssay(h.WordList, "showPhrase_2", true);
  }
}

// Two groups of categories get marks, each by its own page function; for any other category
// nothing is sent. The marks pass through ScriptStringLiteral so that quotes in an answer do not
// end the script's string.
void CListenItemFrameWnd::ShowChoiceMarks() {
  ::KillTimer(m_hWnd, kTimerPageReady);
  PracticeItemInfo* item = m_sel.current;
  if (item == nullptr) return;
  const CString& category = item->Category;
  if (category == "choose" || category == "Listen_judge") {
    CString marks;
    CScoreForChoose::getItemAnswers(item->ItemID, marks, m_services.tables.HomeworkTables());
    const CString call = CString(("kttb_setPcChoise(" + ScriptStringLiteral(marks) + ")").c_str());
    // The call text is captured by value because the lambda runs after this method has returned.
    Later(kChoiceMarksDelayMs, [this, call] { RunPageScript(call); });
  } else if (category == "Fill_in_the_blanks" || category == "Listening_lyrics") {
    CString marks;
    CScoreForChoose::getItemRows(item->SecID, item->ItemID, marks, true, m_services.tables.HomeworkTables());
    RunPageScript(CString(("kttb_setPcBlank(" + ScriptStringLiteral(marks) + ")").c_str()));
  }
}

// Returns true when the caller may go on to show the answer, which includes an empty or "0"
// homework id and a job that could not be posted. It returns false only after the loading window
// closed with -1, the item was set to no score and the uploads were marked as missed.
bool CListenItemFrameWnd::ShowScoreFailed(const CString& homeworkId) {
  if (homeworkId.IsEmpty() || homeworkId == "0") return true;
  const int pending = CRecDataForUpload::countUnsubmittedOfHomework(homeworkId);
  const int waitMs = pending * kUploadWaitPerRecordingMs;
  // At least one check is made. With nothing pending, waitMs is 0, checks becomes 1 and the
  // loading window gets 5000 ms.
  const int checks = waitMs / UploadWait::kCheckMs > 0 ? waitMs / UploadWait::kCheckMs : 1;
  const CString account = ResourceRows::Of(m_services).GetCurrentUserInfo().Account;
  auto* job = new UploadWaitCloseJob(homeworkId, account, checks, m_openers);
  // Posted before the loading window opens, because the job is what closes that window and its
  // code is what ShowLoading is compared with.
  if (!VekGlobal::GetThreadPool().PostRequest(job)) {
    VEK_LOG(LOG_ERROR, "Upload wait PostRequest failed, homeworkid=%s", homeworkId.GetString());
    delete job;
    return true;
  }
  // The extra 5000 ms let the job use up its checks and close the window itself before the
  // window's own time runs out.
  if (m_openers.ShowLoading(m_hWnd, 0, waitMs + 5000) != -1) return true;
  m_openers.ShowWarning(m_hWnd, 0, "评分失败, 请检查评分服务及网络", 3000, 0, 100);
  if (m_sel.current != nullptr) {
    m_sel.current->PointScore = -1.0;
    m_sel.current->Score.Score = -1.0;
  }
  CRecDataForUpload::markMissed(homeworkId);
  CRecDataForUpload::markOthersMissed(homeworkId);
  RefreshSelectionStatus();
  return false;
}
