#pragma once
// The verification-code request "code/send" of the Me page's operations: "sn" "test", "email",
// "phone", "class_id" (4 for use 4, 2 for use 7, else 0) and "use" (when not 0). Synchronous;
// answers the reply code, -1 when no reply came. Sent through the run's request services.
#include "client/core/job_services.h"
#include "platform/mfc/cstring.h"

int SendVerifyCode(const JobServices::Requests& requests, const CString& email, const CString& phone, int use);
