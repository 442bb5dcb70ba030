// CResourceUtil: the student's resource list from the service ("m/ecard/list"), kept in the
// resource map and the ResourceList table.
#include "client/server/resource_list.h"

#include <cjson/cJSON.h>

#include <map>
#include <string>

#include "client/core/json_value.h"
#include "client/core/log.h"
#include "client/core/request_param.h"
#include "client/core/string_util.h"
#include "client/db/base_opr.h"
#include "client/db/resource_rows.h"
#include "client/db/resource_util.h"
#include "client/db/user_tables.h"

namespace {

// Reads one element's members into the row. A member sets its field only when present; its
// conversion decides what a member of another kind gives.
class ElementReader {
 public:
  explicit ElementReader(const cJSON* element) : element_(element) {}

  // A text member converted from UTF-8 to the client's code page.
  void Utf8(const char* name, CString& field) const {
    if (const cJSON* item = Get(name)) field = cJSON_IsString(item) ? CStringUtil::Utf8ToAnsiString(item->valuestring) : "";
  }
  // A text member as received.
  void Raw(const char* name, CString& field) const {
    if (const cJSON* item = Get(name)) field = cJSON_IsString(item) ? CString(item->valuestring) : CString();
  }
  // A number's value; a string (or anything else) gives 0.
  void Int(const char* name, int& field) const {
    if (const cJSON* item = Get(name)) field = cJSON_IsNumber(item) ? jsonvalue::ToInt(item) : 0;
  }
  // A number's value or a string's decimal value.
  void IntAny(const char* name, int& field) const {
    if (const cJSON* item = Get(name)) field = jsonvalue::ToInt(item);
  }
  // A number's decimal text or a string as received.
  void TextAny(const char* name, CString& field) const {
    if (const cJSON* item = Get(name)) field = jsonvalue::ToString(item);
  }
  const cJSON* Get(const char* name) const {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(element_, name);
    return item != nullptr && (!cJSON_IsString(item) || item->valuestring != nullptr) ? item : nullptr;
  }

 private:
  const cJSON* element_;
};

ResourceListEntry ReadEntry(const cJSON* element) {
  ResourceListEntry entry;
  ResourceRow& r = entry.row;
  const ElementReader m(element);
  m.Utf8("id", r.ID);
  m.Utf8("resource_id", r.ResID);
  m.Utf8("engine_area", r.EngineArea);
  m.Utf8("config_url", r.ConfigUrl);
  m.Utf8("name", r.Name);
  m.Utf8("year", r.Year);
  m.Utf8("grade", r.Grade);
  m.Utf8("cover", r.Cover);
  m.Utf8("number", r.Account);
  m.Utf8("student_no", r.StudentNo);
  m.Utf8("student_name", r.StudentName);
  m.Utf8("student_cover", r.StudentCover);
  m.Utf8("family_phone", r.FamilyPhone);
  m.Utf8("class_name", r.ClassName);
  m.Utf8("teacher_given_name", r.TeacherGivenName);
  m.Utf8("teacher_first_name", r.TeacherFirstName);
  m.Utf8("teacher_phone", r.teacher_phone);
  m.Utf8("teacher_cover", r.TeacherCover);
  m.Utf8("school_province", r.SchoolProvince);
  m.Utf8("school_city", r.SchoolCity);
  m.Utf8("school_area", r.SchoolArea);
  m.Utf8("school_name", r.SchoolName);
  m.Utf8("description", r.Desc);
  m.Utf8("instruction", r.Instruction);
  m.Utf8("mobile", r.Mobile);
  m.Int("can_change_student_name", r.CanChangeStudentName);
  m.Int("can_add_class", r.CanAddClass);
  m.Int("school_level", r.SchoolLevel);
  m.TextAny("class_number", r.ClassID);
  m.Raw("class_grade", r.ClassGrade);
  m.IntAny("class_grade_id", r.class_grade_id);
  m.Raw("parent_id", r.ParentID);
  m.Utf8("parent_name", r.ParentName);
  m.Raw("parent_resource_id", r.ParentResID);
  m.Raw("product_id", r.ProductID);
  m.IntAny("mistake_support", r.mistake_support);
  m.IntAny("follow_read_free", r.follow_read_free);
  m.TextAny("engine_type", r.EngineType);
  m.IntAny("grade_id", r.grade_id);
  m.IntAny("read_free", r.read_free);
  m.IntAny("rate_scale", r.rate_scale);
  m.IntAny("text_read_free", r.text_read_free);
  m.TextAny("area", r.area);
  m.TextAny("engine_version", r.engine_version);
  m.TextAny("engine_config", r.engine_config);
  m.IntAny("grade_id_record", r.grade_id_record);
  if (const cJSON* oldClass = m.Get("old_class")) {
    entry.hasOldClass = true;
    entry.oldClass = cJSON_IsNumber(oldClass) ? jsonvalue::ToInt(oldClass) : 0;
  }
  return entry;
}

}  // namespace

bool CResourceUtil::ParseResourceList(const CString& body, std::vector<ResourceListEntry>& out) {
  out.clear();
  cJSON* json = cJSON_Parse(body.GetString());
  if (json == nullptr || !cJSON_IsObject(json)) {
    cJSON_Delete(json);
    return false;
  }
  for (int i = 0;; ++i) {
    const cJSON* element = cJSON_GetObjectItemCaseSensitive(json, std::to_string(i).c_str());
    if (element == nullptr) break;
    out.push_back(ReadEntry(element));
  }
  cJSON_Delete(json);
  return true;
}

void CResourceUtil::GetResListFromServer(const JobServices::Requests& requests, SignedInSessionRecord& session) {
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "token", requests.Token());
  AddRequestParam(params, "version", "1");
  CString body, msg;
  int code = -1;
  if (!requests.Send("m/ecard/list", params, body, code, msg)) return;
  if (code != 0) {
    VEK_LOG(LOG_ERROR, "Get resource list fail, errCode=%d", code);
    return;
  }
  std::vector<ResourceListEntry> entries;
  if (!ParseResourceList(body, entries)) return;

  const CString active = session.ResourceItemId();
  std::map<CString, ResourceRow> rows;
  bool activeListed = false;
  CBaseOpr::beginTrans();
  CResourceListTable::deleteAll();
  for (ResourceListEntry& entry : entries) {
    // A later element with the same id replaces the earlier row in the map; both are stored.
    CResourceListTable::insertRow(entry.row);
    if (entry.hasOldClass) entry.row.old_class = entry.oldClass;
    if (!entry.row.ID.IsEmpty() && entry.row.ID == active) activeListed = true;
    rows[entry.row.ID] = std::move(entry.row);
  }
  // Readers see the old rows until the new ones are complete.
  ResourceRows::Of(requests).ReplaceResourceRows(std::move(rows));
  if (!activeListed) {
    session.SetResourceItemId("");
    const UserRow user = session.Account();
    if (!user.Account.IsEmpty()) CUserTable::saveUser(user);
  }
  if (!CBaseOpr::commitTrans()) VEK_LOG(LOG_ERROR, "the resource list was not stored");
}
