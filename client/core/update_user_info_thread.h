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
  // accounts: the run's account services (the change and the grade it stores).
  CUpdateUserInfoThread(const UserRow& change, JobServices::Accounts accounts, const WindowOpeners& openers)
      : change_(change), accounts_(std::move(accounts)), openers_(openers) {}
  int Execute() override;

 private:
  UserRow change_;
  JobServices::Accounts accounts_;
  const WindowOpeners openers_;
};
