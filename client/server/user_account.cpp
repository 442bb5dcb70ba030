// Account requests of CUserUtil that go to the service.
#include "client/core/common_util.h"
#include "client/core/request_param.h"
#include "client/core/vek_global.h"
#include "client/db/user_util.h"

int CUserUtil::Logout() {
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "token", CString(VekGlobal::Token()));
  CString body, msg;
  int code = -1;
  if (!CCommonUtil::SendRequest("user/logout", params, body, code, msg)) return -8888;
  return code;
}
