#pragma once
// Sends changed account details to the service and, on success, stores the new school year
// and grade with the current account; ends the loading window with the result code. The services
// (the account change and the grade's store) are the run's, handed over by the job's maker with
// the openers whose loading window it ends.
#include <utility>

#include "client/core/job_services.h"
#include "client/core/thread_pool.h"
#include "client/core/window_openers_front.h"

class CUpdateUserInfoThread : public ThreadRequest {
 public:
  CUpdateUserInfoThread(const UserRow& change, JobServices services, const WindowOpeners& openers)
      : change_(change), services_(std::move(services)), openers_(openers) {}
  int Execute() override;

 private:
  UserRow change_;
  JobServices services_;
  const WindowOpeners openers_;
};
