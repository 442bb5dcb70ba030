#include "client/account/verify_code_request.h"

#include <string>
#include <vector>

#include "client/core/request_param.h"

int SendVerifyCode(const JobServices::Requests& requests, const CString& email, const CString& phone, int use) {
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "email", email);
  AddRequestParam(params, "phone", phone);
  AddRequestParam(params, "class_id", use == 4 ? "4" : use == 7 ? "2" : "0");
  if (use != 0) AddRequestParam(params, "use", std::to_string(use).c_str());
  CString body, message;
  int code = -1;
  if (!requests.Send("code/send", params, body, code, message)) return -1;
  return code;
}
