#include "telemetry/relay/tlm_task.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <cstring>
#include <climits>
#include <memory>

#include "platform/win/codepage.h"
#include "platform/win/copydata.h"

namespace {

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

std::string StringMember(const cJSON* item) {
  return cJSON_IsString(item) && item->valuestring ? item->valuestring : "";
}

std::int32_t IntMember(const cJSON* item) {
  if (!cJSON_IsNumber(item) || std::isnan(item->valuedouble)) return 0;
  const double v = item->valuedouble;
  if (v >= INT_MAX) return INT_MAX;
  if (v <= INT_MIN) return INT_MIN;
  return static_cast<std::int32_t>(v);
}

std::string Printed(const cJSON* o) {
  char* printed = cJSON_PrintUnformatted(o);
  if (!printed) return {};
  std::string text = printed;
  cJSON_free(printed);
  return text;
}

}  // namespace

TaskRead ReadTaskText(const std::string& text, TLMTaskInfo* task) {
  Json root(cJSON_ParseWithLength(text.data(), text.size()), cJSON_Delete);
  if (!root || !cJSON_IsObject(root.get())) return TaskRead::kNotJson;
  const char* const names[] = {"sender",    "receiver",   "logid",         "msgtype",     "eventid",
                               "eventlabel", "eventmsg",  "eventduration", "needfeedback"};
  for (const char* name : names) {
    if (!cJSON_GetObjectItemCaseSensitive(root.get(), name)) return TaskRead::kMissingMember;
  }
  auto member = [&](const char* name) { return cJSON_GetObjectItemCaseSensitive(root.get(), name); };
  task->sender = StringMember(member("sender"));
  task->receiver = StringMember(member("receiver"));
  task->logid = IntMember(member("logid"));
  task->msgtype = StringMember(member("msgtype"));
  task->eventid = StringMember(member("eventid"));
  task->eventlabel = StringMember(member("eventlabel"));
  task->eventmsg = StringMember(member("eventmsg"));
  task->eventduration = IntMember(member("eventduration"));
  task->needfeedback = StringMember(member("needfeedback"));
  return TaskRead::kTask;
}

TaskRead ReadTaskPayload(const COPYDATASTRUCT* data, TLMTaskInfo* task) {
  if (!data || !data->lpData || data->cbData == 0) return TaskRead::kNotJson;
  const std::u16string wide = win::CopyDataWideText(data);
  const std::string fromWide = wide.empty() ? std::string() : win::Utf16ToAnsi(wide);
  if (!fromWide.empty()) {
    const TaskRead r = ReadTaskText(fromWide, task);
    if (r != TaskRead::kNotJson) return r;
  }
  return ReadTaskText(win::CopyDataText(data), task);
}

std::string BuildReply(const std::string& id, const std::string& task, const std::string& msgcode,
                       const std::string& msgstr, const std::string& receiver) {
  Json o(cJSON_CreateObject(), cJSON_Delete);
  if (!o) return {};
  cJSON_AddStringToObject(o.get(), "id", id.c_str());
  cJSON_AddStringToObject(o.get(), "task", task.c_str());
  cJSON_AddStringToObject(o.get(), "sender", "TLMLOG");
  cJSON_AddStringToObject(o.get(), "receiver", receiver.c_str());
  cJSON_AddStringToObject(o.get(), "cancancel", "0");
  cJSON* content = cJSON_AddObjectToObject(o.get(), "content");
  if (!content) return {};
  cJSON_AddStringToObject(content, "msgcode", msgcode.c_str());
  cJSON_AddStringToObject(content, "msgstr", msgstr.c_str());
  return Printed(o.get());
}

std::string SpoolLine(const TLMTaskInfo& task) {
  Json o(cJSON_CreateObject(), cJSON_Delete);
  if (!o) return {};
  cJSON_AddStringToObject(o.get(), "id", task.eventid.c_str());
  cJSON_AddStringToObject(o.get(), "label", task.eventlabel.c_str());
  cJSON_AddStringToObject(o.get(), "msg", task.eventmsg.c_str());
  cJSON_AddNumberToObject(o.get(), "dur", task.eventduration);
  return Printed(o.get()) + "\n";
}

bool ReadSpoolLine(const std::string& line, TLMTaskInfo* task) {
  Json root(cJSON_ParseWithLength(line.data(), line.size()), cJSON_Delete);
  if (!root || !cJSON_IsObject(root.get())) return false;
  const cJSON* id = cJSON_GetObjectItemCaseSensitive(root.get(), "id");
  if (!cJSON_IsString(id)) return false;
  task->msgtype = "dolog";
  task->eventid = StringMember(id);
  task->eventlabel = StringMember(cJSON_GetObjectItemCaseSensitive(root.get(), "label"));
  task->eventmsg = StringMember(cJSON_GetObjectItemCaseSensitive(root.get(), "msg"));
  task->eventduration = IntMember(cJSON_GetObjectItemCaseSensitive(root.get(), "dur"));
  return true;
}
