// The practice window's recording, scoring request, replies, score time-out and result display.
// One request is outstanding at a time; a reply counts only when its id is the current task id.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "client/core/app_paths.h"
#include "client/core/item_text.h"
#include "client/core/log.h"
#include "client/core/program_config.h"
#include "client/core/score_bands.h"
#include "client/core/script_literal.h"
#include "client/core/string_util.h"
#include "client/core/time_util.h"
#include "client/core/vek_global.h"
#include "client/db/homework_item_db.h"
#include "client/db/score_tables.h"
#include "client/db/tbl_opr.h"
#include "client/db/upload_tables.h"
#include "client/db/user_tables.h"
#include "client/exam/audio_control_wnd.h"
#include "client/exam/loading_thread.h"
#include "client/exam/practice_item_frame.h"
#include "client/exam/score_reply.h"
#include "client/paper/paper_util.h"
#include "client/paper/paper_v2_reader.h"
#include "client/scoring/engine_host_watch.h"
#include "client/scoring/engine_util.h"
#include "client/scoring/score_error_text.h"
#include "client/core/score_route_record.h"
#include "client/scoring/task_resource.h"
#include "client/server/net_check.h"
#include "client/server/srv_interface.h"
#include "client/ui/item_cursor.h"
#include "livegrade/livegrade.h"
#include "platform/win/clock.h"
#include "platform/win/window.h"

using namespace DuiLib;

namespace {

void SetVisible(CControlUI* control, bool visible) {
  if (control != nullptr) control->SetVisible(visible);
}

double Round2(double value) { return AdjustAndRoundScore(value, 2, false, 0, 0); }

// The setting is forced into 0 to 5, the engine's score scale (StoreResult divides by 5): a
// configured 7 acts as 5.0 and a negative value as 0.0.
double RejectThreshold(const ProgramConfigRecord* config) {
  return std::clamp(ProgramConfigRecord::ClientSettings(config).pc_accept_reject_score, 0.0, 5.0);
}

// An empty flag counts as on, so downloads stop only when the flag holds some value other than
// "1".
bool ResultDownloadOn(const ProgramConfigRecord* config) {
  const CString flag = ProgramConfigRecord::PostToServerFlag(config);
  return flag.IsEmpty() || flag == "1";
}

}  // namespace

// ---- record controls ------------------------------------------------------------------------------

void CPracticeItemFrameWnd::SetRecordState(RecordState state) {
  // Exactly one of the three flags is true, so the record, stop and scoring controls replace each
  // other. Every control is set on each call, which makes the result independent of the state
  // shown before.
  const bool idle = state == RecordState::Idle;
  const bool recording = state == RecordState::Recording;
  const bool scoring = state == RecordState::Scoring;
  SetVisible(m_recordBtn, idle);
  SetVisible(m_recodTxt, idle);
  SetVisible(m_recodingTxt, recording);
  SetVisible(m_controls.recordStopBtn, recording);
  SetVisible(m_slots.scoreLoadingGif, scoring);
  SetVisible(m_scoreLoadingTxt, scoring);
  SetVisible(m_controls.recordStopGif, false);
  // Reset on every change of state, because the first clock tick comes a second after the start
  // and the text would show the previous recording's time until then.
  if (m_recodingTxt != nullptr) m_recodingTxt->SetText("录音中 00:00");
}

// An item's own limit of 1 or more wins whatever the category. A category not listed here gets its
// limit back unchanged, even when that is 0 or negative.
int CPracticeItemFrameWnd::RecordLimitFor(const CString& category, int limit) {
  if (limit >= 1) return limit;
  if (category == "read_chapter") return 120;
  if (category == "read_word") return 5;
  if (category == "read_sentence") return 15;
  return limit;
}

// Equality clears the code too: with a threshold of 1.0, a reject code scored 1.0 becomes 0 and
// one scored 0.9 stays. Codes that IsRejectCode does not recognise pass through whatever their
// score.
int CPracticeItemFrameWnd::PracticeMsgCode(int msgCode, double resultFs, double threshold) {
  if (IsRejectCode(msgCode) && resultFs >= threshold) return 0;
  return msgCode;
}

// With a paper reader the path is looked up by the item's number in the paper; otherwise it is
// built from the data folder, the paper's publish number and the item id.
CString CPracticeItemFrameWnd::PprPathOf(const PracticeItemInfo& item) const {
  CString path;
  if (HasPaperReader()) {
    m_paperReader->GetDefaultPprPath(item.Number, path);
  } else {
    path = AppPaths::GetPprPath(ProgramConfigRecord::DataFolder(m_services.requests.config), m_open.pubNo, item.ItemID,
                                m_services.tables);
  }
  return path;
}

// Needs a current item, which both callers check first. It copies m_taskId, the record file name
// and the recording path as they are now, so StartRecording must set all three before calling it.
// SubmitScoreTask builds a second, separate task that carries the same id.
std::shared_ptr<TaskResource> CPracticeItemFrameWnd::MakeTask() const {
  auto task = std::make_shared<TaskResource>();
  const PracticeItemInfo& item = *m_sel.current;
  // ExtraOf is not const, hence the cast; the entry is only read here.
  const ItemExtra* extra = const_cast<CPracticeItemFrameWnd*>(this)->ExtraOf(m_sel.current);
  task->id = m_taskId;
  task->category = item.Category;
  task->wavPath = extra != nullptr ? extra->recordPath : CString();
  task->recordFile = item.Score.RecordFile;
  task->itemId = item.ItemID;
  task->sectionId = item.SecID;
  task->paperId = item.PaperID;
  task->fullScore = item.FullScore;
  task->setId = m_open.pubNo;
  task->entityId = item.ItemPubID;
  task->pprPath = PprPathOf(item);
  task->homeworkId = m_open.homeworkId;
  task->context = m_open.homeworkId;
  // The engine type is looked up once and used twice: the task may carry "study" in its place, but
  // the region is still found under the type as looked up.
  const CString type = EngineUtil::CategoryEngineType(item.Category, m_services.scores);
  task->engineType = type == "RidiruVI" ? "study" : type;
  task->region = EngineUtil::GetEngineRegion(type, m_services.scores);
  task->resourceId = CTblOpr::getPprResId(m_open.pubNo, item.ItemPubID, m_services.scores.Version());
  return task;
}

// ---- recording ------------------------------------------------------------------------------------

void CPracticeItemFrameWnd::StartRecording() {
  if (m_sel.current == nullptr) return;
  // An unscored item has a PointScore of -1, and a score of 0 is a real result. Comparing with
  // -0.00001 separates the two without an exact test on a double, so an exam item scored 0 cannot
  // be recorded again either.
  if (CTblOpr::getHomeworkExam(m_open.homeworkId) && m_sel.current->PointScore > -0.00001) {
    ShowWarningText("不可重复练习哦", 3000);
    return;
  }
  if (HasHomework() && HomeworkList::IsOvertimeLocked(m_open.homeworkId)) {
    ShowWarningText("作业已经补交, 不可重复练习", 3000);
    return;
  }
  // The flag changes before the refresh, as it does wherever the two calls stand together in the
  // scoring steps below. It stays set through recording and scoring until a failure path or
  // ShowResult clears it.
  m_busy = true;
  RefreshSelectionStatus();
  // The clock text is worked out from this start time. The 64-bit tick count does not wrap after
  // 49 days as the 32-bit one does.
  m_recordStart = ::GetTickCount64();
  ::SetTimer(m_hWnd, kRecordClockTimer, 1000, nullptr);
  ShowHistoryScoreButtons(false);
  ShowListenButtons(false);
  ShowReplayButtons(false);
  SetVisible(m_remarkBtn, false);
  SetVisible(m_remarkTxt, false);
  // The current item must not change until the result is in: a reply is matched by task id only
  // and is then written to whatever m_sel.current points at.
  for (CControlUI* control : {m_slots.nextBtn, m_slots.prevBtn, m_controls.volumeBtn}) {
    if (control != nullptr) control->SetEnabled(false);
  }
  if (auto* banner = dynamic_cast<CContainerUI*>(m_controls.leftBanner)) banner->SetMouseChildEnabled(false);

  ItemExtra* extra = ExtraOf(m_sel.current);
  // The new file name and path must be in place before MakeTask copies them. This overwrites the
  // name of the item's earlier recording, which HandleReplyText reads back when the new attempt is
  // refused.
  m_sel.current->Score.RecordFile = MakeRecordFileName(m_sel.current->ItemPubID);
  if (extra != nullptr) extra->recordPath = GetRecordPath(m_sel.current->Score.RecordFile);

  // Each recording gets its own id, so a late reply to an earlier one no longer matches and is
  // dropped.
  m_taskId = EngineUtil::MakeTaskId("SCORE", -1);
  std::shared_ptr<TaskResource> task = MakeTask();
  // The stream is opened before the recorder starts, so that the first audio blocks already have
  // somewhere to go.
  if (m_services.scores.StreamScoreOn()) {
    const CString pattern = m_services.requests.ScorePattern(CString());
    VEK_LOG(LOG_INFO, "Send task to engine(online stream)[%s] ,mode=%s",
            EngineUtil::CategoryEngineType(task->category, m_services.scores).GetString(), pattern.GetString());
    // Under the paper and the item's publish id, in the region of the category's engine.
    EngineUtil::StartItemStream(m_hWnd, m_open.pubNo, m_sel.current->ItemPubID, m_open.homeworkId, *task, task->region,
                                m_services.scores);
  }
  StartRecorder(task->wavPath);
  SetRecordState(RecordState::Recording);
  // May be below 1 when the item has no limit; OnTimer passes it through RecordLimitFor on each
  // tick to apply the category's default.
  if (extra != nullptr) extra->recordLimit = CTblOpr::getItemAudioPlayTime(m_sel.current->ItemID);
  ::SetTimer(m_hWnd, itemtimer::kRecordBlink, 100, nullptr);
}

void CPracticeItemFrameWnd::StartRecorder(const CString& path) {
  // Each block to the running stream or cloud scoring (nothing while the run scores through the
  // engine host).
  m_media.recorder.StartRecord(path, EngineUtil::StreamAudioCallback(m_services.scores));
}

void CPracticeItemFrameWnd::StopRecording() {
  ::KillTimer(m_hWnd, kRecordClockTimer);
  ::KillTimer(m_hWnd, itemtimer::kRecordBlink);
  // The timers are stopped by now, so no further clock tick can ask for another stop. The recorder
  // is then stopped before the submission, because the task names the file it was writing.
  SetRecordState(RecordState::Scoring);
  m_media.recorder.StopRecord();
  SubmitScoreTask();
}

int CPracticeItemFrameWnd::SubmitScoreTask() {
  if (m_sel.current == nullptr) return 1;
  const CString category = m_sel.current->Category;
  // Used as it is by categories other than the three below, such as "read_chapter_special".
  int waitMs = kDefaultScoreWaitMs;
  const ScoreWaitTimes waits = m_services.scores.WaitTimes();
  if (category == "read_chapter") waitMs = waits.read_chapter;
  if (category == "read_sentence") waitMs = waits.read_sentence;
  if (category == "read_word") waitMs = waits.read_word;
  ::SetTimer(m_hWnd, kScoreTimeoutTimer, static_cast<UINT>(waitMs), nullptr);

  // A fresh task object, so the category and engine changes below affect only what is sent; the
  // item keeps its own category for parsing and display.
  std::shared_ptr<TaskResource> task = MakeTask();
  if (!m_services.scores.StreamScoreOn() && category == "read_chapter_special") {
    // The engine host knows the chapter category only, on its own engine.
    task->category = "read_chapter";
    task->engineType = "study";
  }
  // Nothing is sent in this case, but the time-out timer set above is already running. When it
  // fires, OnScoreTimeout switches to the stream route and submits the same recording again.
  if (!m_services.scores.StreamScoreOn() && EngineUtil::FindEngineWindow() == nullptr) {
    VEK_LOG(LOG_ERROR, "Engine window not found, task %s waits for its time-out", m_taskId.GetString());
    char title[512] = {};
    ::GetWindowText(m_hWnd, title, static_cast<int>(sizeof title));
    if (m_services.scores.hostWatch != nullptr) m_services.scores.hostWatch->NotSent(m_taskId, title, task->category);  // a stopped host's task is answered sooner
    return 1;
  }
  // The route dispatch: the engine host's "domark" (titled by this window), the stream stop or
  // its online-file fallback, or the cloud finish.
  EngineUtil::FinishScoring(m_hWnd, task, m_services.scores);
  if (!m_services.scores.StreamScoreOn()) {
    VEK_LOG(LOG_INFO, "Send task to engine[%s], id:%s ", EngineUtil::CategoryEngineType(task->category, m_services.scores).GetString(),
            m_taskId.GetString());
  }
  return 1;
}

// ---- timers ---------------------------------------------------------------------------------------

LRESULT CPracticeItemFrameWnd::OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // The base frame sees every tick first, including those of the two timers handled here; its
  // result is returned only for the other timers.
  const LRESULT result = CCommonFrameWnd::OnTimer(uMsg, wParam, lParam, bHandled);
  if (wParam == kRecordClockTimer) {
    bHandled = TRUE;
    // Computed from the start time and not by counting ticks, since timer messages can be delayed
    // or merged. 75,400 ms gives 75 seconds, shown as 01:15.
    const std::uint64_t elapsed = (::GetTickCount64() - m_recordStart) / 1000;
    const int minutes = static_cast<int>(elapsed / 60);
    const int seconds = static_cast<int>(elapsed % 60);
    if (m_recodingTxt != nullptr) {
      CString text;
      text.Format("录音中 %.2d:%.2d", minutes, seconds);
      m_recodingTxt->SetText(text.GetString());
    }
    const ItemExtra* extra = ExtraOf(m_sel.current);
    const int limit = RecordLimitFor(m_sel.current != nullptr ? m_sel.current->Category : CString(),
                                     extra != nullptr ? extra->recordLimit : 0);
    // The test is strict, so the stop comes once the time has passed the limit: with 5 seconds for
    // a word, the tick showing 00:06 triggers it. Sending a click to the stop button makes an
    // automatic stop take the same path as the student's own.
    if (limit < minutes * 60 + seconds && m_controls.recordStopBtn != nullptr) {
      m_pm.SendNotify(m_controls.recordStopBtn, DUI_MSGTYPE_CLICK);
    }
    return 0;
  }
  if (wParam == kScoreTimeoutTimer) {
    bHandled = TRUE;
    OnScoreTimeout();
    return 0;
  }
  return result;
}

void CPracticeItemFrameWnd::OnSetFocus(TNotifyUI& msg) {
  // Focus arriving on this control ends the recording, just as a stop does.
  if (msg.pSender != nullptr && msg.pSender == m_controls.recordStopGif) StopRecording();
}

void CPracticeItemFrameWnd::OnScoreTimeout() {
  // The cases run in order: an empty id means the result is already stored, an engine host task
  // gets one more try over the stream, and a stream task has failed for good.
  if (m_taskId.IsEmpty()) {
    // The reply was stored and the display not yet refreshed (a homework waits for its
    // uploads): nothing is outstanding, so the stored result shows.
    ShowResult(1);
    return;
  }
  if (!m_services.scores.StreamScoreOn()) {
    ::SetTimer(m_hWnd, kScoreTimeoutTimer, kDefaultScoreWaitMs, nullptr);
    // Must be set before resubmitting, since SubmitScoreTask reads it to choose the route. It also
    // limits the retry to one: at the next expiry the switch is on and the failure path below
    // runs. The task id stays the same, so a reply to either submission is accepted.
    m_services.scores.SetStreamScoreOn(true);
    SubmitScoreTask();
    return;
  }
  ::KillTimer(m_hWnd, kScoreTimeoutTimer);
  VEK_LOG(LOG_ERROR, "Get result timeout");
  m_run.redoRequested = true;
  // Back to the unscored value, so the repeat check in StartRecording lets the student try again
  // and ShowItemScores shows no score.
  if (m_sel.current != nullptr) m_sel.current->PointScore = -1.0;
  CRecDataForUpload::markMissed(m_open.homeworkId);
  CRecDataForUpload::markOthersMissed(m_open.homeworkId);
  ShowWarningText("评分失败, 请检查评分服务及网络", 3000);
  m_busy = false;
  RefreshSelectionStatus();
  // With no current id, a reply that still arrives after this failure is dropped by
  // HandleReplyText.
  m_taskId.Empty();
  CString memo;
  memo.Format("paperitem_id:%s, paperitem_type:%s, Error:评分超时",
              m_sel.current != nullptr ? m_sel.current->ItemPubID.GetString() : "",
              m_sel.current != nullptr ? m_sel.current->SectionName.GetString() : "");
  ScoreReplyMarkLog(m_open.pubNo, -2, m_sel.current != nullptr ? m_sel.current->Category : CString(), memo,
                    m_services.scores, 30000);
}

// ---- replies --------------------------------------------------------------------------------------

LRESULT CPracticeItemFrameWnd::OnCopyData(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  if (data == nullptr || data->lpData == nullptr) return 0;
  const char* bytes = static_cast<const char*>(data->lpData);
  // The length is bounded by cbData, so text without a terminating null is not read past its end,
  // and text with one is cut there. The copy is needed because the sender's buffer is valid only
  // while this message is handled.
  const size_t length = strnlen(bytes, data->cbData);
  return HandleReplyText(CString(std::string(bytes, length)));
}

int CPracticeItemFrameWnd::HandleReplyText(const CString& text) {
  ScoreReply reply;
  if (!ParseScoreReply(text, reply, m_services.scores.hostWatch)) {
    ::MessageBox(m_hWnd, "评分失败", "", MB_OK);
    return -1;
  }
  // An empty or non-numeric score text becomes 0, which keeps a reject code in force unless the
  // threshold is 0 as well.
  const double resultFs = std::atof(reply.resultFs.GetString());
  const int code = PracticeMsgCode(reply.msgCode, resultFs, RejectThreshold(m_services.requests.config));
  // The empty check comes first so that a reply without an id cannot match while nothing is
  // outstanding. A dropped reply leaves the timer alone, and the current task goes on waiting.
  if (m_taskId.IsEmpty() || reply.id != m_taskId) {
    VEK_LOG(LOG_WARNING, "Score reply %s dropped: the current task is %s", reply.id.GetString(),
            m_taskId.GetString());
    return 0;
  }
  // A matching reply of another kind does not end the wait either; only a "resultmark" stops the
  // time-out.
  if (reply.task != "resultmark" || m_sel.current == nullptr) return 0;
  ::KillTimer(m_hWnd, kScoreTimeoutTimer);

  if (code != 0) {
    // A verdict below the threshold asks for another try; a reply without a score says why.
    ShowWarningText(code == 28673        ? std::string("音量太小!")
                    : code == 28676      ? std::string("请正常朗读!")
                    : IsResultCode(code) ? std::string("请重新练习")
                                         : std::string(ScoreErrorText(code).GetString()),
                    3000);
    m_busy = false;
    RefreshSelectionStatus();
    m_taskId.Empty();
    VEK_LOG(LOG_ERROR, "Engine return error (%d)", code);
    CString memo;
    memo.Format("paperitem_id:%s, paperitem_type:%s, Error:%s", m_sel.current->ItemPubID.GetString(),
                m_sel.current->SectionName.GetString(), reply.msgStr.GetString());
    // The log marks repeat the split of the messages above: -1 for the code that asks for normal
    // reading, -5 for the one about low volume and -3 for every other error.
    ScoreReplyMarkLog(m_open.pubNo, code == 28676 ? -1 : code == 28673 ? -5 : -3, reply.category, memo,
                      m_services.scores);
    return 0;
  }
  if (reply.sender != "RidiruVI") return 0;

  ScoreResultDetail detail;
  CPaperUtil::ParseResult(CString(), reply.resultXml, m_sel.current->Category, detail, CString(), std::u16string(),
                          m_services.scores.adjustWordScores);
  m_sel.current->ResultXml = reply.resultXml;
  CString scoreText;
  scoreText.Format("%.2lf", detail.totalScore);
  // A total of practically zero is treated as no usable reading: the student is warned and nothing
  // goes to StoreResult, so the score the item had before stays.
  if (detail.totalScore < 0.00001) {
    ShowWarningText("请正常朗读!", 3000);
    m_busy = false;
    RefreshSelectionStatus();
    // For this verdict the log memo carries the engine's message in place of "0.00".
    if (detail.msgCode == 28676) scoreText = reply.msgStr;
  } else {
    const double adjusted =
        Round2(m_services.scores.AdjustedScore(CString(), "4", m_sel.current->Category, detail.totalScore));
    // Compares the new score with the item's previous engine score, so it has to run before
    // StoreResult overwrites that value.
    const bool allowed = HomeworkItemDb::CheckHomeworkReadCount(m_openers, m_open.homeworkId, adjusted,
                                                                m_sel.current->Score.EngineScore, m_hWnd, 0);
    if (allowed) {
      StoreResult(reply, adjusted, detail);
    } else {
      CString lev1;
      // The refused attempt is not stored, but StartRecording has already put its file name in the
      // row. The item's record file is therefore looked up again.
      CTblOpr::getRecordFiles(m_open.pubNo, m_sel.current->ItemPubID, m_sel.current->Score.RecordFile, lev1, m_services.tables.HomeworkTables());
      m_busy = false;
      RefreshSelectionStatus();
    }
  }
  // Cleared after StoreResult, so when its guard timer fires, OnScoreTimeout finds no task
  // outstanding and shows the stored result. m_busy stays set on that path until ShowResult.
  m_taskId.Empty();
  const bool rejected = detail.msgCode == 28676 || detail.msgCode == 28673;
  const bool zero = detail.totalScore > -0.0000001 && detail.totalScore < 0.000001;
  CString memo;
  memo.Format("paperitem_id:%s, paperitem_type:%s, Score:%s", m_sel.current->ItemPubID.GetString(),
              m_sel.current->SectionName.GetString(), scoreText.GetString());
  // The rejected test comes before the zero test: a total of 0 with one of the two codes is logged
  // as -1, a plain zero as 0.
  ScoreReplyMarkLog(m_open.pubNo, rejected ? -1 : zero ? 0 : 1, reply.category, memo, m_services.scores);
  return 0;
}

void CPracticeItemFrameWnd::StoreResult(const ScoreReply& reply, double engineScore,
                                        const ScoreResultDetail& detail) {
  // The item's row is filled in place and not in a copy, so ShowItemScores can display the new
  // result without reading the database.
  PracticeItemInfo& item = *m_sel.current;
  HistoryScoreRow& row = item.Score;
  row.PaperID = item.PaperID;
  row.SecID = item.SecID;
  row.ItemID = item.ItemID;
  row.MaxScore = item.FullScore;
  row.EngineScore = engineScore;
  // Converts from the engine's 5-point scale to the item's own: an engine score of 4.2 on a
  // 10-point item gives 10 * 4.2 / 5 = 8.4.
  row.Score = Round2(item.FullScore * engineScore / 5);
  row.Accuracy = Round2(detail.accuracyScore);
  row.Fluency = Round2(detail.fluencyScore);
  row.Integrity = Round2(detail.integrityScore);
  row.StandardScore = Round2(detail.standardScore);
  row.WordSyll = detail.syllableErrorText;
  row.WordTone = detail.stressErrorText;
  row.WordList = detail.wordScores;
  row.WindowText3 = detail.extraText;
  row.ResultXml = reply.resultXml;
  row.RecordFileUrl = reply.wavUrl;
  row.XMLFileUrl = reply.xmlUrl;
  // The engine's own figure, kept beside EngineScore, which holds the adjusted one.
  row.RawEngineScore = std::atof(reply.resultFs.GetString());
  row.RecordTime = CTimeUtil::Now();
  row.HomeworkID = m_open.homeworkId;
  row.WindowText1 = m_open.followUpId;
  row.SeqID = SeqId();
  row.IsRecordDownload = 0;
  row.IsXmlDownload = 0;
  item.PointScore = row.Score;

  ScoreReplyPolicy policy;
  policy.homeworkTime = &HomeworkTime();
  policy.tables = m_services.tables;
  policy.moduleName = "Practice";
  policy.scores = m_services.scores;
  policy.requests = m_services.requests;
  policy.mistakeId = m_open.followUpId;
  VEK_LOG(LOG_INFO, "aliInst.InsertRecord >>");
  if (!ScoreReplyStore(policy, item, row)) ShowScoreNotStored(m_openers, m_hWnd);  // the score stays shown
  VEK_LOG(LOG_INFO, "aliInst.InsertRecord <<");
  ::SetTimer(m_hWnd, kScoreTimeoutTimer, kStoreGuardMs, nullptr);
  // The guard timer is already running here, so if no refresh follows within its 10 seconds,
  // OnScoreTimeout shows the result.
  RedoAfterUpload();
}

// ---- result display -------------------------------------------------------------------------------

void CPracticeItemFrameWnd::ShowResult(int mode) {
  m_busy = false;
  ::KillTimer(m_hWnd, kScoreTimeoutTimer);
  VEK_LOG(LOG_DEBUG, "Showresult kill timer");
  if (m_sel.current == nullptr) return;
  PracticeItemInfo& item = *m_sel.current;
  // Mode 1 shows the result already held in the item; other modes first bring the item up to date
  // from the server files and the stored history row.
  if (mode == 1) {
    SetRecordState(RecordState::Idle);
    if (CControlUI* label = Find(item.ScoreName.GetString())) {
      CString text;
      // An unscored item, or one with a full score of 0, leaves the text empty, which clears an
      // old figure from the label and avoids dividing by zero.
      if (item.PointScore > -0.00001 && item.FullScore > 0) {
        text.Format("%.0lf", (item.PointScore + 0.00001) / item.FullScore * 100);
        text = CStringUtil::TrimTrailingZeros(text);
      }
      label->SetText(text.GetString());
      label->SetAttribute("textcolor",
                          ScoreBands::GetScoreColorByRatio(item.FullScore, item.PointScore, 1).GetString());
    }
  } else {
    std::vector<CString> files;
    // The tests run in this order so that the network and the table are not consulted when
    // downloads are off.
    if (ResultDownloadOn(m_services.requests.config) && CNetCheck::IsNetworkAvailable(m_services.requests.network) &&
        CTblOpr::getDownloadXMLFile(item.ItemID, files, m_services.tables.HomeworkTables()) > 0 && !files.empty()) {
      // The window may be gone after the loading window closes, so neither members nor the item
      // may be touched after a false result.
      if (!FetchServerFiles(files)) return;
    }
    HistoryScoreRow stored;
    // The item is replaced only when a row for this very item is found; otherwise it keeps what it
    // holds. MaxScore is taken from the paper, not from the stored row.
    if (CHistoryScoreTable::getItemRow(item.PaperID, item.SecID, item.ItemID, stored, m_services.tables.HomeworkTables()) && stored.ItemID == item.ItemID) {
      stored.MaxScore = item.FullScore;
      item.Score = stored;
      item.PointScore = stored.Score;
    }
  }
  ShowItemScores();

  PlayMaterialAudio(2);
  PlayRecording(2);
  for (CAudioControlWnd* control : {MaterialControl(), RecordingControl()}) {
    if (control != nullptr && control->GetHWND() != nullptr) ::ShowWindow(control->GetHWND(), SW_HIDE);
  }
  // Undoes the lock that StartRecording put on the item list.
  if (auto* banner = dynamic_cast<CContainerUI*>(m_controls.leftBanner)) banner->SetMouseChildEnabled(true);
  ShowListenButtons(true);
  ShowReplayButtons(true);
  SetVisible(m_remarkBtn, false);
  SetVisible(m_remarkTxt, false);
  FrameShowResult(mode);
  m_wrongbook.ShowAfterResult(CanShowAnswer(), m_sel.current);
}

bool CPracticeItemFrameWnd::FetchServerFiles(const std::vector<CString>& entries) {
  // The weak pointer is a local copy, so it can still be tested after this window has been
  // destroyed during ShowLoading. The order of the return test matters: m_hWnd is a member and may
  // be read only once the window is known to be alive.
  std::weak_ptr<bool> alive = m_alive;
  auto* job = new CLoadingThread(m_services.scores, m_openers, m_services.tables);
  job->Post(entries);
  m_openers.ShowLoading(m_hWnd, 0, 0);
  return !alive.expired() && ::IsWindow(m_hWnd);
}

// The page scripts of the scored item: the marked-up words, the score and the sub-scores.
void CPracticeItemFrameWnd::ShowItemScores() {
  PracticeItemInfo& item = *m_sel.current;
  const ItemExtra* extra = ExtraOf(m_sel.current);
  const CString itemText = extra != nullptr ? extra->itemText : CString();
  const CString& words = item.Score.WordList;
  const bool sentence = item.Category == "read_sentence";
  const bool chapter = item.Category == "read_chapter";
  if ((sentence || chapter) && !words.IsEmpty()) {
    int paragraphs = 0;
    // A sentence has its role markup converted before the merge; a chapter goes in with its
    // markup, which the paragraph handling below relies on.
    const CString text = sentence ? CRichTextUtil::ConvertRoleMarkup(itemText, false, false) : itemText;
    const std::string merged = ItemText::ConvertRoleText(words, text, paragraphs).str();
    CString args;
    auto append = [&args](const std::string& literal) {
      if (!args.IsEmpty()) args += ",";
      args += literal.c_str();
    };
    size_t start = 0;
    // Records end with \x02 and hold a word, \x01 and its score. "Hello\x014.5\x02world\x013"
    // gives two records, the last without a terminator. At the end, start becomes size + 1 and the
    // loop stops; a piece without \x01 is skipped.
    while (start <= merged.size()) {
      size_t end = merged.find('\x02', start);
      if (end == std::string::npos) end = merged.size();
      const std::string record = merged.substr(start, end - start);
      start = end + 1;
      const size_t sep = record.find('\x01');
      if (sep == std::string::npos) continue;
      std::string word = record.substr(0, sep);
      const double score = std::atof(record.c_str() + sep + 1);
      bool before = false;
      bool after = false;
      // In a chapter this marker can lead or trail a word. It is cut off the word and sent as two
      // separate arguments on the same side, so "<br><tab>Once" becomes "<br>", "<tab>" and then
      // the group for "Once". Only one side is handled per word.
      const std::string marker = "<br><tab>";
      if (chapter && word.compare(0, marker.size(), marker) == 0) {
        word.erase(0, marker.size());
        before = true;
      } else if (chapter && word.size() >= marker.size() &&
                 word.compare(word.size() - marker.size(), marker.size(), marker) == 0) {
        word.erase(word.size() - marker.size());
        after = true;
      }
      if (before) {
        append(ScriptStringLiteral(std::string("<br>")));
        append(ScriptStringLiteral(std::string("<tab>")));
      }
      // The dictionary is asked for the trimmed lower-case form, while the page gets the word as
      // written. The lookup's result is not checked, so every word gets a group.
      CString core = CStringUtil::TrimToWordCore(CString(word));
      core.MakeLower();
      WordDictRow dict;
      CWordDictTable::GetWordInfo(core, dict);
      char percent[64];
      // A word score of 4 on a 5-point item gives "80"; a full score of 0 gives "0" instead of a
      // division by zero.
      std::snprintf(percent, sizeof percent, "%.0lf", item.FullScore > 0 ? score / item.FullScore * 100 : 0.0);
      // Eight fields split by \x01: word, two spellings, audio address, an empty field,
      // percentage, "100" and translation. The empty one keeps the later fields in their
      // positions.
      const std::string group = word + '\x01' + dict.Spell_EN.str() + '\x01' + dict.Spell_US.str() + '\x01' +
                                dict.AudioUrl_EN.str() + '\x01' + "" + '\x01' + percent + '\x01' + "100" + '\x01' +
                                dict.Trans.str();
      // Made into a script literal, so that quotes in a word or translation cannot end the
      // argument early.
      append(ScriptStringLiteral(group));
      if (after) {
        append(ScriptStringLiteral(std::string("<br>")));
        append(ScriptStringLiteral(std::string("<tab>")));
      }
    }
    if (!args.IsEmpty()) {
      CString call;
      call.Format(sentence ? "showPhrase_2(%s)" : "showEssay_2(%s)", args.GetString());
      RunPageScript(call);
    }
  }
  if (item.PointScore > -0.00001 && item.FullScore > 0) {
    CString call;
    call.Format("showScore(100, %.0f, %d)", item.PointScore / item.FullScore * 100, m_scores.colorSample == 1 ? 0 : 1);
    RunPageScript(call);
  }
  // Single words have no sub-scores to show, and an unscored item has none yet.
  if (item.Category != "read_word" && item.PointScore > -0.00001) {
    // The stored sub-scores are those of the item's history row.
    const HistoryScoreRow& h = item.Score;
    CString call;
    const bool showStandard = ProgramConfigRecord::ClientSettings(m_services.requests.config).show_standard_score;
    // The fourth figure is passed only when the setting is on and the row holds a positive value;
    // otherwise the script gets three arguments. All are on the 5-point scale, so times 20 gives
    // percent: 4.25 becomes 85.
    if (showStandard && h.StandardScore > 0.00001) {
      call.Format("showScoreDetail(%.0lf, %.0lf, %.0lf, %.0lf)", h.Accuracy * 20, h.Fluency * 20, h.Integrity * 20,
                  h.StandardScore * 20);
    } else {
      call.Format("showScoreDetail(%.0lf, %.0lf, %.0lf)", h.Accuracy * 20, h.Fluency * 20, h.Integrity * 20);
    }
    RunPageScript(call);
  }
}
