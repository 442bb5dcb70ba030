/*
 * Answers the wrongbook calls from mistakes and ids held in memory. The constructor hooks the
 * handlers into the service, the setters change the data, and the handlers turn it into JSON text;
 * both sides share one mutex. The two body builders lock nothing themselves, so their caller has
 * to keep the entries unchanged while they run.
 */
#include "tools/fakeservice/mistake_routes.h"

#include <cjson/cJSON.h>

#include <cstdlib>

#include "tools/fakeservice/codec.h"

namespace fake {

namespace {

bool IsReadWrite(int type) { return type == 2 || type == 4; }

// The fallback covers an absent parameter only: one that is present but not numeric goes through
// atoi, so "type=abc" gives 0 and not the fallback.
int IntParam(const ServiceCall& call, const char* name, int fallback) {
  return call.HasParam(name) ? std::atoi(call.Param(name).c_str()) : fallback;
}

}  // namespace

// The destructor unregisters by this list, so a route added in the constructor has to be named
// here too, or its handler would outlive the object it captured.
const std::vector<std::string>& MistakeRoutes::Routes() {
  static const std::vector<std::string> routes = {"m/mistake/list", "m/mistake/summary", "m/mistake/check",
                                                  "m/mistake/update"};
  return routes;
}

MistakeRoutes::MistakeRoutes(SignedService& service) : service_(service) {
  service_.AddRoute("m/mistake/list", [this](const ServiceCall& call) { return List(call); });
  service_.AddRoute("m/mistake/summary", [this](const ServiceCall&) { return Summary(); });
  service_.AddRoute("m/mistake/check", [this](const ServiceCall& call) { return Check(call); });
  service_.AddRoute("m/mistake/update", [this](const ServiceCall&) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (correctCount_ < 0) return ServiceReply::Ok("{}");
    return ServiceReply::Ok("{\"correct_count\":" + std::to_string(correctCount_) + "}");
  });
}

MistakeRoutes::~MistakeRoutes() {
  for (const std::string& route : Routes()) {
    service_.Script(route, {});
    service_.RemoveRoute(route);
  }
}

void MistakeRoutes::Add(MistakeEntry entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.push_back(std::move(entry));
}

void MistakeRoutes::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.clear();
  mistaken_.clear();
}

void MistakeRoutes::SetBaseUrl(std::string url) {
  std::lock_guard<std::mutex> lock(mutex_);
  baseUrl_ = std::move(url);
}

void MistakeRoutes::MarkMistaken(const std::string& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  mistaken_.insert(id);
}

void MistakeRoutes::SetCorrectCount(int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  correctCount_ = count;
}

std::string MistakeListBody(const std::vector<MistakeEntry>& entries, const ServiceCall& call, const std::string& baseUrl) {
  const int type = IntParam(call, "type", 1);
  const int status = IntParam(call, "status", 0);
  const int limit = IntParam(call, "limit", 0);
  const int page = IntParam(call, "offset", 0);
  std::vector<const MistakeEntry*> listed;
  for (const MistakeEntry& e : entries) {
    // A requested type of 2 picks entries of type 2 or 4; whatever else is requested picks the
    // rest.
    if (e.status == status && IsReadWrite(e.type) == (type == 2)) listed.push_back(&e);
  }
  cJSON* root = cJSON_CreateObject();
  cJSON_AddNumberToObject(root, "total_count", static_cast<double>(listed.size()));
  cJSON_AddStringToObject(root, "base_url", baseUrl.c_str());
  cJSON* array = cJSON_AddArrayToObject(root, "mistake");
  // The offset counts pages: limit 10 and offset 2 start at entry 20 and end at 29. A start past
  // the end gives an empty array, and a limit of 0 or less lists everything. total_count was taken
  // before this cut.
  const std::size_t first = limit > 0 && page > 0 ? static_cast<std::size_t>(page) * static_cast<std::size_t>(limit) : 0;
  for (std::size_t i = first; i < listed.size() && (limit <= 0 || i < first + static_cast<std::size_t>(limit)); ++i) {
    cJSON* item = cJSON_Parse(listed[i]->json.c_str());
    // Text that doesn't parse gives null, which fails this test too; an empty object takes its
    // place, so the page keeps its length.
    if (!cJSON_IsObject(item)) {
      cJSON_Delete(item);
      item = cJSON_CreateObject();
    }
    // A value in the entry's own JSON wins over the struct field in the reply, although the filter
    // above went by the struct.
    if (!cJSON_HasObjectItem(item, "type")) cJSON_AddNumberToObject(item, "type", listed[i]->type);
    if (!cJSON_HasObjectItem(item, "status")) cJSON_AddNumberToObject(item, "status", listed[i]->status);
    cJSON_AddItemToArray(array, item);
  }
  return PrintAndDelete(root);
}

std::string MistakeSummaryBody(const std::vector<MistakeEntry>& entries) {
  int counts[2][2] = {{0, 0}, {0, 0}};  // [status][read-write]
  for (const MistakeEntry& e : entries) {
    // The test also guards the array index. Types 1, 2 and 4 with status 0 give audio 1 and
    // read_write 2.
    if (e.status == 0 || e.status == 1) ++counts[e.status][IsReadWrite(e.type) ? 1 : 0];
  }
  cJSON* root = cJSON_CreateObject();
  const char* names[2] = {"to_correct_count", "corrected_count"};
  for (int s = 0; s < 2; ++s) {
    cJSON* group = cJSON_AddObjectToObject(root, names[s]);
    cJSON_AddNumberToObject(group, "audio", counts[s][0]);
    cJSON_AddNumberToObject(group, "read_write", counts[s][1]);
  }
  return PrintAndDelete(root);
}

ServiceReply MistakeRoutes::List(const ServiceCall& call) {
  std::lock_guard<std::mutex> lock(mutex_);
  return ServiceReply::Ok(MistakeListBody(entries_, call, baseUrl_));
}

ServiceReply MistakeRoutes::Summary() {
  std::lock_guard<std::mutex> lock(mutex_);
  return ServiceReply::Ok(MistakeSummaryBody(entries_));
}

// A parameter the call lacks leaves its key out of the reply, while one that isn't a JSON array
// gives an empty array.
ServiceReply MistakeRoutes::Check(const ServiceCall& call) {
  std::lock_guard<std::mutex> lock(mutex_);
  cJSON* root = cJSON_CreateObject();
  const char* pairs[3][2] = {{"entity_id", "entity"}, {"question", "question"}, {"composition_id", "composition"}};
  for (const auto& pair : pairs) {
    if (!call.HasParam(pair[0])) continue;
    cJSON* asked = cJSON_Parse(call.Param(pair[0]).c_str());
    cJSON* answer = cJSON_AddArrayToObject(root, pair[1]);
    const cJSON* e = nullptr;
    cJSON_ArrayForEach(e, (cJSON_IsArray(asked) ? asked : nullptr)) {
      const cJSON* id = cJSON_GetObjectItemCaseSensitive(e, "id");
      if (!cJSON_IsString(id)) continue;
      cJSON* item = cJSON_CreateObject();
      cJSON_AddStringToObject(item, "id", id->valuestring);
      cJSON_AddNumberToObject(item, "is_mistake", mistaken_.count(id->valuestring) != 0 ? 1 : 0);
      cJSON_AddItemToArray(answer, item);
    }
    // The ids read above point into this tree, so it can go only after the answers hold their own
    // copies.
    cJSON_Delete(asked);
  }
  return ServiceReply::Ok(PrintAndDelete(root));
}

}  // namespace fake
