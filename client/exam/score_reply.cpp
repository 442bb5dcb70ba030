/*
 * Turns a scorer's JSON reply into a stored score and updated window counters. HandleScoreReply
 * parses the text, finds the section, refuses a task already scored, has the reply judged and logs
 * the attempt; then it marks the task failed or builds its row and stores it. A task becomes
 * scored once its row is stored, and the completion test reads the counters last. The policy can
 * replace single steps, such as judging or storing, while their order stays. The other functions
 * lend the log, the store and the toasts to windows that handle replies themselves, and find out
 * why an answer was refused.
 */
#include "client/exam/score_reply.h"

#include <cJSON.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>

#include "client/core/app_paths.h"
#include "client/core/json_value.h"
#include "client/core/local_files.h"
#include "client/core/log.h"
#include "client/core/time_util.h"
#include "client/core/window_openers_front.h"
#include "client/db/base_opr.h"
#include "client/db/log_tables.h"
#include "client/db/paper_tables.h"
#include "client/db/practice_item_info.h"
#include "client/db/resource_rows.h"
#include "client/db/resource_tables.h"
#include "client/db/score_tables.h"
#include "client/db/tbl_opr.h"
#include "client/paper/paper_util.h"
#include "client/scoring/engine_host_watch.h"
#include "client/scoring/engine_util.h"
#include "client/scoring/score_error_text.h"
#include "client/scoring/task_resource.h"
#include "client/server/ali_oss.h"
#include "client/ui/item_cursor.h"

namespace {

// A null object or a missing member gives an empty text, so callers need no checks of their own.
// Without "content", for example, the texts stay empty and msgCode becomes atoi("") = 0.
CString Text(const cJSON* object, const char* name) {
  const cJSON* item = object ? cJSON_GetObjectItemCaseSensitive(object, name) : nullptr;
  if (!item) return CString();
  if (cJSON_IsString(item) && item->valuestring) return CString(item->valuestring);
  return jsonvalue::ToString(item);
}

bool Within(double value, double low, double high) { return value > low && value < high; }

double Round2(double value) { return AdjustAndRoundScore(value, 2, false, 0, 0); }

// The version and the last engine task's time are the score services'.
void WriteMarkLog(const CString& pubNo, int resultStatus, const CString& markType, const CString& memo,
                  const JobServices::Scores& scores, int useTimeMs = -1) {
  MarkLogRow row;
  row.RecordStatus = 1;
  row.UploadStatus = 1;
  row.UploadFileID = 0;
  row.MarkCount = 1;
  row.PointCount = 1;
  row.ResultStatus = resultStatus;
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // A negative useTimeMs means not given, while 0 is a real time. The fallback counts whole
  // seconds, so three seconds since the last task give 3000.
  row.UseTime = useTimeMs >= 0 ? useTimeMs : static_cast<int>((now - scores.LastTaskTime()) * 1000);
  row.System = 4;
  row.MarkType = markType;
  row.Memo = memo;
  row.IsHandled = 0;
  CMarkLogTable::saveLog(row, pubNo, scores.Version());
}

// Saves the row first and queues its upload last, so a refused row is never uploaded. The row is
// changed in place on the way.
bool DefaultStore(const ScoreReplyPolicy& policy, PracticeItemInfo& section, HistoryScoreRow& row) {
  // Tested before the save: the upload below dereferences the keeper, and a later test would leave
  // a saved row without its upload.
  if (policy.homeworkTime == nullptr) {
    VEK_LOG(LOG_ERROR, "score reply: no homework use-time keeper for the upload row, nothing stored");
    return false;
  }
  if (CTblOpr::saveItemScore(row, policy.moduleName, policy.wrongbookFlag, policy.tables.HomeworkTables()) == CBaseOpr::kFailed) return false;
  // Set after the save, so the mistake reaches the stored hook and the upload record but not
  // saveItemScore.
  if (!policy.mistakeId.IsEmpty()) row.MistakeID = policy.mistakeId;
  if (policy.stored) policy.stored(section, row);
  CAliOSS uploads(policy.requests);
  uploads.InsertRecord(*policy.homeworkTime, &section, row.RecordFile, &row, false);
  return true;
}

}  // namespace

bool ParseScoreReply(const CString& text, ScoreReply& out, EngineHostWatch* watch) {
  // The unique_ptr frees the whole tree on every return. The texts in out are CString objects of
  // their own and outlive it.
  std::unique_ptr<cJSON, decltype(&cJSON_Delete)> root(cJSON_Parse(text.GetString()), cJSON_Delete);
  if (!root || !cJSON_IsObject(root.get())) return false;
  // Clears what an earlier reply left in out. It comes after the JSON test, so a text that does
  // not parse leaves out untouched.
  out = ScoreReply{};
  out.id = Text(root.get(), "id");
  out.sender = Text(root.get(), "sender");
  out.task = Text(root.get(), "task");
  const cJSON* content = cJSON_GetObjectItemCaseSensitive(root.get(), "content");
  out.msgCode = std::atoi(Text(content, "msgcode").GetString());
  out.msgStr = Text(content, "msgstr");
  out.category = Text(content, "category");
  out.resultXml = Text(content, "resultxml");
  out.resultFs = Text(content, "resultfs");
  out.wavUrl = Text(content, "wav_url");
  out.xmlUrl = Text(content, "xml_url");
  // A reply read: the engine host's task is answered and no longer watched.
  if (out.task == "resultmark" && watch != nullptr) watch->Answered(out.id);
  return true;
}

bool IsResultCode(int code) { return code == 0 || code == 28707 || IsRejectCode(code); }
bool IsRejectCode(int code) {
  return code == 28673 || code == 28676 || code == 28678 || code == 28680 || code == 28690;
}
bool IsFailedCode(int code) {
  // 8207 and 1282: the engine could not judge the answer (busy, or its speech model unavailable);
  // the host's end with the task (EngineHostWatch): the task keeps its recording for the retry
  // rather than a 0.
  return code == 17 || code == 28682 || code == 28684 || code == 28693 || code == 100010114 || code == INT_MIN ||
         code == 8207 || code == 1282 || code == EngineHostWatch::kHostLostCode;
}

// An engine error comes back handled with score 0, before any XML is parsed. A reply that is no
// "resultmark" stays unhandled, so the handler neither logs a score nor stores a row for it.
ScoreVerdict JudgeReply(const ScoreReply& reply, double rejectThreshold, const CString& paperType,
                        const JobServices::Scores& scores) {
  ScoreVerdict v;
  if (!IsResultCode(reply.msgCode)) {
    v.engineError = true;
    v.handled = true;
    v.score = 0;
    return v;
  }
  if (reply.task != "resultmark") return v;
  ScoreResultDetail detail;
  CPaperUtil::ParseResult(CString(), reply.resultXml, reply.category, detail, CString(), std::u16string(),
                          scores.adjustWordScores);
  const double raw = std::atof(reply.resultFs.GetString());
  const bool rejectCategory = reply.category == "read_chapter" || reply.category == "read_sentence";
  // All three conditions must hold. With a threshold of 1, a "read_sentence" answer with raw 0.8
  // and code 28673 is rejected and scores 0; with raw 1.2 and the same code it keeps its adjusted
  // score. Other categories are never rejected here, however low they score.
  if (raw < rejectThreshold && rejectCategory && (detail.isRejected || IsRejectCode(reply.msgCode))) {
    v.rejected = true;
    v.score = 0;
  } else {
    v.score = scores.AdjustedScore(CString(), paperType, reply.category, raw);
    // Copied only on this branch, so a rejected verdict carries an empty detail.
    v.detail = detail;
  }
  v.score = Round2(v.score);
  v.handled = true;
  return v;
}

// A full score of 2 and a score of 4 pass 2 × 4 / 5 = 1.6 on to the rounding.
double TaskPoint(double fullScore, double score, int rateScale) {
  return AdjustAndRoundScore(fullScore * score / 5, 2, true, fullScore, rateScale);
}

// Open choice answers or a window that is not waiting give 1 whatever the spoken counts say. Of 5
// spoken answers, 4 scored and 1 failed give -1, while 4 scored and none failed give 1. With no
// spoken answers at all, 0 equals 0 and the result is 0.
int CompletionParam(int scored, int failed, int total, bool waiting, int choiceDone, int choiceTotal) {
  if (!waiting || choiceDone != choiceTotal) return 1;
  if (scored == total) return 0;
  if (scored + failed == total && failed > 0) return -1;
  return 1;
}

ScoreReplyOutcome HandleScoreReply(const CString& text, const ScoreReplyPolicy& policy, ScoreReplyState& state) {
  ScoreReplyOutcome out;
  ScoreReply reply;
  // Parsing also tells the host watch that the task is answered, so this happens even for a reply
  // refused further down.
  if (!ParseScoreReply(text, reply, policy.scores.hostWatch)) {
    out.result = -1;
    out.badText = true;
    return out;
  }
  const int sectionCount = static_cast<int>(state.sections.size());
  const int n = state.currentSectionOnly ? 1 : EngineUtil::GetTaskIndex(reply.id);
  // The range is tested before the index is used, and an empty slot in sections is refused like a
  // position out of range.
  if (n < 1 || n > sectionCount || !state.sections[n - 1]) {
    out.result = -1;
    return out;
  }
  PracticeItemInfo& section = *state.sections[n - 1];
  for (auto& [itemId, task] : section.Tasks) {
    if (!task || task->id != reply.id) continue;
    // Refusing here keeps a repeated reply from being logged, stored or counted twice. A task that
    // failed earlier is not marked scored, so the reply to its retry passes.
    if (task->scored) {
      VEK_LOG(LOG_ERROR, "Duplicate score task %s", reply.id.GetString());
      out.result = -1;
      return out;
    }
    ItemRow item;
    CItemTable::getItemRowByID(task->itemId, item);
    // An item without a PublishID leaves the earlier paperItemId in place, and the memos below use
    // that one.
    if (!item.PublishID.IsEmpty()) state.paperItemId = item.PublishID;
  }

  const ScoreVerdict v = policy.judge
                             ? policy.judge(reply)
                             : JudgeReply(reply, state.rejectThreshold, CResourceDetailTable::getPaperType(state.pubNo),
                                          policy.scores);
  if (v.engineError) {
    CString memo;
    memo.Format(policy.blankAfterTaskId
                    ? "paperitem_id:%s, paperitem_type:%s, taskid: %s, Error:Engine return error code %d, err msg %s"
                    : "paperitem_id:%s, paperitem_type:%s, taskid:%s, Error:Engine return error code %d, err msg %s",
                state.paperItemId.GetString(), state.paperItemType.GetString(), reply.id.GetString(), reply.msgCode,
                reply.msgStr.GetString());
    VEK_LOG(LOG_ERROR, "%s", memo.GetString());
    CString lower = reply.task;
    lower.MakeLower();
    // The mark type is filled only for a "resultmark" reply, compared here without regard to case.
    WriteMarkLog(state.pubNo, policy.errorStatus ? policy.errorStatus(reply.msgCode) : -3,
                 lower == "resultmark" ? reply.category : CString(), memo, policy.scores);
    // A verdict a window's own rule counts as an error (the special training's) is its business.
    if (!IsResultCode(reply.msgCode)) out.errorText = ScoreErrorText(reply.msgCode);
  } else if (v.handled) {
    CString memo;
    memo.Format("paperitem_id:%s, paperitem_type:%s, Score:%.2f", state.paperItemId.GetString(),
                state.paperItemType.GetString(), v.score);
    // Status 0 marks a zero score and 1 any other. The narrow range stands in for an exact
    // comparison of doubles; the default judge rounds to two decimals, so its smallest score above
    // zero, 0.01, lies well outside.
    WriteMarkLog(state.pubNo, Within(v.score, -0.0000001, 0.000001) ? 0 : 1, reply.category, memo,
                 policy.scores);
  }

  if (v.handled) {
    for (auto& [itemId, task] : section.Tasks) {
      if (!task || task->id != reply.id) continue;
      // An answer the engine could not judge is never stored as 0, whatever the window: the
      // task keeps its recording for the retry or a new recording.
      const bool unjudged = IsUnjudgedCode(reply.msgCode);
      // The task is counted as failed and left unscored, with no row written. An engine error that
      // passes this test goes on with the score 0 and is stored as 0 points.
      if (unjudged || (policy.failedCodes && IsFailedCode(reply.msgCode))) {
        state.failed += 1;
        task->errorCode = reply.msgCode;
        out.unjudged = unjudged;
        break;
      }
      const int rateScale = ResourceRows::Of(policy.scores.requests).GetCurrentUserInfo().rate_scale;
      task->point =
          policy.plainPoints ? Round2(task->fullScore * v.score / 5) : TaskPoint(task->fullScore, v.score, rateScale);
      HistoryScoreRow row;
      row.PaperID = task->paperId;
      row.SecID = task->sectionId;
      row.ItemID = task->itemId;
      row.Score = task->point;
      row.EngineScore = v.score;
      row.MaxScore = task->fullScore;
      // A rejected answer keeps the row's initial sub-scores and word list, as its verdict has no
      // detail to copy.
      const bool detail = !v.rejected && v.withDetail;
      if (detail) {
        row.Integrity = Round2(v.detail.integrityScore);
        row.Fluency = Round2(v.detail.fluencyScore);
        row.Accuracy = Round2(v.detail.accuracyScore);
        row.StandardScore = Round2(v.detail.standardScore);
        row.WordList = v.detail.wordScores;
      }
      row.RecordFile = task->recordFile;
      row.RecordTime = CTimeUtil::Now();
      row.RecordFileUrl = reply.wavUrl;
      row.XMLFileUrl = reply.xmlUrl;
      // The engine's own number, before rejection and adjustment: a rejected 0.8 is stored as
      // EngineScore 0 and RawEngineScore 0.8.
      row.RawEngineScore = std::atof(reply.resultFs.GetString());
      row.HomeworkID = state.homeworkId;
      row.WindowFlag = state.redo ? 1 : 0;
      row.WindowText3 = v.detail.extraText;
      // Unlike the sub-scores, the XML is kept for a rejected answer too.
      if (v.withDetail) row.ResultXml = reply.resultXml;
      // Must stay ahead of the store: a hook that resets the paper would otherwise run with the
      // new row already written.
      if (policy.beforeStore) policy.beforeStore(*task);
      const bool stored = policy.store ? policy.store(section, *task, row) : DefaultStore(policy, section, row);
      if (!stored) {
        // The database refused the row: the answer stays unscored (its recording kept) for the
        // window's retry, which sends it again; with failed codes it counts as failed, so the
        // retry is offered as soon as every task has answered.
        VEK_LOG(LOG_ERROR, "Score of task %s not stored", reply.id.GetString());
        // AnsweredWithUnjudged looks for this code, so the task counts there as answered although
        // it has no score.
        task->errorCode = kScoreNotStored;
        if (policy.failedCodes) state.failed += 1;
        out.notStored = true;
        break;
      }
      // Set only after the store succeeded. Set earlier, it would make the duplicate test above
      // refuse the reply to a retry of a row that was not stored.
      task->scored = true;
      if (v.withDetail && (!v.rejected || policy.keepResultXmlWhenRejected)) section.ResultXml = reply.resultXml;
      state.scored += 1;
      VEK_LOG(LOG_INFO, "Completed Task: %d, Total Task: %d", state.scored, state.voiceTotal);
      break;
    }
  }
  VEK_LOG(LOG_INFO, "Completed Task: %d, Total Task: %d, is loading=%d", state.scored, state.voiceTotal,
          state.waiting ? 1 : 0);
  // Worked out for every reply that gets this far, even one that changed no counter.
  out.completion =
      CompletionParam(state.scored, state.failed, state.voiceTotal, state.waiting, state.choiceDone, state.choiceTotal);
  if (out.completion == 0) {
    VEK_LOG(LOG_INFO, "Paper [%s] Show result on copy data receive all task, total task : %d", state.pubNo.GetString(),
            state.voiceTotal);
  } else if (out.completion == -1) {
    VEK_LOG(LOG_INFO, "Paper [%s] Show retry on copy data receive all task, total task: %d, comp:%d, failed:%d",
            state.pubNo.GetString(), state.voiceTotal, state.scored, state.failed);
  }
  return out;
}

// With three tasks, two scored and one holding kScoreNotStored, the result is true; with all three
// scored it is false. A task still out, or failed with a code outside the two tests, is in neither
// count and keeps the result false.
bool AnsweredWithUnjudged(const PracticeItemInfo& section) {
  int scored = 0;
  int unjudged = 0;
  for (const auto& [itemId, task] : section.Tasks) {
    if (!task) continue;
    scored += task->scored ? 1 : 0;
    unjudged += !task->scored && (IsUnjudgedCode(task->errorCode) || task->errorCode == kScoreNotStored) ? 1 : 0;
  }
  // Null tasks are skipped above but included in size(), so a section holding one gives false.
  return unjudged > 0 && scored + unjudged == static_cast<int>(section.Tasks.size());
}

void ScoreReplyMarkLog(const CString& pubNo, int resultStatus, const CString& markType, const CString& memo,
                       const JobServices::Scores& scores, int useTimeMs) {
  WriteMarkLog(pubNo, resultStatus, markType, memo, scores, useTimeMs);
}

// Goes straight to the default store; policy.store is not asked, so a custom store can call this
// without calling itself.
bool ScoreReplyStore(const ScoreReplyPolicy& policy, PracticeItemInfo& section, HistoryScoreRow& row) {
  return DefaultStore(policy, section, row);
}

void ShowScoreNotStored(const WindowOpeners& openers, HWND window) {
  openers.ShowWarning(window, 0, kScoreNotStoredText, 3000, 0, 100);
}

CString RefusalText(const CString& resultXml, const CString& recordFile) {
  CString path;
  // The file is looked for only when no text is given, so a result text always wins over the
  // stored one.
  if (resultXml.IsEmpty() && !recordFile.IsEmpty()) {
    path = CAliOSS::XmlFolderPath(AppPaths::GetFileTitleFromPath(recordFile) + ".xml");
    if (!LocalFiles::FileExists(path)) return CString();
  }
  if (resultXml.IsEmpty() && path.IsEmpty()) return CString();
  int exception = 0;
  bool rejected = false;
  double total = 0;
  // A result that cannot be read gives no reason rather than a wrong one.
  if (EngineUtil::ParseResultXmlScore(resultXml, path, exception, rejected, total) != 0) return CString();
  // Tested before the rejected flag, so an answer that is both silent and rejected gets the volume
  // message.
  if (exception == 28673) return "音量太小!";
  if (rejected || exception == 28676) return "请正常朗读!";
  return CString();
}

// Both toasts can follow one reply: an engine error scored as 0 sets errorText, and the database
// may then refuse that row.
void ShowScoreReplyNotes(const WindowOpeners& openers, HWND window, const ScoreReplyOutcome& outcome) {
  if (outcome.notStored) ShowScoreNotStored(openers, window);
  if (!outcome.errorText.IsEmpty()) openers.ShowWarning(window, 0, outcome.errorText.str(), 3000, 0, 100);
}
