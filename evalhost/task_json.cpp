/*
 * Converts the host's task messages between JSON text and structs. Both parsers hold the cJSON
 * tree in an owning pointer and copy strings out through one strict lookup, while the writers
 * build an object of strings and print it through one helper. A task's content travels as text:
 * ParseTaskRequest prints that subtree into a string, ParseMarkContent parses such a string by
 * itself, and PrintTask turns it back into a subtree. Failures come back as an empty string, false
 * or an outcome value.
 */
#include "evalhost/task_json.h"

#include <cjson/cJSON.h>

#include <initializer_list>
#include <memory>
#include <utility>

namespace {

struct JsonFree {
  void operator()(cJSON* j) const { cJSON_Delete(j); }
};
using Json = std::unique_ptr<cJSON, JsonFree>;

// Takes null so that callers can pass a failed StringObject straight in; a failed print gives the
// same empty string.
std::string Print(const cJSON* j) {
  if (!j) return {};
  char* text = cJSON_Print(j);
  if (!text) return {};
  std::string out(text);
  cJSON_free(text);
  return out;
}

// The string member of that name, or false when it is missing or not a string.
bool StringMember(const cJSON* object, const char* name, std::string* out) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
  if (!cJSON_IsString(item) || !item->valuestring) return false;
  *out = item->valuestring;
  return true;
}

// An object of string members in the given order; null when the library fails.
Json StringObject(std::initializer_list<std::pair<const char*, const std::string*>> members) {
  // Owned from the start, so a failed add below frees the half-built object on return.
  Json object(cJSON_CreateObject());
  if (!object) return nullptr;
  for (const auto& [name, value] : members)
    if (!cJSON_AddStringToObject(object.get(), name, value->c_str())) return nullptr;
  return object;
}

}  // namespace

TaskParseOutcome ParseTaskRequest(const std::string& payload, EvalHostTask* task) {
  TaskParseOutcome outcome;
  Json root;
  // The payload is read twice before it counts as not JSON.
  for (int attempt = 0; attempt < 2 && !root; ++attempt) root.reset(cJSON_ParseWithLength(payload.data(), payload.size()));
  if (!root) return outcome;
  // Set before any member is read, so each early return below reports Details. With "cancancel":
  // true, for example, the lookup fails on the boolean and the caller gets Details with senderRead
  // true and the receiver already filled in.
  outcome.result = TaskParse::Details;
  *task = EvalHostTask();
  EvalHostTask& t = *task;
  if (!StringMember(root.get(), "id", &t.TaskID) || !StringMember(root.get(), "task", &t.TaskName)) return outcome;
  if (!StringMember(root.get(), "sender", &t.TaskSender)) return outcome;
  outcome.senderRead = true;
  t.TaskReceiver = kHostTitle;
  if (!StringMember(root.get(), "cancancel", &t.CanCancel)) return outcome;
  const cJSON* content = cJSON_GetObjectItemCaseSensitive(root.get(), "content");
  if (!content) return outcome;
  t.Content = Print(content);
  // Even an empty JSON string prints as two quotes, so empty text here means that printing failed.
  if (t.Content.empty()) return outcome;
  outcome.result = TaskParse::Ok;
  return outcome;
}

bool ParseMarkContent(const std::string& content, MarkContent* out, std::string* problem) {
  std::string local;
  if (!problem) problem = &local;
  *problem = "Content cJSON_Parse raise exception";
  Json root(cJSON_ParseWithLength(content.data(), content.size()));
  if (!root) return false;
  if (!cJSON_IsObject(root.get())) {
    *problem += ": the content is not an object";
    return false;
  }
  // Filled locally first, so *out stays untouched when a member fails.
  MarkContent c;
  const std::pair<const char*, std::string*> members[] = {
      {"pprfile", &c.pprfile}, {"wavefile", &c.wavefile}, {"category", &c.category}, {"region", &c.region}};
  for (const auto& [name, value] : members) {
    if (!StringMember(root.get(), name, value)) {
      *problem += std::string(": the content has no string \"") + name + "\"";
      return false;
    }
  }
  problem->clear();
  *out = std::move(c);
  return true;
}

std::string ImmediateContent(const std::string& msgcode, const std::string& msgstr, const std::string& notice) {
  // The temporary object lives until the full expression ends, so the raw pointer stays valid
  // throughout Print.
  if (notice.empty()) return Print(StringObject({{"msgcode", &msgcode}, {"msgstr", &msgstr}}).get());
  return Print(StringObject({{"msgcode", &msgcode}, {"msgstr", &msgstr}, {"notice", &notice}}).get());
}

std::string ResultContent(const std::string& resultXml, const std::string& resultFs, const std::string& category,
                          const std::string& region, const std::string& msgcode, const std::string& msgstr) {
  return Print(StringObject({{"resultxml", &resultXml},
                             {"resultfs", &resultFs},
                             {"category", &category},
                             {"region", &region},
                             {"msgcode", &msgcode},
                             {"msgstr", &msgstr}})
                   .get());
}

std::string PrintTask(const EvalHostTask& task) {
  Json object = StringObject({{"id", &task.TaskID},
                              {"task", &task.TaskName},
                              {"sender", &task.TaskSender},
                              {"receiver", &task.TaskReceiver},
                              {"cancancel", &task.CanCancel}});
  if (!object) return {};
  cJSON* content = cJSON_ParseWithLength(task.Content.data(), task.Content.size());
  if (!content) content = cJSON_CreateObject();
  // A successful add passes ownership to the object; until then content has no owner and must be
  // deleted by hand. cJSON_Delete accepts null.
  if (!content || !cJSON_AddItemToObject(object.get(), "content", content)) {
    cJSON_Delete(content);
    return {};
  }
  return Print(object.get());
}
