/*
 * Reads JSON texts and file names from outside into plain strings and numbers. The three JSON
 * readers clear their outputs first, parse through Parse, whose smart pointer frees the tree on
 * every return, and check the root's type before Member copies values out. SplitPprName stands
 * apart: it works on the text alone and writes its outputs only on success.
 */
#include "client/practice/homework/class_task_list.h"

#include <cjson/cJSON.h>

#include <memory>
#include <vector>

#include "client/core/json_value.h"
#include "client/core/string_util.h"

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
    // The first entry with the id wins; entries that are not objects are passed over, and the id
    // is compared as text.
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
  // A reply without a content object still counts as read: msgcode stays 0 and the content's texts
  // stay empty, so true alone does not show that a result came with it.
  if (!cJSON_IsObject(content)) return true;
  out.msgcode = jsonvalue::ToInt(cJSON_GetObjectItemCaseSensitive(content, "msgcode"));
  out.msgstr = Member(content, "msgstr");
  out.resultxml = Member(content, "resultxml");
  out.resultfs = jsonvalue::ToDouble(cJSON_GetObjectItemCaseSensitive(content, "resultfs"));
  return true;
}

bool SplitPprName(const CString& pprName, CString& setId, CString& entityId, CString& order) {
  std::vector<CString> parts;
  CStringUtil::SplitByCharKeepEmpty(pprName, '_', parts);
  // Empty parts count and parts after the third are ignored: "12_34_5.ppr" gives 12, 34 and 5,
  // while "12_34" fails and leaves the outputs as they were.
  if (parts.size() < 3) return false;
  CString third = parts[2];
  if (third.GetLength() >= 4 && third.Right(4) == ".ppr") third = third.Left(third.GetLength() - 4);
  setId = parts[0];
  entityId = parts[1];
  order = third;
  return true;
}

}  // namespace ClassTaskList
