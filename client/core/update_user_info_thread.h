#pragma once
// Sends changed account details to the service and, on success, stores the new school year
// and grade with the current account; ends the loading window with the result code.
#include "client/core/job_services.h"
#include "client/core/thread_pool.h"

class CUpdateUserInfoThread : public ThreadRequest {
 public:
  explicit CUpdateUserInfoThread(const UserRow& change) : change_(change) {}
  int Execute() override;

 private:
  UserRow change_;
};
