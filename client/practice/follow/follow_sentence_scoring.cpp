/*
 * Takes one read sentence from its recording to a filled score row. StartSentenceRecording builds
 * the task and issues its id, StopAndScore ends the recording and hands it to the stream route or
 * the engine host, and OnCopyData parses, judges and stores the reply; OnScoreTimeout steps in
 * when no result comes. The steps are tied together by waitingTaskId_: it is set at the hand-over,
 * FinishWait clears it, and a result is stored only while its id matches. Which route is taken is
 * asked anew at each step, since a time-out can switch it.
 */
#include "client/practice/follow/follow_sentence_scoring.h"

#include <cJSON.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "client/core/app_paths.h"
#include "client/core/program_config.h"
#include "client/core/file_util.h"
#include "client/core/json_value.h"
#include "client/core/log.h"
#include "client/core/time_util.h"
#include "client/core/vek_global.h"
#include "client/db/log_tables.h"
#include "client/db/tbl_opr.h"
#include "client/paper/paper_util.h"
#include "client/scoring/ai_cloud_task.h"
#include "client/scoring/engine_host_watch.h"
#include "client/scoring/engine_util.h"
#include "client/scoring/file_score_engine.h"
#include "client/scoring/score_error_text.h"
#include "client/scoring/stream_listener.h"
#include "client/ui/item_cursor.h"
#include "livegrade/livegrade.h"
#include "platform/win/clock.h"

namespace {

// A null object or a missing member gives an empty string, so callers can read optional fields
// without testing first; values that are not strings are turned into text.
CString Member(const cJSON* object, const char* name) {
  const cJSON* item = object ? cJSON_GetObjectItemCaseSensitive(object, name) : nullptr;
  if (!item) return CString();
  if (cJSON_IsString(item) && item->valuestring) return CString(item->valuestring);
  return jsonvalue::ToString(item);
}

double Round2(double value) { return AdjustAndRoundScore(value, 2, false, 0, 0); }

bool NearZero(double value) { return value > -0.0000001 && value < 0.000001; }

CString LowerCopy(CString text) {
  text.MakeLower();
  return text;
}

}  // namespace

// Fails only when the text is not a JSON object, and then leaves the caller's reply untouched,
// because it is reset after that check. Missing members read as empty or 0.
bool ParseFollowReply(const CString& text, FollowReply& out, EngineHostWatch* watch) {
  std::unique_ptr<cJSON, decltype(&cJSON_Delete)> root(cJSON_Parse(text.GetString()), cJSON_Delete);
  if (!root || !cJSON_IsObject(root.get())) return false;
  out = FollowReply{};
  out.id = Member(root.get(), "id");
  out.sender = Member(root.get(), "sender");
  out.task = Member(root.get(), "task");
  const cJSON* content = cJSON_GetObjectItemCaseSensitive(root.get(), "content");
  // Content of another type counts as absent; the reads below all accept the null pointer.
  if (!cJSON_IsObject(content)) content = nullptr;
  out.msgCode = std::atoi(Member(content, "msgcode").GetString());
  out.msgStr = Member(content, "msgstr");
  out.category = Member(content, "category");
  out.resultXml = Member(content, "resultxml");
  out.wavUrl = Member(content, "wav_url");
  out.xmlUrl = Member(content, "xml_url");
  const cJSON* fs = content ? cJSON_GetObjectItemCaseSensitive(content, "resultfs") : nullptr;
  // The score may come as a number or as text such as "3.5"; both end up as a double.
  out.resultFs = cJSON_IsNumber(fs) ? fs->valuedouble : std::atof(Member(content, "resultfs").GetString());
  // A reply read: the engine host's task is answered and no longer watched.
  if (out.task == "resultmark" && watch != nullptr) watch->Answered(out.id);
  return true;
}

// Sorts a reply into four outcomes: not judged, an engine error that still stores a row, a notice
// that stores nothing, or a score. The order of the tests matters, as each branch relies on the
// earlier ones having returned. It stores nothing itself; OnCopyData acts on the verdict.
FollowReplyVerdict JudgeFollowReply(const FollowReply& reply, double rejectThreshold, const CString& category,
                                    const JobServices::Scores& scores) {
  FollowReplyVerdict v;
  int code = reply.msgCode;
  // These three codes are lifted when the engine's score reaches the threshold: with a threshold
  // of 2, code 28673 with 2.5 is scored like a normal reply, with 1.5 it stays an error. The clamp
  // keeps the setting on the 0 to 5 scale, so a setting of 7 acts as 5.
  if (code == 28673 || code == 28676 || code == 28678) {
    if (reply.resultFs >= std::clamp(rejectThreshold, 0.0, 5.0)) code = 0;
  }
  if (code != 0 && IsUnjudgedCode(code)) {
    v.unjudged = true;  // no score at all, not even 0: the recording is kept for the retry
    return v;
  }
  if (code != 0) {
    v.stores = true;
    v.engineError = true;
    // The log tells 28676 and 28673 apart as -1 and -5; other codes that get here, 28678 included,
    // become -3.
    v.markLogResult = reply.msgCode == 28676 ? -1 : (reply.msgCode == 28673 ? -5 : -3);
    return v;
  }
  if (reply.task != "resultmark") return v;
  v.stores = true;
  // The trimmed copy serves only to see whether there is any XML; the parser gets the text as it
  // came.
  CString xml = reply.resultXml;
  xml.Trim();
  if (!xml.IsEmpty()) {
    CPaperUtil::ParseResult(CString(), reply.resultXml, category, v.detail, CString(), std::u16string(),
                            scores.adjustWordScores);
    v.withDetail = true;
  }
  // The adjusted score stays on the engine's scale of 5. The raw value remains in the reply, and
  // OnCopyData stores both.
  v.engineScore = Round2(scores.AdjustedScore(CString(), "9", category, reply.resultFs));
  v.markLogResult = NearZero(v.engineScore) ? 0 : 1;
  return v;
}

// ---- routes ----------------------------------------------------------------------------------

void FollowScoringRoutes::StartStream(HWND page, const CString& textId, const CString& streamKey,
                                      const CString& homeworkId, const FollowSentenceInfo& s, TaskResource& task) {
  // A stream still busy from an earlier attempt is suspended before the new one starts.
  // FinishStream later takes a busy stream to be the one started here.
  if (scores_.StreamEngineOn() && lgr::IsStreamScoreBusy()) lgr::SuspendStreamScore();
  const CString params = scores_.requests.ScorePattern(CString(scores_.Token().c_str()));
  VEK_LOG(LOG_DEBUG, "Send task to engine(online stream)[%s], mode=%s", task.engineType.GetString(),
          params.GetString());
  const CString region = EngineUtil::GetEngineRegion(task.engineType, scores_);
  if (scores_.StreamEngineOn()) {
    auto listener = std::make_shared<CEngineStreamListenerImpl>(page, textId, task, scores_);
    lgr::StartStreamScore(task.category.GetString(), task.pprPath.GetString(), region.GetString(),
                          streamKey.GetString(), s.Publishid.GetString(), params.GetString(), listener);
    return;
  }
  // These two fields of the caller's task are filled only for the cloud route. The homework id is
  // filed under the task id before the stream starts.
  task.resourceId = CTblOpr::getPprResId(s.Publishid, textId, scores_.Version());
  task.homeworkId = homeworkId;
  if (scores_.cloud != nullptr) {
    scores_.cloud->FileTaskContext(task.id, homeworkId);
    scores_.cloud->StartStreamTask(page, task.resourceId, task.category, task.id, task.wavPath, region);
  }
}

// Ends the scoring begun by StartStream in one of three ways: the cloud stream is finished, a
// running stream is stopped, or the whole recording is scored as a file. The last way also serves
// the retry after a time-out on the engine host's route, where no stream was opened.
void FollowScoringRoutes::FinishStream(HWND page, const CString& textId, const TaskResource& task,
                                       const CString& engineKind) {
  if (!scores_.StreamEngineOn()) {
    if (scores_.cloud != nullptr) scores_.cloud->FinishStreamTask();
    return;
  }
  if (lgr::IsStreamScoreBusy()) {
    lgr::StopStreamScore();
    return;
  }
  // The stream never started or already failed: the recording is scored as a file.
  TaskResource job;
  // The job keeps the task's id, because OnCopyData accepts a result only under the id it is
  // waiting for.
  job.id = task.id;
  job.wavPath = task.wavPath;
  job.category = task.category;
  job.region = EngineUtil::GetEngineRegion(engineKind, scores_);
  job.setId = textId;
  job.itemId = task.itemId;
  const int fileMode = engineKind == "RidiruVI" ? 1 : 0;
  // The job, the window and the scores are captured by value, so the work does not reach back into
  // the caller's task or this object whenever it runs.
  RunScoringJob("FollowFileScoring", [job, page, fileMode, scores = scores_] {
    VEK_LOG(LOG_INFO, "Send task to engine(online file)[%s]", job.id.GetString());
    FileScoreEngine::ScoreFile(fileMode, job, page, scores);
  });
}

// The id in the header must be the task's own, as the reply is matched by it.
CString FollowScoringRoutes::DomarkText(const CString& taskId, const CString& sender, const TaskResource& task,
                                        const CString& region) {
  return EngineUtil::PrintTaskMessage({{"id", taskId},
                                       {"task", "domark"},
                                       {"sender", sender},
                                       {"receiver", EngineUtil::kEngineWindowTitle},
                                       {"cancancel", "1"}},
                                      {{"wavefile", task.wavPath},
                                       {"pprfile", task.pprPath},
                                       {"category", task.category},
                                       {"region", region}});
}

// Answers false when no engine host window is found. StopRecordAndScore has already begun the wait
// by then and does not use the answer, so that wait ends through the host watch or the score
// timer.
bool FollowScoringRoutes::SendDomark(HWND page, const CString& pageTitle, const TaskResource& task,
                                     const CString& engineKind) {
  (void)page;
  HWND engine = EngineUtil::FindEngineWindow();
  if (!engine) {
    VEK_LOG(LOG_ERROR, "No engine host window for task %s", task.id.GetString());
    // A host that runs but does not answer (stopped) gets the task's answer.
    if (scores_.hostWatch != nullptr) scores_.hostWatch->NotSent(task.id, pageTitle, task.category);
    return false;
  }
  const CString text = DomarkText(task.id, pageTitle, task, EngineUtil::GetEngineRegion(engineKind, scores_));
  EngineUtil::SendTaskText(engine, text, scores_.hostWatch);
  scores_.NoteTaskSent(static_cast<std::int64_t>(std::time(nullptr)));
  VEK_LOG(LOG_DEBUG, "Send task to engine[%s],  wavefile:%s, pprfile:%s, id:%s ", engineKind.GetString(),
          task.wavPath.GetString(), task.pprPath.GetString(), task.id.GetString());
  return true;
}

// ---- the page's scoring ----------------------------------------------------------------------

FollowSentenceScoring::FollowSentenceScoring(FollowScoringPage page, FollowScoringHooks hooks,
                                             std::shared_ptr<FollowScoringRoutes> routes)
    : page_(std::move(page)), hooks_(std::move(hooks)), routes_(std::move(routes)) {
  // Gives the routes the same scores the page uses, before any sentence starts. It reads the
  // member page_, since the parameter has been moved from by now.
  if (routes_) routes_->UseScores(page_.services.scores);
}

// Null when the index is outside the list, for example while there are no sentences; the methods
// that use it test for that.
FollowSentencePtr FollowSentenceScoring::CurrentSentence() const {
  if (current_ < 0 || current_ >= static_cast<int>(sentences_.size())) return nullptr;
  return sentences_[static_cast<std::size_t>(current_)];
}

// Allows 1.4 times the model's reading time plus one second: a sentence from 2 s to 5 s gets 3 *
// 1400 + 1000 = 5200 ms. Equal times still give 1000 ms. An end well before the begin makes the
// value negative and gives 0, as a negative double must not be converted to unsigned.
unsigned FollowSentenceScoring::RecordLimitMs(float beginSeconds, float endSeconds) {
  const float seconds = endSeconds - beginSeconds;
  const double ms = static_cast<double>(seconds) * 1000 * 1.4 + 1000;
  return ms <= 0 ? 0u : static_cast<unsigned>(ms);
}

// The name is the publish id, an underscore and the local time as fourteen digits, year first. The
// C library counts years from 1900 and months from 0, hence the two additions.
CString FollowSentenceScoring::RecordFileName(const CString& publishId, std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  CString name;
  name.Format("%s_%.4d%.2d%.2d%.2d%.2d%.2d.wav", publishId.GetString(), local.tm_year + 1900, local.tm_mon + 1,
              local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return name;
}

// Cuts the last four characters, the ".wav" that RecordFileName appends, so "a_1.wav" leads to
// "a_1.xml". A name with nothing before the extension gives an empty path, and OnCopyData then
// saves no XML.
CString FollowSentenceScoring::ResultXmlPath(const CString& recordFile) {
  if (recordFile.GetLength() <= 4) return CString();
  CString path;
  path.Format("%s\\userdata\\xml\\%s.xml", AppPaths::GetAppDirectory().GetString(),
              recordFile.Left(recordFile.GetLength() - 4).GetString());
  return path;
}

// Prepares the current sentence's task and then starts the recorder. The task has to be complete
// before StartStream reads it, and the stream is opened before recording begins. The old record
// timer is killed first, so that a limit left from an earlier recording cannot cut this one short.
void FollowSentenceScoring::StartSentenceRecording() {
  KillTimer(page_.window, kRecordTimer);
  FollowSentencePtr s = CurrentSentence();
  // The publish id becomes part of the recording's file name, so it must pass the same check as
  // other path components.
  if (!s || current_ > lastPlayable_ || !IsConfinedFileName(s->Publishid)) {
    if (hooks_.infoBox) hooks_.infoBox("数据异常, 请重新练习");
    return;
  }
  if (hooks_.buttonState) hooks_.buttonState(0x8);

  // The lookup inserts an empty entry for a new item, which is why a map size of 1 below means the
  // first task. A sentence read again reuses its task object but gets a new file name and id.
  TaskResourcePtr& task = tasks_[s->ItemID];
  if (!task) {
    if (tasks_.size() == 1) VEK_LOG(LOG_INFO, "Task map is empty, create new task. Itemid[%d]", s->ItemID);
    task = std::make_shared<TaskResource>();
  }
  task->index = current_;
  task->recordFile = RecordFileName(s->Publishid, std::time(nullptr));
  task->wavPath.Format("%s\\userdata\\record\\%s", AppPaths::GetAppDirectory().GetString(),
                       task->recordFile.GetString());
  task->pprPath = AppPaths::GetPprPath(ProgramConfigRecord::DataFolder(page_.services.requests.config), page_.textId,
                                       s->ItemID, page_.services.tables);
  CString markType = CTblOpr::getSpecMarkType(page_.textId, s->ItemID);
  markType.Trim();
  // A mark type set for the item wins over the sentence's own category, and the category later
  // decides the engine type.
  task->category = markType.IsEmpty() ? s->Category : markType;
  task->itemId = s->ItemID;
  task->sectionId = s->SecID;
  task->paperId = s->PaperID;
  task->fullScore = s->FullScore;
  task->scored = false;
  task->id = EngineUtil::MakeTaskId("SCORE", -1);
  // Ids of earlier attempts stay in this map, so OnCopyData can tell a late reply from one that
  // does not belong to the page.
  issued_[task->id.GetString()] = s->ItemID;
  task->setId = page_.textId;
  s->Score.Reserved2 = task->wavPath;  // the recording path (not stored)

  if (page_.services.scores.StreamScoreOn()) {
    task->engineType = EngineUtil::CategoryEngineType(task->category, page_.services.scores);
    routes_->StartStream(page_.window, page_.textId, page_.textId, page_.homeworkId, *s, *task);
  }

  if (hooks_.startRecorder) hooks_.startRecorder(task->wavPath);
  if (hooks_.tip) hooks_.tip("点击停止录音", "Follow\\Gif_Record.gif");
  SetTimer(page_.window, kRecordTimer, RecordLimitMs(s->BeginTime, s->EndTime), nullptr);
}

// Stops the recorder before the recording is handed on for scoring. Without a current sentence it
// ends there, and no wait is started.
void FollowSentenceScoring::StopAndScore() {
  KillTimer(page_.window, kRecordTimer);
  if (hooks_.stopRecorder) hooks_.stopRecorder();
  FollowSentencePtr s = CurrentSentence();
  if (!s) return;
  // Anything but 1 means that there was no task for the sentence, so neither the score timer nor a
  // wait was started.
  const int result = StopRecordAndScore("RidiruVI", s->ItemID);
  if (hooks_.buttonState) hooks_.buttonState(0x10);
  if (hooks_.tip) hooks_.tip("评分中", CString());
  if (result == 1) return;
  if (hooks_.messageBox) hooks_.messageBox("评分失败了！");
  // Nothing was handed on, so no reply or time-out would end the page's wait.
  if (hooks_.scoreDone) hooks_.scoreDone();
}

// Begins the wait and hands the recording on; used for the first attempt and for the retry after a
// time-out. It returns -1 without a task for the item, otherwise 1, even if the engine host could
// not be reached, because the timer is running by then.
int FollowSentenceScoring::StopRecordAndScore(const CString& engineKindArg, int itemId) {
  (void)engineKindArg;  // the route follows the task's category, not the caller's kind
  const auto found = tasks_.find(itemId);
  if (found == tasks_.end() || !found->second) return -1;
  TaskResourcePtr task = found->second;
  const CString engineKind = EngineUtil::CategoryEngineType(task->category, page_.services.scores);
  // Timer and waiting id are set before the hand-over: a reply that arrives while the hand-over is
  // still running would otherwise fail the id check and be dropped.
  SetTimer(page_.window, kScoreTimer, static_cast<UINT>(page_.services.scores.WaitTimes().follow), nullptr);
  waitingTaskId_ = task->id;
  sentAtMs_ = GetTickCount64();
  if (page_.services.scores.StreamScoreOn()) {
    routes_->FinishStream(page_.window, page_.textId, *task, engineKind);
    return 1;
  }
  routes_->SendDomark(page_.window, page_.title, *task, engineKind);
  return 1;
}

// Clearing the id makes further replies to the same task count as late, and the score timer must
// be gone so that it cannot end the next sentence's wait.
void FollowSentenceScoring::FinishWait() {
  KillTimer(page_.window, kScoreTimer);
  waitingTaskId_.Empty();
  if (hooks_.scoreDone) hooks_.scoreDone();
}

// Replaces the sentence's whole score row. The score fields stay at the row's defaults, and no
// recording is named in it.
void FollowSentenceScoring::StoreZeroRow(FollowSentenceInfo& s) {
  HistoryScoreRow row;
  row.PaperID = s.PaperID;
  row.SecID = s.SecID;
  row.ItemID = s.ItemID;
  row.MaxScore = s.FullScore;
  row.RecordTime = CTimeUtil::Now();
  row.HomeworkID = page_.homeworkId;
  row.SeqID = page_.seqId;
  s.Score = row;
}

// Works in two stages. A time-out on the engine host's route turns the stream route on and tries
// once more; a time-out on the stream route gives the zero row. The switch is not turned back
// here, so later sentences start on the stream route.
void FollowSentenceScoring::OnScoreTimeout() {
  KillTimer(page_.window, kScoreTimer);
  FollowSentencePtr s = CurrentSentence();
  // A timer message that was still queued when the answer came finds no waiting id and changes
  // nothing.
  if (waitingTaskId_.IsEmpty() || !s) return;
  if (!page_.services.scores.StreamScoreOn()) {
    // The engine host did not answer: the second attempt goes by the stream route.
    page_.services.scores.SetStreamScoreOn(true);
    // Has to come before the retry, which starts a new timer from the wait times.
    EngineUtil::ApplyScoreTimeouts(page_.services.scores.StreamScoreOn(), page_.services.scores.route);
    VEK_LOG(LOG_INFO, "Score time-out of task %s, scoring again by the stream route", waitingTaskId_.GetString());
    // The retry keeps the task's id, so the first result to arrive from either attempt is stored
    // and the other is dropped as late.
    if (StopRecordAndScore("RidiruVI", s->ItemID) == 1) return;
  }
  VEK_LOG(LOG_ERROR, "Score time-out of task %s, the sentence scores 0", waitingTaskId_.GetString());
  StoreZeroRow(*s);
  FinishWait();
}

// Passes a reply through a row of checks before it may change the sentence: readable, issued by
// this page, awaited now, judged, and carrying a result. Returns -1 only for unreadable text; a
// dropped reply also counts as handled and gives 1.
int FollowSentenceScoring::OnCopyData(const CString& text) {
  FollowReply reply;
  if (!ParseFollowReply(text, reply, page_.services.scores.hostWatch)) {
    if (hooks_.messageBox) hooks_.messageBox("评分失败");
    return -1;
  }
  const auto issued = issued_.find(reply.id.GetString());
  if (issued == issued_.end()) {
    // No task of this page: nothing is stored, the waiting step goes on.
    VEK_LOG(LOG_ERROR, "Reply for unknown task %s dropped", reply.id.GetString());
    if (!waitingTaskId_.IsEmpty()) FinishWait();
    return 1;
  }
  FollowSentencePtr s = CurrentSentence();
  const auto found = tasks_.find(issued->second);
  TaskResourcePtr task = found == tasks_.end() ? nullptr : found->second;
  // After a second recording the task has a new id, so the reply to the first is known here but
  // not awaited. Comparing the item ids keeps a result off the wrong sentence when the page has
  // moved on. The running wait is not touched.
  if (reply.id != waitingTaskId_ || !s || !task || task->id != reply.id || s->ItemID != task->itemId) {
    // An earlier attempt, another sentence, or a task already answered.
    VEK_LOG(LOG_ERROR, "Late reply for task %s (item %d) dropped", reply.id.GetString(), issued->second);
    return 1;
  }

  const CString paperItemType;  // follow-reading sentences have no item type
  const FollowReplyVerdict v =
      JudgeFollowReply(reply, ProgramConfigRecord::ClientSettings(page_.services.requests.config).pc_accept_reject_score,
                       task->category,
                       page_.services.scores);
  if (v.unjudged) {
    // The engine could not judge it (its host gone or stopped with the task, busy, no model):
    // the student reads why, the sentence keeps no score and its recording stays.
    VEK_LOG(LOG_ERROR, "Task %s of item %d not judged (code %d, %s): no score, the recording %s kept",
            reply.id.GetString(), s->ItemID, reply.msgCode, reply.msgStr.GetString(), task->wavPath.GetString());
    task->scored = false;
    if (hooks_.messageBox) hooks_.messageBox(ScoreErrorText(reply.msgCode));
    FinishWait();
    return 1;
  }
  if (!v.stores) {
    // A notice without a result: the wait goes on until the result or the time-out.
    VEK_LOG(LOG_INFO, "Reply %s of task %s stores nothing", reply.task.GetString(), reply.id.GetString());
    return 1;
  }
  CString memo;
  if (v.engineError) {
    memo.Format("paperitem_id:%s, paperitem_type:%s, taskid: %s, Error:Engine return error code %d, err msg %s",
                s->Publishid.GetString(), paperItemType.GetString(), reply.id.GetString(), reply.msgCode,
                reply.msgStr.GetString());
    VEK_LOG(LOG_ERROR, "%s", memo.GetString());
  } else {
    memo.Format("paperitem_id:%s, paperitem_type:%s, Score:%.2lf", s->Publishid.GetString(),
                paperItemType.GetString(), v.engineScore);
    VEK_LOG(LOG_INFO, "%s", memo.GetString());
    if (v.withDetail) s->ResultXml = reply.resultXml;
  }
  // Written for scores and engine errors alike; unjudged replies and notices have returned before
  // this point.
  MarkLogRow log;
  log.RecordStatus = 1;
  log.UploadStatus = 1;
  log.UploadFileID = 0;
  log.MarkCount = 1;
  log.PointCount = 1;
  log.ResultStatus = v.markLogResult;
  // Milliseconds since the last hand-over, so after a retry the first attempt's time is not
  // included.
  log.UseTime = static_cast<int>(GetTickCount64() - sentAtMs_);
  log.System = 4;
  // An engine error can get here under another task name; its log row then has no mark type.
  log.MarkType = LowerCopy(reply.task) == "resultmark" ? reply.category : CString();
  log.Memo = memo;
  log.IsHandled = 0;
  CMarkLogTable::saveLog(log, page_.textId, page_.services.scores.Version());

  const double engineScore = v.engineScore;
  const ScoreResultDetail& detail = v.detail;
  const bool withDetail = v.withDetail;
  task->scored = true;
  // Scales the engine's 0 to 5 to the sentence's full score: 3.5 with a full score of 10 gives 7.
  task->point = Round2(task->fullScore * engineScore / 5);
  HistoryScoreRow row;
  row.PaperID = task->paperId;
  row.SecID = task->sectionId;
  row.ItemID = task->itemId;
  row.MaxScore = task->fullScore;
  row.Score = task->point;
  row.EngineScore = engineScore;
  // Without parsed XML the dimension scores and the word list keep the row's defaults.
  if (withDetail) {
    row.Accuracy = Round2(detail.accuracyScore);
    row.Fluency = Round2(detail.fluencyScore);
    row.Integrity = Round2(detail.integrityScore);
    row.StandardScore = Round2(detail.standardScore);
    row.SyllAccentScore = Round2(detail.accentScore);
    row.WordList = detail.wordScores;
  }
  row.RecordFile = task->recordFile;
  // The assignment below replaces the whole row, including the path StartSentenceRecording had put
  // here, so it is set again.
  row.Reserved2 = task->wavPath;
  row.RecordFileUrl = reply.wavUrl;
  row.XMLFileUrl = reply.xmlUrl;
  row.IsRecordDownload = 0;
  row.IsXmlDownload = 0;
  row.RecordTime = CTimeUtil::Now();
  row.HomeworkID = page_.homeworkId;
  row.WindowText1 = page_.requestText;
  // The engine's value before adjustment, kept beside the adjusted EngineScore.
  row.RawEngineScore = reply.resultFs;
  row.SeqID = page_.seqId;
  s->Score = row;
  const CString xmlPath = ResultXmlPath(task->recordFile);
  if (!xmlPath.IsEmpty()) CFileUtil::SaveResultXml(xmlPath, reply.resultXml);
  // Comes last because it reports the sentence as done: the row and the XML file have to be in
  // place when the page goes on.
  FinishWait();
  return 1;
}
