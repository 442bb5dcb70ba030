#pragma once
// Grades a student's choice answers against the reference answers of the choice table, stores
// choice, score and time, queues each graded entity for upload, copies the scores into the
// score history and tells the open item window (by its title) that the result is there.
//
// Modes: 0 a "," list of "<entity>_<order>_<choice number>"; 1 to 4 a JSON array of
// {"id":"<entity>_<order>","answer":...}: 1 accepted answers split at "/", 2 exact text,
// 3 percent-encoded then as 1, 4 right when "A". With an empty answer in modes 2 and 3 the main
// window is asked (message 1178, wParam the job) whether to submit; it answers with
// SetConfirmResult. The wait ends as a cancel when the main window is gone (the exit sequence
// closes it), or after 10 minutes.

#include "client/core/job_services.h"
#include "client/core/thread_pool.h"
#include "platform/mfc/cstring.h"
#include "platform/base/mutex.h"
#include "platform/win/types.h"

class CUpdateChooseThread : public ThreadRequest {
 public:
  // The tables are the run's: the choice table, the upload queue and the score history.
  explicit CUpdateChooseThread(const JobServices::Tables& tables) : tables_(tables) {}
  int Execute() override;

  void FindModuleWindow(HWND& window, CString& title);
  bool UpdateByChoiceList(const CString& answers);
  bool UpdateByAnswerJson(const CString& answers, bool* proceed);
  static bool IsSameAnswer(const CString& answer, const CString& accepted);
  // Called by the main window with the student's choice in the confirmation.
  void SetConfirmResult(bool submit);
  HWND GetTargetWindow() const { return targetWindow_; }

  int itemId = 0;
  CString answerText;
  CString paperPubNo;
  CString homeworkId;
  CString mistakeId;
  int mode = 0;
  // The run's main window's record (JobServices::mainWindow): the confirmation is asked of the
  // main window and waited for while it stands; null: no main window, nothing asked.
  const MainWindowRecord* mainWindow = nullptr;

  // The longest wait for the confirmation (10 minutes).
  unsigned confirmLimitMs = 10u * 60u * 1000u;

 private:
  // 1 submit, 2 cancel, 0 none yet; each answer is taken once.
  int WaitForConfirmation();

  vek::Mutex confirmLock_;
  vek::CondVar confirmed_;
  int confirmAnswer_ GUARDED_BY(confirmLock_) = 0;
  const JobServices::Tables tables_;
  HWND targetWindow_ = nullptr;
  CString targetTitle_;
};
