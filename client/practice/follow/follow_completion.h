#pragma once
// The end of a follow-reading practice: after the last sentence the text's scores are reset on
// the service (not for resource type "103"), every sentence's score row is stored and queued for
// upload in one transaction (a transaction the database refuses ends the completion with a
// warning), the text's completion is updated (free practice), a homework's
// uploads are awaited (retry dialogue; giving up marks them missed and never shows success), the
// homework is refreshed once it reached its readings, and the main window is asked to refresh the
// text's row (1140) and to open the result page (1207). Runs on the UI thread with the loading
// window in front of each background job.
#include <functional>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/db/stored_scoring.h"
#include "client/practice/follow/follow_sentence.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

class CHomeworkTime;

struct FollowCompletionPage {
  HWND window = nullptr;
  CString textId;
  CString homeworkId;
  CString requestText;
  CString returnTitle;
  bool correction = false;
  bool extended = false;
  int correctionKind = 0;
  CString startTime;
  std::vector<FollowSentencePtr> sentences;
  std::vector<CString> wrongbookIds;
  // Starts the wait for the homework's uploads, which ends the loading window with 0 or -1
  // (unset: StoredScoring::WaitHomeworkUpload).
  std::function<void(const CString& homeworkId, int timeoutMs)> uploadWait;
  // The run's job services (the score reset).
  JobServices services;
  // The page's window openers (the loading window, the warning and the retry question).
  WindowOpeners openers;
};

enum class FollowCompletionResult {
  ResultPage,     // 1140 and 1207 posted
  HomeworkGone,   // the reset answered 91007: 1266 posted, nothing stored
  UploadGivenUp,  // the homework's uploads failed and the student cancelled: rows marked missed
  NotStored,      // the database refused the rows: "成绩保存失败, 请重新练习", nothing posted
};

// The upload rows of a homework take the run's keeper's use time.
FollowCompletionResult CompleteFollowText(const FollowCompletionPage& page, CHomeworkTime& keeper);

// The result page's return title: the page's own, else the product name with a homework id or
// in correction mode, else the study page's title.
CString FollowResultReturnTitle(const FollowCompletionPage& page);

// Points the score tables at the page's homework (its own tables, or free practice's for none)
// before the practice page stores the text's rows: the run's switch of the homework's tables
// (through the tables of the page's services) names the tables, and whatever synchronised scores
// last set it (making a paper ready from the study page synchronises it as free practice), while
// the homework's pages read its rows by the homework id.
void UseScoreTablesOf(const CString& homeworkId, const JobServices::Tables& tables);
