// The essay window's pool job: submit and mark (action 1) and the score refresh after a mark
// (action 2). It works only on its run record and the stores; the window applies the results.

#include "client/core/item_text.h"
#include "client/core/log.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/string_util.h"
#include "client/core/time_util.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/essay_table.h"
#include "client/db/homework_list.h"
#include "client/db/resource_rows.h"
#include "client/db/tbl_opr.h"
#include "client/practice/Essay/essay_prac_frame.h"
#include "client/server/essay_req.h"
#include "client/server/wrongbook_util.h"
#include "platform/win/clock.h"
#include "platform/win/window.h"

namespace {

// The one service code that SubmitAndMark turns into -1000; Run then posts WM_HOMEWORK_EXPIRED for
// it.
constexpr int kLoginRefused = 91007;

// The request type and id by variant: 0 homework, 1 read-write exam, 3 free practice.
void EssayTypeOf(const EssayPracParam& p, int& type, CString& id) {
  // Any Mode other than 0 and 1 falls through to type 3, whose id is cleared because free practice
  // belongs to no homework or exam.
  if (p.Mode == 0) {
    type = 0;
    id = p.HomeworkID;
  } else if (p.Mode == 1) {
    type = 1;
    id = p.ExamID;
  } else {
    type = 3;
    id.Empty();
  }
}

// Stores a homework essay's mark; the stored sequence id is the run's.
void ApplyHomeworkResult(EssayRun& run, double point, double average, double total) {
  // RefreshScore sets run.SeqID and run.MaxScore before calling this, since both are read here.
  // The draft is emptied and the sequence id stored for every homework, but the essay's score row
  // is written only for homework type 2.
  const EssayPracParam& p = run.param;
  EssayTbl::UpdateExDraft(EssayTbl::kHomeworkTable, p.HomeworkID, p.EssayID, "", "");
  if (HomeworkList::GetHomeworkType(p.HomeworkID) == 2) {
    EssayTbl::UpdateExScore(EssayTbl::kHomeworkTable, p.HomeworkID, p.EssayID, static_cast<float>(run.MaxScore),
                            static_cast<float>(average), static_cast<float>(point));
  }
  EssayTbl::UpdateExSeqID(EssayTbl::kHomeworkTable, p.HomeworkID, p.EssayID, run.SeqID);
  HomeworkList::SaveSeqID(p.HomeworkID, run.SeqID);
  CTblOpr::updatePaperPoints("", p.HomeworkID, point, total, average, 100, true);
}

// Returns 0 for a pass, -4 for a stored mark below 60 % of the maximum, -3 for a content mismatch,
// -1000 for a refused login, -1 when recognition, time or attempts run out, or the nonzero result
// of Mark. The stores and run.marked change only once CheckMark has returned 0.
int SubmitAndMark(EssayRun& run) {
  const EssayPracParam& p = run.param;
  int code = -1;
  // Recognition goes by the homework id, not by Mode, so an exam run without one is sent as 3 here
  // although EssayTypeOf gives it type 1.
  const bool homework = IsNonZeroText(p.HomeworkID);
  const CString seq = EssayReq::Recognize(run.requests, homework ? 0 : 3, p.HomeworkID);
  // Without a sequence id there is nothing to mark against, so the run ends with -1 before the
  // loop starts.
  if (seq.IsEmpty()) return code;
  const CString text = essay_job::Paragraphs(run.text);
  const std::int64_t start = static_cast<std::int64_t>(CTimeUtil::GetTickMs(false));
  const std::uint64_t startMs = win::CurrentClock().NowMs();
  int attempts = 0;
  int r = -1;
  while (true) {
    // Whole seconds, rounded down. The limit is tested only between rounds, so a request already
    // under way is not cut short by it.
    const std::int64_t elapsed = static_cast<std::int64_t>((win::CurrentClock().NowMs() - startMs) / 1000);
    if (elapsed > essay_job::kMarkSeconds) {
      VEK_LOG(LOG_ERROR, "essay mark fail, timeout (300s) essay_id:%s", p.EssayID.GetString());
      code = -1;
      break;
    }
    // Counting before the test allows exactly kMarkAttempts rounds; the round after them gives up.
    if (++attempts > essay_job::kMarkAttempts) {
      VEK_LOG(LOG_ERROR, "essay mark fail, exceed retry, essay_id:%s", p.EssayID.GetString());
      code = -1;
      break;
    }
    int type = 3;
    CString id;
    EssayTypeOf(p, type, id);
    // The resource: the homework's, else the account's current resource id (never the login token).
    const CString resource =
        p.Mode == 0 ? HomeworkList::GetResID(p.HomeworkID) : ResourceRows::Of(run.requests).GetCurrentUserInfo().ResID;
    try {
      r = EssayReq::Mark(run.requests, type, id, p.EssayID, "", text, seq, p.NeedMark);
    } catch (int serviceCode) {
      if (serviceCode == kLoginRefused) return -1000;
    }
    // A refusal by Mark is final and its code becomes the run's code. Only an unsuccessful
    // CheckMark leads to another round, which sends the same text and sequence id again.
    if (r != 0) {
      code = r;
      break;
    }
    double score = 100.0;
    CString data, msg;
    const int q = EssayReq::CheckMark(seq, start, data, msg, score,
                                      run.requests.config != nullptr ? run.requests.config->Get() : ProgramConfig());
    if (q == -3) {
      VEK_LOG(LOG_ERROR, "essay mark fail, essay_id:%s, content mismatch msg=%s", p.EssayID.GetString(),
              msg.GetString());
      // The service's message is converted from UTF-8 and kept on the run record, because this job
      // does not touch the window itself.
      run.mismatchMsg = CStringUtil::Utf8ToAnsiString(msg.GetString());
      code = -3;
      break;
    }
    if (q != 0) {
      VEK_LOG(LOG_WARNING, "essay mark fail, retry=%d, essay_id:%s", attempts, p.EssayID.GetString());
      continue;
    }
    VEK_LOG(LOG_INFO, "essay mark success, essay_id:%s, seq_id=%s", p.EssayID.GetString(), data.GetString());
    run.SeqID = data;
    run.Point = score;
    run.marked = true;
    HomeworkList::UpdatePoint(p.HomeworkID, score);
    // With no maximum there is no ratio: the point is stored alone and the mark counts as passed.
    const bool haveMax = p.MaxScore > 0.0;
    const float ratio = haveMax ? static_cast<float>(score / p.MaxScore) : 0.0f;
    if (haveMax) {
      EssayTbl::UpdatePoint(p.EssayID, ratio, static_cast<float>(score));
    } else {
      EssayRow row;
      EssayTbl::GetEssay(p.EssayID, row);
      EssayTbl::UpdatePoint(p.EssayID, static_cast<float>(row.AvgPoint), static_cast<float>(score));
    }
    msgpayload::PostText<WM_ESSAY_MARKED>(run.window, data.str(), 0);  // freed here when the window is gone
    CString message;
    int correct = 0;
    WrongbookUtil::UpdateMistake(run.requests, message, correct, "", "", p.HomeworkID, 2, "", resource, p.ExamID, p.EssayID, "");
    // The low-score code comes after all stores are updated, so -4 still means a saved mark. A
    // score of 11 out of 20 gives 0.55 and -4; 12 out of 20 gives 0.6 and 0.
    code = haveMax && ratio < 0.6f ? -4 : 0;
    break;
  }
  return code;
}

void RefreshScore(EssayRun& run) {
  const EssayPracParam& p = run.param;
  // Set before any branch, because ApplyHomeworkResult reads both from the run. The maximum is
  // replaced below when the history supplies one.
  run.SeqID = p.SeqID;
  run.MaxScore = p.MaxScore;
  // Homework type 3 asks for no history: the draft is cleared, the sequence id stored and the
  // points written as zero, while scoresFetched is left as it was.
  if (p.HomeworkType == 3) {
    ApplyHomeworkResult(run, 0.0, 0.0, 0.0);
    return;
  }
  int type = 3;
  CString id;
  EssayTypeOf(p, type, id);
  // An empty history counts as not ready yet and is asked for again, up to kHistoryTries times.
  // The pause falls between tries, so none follows the last one.
  for (int tries = 0;;) {
    const std::vector<EssayHistoryItem> list = EssayReq::GetHistory(run.requests, type, id, p.EssayID, p.SeqID);
    if (!list.empty()) {
      // Only the first history entry is used, whatever else the list holds.
      const EssayHistoryItem& item = list.front();
      run.Point = item.Point;
      run.AvgPoint = item.AvgPoint;
      run.MaxScore = item.TotalPoint;
      run.scoresFetched = true;  // the window empties its box
      if (type == 3) {
        EssayTbl::UpdateDraft(p.EssayID, "");
        EssayTbl::UpdatePoint(p.EssayID, item.AvgPoint, item.Point);
        EssayTbl::UpdateSeqID(p.EssayID, item.SeqID);
        // Posted after the table updates, because the essay list answers this message by reading
        // the row again.
        msgpayload::Post<WM_ESSAY_ITEM>(run.openers.MainWindow(),
                                        std::make_unique<MainWndTwoTexts>(MainWndTwoTexts{p.EssayID, CString()}));
      } else if (type == 0) {
        ApplyHomeworkResult(run, item.Point, item.AvgPoint, item.TotalPoint);
      } else if (type == 1) {
        EssayTbl::UpdateExDraft(EssayTbl::kExamTable, p.ExamID, p.EssayID, "", "");
        EssayTbl::UpdateExScore(EssayTbl::kExamTable, p.ExamID, p.EssayID, item.TotalPoint, item.AvgPoint,
                                item.Point);
        EssayTbl::UpdateExSeqID(EssayTbl::kExamTable, p.ExamID, p.EssayID, item.SeqID);
      }
      return;
    }
    if (++tries >= essay_job::kHistoryTries) {
      VEK_LOG(LOG_ERROR, "Refresh essay score fail");
      return;
    }
    VEK_LOG(LOG_WARNING, "Refresh essay score, retry=%d", tries);
    const int pauseMs = run.historyPauseMs;
    if (pauseMs > 0) win::CurrentClock().SleepMs(static_cast<DWORD>(pauseMs));
  }
}

}  // namespace

namespace essay_job {

// Each line break, whether "\r\n", "\r" or "\n", closes one paragraph and opens the next.
// "a\r\nb\n\nc" becomes "<P>a</P><P>b</P><P></P><P>c</P>", and an empty text becomes "<P></P>".
CString Paragraphs(const CString& text) {
  std::string s = text.GetString();
  std::string out = "<P>";
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' || s[i] == '\n') {
      out += "</P><P>";
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      out += s[i];
    }
  }
  out += "</P>";
  return CString(out.c_str());
}

int Run(EssayRun& run) {
  if (run.action == 1) {
    run.code = SubmitAndMark(run);
  } else if (run.action == 2) {
    RefreshScore(run);
    run.code = 0;
  } else {
    // An unknown action leaves the code untouched and does not close the loading window; the run
    // is only flagged as finished.
    run.finished.store(true);
    return run.code;
  }
  // The results are complete before the loading window hands the code to the window.
  run.finished.store(true);
  run.openers.CloseLoading(run.code);
  if (run.code == -1000) msgpayload::Post<WM_HOMEWORK_EXPIRED>(run.openers.MainWindow());
  return run.code;
}

}  // namespace essay_job
