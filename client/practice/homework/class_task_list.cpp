#include "client/practice/homework/class_task_list.h"

#include <cjson/cJSON.h>

#include <memory>
#include <string>
#include <vector>

#include "client/core/json_value.h"

namespace {

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

JsonPtr Parse(const CString& text) {
  return JsonPtr(text.IsEmpty() ? nullptr : cJSON_ParseWithLength(text.GetString(), text.GetLength()), &cJSON_Delete);
}

CString Member(const cJSON* object, const char* name) {
  return jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(object, name));
}

}  // namespace

namespace ClassTaskList {

bool Find(const CString& tasks, const CString& htmlId, CString& pprName, CString& category) {
  pprName.Empty();
  category.Empty();
  JsonPtr root = Parse(tasks);
  if (!root || !cJSON_IsArray(root.get())) return false;
  const cJSON* entry = nullptr;
  cJSON_ArrayForEach(entry, root.get()) {
    if (!cJSON_IsObject(entry) || Member(entry, "html_id") != htmlId) continue;
    pprName = Member(entry, "name");
    category = Member(entry, "category");
    return true;
  }
  return false;
}

bool ReadContent(const CString& text, Content& out) {
  out = Content{};
  JsonPtr root = Parse(text);
  if (!root || !cJSON_IsObject(root.get())) return false;
  out.audio = Member(root.get(), "audio");
  out.choice = Member(root.get(), "choice");
  out.content = Member(root.get(), "content");
  return true;
}

bool ReadReply(const CString& text, Reply& out) {
  out = Reply{};
  JsonPtr root = Parse(text);
  if (!root || !cJSON_IsObject(root.get())) return false;
  out.id = Member(root.get(), "id");
  out.sender = Member(root.get(), "sender");
  out.task = Member(root.get(), "task");
  const cJSON* content = cJSON_GetObjectItemCaseSensitive(root.get(), "content");
  if (!cJSON_IsObject(content)) return true;
  out.msgcode = jsonvalue::ToInt(cJSON_GetObjectItemCaseSensitive(content, "msgcode"));
  out.msgstr = Member(content, "msgstr");
  out.resultxml = Member(content, "resultxml");
  out.resultfs = jsonvalue::ToDouble(cJSON_GetObjectItemCaseSensitive(content, "resultfs"));
  return true;
}

bool SplitPprName(const CString& pprName, CString& setId, CString& entityId, CString& order) {
  std::vector<std::string> parts;
  const std::string name = pprName.GetString();
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = name.find('_', start);
    parts.push_back(name.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (parts.size() < 3) return false;
  std::string third = parts[2];
  if (third.size() >= 4 && third.compare(third.size() - 4, 4, ".ppr") == 0) third.erase(third.size() - 4);
  setId = parts[0].c_str();
  entityId = parts[1].c_str();
  order = third.c_str();
  return true;
}

}  // namespace ClassTaskList
