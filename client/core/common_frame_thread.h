#pragma once
// Waits until a window (the main window) is visible again after an item window closed, then
// tells it to refresh (1140), refreshes the notebook count and tells the main window (1268).
// The wait ends without posting when the window is gone or after 60 s.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "client/core/job_services.h"
#include "client/core/thread_pool.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

class CCommonFrameThread : public ThreadRequest {
 public:
  // The run's account services (their count of the wrongbook's mistakes) and the run's count it
  // sets (RunState::mistakesToCorrect, which outlives the job).
  CCommonFrameThread(const JobServices::Accounts& accounts, std::atomic<int>& mistakesToCorrect)
      : countMistakes_(accounts.mistakesToCorrect), mistakesToCorrect_(mistakesToCorrect) {}
  int Execute() override;

  HWND window = nullptr;
  // The run's main window, told of the new count of mistakes (1268); null: none told.
  HWND mainWindow = nullptr;
  std::uint32_t param = 0;
  // When set, 1140 carries a heap copy of this publish number (PaperRowKey, lParam 0: the row of
  // that paper; freed by the main window, by the job when the post fails) instead of param.
  CString paperId;

  // The key of 1140 that names a paper's row: a zero-terminated copy of its publish number.
  static std::unique_ptr<char[]> PaperRowKey(const CString& publishNo);

  // The homework page's work-item-opened flag.
  static std::atomic<bool> workItemOpened;

 private:
  std::function<int()> countMistakes_;
  std::atomic<int>& mistakesToCorrect_;
};
