#pragma once
// Asks the service to reset a set's scores while a loading window shows, then ends the
// loading window with the service's result code.
#include "client/core/thread_pool.h"
#include "platform/mfc/cstring.h"

class CResetScoreThread : public ThreadRequest {
 public:
  CResetScoreThread(const CString& setId, const CString& homeworkId, const CString& third)
      : setId_(setId), homeworkId_(homeworkId), third_(third) {}
  int Execute() override;

 private:
  CString setId_;
  CString homeworkId_;
  CString third_;
};
