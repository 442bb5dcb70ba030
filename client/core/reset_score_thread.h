#pragma once
// Asks the service to reset a set's scores while a loading window shows, then ends the
// loading window with the service's result code.
#include "client/core/job_services.h"
#include "client/core/thread_pool.h"
#include "platform/mfc/cstring.h"

class CResetScoreThread : public ThreadRequest {
 public:
  // Keeps the score reset of the run's score services.
  CResetScoreThread(const CString& setId, const CString& homeworkId, const CString& third,
                    const JobServices::Scores& scores)
      : setId_(setId), homeworkId_(homeworkId), third_(third), resetScore_(scores.resetScore) {}
  int Execute() override;

 private:
  CString setId_;
  CString homeworkId_;
  CString third_;
  std::function<int(const CString& setId, const CString& homeworkId)> resetScore_;
};
