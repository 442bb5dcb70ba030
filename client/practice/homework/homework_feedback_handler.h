#pragma once
// HomeworkFeedbackHandler: the worker of the homework feedback window. Given a homework id it
// decides whether the window celebrates a completed homework (only right after the main window
// opened the homework unfinished: the fresh-open flag, which a complete result clears) and asks
// the point service for the student's rank, then calls the window back on its own thread.
#include <functional>
#include <string>

#include "client/core/job_services.h"
#include "client/core/thread_worker.h"
#include "platform/mfc/cstring.h"

class ProgramConfigRecord;

class HomeworkFeedbackHandler {
 public:
  // (celebrate, not a competition, rank); runs on the worker thread.
  using Callback = std::function<void(bool celebrate, bool notCompetition, int rank)>;

  // Starts the worker (1024 tasks). requests: the run's request services (copied), whose session's
  // token the rank address carries, read when a request runs.
  explicit HomeworkFeedbackHandler(const JobServices::Requests& requests);
  // Stops the worker after the task it runs.
  ~HomeworkFeedbackHandler();
  HomeworkFeedbackHandler(const HomeworkFeedbackHandler&) = delete;
  HomeworkFeedbackHandler& operator=(const HomeworkFeedbackHandler&) = delete;

  // Queues the request; true.
  bool RequestFeedback(const CString& homeworkId, Callback callback);
  // What a request answers, on the calling thread (the worker's task): the rank is asked only when
  // the client settings of the configuration given show ranks; the rank address carries the token
  // and starts with the run's signed requests' base of that configuration (CSrvInterface::RequestBase).
  static void Run(const CString& homeworkId, const Callback& callback, const std::string& token,
                  const ProgramConfigRecord* config);
  // The rank address on the service base given, without the token (as it is logged) and the whole
  // address.
  static CString RankAddress(const CString& base, const CString& homeworkId, double point, bool withToken,
                             const std::string& token);

 private:
  const JobServices::Requests m_requests;
  CThreadWorker m_worker{1024};
};
