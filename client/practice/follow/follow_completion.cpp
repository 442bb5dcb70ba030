/*
 * Takes a finished text through a fixed order of stages: reset on the service, rows and uploads
 * stored together, uploads awaited, the main window told, the result page requested. An expired
 * homework, a failed transaction or abandoned uploads return early, before a result page is
 * requested. Jobs run on other threads while the UI thread shows the loading window, so what they
 * need is copied into their lambdas. The homework id chooses the branch: free practice updates the
 * completion rate, while a homework waits for its uploads and may be refreshed.
 */
#include "client/practice/follow/follow_completion.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "client/core/log.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "client/core/reset_score_thread.h"
#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/base_opr.h"
#include "client/db/stored_scoring.h"
#include "client/db/homework_context.h"
#include "client/db/homework_list.h"
#include "client/db/homework_practice_state.h"
#include "client/db/resource_rows.h"
#include "client/db/resource_tables.h"
#include "client/db/tbl_opr.h"
#include "client/db/upload_tables.h"
#include "client/server/ali_oss.h"
#include "client/server/homework_list_load.h"
#include "client/score_sync/score_utils.h"
#include "platform/win/clock.h"
#include "platform/win/job_executor.h"

namespace {

constexpr int kHomeworkGone = 91007;

// Both an empty id and "0" mean free practice; the tables, the upload wait and the return title
// all depend on this one test.
bool IsHomework(const CString& id) { return !id.IsEmpty() && id != "0"; }

// Runs the job on its own thread while the loading window is shown; the job ends the window.
int WithLoading(const WindowOpeners& openers, HWND owner, std::function<void()> job) {
  win::JobExecutor::Program().Run(std::move(job));
  return openers.ShowLoading(owner, 0, 0);
}

}  // namespace

CString FollowResultReturnTitle(const FollowCompletionPage& page) {
  if (!page.returnTitle.IsEmpty()) return page.returnTitle;
  if (IsHomework(page.homeworkId) || page.correction) return ProductTexts::BareName();
  return ProductTexts::PageTitle("-课文跟读-学习页");
}

void UseScoreTablesOf(const CString& homeworkId, const JobServices::Tables& tables) {
  tables.UseHomeworkTables(IsHomework(homeworkId));
}

FollowCompletionResult CompleteFollowText(const FollowCompletionPage& page, CHomeworkTime& keeper) {
  CString textNumber;
  // Going through a number normalises the id: "0042" becomes "42", and text without leading digits
  // becomes "0". The reset and the result page get this form, while the resource look-up and the
  // row refresh use the id as it stands.
  textNumber.Format("%d", std::atoi(page.textId.GetString()));
  HWND main = page.openers.MainWindow();

  // The service's scores of the text are reset first (not for resource type "103").
  ResourceDetailRow resource;
  CResourceDetailTable::getRowByPubNo(page.textId, &resource, CString(), false, CString());
  if (resource.Type != "103") {
    auto* reset = new CResetScoreThread(textNumber, page.homeworkId, page.startTime, page.services.scores, page.openers);
    if (!VekGlobal::GetThreadPool().PostRequest(reset)) {
      // A request the pool refused still belongs to this function. The loading window is skipped
      // in that case, since no request is running that could end it, and the completion goes on to
      // the storing.
      delete reset;
    } else if (page.openers.ShowLoading(page.window, 0, 0) == kHomeworkGone) {
      if (main != nullptr) ::PostMessage(main, WM_HOMEWORK_EXPIRED, 0, 0);
      return FollowCompletionResult::HomeworkGone;
    }
  }

  // Every sentence's row, stored and queued in one transaction: a row or an upload the database
  // refuses undoes them all, rather than a text completed with a sentence missing.
  UseScoreTablesOf(page.homeworkId, page.services.tables);
  CBaseOpr::beginTrans();
  bool stored = true;
  for (const FollowSentencePtr& s : page.sentences) {
    if (!s) continue;
    // The keys below are set on a copy, so the sentence's own Score stays as the scoring left it.
    HistoryScoreRow row = s->Score;
    // A sentence whose scoring never answered keeps its keys.
    row.PaperID = s->PaperID;
    row.SecID = s->SecID;
    row.ItemID = s->ItemID;
    row.MaxScore = s->FullScore;
    row.HomeworkID = page.homeworkId;
    CAliOSS uploads(page.services.requests);
    // The order matters: when the row cannot be saved, the short circuit keeps its upload from
    // being queued, and the loop stops at the first failure of either kind.
    if (CTblOpr::saveItemScore(row, "Follow", false, page.services.tables.HomeworkTables()) == CBaseOpr::kFailed ||
        uploads.InsertRecord(keeper, s.get(), row.RecordFile, &row, false) == CBaseOpr::kFailed) {
      stored = false;
      break;
    }
  }
  // Still inside the transaction, so a rollback or a failed commit covers the completion rate too.
  // The first sentence's PaperID stands for the whole text.
  if (stored && !IsHomework(page.homeworkId) && !page.sentences.empty() && page.sentences.front()) {
    CTblOpr::updateCompleteRate(page.sentences.front()->PaperID, page.homeworkId, page.services.tables.HomeworkTables());
  }
  if (!stored) CBaseOpr::rollbackTrans();
  // After a rollback the short circuit skips the commit; a commit that fails ends in the same
  // warning and result.
  if (!stored || !CBaseOpr::commitTrans()) {
    // Nothing was stored or queued: no result page and no homework success on scores that are
    // not there.
    VEK_LOG(LOG_ERROR, "Follow text %s: the scores were not stored", page.textId.GetString());
    page.openers.ShowWarning(page.window, 0, "成绩保存失败, 请重新练习", 3000, 0, 0);
    return FollowCompletionResult::NotStored;
  }

  if (page.correction) {
    WithLoading(page.openers, page.window, [openers = page.openers] {
      Sleep(5000);
      openers.CloseLoading(0);
    });
  }

  if (IsHomework(page.homeworkId)) {
    // The limit grows with the text at 10000 ms a sentence: 12 sentences give 120000 ms. An empty
    // list counts as one sentence, so the limit is never zero.
    const int limit = 10000 * static_cast<int>(std::max<std::size_t>(page.sentences.size(), 1));
    for (;;) {
      if (page.uploadWait) {
        page.uploadWait(page.homeworkId, limit);
      } else {
        const CString account = ResourceRows::Of(page.services).GetCurrentUserInfo().Account;
        StoredScoring::WaitHomeworkUpload(page.homeworkId, account, limit, page.openers);
      }
      // The wait started above ends this window: 0 means the uploads arrived, and any other value
      // leads to the retry question.
      if (page.openers.ShowLoading(page.window, 0, 0) == 0) break;
      // Answer 1 goes round the loop again with a new wait of the full limit. Any other answer
      // marks the uploads missed and returns before the row refresh and the result page are
      // posted.
      if (page.openers.ShowConfirm(page.window, "{g 1}分数上传失败{/g}", "重试", "取消", 0, 0, 0) == 1) {
        CRecDataForUpload::markOthersMissed(page.homeworkId);
        continue;
      }
      CRecDataForUpload::markMissed(page.homeworkId);
      VEK_LOG(LOG_ERROR, "Follow text %s: homework %s uploads given up", page.textId.GetString(),
              page.homeworkId.GetString());
      return FollowCompletionResult::UploadGivenUp;
    }
  }

  if (main != nullptr) {
    // A zero-terminated copy of the text id; the main window frees it.
    const int length = page.textId.GetLength();
    auto copy = std::make_unique<char[]>(static_cast<std::size_t>(length) + 1);
    std::memcpy(copy.get(), page.textId.GetString(), static_cast<std::size_t>(length));
    copy[length] = '\0';
    msgpayload::Post<WM_PAPER_ROW_REFRESH>(main, std::move(copy));
  }

  if (IsHomework(page.homeworkId)) {
    const tag_HomeworkItem homework = HomeworkList::GetHomework(page.homeworkId);
    // Both conditions must hold: 3 of 3 readings refreshes the homework, 2 of 3 does not, and a
    // homework that asks for a single reading skips this step even when complete.
    if (homework.PractiseCount >= 2 && homework.CompleteCount >= homework.PractiseCount) {
      const CString homeworkId = page.homeworkId;
      const CString textId = page.textId;
      WithLoading(page.openers, page.window, [homework, homeworkId, textId, adjust = page.services.scores.adjustWordScores,
                                              openers = page.openers, requests = page.services.requests,
                                              tables = page.services.tables] {
        // The scores are synchronised before the homework is refreshed, and the loading window
        // closes only after both, so the result page is not requested in between.
        if (requests.homeworkPractice != nullptr) requests.homeworkPractice->SetPractiseHomework(homework);
        CScoreUtils(requests).SyncPaperScores(textId, homeworkId, true, false, adjust, tables);
        HomeworkContext context;
        HomeworkList::RefreshHomework(requests, context, homeworkId);
        openers.CloseLoading(0);
      });
    }
  }

  RECT rc{};
  if (page.window != nullptr && ::GetWindowRect(page.window, &rc)) page.openers.NotePageRect(rc);
  auto request = std::make_shared<MainWndMsgParam>();
  request->recreate = true;
  request->id = textNumber;
  request->name = page.homeworkId;
  request->text4 = page.requestText;
  // The extended flag wins over correction: with both set the mode is 5, yet number2 and the
  // extra's flag below still carry the correction.
  request->mode = page.extended ? 5 : (page.correction ? 4 : 0);
  request->number2 = page.correction ? page.correctionKind : 0;
  request->idList = page.wrongbookIds;
  auto extra = std::make_shared<MainWndMsgExtra>();
  extra->text = FollowResultReturnTitle(page);
  extra->kind = 0;
  extra->flag = page.correction ? 1 : 0;
  // The step is a std::function, which must be copyable, so it holds shared pointers and makes the
  // uniquely owned messages only when it runs. If the step is dropped unrun, the shared records
  // free themselves.
  CMessageWindow::Post(page.window, [request, extra, main = page.openers.MainWindow()] {
    msgpayload::Post<WM_OPEN_FOLLOW_RESULT>(main, std::make_unique<MainWndMsgParam>(*request),
                                            std::make_unique<MainWndMsgExtra>(*extra));
  });
  return FollowCompletionResult::ResultPage;
}
