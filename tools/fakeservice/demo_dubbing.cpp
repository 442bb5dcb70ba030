/*
 * Keeps the dubbing results of the demo's students in memory, keyed by token and dub id. Sync
 * averages the sentence scores of a finished dub and stores the result, and List writes the stored
 * results into a list reply. Save and Restore carry one token's results out to JSON and back. The
 * map is shared by all four and is touched only under the lock.
 */
#include "tools/fakeservice/demo_dubbing.h"

#include <cjson/cJSON.h>

#include <iterator>
#include <memory>

#include "tools/fakeservice/demo_school_json.h"

namespace fake {

namespace {

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// Leaves the tree to its owner, unlike PrintAndDelete, because the trees here are held by Json
// pointers that free them.
std::string Printed(const cJSON* json) {
  char* text = cJSON_PrintUnformatted(json);
  std::string out = text != nullptr ? text : "{}";
  cJSON_free(text);
  return out;
}

// Lets an id match whether it arrives as text or as a number: 6101 and "6101" give the same key.
std::string TextOf(const cJSON* value) {
  if (cJSON_IsString(value)) return value->valuestring;
  if (cJSON_IsNumber(value)) return std::to_string(static_cast<long long>(value->valuedouble));
  return "";
}

}  // namespace

std::string DemoDubbing::Sync(const std::string& token, const std::string& dubDetail, std::time_t now) {
  Json detail(cJSON_Parse(dubDetail.c_str()), &cJSON_Delete);
  std::string dubId;
  double sum = 0;
  int sentences = 0;
  for (const cJSON* s = cJSON_IsArray(detail.get()) ? detail->child : nullptr; s != nullptr; s = s->next) {
    const std::string id = TextOf(cJSON_GetObjectItemCaseSensitive(s, "dub_id"));
    const cJSON* score = cJSON_GetObjectItemCaseSensitive(s, "score");
    // Sentences without an id or a numeric score do not count in the average: scores of 80 and 90
    // beside an unscored third give 85.
    if (id.empty() || !cJSON_IsNumber(score)) continue;
    dubId = id;
    sum += score->valuedouble;
    ++sentences;
  }
  Json reply(cJSON_CreateObject(), &cJSON_Delete);
  const std::string time = demo_school::LocalTimeText(now);
  // With nothing scored the reply is all zeros and nothing is stored, so an earlier result stays.
  if (sentences == 0) {
    cJSON_AddNumberToObject(reply.get(), "complete_rate", 0);
    cJSON_AddNumberToObject(reply.get(), "avg_point", 0);
    cJSON_AddNumberToObject(reply.get(), "score", 0);
  } else {
    const double average = sum / sentences;
    {
      std::lock_guard<std::mutex> g(lock_);
      // Replaces the token's earlier result for this dub, even a better one.
      saved_[{token, dubId}] = Saved{average, time};
    }
    cJSON_AddNumberToObject(reply.get(), "complete_rate", 100);
    cJSON_AddNumberToObject(reply.get(), "avg_point", average);
    cJSON_AddNumberToObject(reply.get(), "score", average);
  }
  cJSON_AddStringToObject(reply.get(), "update_time", time.c_str());
  return Printed(reply.get());
}

std::string DemoDubbing::List(const std::string& token, const std::string& listBody) const {
  Json list(cJSON_Parse(listBody.c_str()), &cJSON_Delete);
  const cJSON* works = cJSON_GetObjectItemCaseSensitive(list.get(), "dub");
  // A body that does not parse, or has no "dub" array, goes back unchanged.
  if (!cJSON_IsArray(works)) return listBody;
  std::lock_guard<std::mutex> g(lock_);
  for (cJSON* work = works->child; work != nullptr; work = work->next) {
    const auto saved = saved_.find({token, TextOf(cJSON_GetObjectItemCaseSensitive(work, "id"))});
    if (saved == saved_.end()) continue;
    // The old score must go first, since cJSON would otherwise keep two members of the same name.
    cJSON_DeleteItemFromObjectCaseSensitive(work, "score");
    cJSON* score = cJSON_AddObjectToObject(work, "score");
    cJSON_AddNumberToObject(score, "complete_rate", 100);
    cJSON_AddNumberToObject(score, "avg_point", saved->second.average);
    cJSON_AddNumberToObject(score, "pass", 1);
    cJSON_AddStringToObject(score, "update_time", saved->second.time.c_str());
  }
  return Printed(list.get());
}

// Returns null when the token has no results; otherwise the caller owns the array.
cJSON* DemoDubbing::Save(const std::string& token) const {
  std::lock_guard<std::mutex> g(lock_);
  cJSON* out = nullptr;
  for (const auto& [key, saved] : saved_) {
    if (key.first != token) continue;
    if (out == nullptr) out = cJSON_CreateArray();
    cJSON* o = cJSON_CreateObject();
    cJSON_AddStringToObject(o, "dub_id", key.second.c_str());
    cJSON_AddNumberToObject(o, "average", saved.average);
    cJSON_AddStringToObject(o, "time", saved.time.c_str());
    cJSON_AddItemToArray(out, o);
  }
  return out;
}

void DemoDubbing::Restore(const std::string& token, const cJSON* state) {
  std::lock_guard<std::mutex> g(lock_);
  // The token's present results are dropped first, even if the state is null or not an array;
  // other tokens keep theirs. Erasing returns the next position, which keeps the loop valid.
  for (auto it = saved_.begin(); it != saved_.end();) it = it->first.first == token ? saved_.erase(it) : std::next(it);
  const cJSON* e = nullptr;
  cJSON_ArrayForEach(e, (cJSON_IsArray(state) ? state : nullptr)) {
    const std::string id = TextOf(cJSON_GetObjectItemCaseSensitive(e, "dub_id"));
    const cJSON* average = cJSON_GetObjectItemCaseSensitive(e, "average");
    const cJSON* time = cJSON_GetObjectItemCaseSensitive(e, "time");
    // An entry without an id or a numeric average is skipped, while a missing time just becomes
    // empty text.
    if (id.empty() || !cJSON_IsNumber(average)) continue;
    saved_[{token, id}] = Saved{average->valuedouble, cJSON_IsString(time) ? time->valuestring : ""};
  }
}

}  // namespace fake
