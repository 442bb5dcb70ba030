// Fetching a paper before a window opens it: the download window with its retry box, and the
// paper of a homework.
#include "client/core/choose_scores.h"
#include "client/core/window_openers_front.h"
#include "client/db/homework_list.h"
#include "client/db/resource_tables.h"
#include "client/paper/paper_download_mgr.h"
#include "client/paper/paper_util.h"

// Loops until the download succeeds, the user stops it or the retry box is declined. For example,
// -2 shows the unpacking text; if the box answers 1, the download window opens again, and a 0 then
// ends the loop.
bool CPaperUtil::AskRetryOnFailure(HWND owner, const CString& paperPubNo, bool syncScores, const JobServices& services,
                                   const WindowOpeners& openers) {
  while (true) {
    int result = openers.ShowDownload(owner, paperPubNo.str());
    if (result == 0) {
      // Scores are synchronised only after a successful download, with "0" in place of a homework
      // id; a failed synchronisation makes the whole call false without another retry.
      return !syncScores || ChooseScores::SyncScore(owner, paperPubNo, "0", services, openers) == 0;
    }
    if (result == 1) return false;  // the user stopped the download
    const char* text = result == -1 ? "{g 1}下载失败, 请重试{/g}" : result == -2 ? "{g 1}解压失败, 请重试{/g}" : "";
    if (openers.ShowConfirm(owner, text, "重试", "取消", 0, 1, 0) != 1) return false;
  }
}

bool CPaperUtil::PrepareHomeworkPaper(HWND owner, const CString& homeworkId, const JobServices& services,
                                      const WindowOpeners& openers) {
  tag_HomeworkItem homework = HomeworkList::GetHomework(homeworkId);
  // Types 2 to 5 count as prepared at once, with no paper looked up or fetched.
  if (homework.Type >= 2 && homework.Type <= 5) return true;
  const CString paperId = homework.SetID;
  ResourceDetailRow row;
  // The manager's route needs a stored row with NewStruct 1 and a Type other than "9"; a missing
  // row falls through to the download window.
  bool version2 = CResourceDetailTable::getRowByPubNo(paperId, &row, "", true, "") != 0 && row.NewStruct == 1 &&
                  row.Type != "9";
  if (version2 && homework.FirstColumnID != "9" && homework.FirstColumnID != "6") {
    // No score call here: the mode 1 listener synchronises them with the homework id when the
    // worker succeeds.
    return GetPaperDownloadMgr().Acquire(owner, paperId, 1, homeworkId, "", {}, services, openers) != 0;
  }
  // Passes false because the scores are synchronised just below with the real homework id instead
  // of "0".
  if (!AskRetryOnFailure(owner, paperId, false, services, openers)) return false;
  return ChooseScores::SyncScore(owner, paperId, homeworkId, services, openers) == 0;
}
