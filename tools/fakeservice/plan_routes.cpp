#include "tools/fakeservice/plan_routes.h"

#include <cjson/cJSON.h>

#include <cstdlib>

namespace fake {

namespace {

std::string IdOf(const std::string& json) {
  cJSON* item = cJSON_Parse(json.c_str());
  const cJSON* id = cJSON_GetObjectItemCaseSensitive(item, "id");
  std::string out;
  if (cJSON_IsString(id)) out = id->valuestring;
  if (cJSON_IsNumber(id)) out = std::to_string(static_cast<long long>(id->valuedouble));
  cJSON_Delete(item);
  return out;
}

std::string Print(cJSON* json) {
  char* text = cJSON_PrintUnformatted(json);
  std::string out = text != nullptr ? text : "";
  cJSON_free(text);
  cJSON_Delete(json);
  return out;
}

// Adds the compact JSON text to the array (nothing when it does not parse).
void AddParsed(cJSON* array, const std::string& json) {
  if (cJSON* item = cJSON_Parse(json.c_str())) cJSON_AddItemToArray(array, item);
}

}  // namespace

PlanRoutes::PlanRoutes(SignedService& service) : service_(service) {
  service_.AddRoute("g/homework/plan-list", [this](const ServiceCall& call) { return List(call); });
  service_.AddRoute("g/homework/plan-detail", [this](const ServiceCall& call) { return Detail(call); });
  service_.AddRoute("g/es/plan-complete", [this](const ServiceCall& call) { return Complete(call); });
}

PlanRoutes::~PlanRoutes() {
  service_.RemoveRoute("g/homework/plan-list");
  service_.RemoveRoute("g/homework/plan-detail");
  service_.RemoveRoute("g/es/plan-complete");
}

void PlanRoutes::Add(PlanEntry entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  plans_.push_back(std::move(entry));
}

void PlanRoutes::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  plans_.clear();
  counts_.clear();
}

void PlanRoutes::SetClassId(int classId) {
  std::lock_guard<std::mutex> lock(mutex_);
  classId_ = classId;
}

void PlanRoutes::SetCount(int status, int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  counts_[status] = count;
}

ServiceReply PlanRoutes::List(const ServiceCall& call) {
  std::lock_guard<std::mutex> lock(mutex_);
  cJSON* body = cJSON_CreateObject();
  cJSON_AddNumberToObject(body, "class_id", classId_);
  cJSON* array = cJSON_AddArrayToObject(body, "plan");
  int count = 0;
  if (call.HasParam("plan_id")) {
    const std::string wanted = call.Param("plan_id");
    for (const PlanEntry& plan : plans_) {
      if (IdOf(plan.json) != wanted) continue;
      AddParsed(array, plan.json);
      count = 1;
    }
  } else {
    const int status = std::atoi(call.Param("status").c_str());
    const int page = call.HasParam("offset") ? std::atoi(call.Param("offset").c_str()) : 0;
    int index = 0;
    for (const PlanEntry& plan : plans_) {
      if (plan.status != status) continue;
      if (index / kPageSize == page) AddParsed(array, plan.json);
      ++index;
    }
    auto it = counts_.find(status);
    count = it != counts_.end() ? it->second : index;
  }
  cJSON_AddNumberToObject(body, "count", count);
  return ServiceReply::Ok(Print(body));
}

ServiceReply PlanRoutes::Detail(const ServiceCall& call) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string wanted = call.Param("plan_id");
  for (const PlanEntry& plan : plans_) {
    if (IdOf(plan.json) != wanted) continue;
    cJSON* body = cJSON_CreateObject();
    for (const PlanHomework& h : plan.homework) {
      cJSON* array = cJSON_GetObjectItemCaseSensitive(body, h.array.c_str());
      if (array == nullptr) array = cJSON_AddArrayToObject(body, h.array.c_str());
      AddParsed(array, h.json);
    }
    return ServiceReply::Ok(Print(body));
  }
  return ServiceReply::Error(10404, "no such plan");
}

ServiceReply PlanRoutes::Complete(const ServiceCall& call) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string wanted = call.Param("plan_id");
  const bool excellent = call.Param("get_excellent_count") == "1";
  int count = 0;
  int size = 0;
  for (const PlanEntry& plan : plans_) {
    if (IdOf(plan.json) != wanted) continue;
    count = excellent ? plan.excellent : plan.completed;
    size = plan.classSize;
  }
  cJSON* body = cJSON_CreateObject();
  cJSON_AddNumberToObject(body, "class_account_count", size);
  cJSON_AddNumberToObject(body, "count", count);
  return ServiceReply::Ok(Print(body));
}

}  // namespace fake
