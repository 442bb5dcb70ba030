// The homework home page's buttons: which button text and state a homework shows, the rules
// that allow or refuse a start, continuation, redo or correction, and the hand-over of the chosen
// work to the main window (1177), which opens the module's window and starts the use timing.
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "client/core/frame_state.h"
#include "client/core/log.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/module_names.h"
#include "client/core/string_util.h"
#include "client/core/window_messages.h"
#include "client/db/homework_item_db.h"
#include "client/db/homework_practice_state.h"
#include "client/db/resource_tables.h"
#include "client/db/resource_util.h"
#include "client/db/set_column_table.h"
#include "client/db/tbl_opr.h"
#include "client/db/upload_tables.h"
#include "client/mainframe/homework_wnd_controller.h"
#include "client/paper/paper_util.h"
#include "client/practice/homework/homework_home_page.h"
#include "client/practice/homework/homework_jobs.h"
#include "client/score_sync/score_utils.h"
#include "client/server/tips_records.h"

using namespace DuiLib;

namespace {

constexpr const char* kClosed = "作业已截止, 不能进行练习";
constexpr const char* kOnceOnly = "{p 10}{g 1}该作业老师设置了只能完成一次\n请认真练习{/g}{/p}";
constexpr const char* kLateOnce = "{p 10}{g 1}补交机会只有一次，完成后将不能再练习\n请认真完成{/g}{/p}";
constexpr const char* kGradedReading = "{p 10}{g 1}分级阅读作业不支持在电脑端练习\n请在手机端查看练习{/g}{/p}";
constexpr const char* kSyncFailed = "试题信息同步失败, 请重试";

// Compares the whole text without regard to case, so "btnfix" matches "BtnFix" but "12" does not
// match "127".
bool Is(const CString& value, const char* text) { return ::strcasecmp(value.GetString(), text) == 0; }

bool OneOf(const CString& value, std::initializer_list<const char*> texts) {
  for (const char* text : texts) {
    if (Is(value, text)) return true;
  }
  return false;
}

// Runs a feed of the homework page on the pool under the openers' loading window: its answer, -1
// without a feed.
template <class Feed, class... Args>
int RunFeed(const Feed& feed, HWND owner, const WindowOpeners& openers, Args... args) {
  // The callers treat any answer but 0 as a failed synchronisation, so a feed that was not
  // installed stops the opening just as a failed one does.
  if (!feed) return -1;
  // The feed and its arguments are captured by value because the job runs on the pool, away from
  // this call's stack.
  auto work = [feed, args...] { return feed(args...); };
  if (!homework_jobs::PostClosingLoading("homework preparation", work, openers)) return -1;
  return openers.ShowLoading(owner, 0, 0);
}

}  // namespace

// ---- the buttons ------------------------------------------------------------------------------

HomeworkButtons CHomeworkHomePageFrame::ComputeButtons(const HomeworkButtonState& s) {
  // Each rule sets at most one of the practise and disabled texts. The order decides: offline
  // beats a closed homework, which beats the class check, which beats the handed-in rules. The
  // completion is a percentage compared with small margins instead of exactly with 0 and 100.
  const tag_HomeworkItem& h = s.record;
  const CString& cat = s.categoryWord;
  const CString suffix = h.Exam == 1 ? " (限完成一次)" : "";
  const CString unsubmitted = h.Exam == 1 ? " (限完成一次 未提交)" : "(未提交)";
  const double c = s.completion;
  // Counts whole read-throughs. With PractiseCount 3 and CompleteCount 1 reads are left; with
  // PractiseCount 1 this is false whatever the count.
  const bool readsLeft = h.PractiseCount >= 2 && h.CompleteCount < h.PractiseCount;
  HomeworkButtons b;
  // The redo text is set up front even when the button stays hidden; the rules below only switch
  // its visibility.
  b.rePractice = ("重新" + cat + suffix).str();
  // Text and visibility are set together here. A rule that assigns b.practice directly leaves the
  // button hidden.
  auto practice = [&b](const CString& text) {
    b.practice = text.str();
    b.practiceShown = true;
  };
  auto disabled = [&b](const char* text) {
    b.disabled = text;
    b.disabledShown = true;
  };

  if (h.Offline == 1) {
    disabled("作业内容已下线");
  } else if (h.Status == 2) {
    if (h.AllowOvertime == 1) {
      CString text;
      // Next to no completion counts as not begun. Otherwise the percentage is rounded for the
      // text, so 45.6 gives "继续补交46%".
      if (c < 1e-9) {
        text = "补交作业";
      } else {
        text.Format("继续补交%.0f%%", c);
      }
      practice(text);
    } else {
      disabled("作业已经截止");
    }
  } else if ((h.Operation & 2) == 0) {
    disabled("该作业不属于您所在班级");
  } else if (h.Status == 1) {
    const bool notFull = !(c > 99.9999);
    // Must come before the plain Expire test, which would otherwise catch a homework handed in
    // late and give it the ordinary closing text.
    if (h.Overtime == 1 && h.Expire == 1) {
      disabled("作业已经补交");
    } else if (h.Expire == 1) {
      disabled(s.passed ? "作业已完成" : "作业已截止");
    } else if (h.Exam == 1 || s.wrongbook || s.holiday) {
      disabled(s.wrongbook || s.holiday ? "作业已完成" : "作业只能完成一次");
      // The call above has already made the disabled button visible, so only its text changes: a
      // wrong-question homework that is complete but below the pass line points to its rows for
      // the correction.
      if (s.wrongbook && c > 99.9999 && !s.passed) b.disabled = "请选择小题进行订正";
    } else if (notFull || s.repeatable || h.PerSentence) {
      // Exam == 1 was answered by the branch above, so suffix is empty in this part and
      // unsubmitted is "(未提交)". A resumable homework at 40 % shows both buttons, to go on or to
      // start over.
      if (s.resumable && c > 0.00001 && c < 99.9999) {
        practice("继续" + cat + suffix);
        b.rePracticeShown = true;
      } else if (c < 0.00001) {
        // Handed in without any completion: there is nothing to continue, so redo is the only
        // button shown.
        b.rePracticeShown = true;
      } else if (notFull || !(s.repeatable || h.PerSentence)) {
        practice("继续" + cat + suffix);
      } else {
        // Reached only at full completion. A per-sentence homework with reads left (3 wanted, 1
        // done) gets the plain continue text; the others are marked as not submitted.
        practice(readsLeft && h.PerSentence ? "继续" + cat : "继续" + cat + unsubmitted);
      }
    } else {
      // Complete and not repeatable: the practise button gets a text but stays hidden, and the
      // redo button, with the correction button where the module has one, takes its place.
      b.practice = ("重新" + cat).str();
      b.rePracticeShown = true;
      b.fixShown = s.fixShown;
    }
  } else {
    // Any status other than 1 and 2 ends here. Full completion does not end the work of a
    // repeatable or per-sentence homework, so it still offers to continue.
    if (c < 1e-9) {
      practice("开始" + cat + suffix);
    } else if (c > 99.9999 && (s.repeatable || h.PerSentence)) {
      practice(readsLeft && h.PerSentence ? "继续" + cat + suffix : "继续" + cat + unsubmitted);
    } else {
      practice("继续" + cat + suffix);
    }
    // Redo is offered only once something has been done, and not for holiday or wrong-question
    // homeworks, whose work is split over children or sets.
    if (c >= 1e-9 && !s.holiday && !s.wrongbook) b.rePracticeShown = s.redoShown;
  }
  // Only the one-time wording, with its leading space, asks for the wide button; the short "(未提交)"
  // does not match.
  b.widePractice = b.practice.find(" (限完成一次 未提交)") != std::string::npos;
  return b;
}

// Turns the module code into the yes/no groups ComputeButtons works with, so that function needs
// no tables and can run without a window.
HomeworkButtonState CHomeworkHomePageFrame::ButtonState() const {
  HomeworkButtonState s;
  s.record = m_homework;
  s.completion = m_completion;
  s.passed = m_passed;
  s.wrongbook = m_wrongbookMode;
  s.holiday = m_holidayMode;
  s.categoryWord = m_categoryWord;
  const CString& code = m_homework.FirstColumnID;
  // The resource check counts only for a homework of Type 1; for other types the listed codes
  // alone decide, apart from the per-sentence flag in resumable.
  const bool checked = CResourceUtil::CheckResource(code) && m_homework.Type == 1;
  s.resumable = OneOf(code, {"1", "88", "127", "4"}) || checked || m_homework.PerSentence;
  s.repeatable = OneOf(code, {"12", "10"}) || CSetColumnTable::getByLevel2(code, "").L1_id == "3";
  s.redoShown = OneOf(code, {"1", "88", "92", "104", "127"}) || checked;
  s.fixShown = OneOf(code, {"1", "88"}) || checked;
  return s;
}

// The buttons are pointers looked up from the layout, so each one is tested before use. Call this
// again after the record, the completion or the mode changes, since nothing here follows them by
// itself.
void CHomeworkHomePageFrame::UpdateButtons() {
  const HomeworkButtons b = ComputeButtons(ButtonState());
  if (m_btnPractice != nullptr) {
    m_btnPractice->SetText(b.practice.c_str());
    m_btnPractice->SetVisible(b.practiceShown);
    if (b.widePractice) {
      m_btnPractice->SetFixedWidth(200);
      m_btnPractice->NeedParentUpdate();
    }
  }
  if (m_btnRePractice != nullptr) {
    m_btnRePractice->SetText(b.rePractice.c_str());
    m_btnRePractice->SetVisible(b.rePracticeShown);
  }
  if (m_btnFix != nullptr) m_btnFix->SetVisible(b.fixShown);
  if (m_btnDisabled != nullptr) {
    m_btnDisabled->SetText(b.disabled.c_str());
    m_btnDisabled->SetAttribute("foreimage", "");
    m_btnDisabled->SetVisible(b.disabledShown);
  }
}

// ---- clicks -----------------------------------------------------------------------------------

void CHomeworkHomePageFrame::Warn(const std::string& text) { m_openers.ShowWarning(m_hWnd, 0, text, 3000, 0, 100); }

void CHomeworkHomePageFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const CString name = msg.pSender->GetName().c_str();
  if (name == "BtnClose") {
    // Posted, not sent, so the main window handles it after this handler has gone on to close the
    // page.
    if (HWND main = m_openers.MainWindow()) ::PostMessage(main, WM_RETURN_TO_MAIN, 0, 0);
    Close();
  } else if (name == "BtnPractice") {
    OnPractise();
  } else if (name == "BtnRePractice") {
    OnRePractise();
  } else if (OneOf(name, {"LbScore", "LbTotal", "LbStar", "BtnDubUpload", "BtnLastScore", "BtnFix"})) {
    OnScoreDetail();
  } else if (name == "BtnRank") {
    OnRank();
  } else if (name == "score_action" || name == "check_detail") {
    OnRowClick(name, msg.pSender->GetUserData().c_str());
  } else if (name == "BtnHolHWLock") {
    Warn("请先完成之前的作业来解锁本作业");
  } else if (name == "LbDifficultyRate") {
    m_openers.ShowDifficultyRate(m_hWnd);
  }
}

// The refusals come before the questions, so a student is not asked to confirm a start that would
// then be refused.
HomeworkStart CHomeworkHomePageFrame::CheckStart(const tag_HomeworkItem& h, bool done, bool pastDeadline) {
  if (h.Status == 2 && h.AllowOvertime == 0) return HomeworkStart::PastDeadline;
  if (h.Complete > 99.9999 && pastDeadline) return HomeworkStart::PastDeadline;
  if (h.Overtime == 1) return HomeworkStart::PastDeadline;
  // The row's own mark is enough: in a one-time homework at 50 % a finished row is refused while
  // the open rows can still be started.
  if (h.Exam == 1 && (h.Complete > 99.9999 || done)) return HomeworkStart::NoRepeat;
  if (h.AllowOvertime == 1 && h.Status == 2) return HomeworkStart::AskLate;
  // Asks only before the first start. A one-time homework at 40 % falls through to Go and is
  // continued without the question.
  if (h.Exam == 1 && h.Complete < 0.00001) return HomeworkStart::AskOnce;
  return HomeworkStart::Go;
}

void CHomeworkHomePageFrame::OnRowClick(const CString& sender, const CString& userData) {
  // The row key and its done mark; anything else is not a row's.
  const std::vector<CString> parts = CStringUtil::SplitByChar(userData, '_');
  // A row of key "abc" that is done carries "abc_1", so a key may not contain an underscore
  // itself.
  if (parts.size() != 2) return;
  // The key names a set or a child depending on the mode. In an ordinary homework both stay empty
  // and OpenItem falls back to the page's own homework.
  const CString setKey = m_wrongbookMode ? parts[0] : CString();
  const CString child = m_holidayMode ? parts[0] : CString();
  // Looking at the score is no new attempt, so the start rules are skipped.
  if (sender == "score_action") {
    OpenItem(setKey, child, true, false);
    return;
  }
  const bool done = parts[1] == "1";
  // The deadline is looked up only for a complete homework, the one case in which CheckStart uses
  // it.
  switch (CheckStart(m_homework, done, m_homework.Complete > 99.9999 && HomeworkList::IsPastDeadline(m_homeworkId))) {
    case HomeworkStart::PastDeadline: Warn(kClosed); return;
    case HomeworkStart::NoRepeat: Warn("该作业不可以重复练习哦"); return;
    case HomeworkStart::AskLate:
      if (!ConfirmLateSubmission()) return;
      break;
    case HomeworkStart::AskOnce:
      if (!ConfirmOnceOnly()) return;
      break;
    case HomeworkStart::Go: break;
  }
  OpenItem(setKey, child, false, false);
}

bool CHomeworkHomePageFrame::ConfirmLateSubmission() {
  // The record lives with the service: the box shows once per homework and student, on any
  // computer.
  TipsRecords::UserRecord record;
  TipsRecords::GetUserRecord(m_services.requests, record, "0", false, m_homeworkId);
  if (!record.content.IsEmpty()) return true;
  // The mark is written before the box opens, so a cancelled box counts as shown too.
  TipsRecords::SetUserRecord(m_services.requests, "1", "0", false, m_homeworkId);
  return m_openers.ShowConfirm(m_hWnd, kLateOnce, "确定", "取消", 0, 1, 0) == 1;
}

bool CHomeworkHomePageFrame::ConfirmOnceOnly() {
  return m_openers.ShowConfirm(m_hWnd, kOnceOnly, "确定", "取消", 0, 1, 0) == 1;
}

// Only the two questions are asked here. The refusals of CheckStart are not repeated, because
// ComputeButtons decides whether this button can be seen at all.
void CHomeworkHomePageFrame::OnPractise() {
  CRecDataForUpload::deleteMissedOfHomework(m_homeworkId);
  if (m_homework.AllowOvertime == 1 && m_homework.Status == 2) {
    if (!ConfirmLateSubmission()) return;
  } else if (m_homework.Exam == 1 && m_homework.Complete < 0.00001) {
    if (!ConfirmOnceOnly()) return;
  }
  if (m_wrongbookMode) {
    OpenItem(GetNextWrongSet(), "", false, false);
  } else if (m_holidayMode) {
    const CString child = GetNextHolidayChild();
    // A locked week has no child to open (the parent itself is no work of a module).
    if (child.IsEmpty()) {
      Warn("请先完成之前的作业来解锁本作业");
      return;
    }
    OpenItem("", child, false, false);
  } else {
    OpenModuleWork(false, false, "", "");
  }
}

void CHomeworkHomePageFrame::OnRePractise() {
  CRecDataForUpload::deleteMissedOfHomework(m_homeworkId);
  if (m_wrongbookMode) {
    OpenItem(GetNextWrongSet(), "", false, true);
    return;
  }
  if (m_holidayMode) {
    OpenItem("", GetFirstHolidayChild(), false, true);
    return;
  }
  // These homeworks have their scores reset before the redo, and a failed reset stops it,
  // including the -1 of a job that could not run.
  if (Is(m_homework.FirstColumnID, "4") || m_homework.PerSentence) {
    // Local copies let the job run on the pool without touching the page's members.
    const CString setId = m_setId;
    const CString homeworkId = m_homeworkId;
    const int code = RunUnderLoading(
        m_hWnd, [setId, homeworkId, requests = m_services.requests] { return CScoreUtils(requests).ResetScore(setId, homeworkId); },
        1000);
    if (code != 0) {
      Warn("重置分数失败, 请重试");
      return;
    }
  }
  OpenModuleWork(false, true, "", "");
}

void CHomeworkHomePageFrame::OnScoreDetail() { OpenModuleWork(true, false, "", ""); }

void CHomeworkHomePageFrame::OnRank() { m_openers.ShowScoreRank(m_hWnd, m_homeworkId.str(), ""); }

int CHomeworkHomePageFrame::RunUnderLoading(HWND owner, std::function<int()> work, int delayMs) {
  if (!homework_jobs::PostClosingLoading("homework page load", std::move(work), m_openers)) return -1;
  return m_openers.ShowLoading(owner, delayMs, 0);
}

// ---- opening ----------------------------------------------------------------------------------

void CHomeworkHomePageFrame::OpenItem(CString setKey, const CString& childHomeworkId, bool showScore, bool redo) {
  CString child = childHomeworkId;
  tag_HomeworkItem childRecord = m_homework;
  // From here on child is never empty, so OpenModuleWork reads the record afresh from the homework
  // list instead of using the page's copy.
  if (child.IsEmpty()) {
    child = m_homeworkId;
  } else {
    childRecord = HomeworkList::GetHomework(child);
    // A child brings its own set, which replaces whatever key the caller passed.
    setKey = childRecord.SetID;
  }
  // Tested before the preparation, so no paper is fetched for a work that cannot be opened here.
  // It applies to the score view as well.
  if (m_holidayMode && Is(childRecord.FirstColumnID, "119")) {
    m_openers.ShowInfo(m_hWnd, kGradedReading, "我知道了", -1, -1, 0, false, true);
    return;
  }
  // Stays true for an ordinary homework, which needs no paper prepared at this point.
  bool prepared = true;
  if (m_wrongbookMode) {
    prepared = PrepareWrongSetPaper(setKey, child);
  } else if (m_holidayMode) {
    prepared = CPaperUtil::PrepareHomeworkPaper(m_hWnd, child, m_services, m_openers);
  }
  if (!prepared) {
    Warn("下载试题失败, 请重试");
    return;
  }
  OpenModuleWork(showScore, redo, setKey, child);
}

void CHomeworkHomePageFrame::OpenModuleWork(bool showScore, bool redo, const CString& itemKey,
                                            const CString& childHomeworkId) {
  tag_HomeworkItem record = m_homework;
  if (!childHomeworkId.IsEmpty()) record = HomeworkList::GetHomework(childHomeworkId);
  // Set for every module before the hand-over, as only the word branch below puts showScore into
  // the request itself.
  FrameState::homeworkResultView = showScore;
  auto request = std::make_unique<PageJumpRequest>();
  request->homeworkId = record.HomeworkID;
  request->flags[1] = redo;
  bool freshStart = false;
  const HWND main = m_openers.MainWindow();
  // Shows its warning over the main window, not over this page as Warn does.
  auto failed = [main, openers = m_openers](const char* text) { openers.ShowWarning(main, 0, text, 3000, 0, 100); };
  // Refers into the local record, so record must not be assigned again below this line.
  const CString& code = record.FirstColumnID;

  // The type is tested before the module code; a code such as "127" counts only when none of the
  // types 2 to 5 applies.
  if (record.Type == 4) {
    if (RunFeed(HomeworkPageFeeds::prepareReadWrite, m_hWnd, m_openers, record.HomeworkID, false) != 0) {
      failed(kSyncFailed);
      return;
    }
    request->moduleName = ModuleNames::GetModuleNameByType("10");
    request->text2 = CStringUtil::Utf8ToAnsiString(record.Name);
    request->text3 = record.SetID;
    freshStart = std::fabs(m_completion - 100.0) < 1e-9;
  } else if (record.Type == 2 || record.Type == 3) {
    request->moduleName = "Essay";
    request->targetId = CTblOpr::getEssayID(record.HomeworkID);
    freshStart = showScore;
  } else if (record.Type == 5) {
    // The feed runs only for a child of a holiday homework; otherwise the first test already ends
    // the condition.
    if (m_holidayMode &&
        RunFeed(HomeworkPageFeeds::prepareDubbing, m_hWnd, m_openers, childHomeworkId, showScore) != 0) {
      failed(kSyncFailed);
      return;
    }
    request->moduleName = "Dub";
  } else if (code == "127") {
    if (m_holidayMode && RunFeed(HomeworkPageFeeds::prepareScoreDetails, m_hWnd, m_openers, childHomeworkId) != 0) {
      failed(kSyncFailed);
      return;
    }
    request->moduleName = "Word";
    request->flags[0] = showScore;
  } else {
    if (m_wrongbookMode) {
      // The sets of one homework can belong to different modules, so the module comes from the
      // set's own resource row and not from the homework's code.
      ResourceDetailRow row;
      CResourceDetailTable::getRowByPubNo(itemKey, &row, "", false, "");
      request->moduleName = ModuleNames::GetModuleNameByType(row.Type);
      request->text2 = row.PaperName;
      request->text3 = itemKey;
    } else {
      const bool synced = HomeworkItemDb::IsResourceTypeOpenable(record.HomeworkID) || record.PerSentence || Is(code, "4");
      // The scores are fetched only to be looked at, and only for the kinds that synchronise them;
      // a practice goes past this.
      if (synced && showScore &&
          RunFeed(HomeworkPageFeeds::prepareScores, m_hWnd, m_openers, record.HomeworkID, showScore) != 0) {
        failed(kSyncFailed);
        return;
      }
      if (!showScore) {
        // The current attempt's points go to the local tables before a practice.
        const tag_HomeworkItem stored = HomeworkList::GetHomework(m_homeworkId);
        const HomeworkPracticeState* practice = m_services.requests.homeworkPractice;
        if ((Is(stored.FirstColumnID, "4") || stored.PerSentence) && practice != nullptr) practice->StorePoints();
      }
      request->moduleName = ModuleNames::GetModuleNameByType(code);
      request->text2 = CStringUtil::Utf8ToAnsiString(record.Name);
      request->text3 = record.SetID;
    }
    // A redo is always fresh. Otherwise a homework without completion is, so 0 gives 1 and 35
    // gives 0; a wrong-question set is fresh only on a redo.
    freshStart = redo || (!m_wrongbookMode && record.Complete < 0.0001);
  }
  // The request's ownership goes with the message. If the post fails the page stays open, so the
  // student can try again.
  if (!msgpayload::Post<WM_MAIN_OPEN_MODULE_WORK>(main, std::move(request), freshStart ? 1 : 0)) {
    VEK_LOG(LOG_ERROR, "the module work of homework %s could not be handed to the main window",
            record.HomeworkID.GetString());
    return;
  }
  Close();
}
