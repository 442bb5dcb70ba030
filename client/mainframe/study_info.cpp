#include "client/mainframe/study_info.h"

#include <cjson/cJSON.h>

#include "client/core/json_value.h"
#include "client/core/request_param.h"
#include "client/core/string_util.h"
#include "client/db/resource_rows.h"

namespace {

CString Member(const cJSON* e, const char* name) {
  return jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(e, name));
}

CString MemberAnsi(const cJSON* e, const char* name) {
  return CStringUtil::Utf8ToAnsiString(Member(e, name).GetString());
}

}  // namespace

void ReadStudyInfoList(const CString& body, int offset, StudyInfoGroup& group) {
  cJSON* root = cJSON_Parse(body.GetString());
  if (!cJSON_IsObject(root)) {
    cJSON_Delete(root);
    return;
  }
  group.TotalCount = jsonvalue::ToInt(cJSON_GetObjectItemCaseSensitive(root, "total_count"));
  group.Offset = offset;
  group.Rows.clear();
  const cJSON* e = nullptr;
  const cJSON* info = cJSON_GetObjectItemCaseSensitive(root, "info");
  if (cJSON_IsArray(info)) {
    cJSON_ArrayForEach(e, info) {
      if (!cJSON_IsObject(e)) continue;
      auto row = std::make_shared<StudyInfoRow>();
      row->ID = Member(e, "id");
      row->Cover = Member(e, "cover");
      row->Create = Member(e, "create");
      row->Description = MemberAnsi(e, "description");
      row->Title = MemberAnsi(e, "title");
      row->WechatUrl = Member(e, "wechat_url");
      group.Rows.push_back(std::move(row));
    }
  }
  cJSON_Delete(root);
}

int RequestStudyInfoList(const JobServices::Requests& requests, const std::shared_ptr<StudyInfoGroup>& group,
                         int limit, int offset) {
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "token", requests.Token());
  AddRequestParam(params, "limit", std::to_string(limit));
  AddRequestParam(params, "offset", std::to_string(offset));
  AddRequestParam(params, "resource_id", ResourceRows::Of(requests).GetCurrentUserInfo().ResID);
  CString body, msg;
  int code = -1;
  if (!requests.Send("m/info/list", params, body, code, msg)) return -1;
  if (code != 0) return code;
  if (group) ReadStudyInfoList(body, offset, *group);
  return 0;
}
