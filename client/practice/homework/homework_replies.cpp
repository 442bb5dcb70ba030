/*
 * Turns reply text into plain values with cJSON: the question sets of a wrong-question homework,
 * and a rank. Both readers hold the parsed tree in a JsonPtr, so every return path frees it, and
 * both answer unusable text with an empty result (no sets, rank 0) instead of an error. Set fields
 * are read leniently through jsonvalue, while the reply's code and rank must be real whole
 * numbers.
 */
#include "client/practice/homework/homework_replies.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <memory>

#include "client/core/json_value.h"
#include "client/core/log.h"
#include "client/core/string_util.h"
#include "client/db/parse_paper.h"

namespace {

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

const cJSON* Member(const cJSON* object, const char* name) { return cJSON_GetObjectItemCaseSensitive(object, name); }

bool IsWebAddress(const CString& address) {
  CString lower = address;
  lower.MakeLower();
  return lower.Find("http://") == 0 || lower.Find("https://") == 0;
}

// A number that is a whole int.
bool WholeInt(const cJSON* item, int& out) {
  if (!cJSON_IsNumber(item)) return false;
  const double value = item->valuedouble;
  // The range is tested before the cast because converting a double outside int's range is
  // undefined. 3.0 gives 3; 2.5 differs from its floor and is refused.
  if (!std::isfinite(value) || value != std::floor(value) || value < -2147483648.0 || value > 2147483647.0) return false;
  out = static_cast<int>(value);
  return true;
}

}  // namespace

namespace HomeworkReplies {

std::vector<WrongSetEntry> ReadWrongSets(const CString& structs, const CString& structText) {
  std::vector<WrongSetEntry> sets;
  // With both texts empty this becomes "[]", which parses to an array without elements and so
  // gives no sets.
  const CString text = structs.IsEmpty() ? "[" + structText + "]" : structs;
  JsonPtr root(cJSON_ParseWithLength(text.GetString(), text.GetLength()), &cJSON_Delete);
  if (!cJSON_IsArray(root.get())) return sets;
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, root.get()) {
    if (!cJSON_IsObject(element)) continue;
    WrongSetEntry set;
    set.setId = jsonvalue::ToString(Member(element, "set_id"));
    set.setName = jsonvalue::ToString(Member(element, "set_name"));
    set.groupName = CStringUtil::Utf8ToAnsiString(jsonvalue::ToString(Member(element, "group_name")));
    set.followType = jsonvalue::ToInt(Member(element, "follow_type"));
    set.zipUrl = jsonvalue::ToString(Member(element, "zip_url"));
    const cJSON* contents = Member(element, "contents");
    // When "contents" is no array or its first element no object, the set is still kept, with
    // these three fields at their defaults.
    const cJSON* first = cJSON_IsArray(contents) ? cJSON_GetArrayItem(contents, 0) : nullptr;
    if (cJSON_IsObject(first)) {
      set.realId = jsonvalue::ToString(Member(first, "real_id"));
      set.entityType = jsonvalue::ToString(Member(first, "entity_type"));
      set.readType = jsonvalue::ToInt(Member(first, "read_type"));
    }
    // The id names the set's paper (and its folder); the address is fetched.
    if (set.setId.IsEmpty() || !CParsePaper::IsPlainName(set.setId)) {
      VEK_LOG(LOG_WARNING, "wrong-question set skipped: its id is not a plain name");
      continue;
    }
    if (!set.zipUrl.IsEmpty() && !IsWebAddress(set.zipUrl)) {
      VEK_LOG(LOG_WARNING, "wrong-question set %s skipped: its zip address is not http(s)", set.setId.GetString());
      continue;
    }
    // The printed text is a separate allocation: it is copied into the set before being released.
    char* printed = cJSON_PrintUnformatted(element);
    set.structText = printed != nullptr ? printed : "";
    cJSON_free(printed);
    sets.push_back(set);
  }
  return sets;
}

int ReadFeedbackRank(const CString& body) {
  JsonPtr root(cJSON_ParseWithLength(body.GetString(), body.GetLength()), &cJSON_Delete);
  int code = -1;
  // A failed parse needs no test of its own: cJSON's lookup on null gives null, which WholeInt
  // refuses.
  if (!WholeInt(Member(root.get(), "code"), code) || code != 0) return 0;
  const cJSON* data = Member(root.get(), "data");
  if (!cJSON_IsObject(data)) return 0;
  int rank = 0;
  return WholeInt(Member(data, "rank"), rank) ? rank : 0;
}

}  // namespace HomeworkReplies
