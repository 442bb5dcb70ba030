/*
 * Keeps each student's records in one map and serves them through two signed routes. Set writes an
 * entry under its four-part key and Get looks up several types at once, while Save and Restore
 * carry one student's entries out as JSON and back. The map is shared by the route handlers and
 * the direct accessors, so each of them takes mutex_ before touching it.
 */
#include "tools/fakeservice/user_record_routes.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <ctime>
#include <iterator>

namespace fake {

UserRecordRoutes::UserRecordRoutes(SignedService& service) : service_(service) {
  service_.AddRoute("user/set-record", [this](const ServiceCall& call) { return Set(call); });
  service_.AddRoute("user/get-record", [this](const ServiceCall& call) { return Get(call); });
}

// The handlers hold this object's address, so the routes are removed before its members go. The
// service must still exist at this point.
UserRecordRoutes::~UserRecordRoutes() {
  service_.RemoveRoute("user/set-record");
  service_.RemoveRoute("user/get-record");
}

std::string UserRecordRoutes::Content(const std::string& resourceId, const std::string& type,
                                      const std::string& recordSystem) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // The map is ordered by token first, so when several students stored such a record the one with
  // the smallest token wins.
  for (const auto& [key, content] : records_) {
    if (std::get<1>(key) == resourceId && std::get<2>(key) == type && std::get<3>(key) == recordSystem) return content;
  }
  return std::string();
}

std::string UserRecordRoutes::ContentOf(const std::string& token, const std::string& type,
                                        const std::string& recordSystem) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // With several resource ids for the student, the first in key order is returned.
  for (const auto& [key, content] : records_) {
    if (std::get<0>(key) == token && std::get<2>(key) == type && std::get<3>(key) == recordSystem) return content;
  }
  return std::string();
}

ServiceReply UserRecordRoutes::Set(const ServiceCall& call) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A second call with the same key replaces the content.
  records_[Key{call.Param("token"), call.Param("resource_id"), call.Param("type"), call.Param("record_system")}] =
      call.Param("content");
  return ServiceReply::Ok("{}");
}

ServiceReply UserRecordRoutes::Get(const ServiceCall& call) {
  cJSON* body = cJSON_CreateObject();
  cJSON* record = cJSON_AddObjectToObject(body, "record");
  // Text that is not JSON gives null and JSON other than an array is ignored; either way the
  // answer is an empty "record".
  cJSON* types = cJSON_Parse(call.Param("type").c_str());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const cJSON* type = nullptr;
    cJSON* list = cJSON_IsArray(types) ? types : static_cast<cJSON*>(nullptr);
    cJSON_ArrayForEach(type, list) {
      if (!cJSON_IsString(type)) continue;
      auto it = records_.find(Key{call.Param("token"), call.Param("resource_id"), type->valuestring, call.Param("record_system")});
      if (it == records_.end()) continue;
      cJSON* entry = cJSON_AddObjectToObject(record, type->valuestring);
      cJSON_AddStringToObject(entry, "content", it->second.c_str());
      cJSON_AddNumberToObject(entry, "time", static_cast<double>(std::time(nullptr)));
    }
  }
  cJSON_Delete(types);
  // The printed text is a separate allocation, so it is copied to out and released on its own,
  // apart from the tree.
  char* text = cJSON_PrintUnformatted(body);
  std::string out = text != nullptr ? text : "{}";
  cJSON_free(text);
  cJSON_Delete(body);
  return ServiceReply::Ok(out);
}

cJSON* UserRecordRoutes::Save(const std::string& token) const {
  std::lock_guard<std::mutex> lock(mutex_);
  cJSON* out = nullptr;
  for (const auto& [key, content] : records_) {
    if (std::get<0>(key) != token) continue;
    // Made only at the first match, so a student without records gives null, not an empty array.
    if (out == nullptr) out = cJSON_CreateArray();
    cJSON* o = cJSON_CreateObject();
    cJSON_AddStringToObject(o, "resource_id", std::get<1>(key).c_str());
    cJSON_AddStringToObject(o, "type", std::get<2>(key).c_str());
    cJSON_AddStringToObject(o, "record_system", std::get<3>(key).c_str());
    cJSON_AddStringToObject(o, "content", content.c_str());
    cJSON_AddItemToArray(out, o);
  }
  return out;
}

void UserRecordRoutes::Restore(const std::string& token, const cJSON* state) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The student's old records go first, so the saved state replaces them and is not merged in. A
  // null state therefore just clears the student; other students are untouched.
  for (auto it = records_.begin(); it != records_.end();) {
    it = std::get<0>(it->first) == token ? records_.erase(it) : std::next(it);
  }
  const cJSON* e = nullptr;
  cJSON_ArrayForEach(e, (cJSON_IsArray(state) ? state : nullptr)) {
    const cJSON* fields[4] = {cJSON_GetObjectItemCaseSensitive(e, "resource_id"), cJSON_GetObjectItemCaseSensitive(e, "type"),
                              cJSON_GetObjectItemCaseSensitive(e, "record_system"),
                              cJSON_GetObjectItemCaseSensitive(e, "content")};
    // All four members are checked before any valuestring is read, since it is null for other JSON
    // types.
    if (!std::all_of(std::begin(fields), std::end(fields), [](const cJSON* f) { return cJSON_IsString(f); })) continue;
    records_[{token, fields[0]->valuestring, fields[1]->valuestring, fields[2]->valuestring}] = fields[3]->valuestring;
  }
}

}  // namespace fake
