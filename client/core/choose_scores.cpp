// ChooseScores: score synchronisation with the loading window, and the entry points of the
// choice-answer grading and of the choice-score reset of a section.
#include "client/core/choose_scores.h"
#include "client/core/item_text.h"
#include "client/core/log.h"
#include "client/core/string_util.h"
#include "client/core/sync_score_thread.h"
#include "client/core/update_choose_thread.h"
#include "client/core/vek_global.h"

int ChooseScores::SyncScore(HWND parent, const CString& paperPubNo, const CString& homeworkId,
                            const JobServices& services, const WindowOpeners& openers) {
  VEK_LOG(LOG_INFO, "SyncScore >>>");
  // The job is posted first and the loading window opened afterwards, so a refused job never shows
  // that window.
  auto* job = new CSyncScoreThread(services, openers);
  job->SetParam(paperPubNo);
  job->SetSecondParam(homeworkId);
  // Ownership passes to the pool only when it accepts the job. After a refusal the job is still
  // ours and is deleted below; after acceptance it must not be touched here.
  if (!VekGlobal::GetThreadPool().PostRequest(job)) {
    CString text;
    // The number in the text sets this warning apart from the one shown when the loading window
    // reports a failure.
    text.Format("网络异常, 请重试(%d)", -1001);
    VEK_LOG(LOG_ERROR, "SyncScore -> %s", text.GetString());
    openers.ShowWarning(parent, 0, text.GetString(), 3000, ItemText::EstimateTextWidth(text), 100);
    delete job;
    return -1;
  }
  // The result of the loading window decides the outcome: 0 is success, any other value brings the
  // warning and -1.
  if (openers.ShowLoading(parent, 0, 0) == 0) return 0;
  CString text = "网络异常, 请重试";
  openers.ShowWarning(parent, 0, text.GetString(), 3000, ItemText::EstimateTextWidth(text), 100);
  return -1;
}

void ChooseScores::PostUpdateChoose(int itemId, const CString& answer, const CString& paperPubNo,
                                   const CString& homeworkId, int answerType, const CString& mistakeId,
                                   const JobServices& services) {
  auto* job = new CUpdateChooseThread(services.tables);
  job->itemId = itemId;
  job->answerText = answer;
  job->paperPubNo = paperPubNo;
  job->homeworkId = homeworkId;
  job->mistakeId = mistakeId;
  // Types 1 to 5 become modes 0 to 4, for example 3 becomes 2. Any other type leaves the mode the
  // job was constructed with.
  if (answerType >= 1 && answerType <= 5) job->mode = answerType - 1;
  job->mainWindow = services.mainWindow;
  // There is no result for the caller: a refused job is only logged and deleted.
  if (!VekGlobal::GetThreadPool().PostRequest(job)) {
    VEK_LOG(LOG_ERROR, "CUpdateChooseThread PostRequest failed");
    delete job;
  }
}

void ChooseScores::GetChooseScore(const CString& paperPubNo, const CString& homeworkId, const CString& answer,
                                 int answerType, const CString& mistakeId, const JobServices& services) {
  // Takes the same path as a single item's answer, but with item id 0.
  ChooseScores::PostUpdateChoose(0, answer, paperPubNo, homeworkId, answerType, mistakeId, services);
}

void ChooseScores::resetChooseScoreBySecForBackend(int secId, const CString& homeworkId, const CString& mistakeId,
                                                   const JobServices& services) {
  // Without the section lookup the list is empty and the reset does nothing.
  std::vector<int> ids = services.tables.getItemIdsOfSection ? services.tables.getItemIdsOfSection(secId) : std::vector<int>();
  for (int itemId : ids) {
    ItemInfo item;
    // An item that cannot be read is skipped, and the remaining items of the section are still
    // reset.
    if (!services.tables.getItemRow || !services.tables.getItemRow(itemId, item)) {
      VEK_LOG(LOG_ERROR, "CItemTable::getItemRowByID, itemid(%d) not found", itemId);
      continue;
    }
    ChoiceRow row;
    row.PaperID = item.PaperID;
    row.SecID = item.SecID;
    row.ItemID = item.ItemID;
    // Choose, Answer and MaxScore keep their defaults, so the queued row carries a zero score and
    // no choice.
    row.Score = 0;
    row.IsUpdated = 1;
    row.HomeworkID = homeworkId;
    row.MistakeID = mistakeId;
    // A PublishID such as "120_3" gives EntityID "120" and Order "3". With any other number of
    // parts both stay empty, and the row is still queued.
    std::vector<CString> parts = CStringUtil::SplitByChar(item.PublishID, '_');
    if (parts.size() == 2) {
      row.EntityID = parts[0];
      row.Order = parts[1];
    } else {
      VEK_LOG(LOG_ERROR, "resetChooseScoreBySecForBackend parse publishid fail, itemid=%d,pulish_id=%s ", itemId,
              item.PublishID.GetString());
    }
    if (services.tables.queueChoiceUpload) services.tables.queueChoiceUpload(ChoiceRow(row));
    VEK_LOG(LOG_INFO, "resetChooseScoreBySecForBackend success for itemid=%d ", itemId);
  }
}
