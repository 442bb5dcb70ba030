#pragma once
// CResourceUtil's student information and mark-type requests (student_info.cpp).
#include "client/core/job_services.h"
#include "client/db/resource_util.h"

namespace CResourceUtil {

// "m/student/change-info" ("name", "number" and "family_phone" only when not empty): -1 when
// the request was not sent, else the reply code; on 0 canChangeName takes
// "can_change_student_name" when the reply has it. Both send through the request services
// handed (their session's token).
int ChangeStudentInfo(const JobServices::Requests& requests, const CString& resId, const CString& name, const CString& number,
                      const CString& familyPhone, int& canChangeName);
// "m/set/mark-type": one SpecMarkType row per element of "type" (item key "<entity>_<order>").
void SetMarkType(const JobServices::Requests& requests, const CString& setId);

}  // namespace CResourceUtil
