/*
 * Converts the classroom progress between JSON text and a map keyed by lesson. Read builds a map
 * of its own and hands its entries over at the end; Write walks the map and prints one object per
 * lesson. The key of an entry and its pptId are the same text after Read, and Write prints the
 * pptId.
 */
#include "client/practice/homework/listen_class_record.h"

#include <cjson/cJSON.h>

#include <memory>

#include "client/core/json_value.h"

namespace {
using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;
}  // namespace

namespace ListenClassRecord {

bool Read(const CString& text, ClassProgressMap& into) {
  if (text.IsEmpty()) return false;
  JsonPtr root(cJSON_ParseWithLength(text.GetString(), text.GetLength()), &cJSON_Delete);
  if (!root || !cJSON_IsArray(root.get())) return false;
  ClassProgressMap read;
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, root.get()) {
    if (!cJSON_IsObject(element)) continue;
    ClassProgress progress;
    progress.pptId = jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(element, "ppt_id"));
    progress.count = jsonvalue::ToInt(cJSON_GetObjectItemCaseSensitive(element, "count"));
    progress.complete = jsonvalue::ToDouble(cJSON_GetObjectItemCaseSensitive(element, "complete"));
    const cJSON* pages = cJSON_GetObjectItemCaseSensitive(element, "page_list");
    const cJSON* page = nullptr;
    // The cJSON loop runs zero times over null, so a "page_list" that is missing or no array
    // leaves the lesson without pages.
    cJSON_ArrayForEach(page, (cJSON_IsArray(pages) ? pages : nullptr)) {
      if (!cJSON_IsObject(page)) continue;
      progress.pages.insert(jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(page, "page_id")));
    }
    // When two elements carry the same "ppt_id", the later one wins.
    read[progress.pptId] = std::move(progress);
  }
  // Entries are replaced whole, their pages not united: with A and B in the map and B and C in the
  // text, A stays, B is overwritten and C is added.
  for (auto& [id, progress] : read) into[id] = std::move(progress);
  return true;
}

CString Write(const ClassProgressMap& progress) {
  JsonPtr root(cJSON_CreateArray(), &cJSON_Delete);
  for (const auto& [id, lesson] : progress) {
    cJSON* item = cJSON_CreateObject();
    cJSON_AddStringToObject(item, "ppt_id", lesson.pptId.GetString());
    cJSON_AddNumberToObject(item, "count", lesson.count);
    cJSON_AddNumberToObject(item, "complete", lesson.complete);
    cJSON* pages = cJSON_AddArrayToObject(item, "page_list");
    for (const CString& page : lesson.pages) {
      cJSON* entry = cJSON_CreateObject();
      cJSON_AddStringToObject(entry, "page_id", page.GetString());
      cJSON_AddItemToArray(pages, entry);
    }
    // From here the array owns the item, so deleting the root frees the whole tree.
    cJSON_AddItemToArray(root.get(), item);
  }
  char* printed = cJSON_PrintUnformatted(root.get());
  CString text(printed != nullptr ? printed : "[]");
  cJSON_free(printed);
  return text;
}

}  // namespace ListenClassRecord
