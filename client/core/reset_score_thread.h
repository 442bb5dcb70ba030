#pragma once
// Asks the service to reset a set's scores while a loading window shows, then ends the
// loading window with the service's result code.
#include "client/core/job_services.h"
#include "client/core/thread_pool.h"
#include "client/core/window_openers_front.h"
#include "platform/mfc/cstring.h"

class CResetScoreThread : public ThreadRequest {
 public:
  // Keeps the score reset of the run's score services and the openers whose loading window it ends.
  CResetScoreThread(const CString& setId, const CString& homeworkId, const CString& third,
                    const JobServices::Scores& scores, const WindowOpeners& openers)
      : setId_(setId), homeworkId_(homeworkId), third_(third), resetScore_(scores.resetScore), openers_(openers) {}
  int Execute() override;

 private:
  CString setId_;
  CString homeworkId_;
  CString third_;
  std::function<int(const CString& setId, const CString& homeworkId)> resetScore_;
  const WindowOpeners openers_;
};
