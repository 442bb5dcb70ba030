#include "tools/fakeservice/homework_routes.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace fake {

namespace {

std::string Print(cJSON* json) {
  char* text = cJSON_PrintUnformatted(json);
  std::string out = text != nullptr ? text : "";
  cJSON_free(text);
  cJSON_Delete(json);
  return out;
}

// The item's "id" as text (a number as an integer).
std::string IdOf(const cJSON* item) {
  const cJSON* id = cJSON_GetObjectItemCaseSensitive(item, "id");
  if (cJSON_IsString(id)) return id->valuestring;
  if (cJSON_IsNumber(id)) return std::to_string(static_cast<long long>(id->valuedouble));
  return "";
}

// The ids a request names: one "homework_id", or the elements of the "homework_ids" array.
std::set<std::string> RequestedIds(const ServiceCall& call) {
  std::set<std::string> ids;
  if (call.HasParam("homework_id")) ids.insert(call.Param("homework_id"));
  if (call.HasParam("homework_ids")) {
    cJSON* list = cJSON_Parse(call.Param("homework_ids").c_str());
    if (cJSON_IsArray(list)) {
      for (const cJSON* e = list->child; e != nullptr; e = e->next) {
        if (cJSON_IsString(e)) ids.insert(e->valuestring);
        if (cJSON_IsNumber(e)) ids.insert(std::to_string(static_cast<long long>(e->valuedouble)));
      }
    }
    cJSON_Delete(list);
  }
  return ids;
}

}  // namespace

HomeworkRoutes::HomeworkRoutes(SignedService& service) : service_(service) {
  service_.AddRoute("g/homework/list", [this](const ServiceCall& call) { return List(call); });
}

HomeworkRoutes::~HomeworkRoutes() { service_.RemoveRoute("g/homework/list"); }

void HomeworkRoutes::Add(HomeworkEntry entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.push_back(std::move(entry));
}

void HomeworkRoutes::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.clear();
}

void HomeworkRoutes::SetClassId(int classId) {
  std::lock_guard<std::mutex> lock(mutex_);
  classId_ = classId;
}

void HomeworkRoutes::SetOvertimeCount(int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  overtime_ = count;
}

void HomeworkRoutes::SetBaseUrl(std::string url) {
  std::lock_guard<std::mutex> lock(mutex_);
  baseUrl_ = std::move(url);
}

void HomeworkRoutes::SetServerTime(long long seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  serverTime_ = seconds;
}

void HomeworkRoutes::SetView(View view) {
  std::lock_guard<std::mutex> lock(mutex_);
  view_ = std::move(view);
}

ServiceReply HomeworkRoutes::List(const ServiceCall& call) {
  const int status = std::atoi(call.Param("status").c_str());
  const long offset = std::max(0L, std::strtol(call.Param("offset").c_str(), nullptr, 10));
  const long limit = std::strtol(call.Param("limit").c_str(), nullptr, 10);
  const std::set<std::string> ids = RequestedIds(call);
  const std::string parent = call.Param("parent_homework_id");
  std::vector<HomeworkEntry> entries;
  View view;
  int overtime = 0, classId = 0;
  std::string baseUrl;
  long long serverTime = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    entries = entries_;
    view = view_;
    overtime = overtime_;
    classId = classId_;
    baseUrl = baseUrl_;
    serverTime = serverTime_;
  }
  if (view) entries = view(call, std::move(entries));
  cJSON* body = cJSON_CreateObject();
  int todo = 0, all = 0;
  for (const HomeworkEntry& e : entries) {
    todo += e.status == 1 ? 1 : 0;
    all += (status == 0 || e.status == status) ? 1 : 0;
  }
  cJSON_AddNumberToObject(body, "to_do_count", todo);
  cJSON_AddNumberToObject(body, "all_count", all);
  cJSON_AddNumberToObject(body, "to_overtime_count", overtime);
  cJSON_AddStringToObject(body, "base_url", baseUrl.c_str());
  cJSON_AddNumberToObject(body, "current_class_id", classId);
  cJSON_AddNumberToObject(body, "server_datetime", static_cast<double>(serverTime));
  for (const char* name : {"data", "composition", "read_write", "read_write_composition", "word"}) {
    cJSON_AddArrayToObject(body, name);
  }
  long index = 0;
  for (const HomeworkEntry& e : entries) {
    cJSON* item = cJSON_Parse(e.json.c_str());
    if (item == nullptr) continue;
    bool wanted;
    if (!parent.empty() || !e.parent.empty()) {
      wanted = e.parent == parent;
    } else if (!ids.empty()) {
      wanted = ids.count(IdOf(item)) != 0;
    } else if (status != 0 && e.status != status) {
      wanted = false;
    } else {
      wanted = limit <= 0 || (index >= offset * limit && index < (offset + 1) * limit);
      ++index;
    }
    cJSON* array = cJSON_GetObjectItemCaseSensitive(body, e.array.c_str());
    if (wanted && array != nullptr) {
      cJSON_AddItemToArray(array, item);
    } else {
      cJSON_Delete(item);
    }
  }
  return ServiceReply::Ok(Print(body));
}

}  // namespace fake
