#pragma once
// Fetches a paper's scores from the service into the local history tables while the caller's
// loading window shows, then ends the loading window with the result.
#include "client/core/job_services.h"
#include "client/core/thread_pool.h"
#include "client/core/window_openers_front.h"
#include "platform/mfc/cstring.h"

class CSyncScoreThread : public ThreadRequest {
 public:
  // Keeps the run's network check, score synchronisation and mark types, and the caller's openers
  // (their loading window ends with the result).
  CSyncScoreThread(const JobServices& services, const WindowOpeners& openers)
      : services_(services), openers_(openers) {}
  int Execute() override;
  void SetParam(CString first) { first_ = first; }
  void SetSecondParam(CString second) { second_ = second; }

 private:
  CString first_;   // the paper's publish number
  CString second_;  // the homework id; empty or "0" outside homework
  const JobServices services_;
  const WindowOpeners openers_;
};
