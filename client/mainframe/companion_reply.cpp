/*
 * Turns the JSON text of a companion's reply into a CompanionReply. The values are gathered in a
 * local object and moved to the caller's only once the required members are found, so a failed
 * read leaves out as it was.
 */
#include "client/mainframe/companion_reply.h"

#include <cjson/cJSON.h>

#include <cstdlib>
#include <memory>

namespace {

// A string member, or a number as its decimal text; false when missing or of another type.
bool Member(const cJSON* object, const char* name, CString& out) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
  if (cJSON_IsString(item) && item->valuestring != nullptr) {
    out = item->valuestring;
    return true;
  }
  if (cJSON_IsNumber(item)) {
    // valueint drops any fraction, so the number 12.9 is kept as "12".
    out.Format("%d", item->valueint);
    return true;
  }
  return false;
}

}  // namespace

CompanionReplyRead ReadCompanionReply(const std::string& text, CompanionReply& out, bool withCode) {
  std::unique_ptr<cJSON, decltype(&cJSON_Delete)> root(cJSON_Parse(text.c_str()), cJSON_Delete);
  if (!root || !cJSON_IsObject(root.get())) return CompanionReplyRead::kNotJson;
  CompanionReply reply;
  if (char* printed = cJSON_Print(root.get())) {
    reply.printed = printed;
    cJSON_free(printed);
  }
  const cJSON* content = cJSON_GetObjectItemCaseSensitive(root.get(), "content");
  CString code;
  if (!Member(root.get(), "id", reply.id) || !Member(root.get(), "sender", reply.sender) ||
      !Member(root.get(), "task", reply.task) ||
      (withCode && (!cJSON_IsObject(content) || !Member(content, "msgcode", code)))) {
    return CompanionReplyRead::kIncomplete;
  }
  // With withCode false, code was never filled, so msgcode stays 0 even when the reply carries
  // one.
  reply.msgcode = std::atoi(code.GetString());
  out = std::move(reply);
  return CompanionReplyRead::kOk;
}
