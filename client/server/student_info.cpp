// The student's information within a resource item, and the mark types of a set's items.
#include "client/server/student_info.h"

#include <cjson/cJSON.h>

#include "client/core/json_value.h"
#include "client/core/request_param.h"
#include "client/db/resource_util.h"
#include "client/db/mark_type_table.h"
#include "client/server/catalogue_reply.h"

int CResourceUtil::ChangeStudentInfo(const JobServices::Requests& requests, const CString& resId, const CString& name,
                                     const CString& number, const CString& familyPhone, int& canChangeName) {
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "resource_id", resId);
  if (!name.IsEmpty()) AddRequestParam(params, "name", name);
  if (!number.IsEmpty()) AddRequestParam(params, "number", number);
  if (!familyPhone.IsEmpty()) AddRequestParam(params, "family_phone", familyPhone);
  AddRequestParam(params, "token", requests.Token());
  CString body, message;
  int code = -1;
  // An unsent request gives -1 whatever was put into `code`, so the code is returned only for a
  // request that was answered.
  if (!requests.Send("m/student/change-info", params, body, code, message)) return -1;
  if (code == 0) {
    cJSON* json = cJSON_Parse(body.GetString());
    // If the body does not parse, the lookup on null yields null: canChangeName keeps the caller's
    // value and the result is still 0, since the service accepted the change.
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(json, "can_change_student_name");
    if (item != nullptr) canChangeName = jsonvalue::ToInt(item);
    cJSON_Delete(json);
  }
  return code;
}

void CResourceUtil::SetMarkType(const JobServices::Requests& requests, const CString& setId) {
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "set_id", setId);
  AddRequestParam(params, "token", requests.Token());
  CString body, message;
  int code = -1;
  // Any failure returns before the first save, so the stored mark types stay as they are.
  if (!requests.Send("m/set/mark-type", params, body, code, message) || code != 0) return;
  std::vector<catalogue::MarkTypeEntry> entries;
  catalogue::ReadMarkTypes(body, entries);
  for (const catalogue::MarkTypeEntry& entry : entries) {
    CString key;
    // Entity "12" with order 3 gives the key "12_3". Two entries with the same entity and order
    // therefore share one key.
    key.Format("%s_%d", entry.entity.GetString(), entry.order);
    CSpecMarkTypeTable::saveMarkType(setId, key, entry.entity, entry.order, entry.markType);
  }
}
