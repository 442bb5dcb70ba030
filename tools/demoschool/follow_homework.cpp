#include "tools/demoschool/follow_homework.h"

#include "tools/demoschool/builder.h"
#include "tools/demoschool/modules.h"

namespace demoschool {

using build::Add;

void AddFollowHomework(const School& school, cJSON* homework, cJSON* routes) {
  if (school.followTexts.empty()) return;
  const FollowText& text = school.followTexts.front();
  cJSON* entry = cJSON_CreateObject();
  Add(entry, "status", 1);
  Add(entry, "array", "data");
  cJSON* item = cJSON_AddObjectToObject(entry, "item");
  Add(item, "id", "7003");
  Add(item, "name", "逐句跟读作业 " + text.name);
  // Not begun yet; set yesterday, due in ten days (after the other homework: last in the list) (seconds, filled in when served).
  Add(item, "status", 0);
  Add(item, "begin", "{{now-86400}}");
  Add(item, "end", "{{now+864000}}");
  Add(item, "practise_count", 1);
  Add(item, "operation", 2);
  Add(item, "on_sentence", 1);
  Add(item, "set_id", text.id);
  Add(item, "set_name", text.name);
  Add(item, "unit_name", text.unit);
  Add(item, "introduction", text.introduction);
  Add(item, "follow_type", text.dialogue ? 2 : 1);
  Add(item, "first_column_id", "9");
  Add(item, "first_column_name", "课文跟读");
  Add(item, "resource_id", school.resourceId);
  Add(item, "total_point", 100);
  Add(item, "point", 0);
  // The text's archives, as its row of the follow-reading set list names them.
  Add(item, "new_struct", 1);
  cJSON* structure = FollowTextStruct(text);
  cJSON_AddItemToObject(item, "struct", structure);
  cJSON_AddItemToArray(cJSON_AddArrayToObject(item, "structs"), cJSON_Duplicate(structure, true));
  cJSON_AddItemToArray(homework, entry);

  // A route the school answers already keeps its answer.
  if (cJSON_GetObjectItemCaseSensitive(routes, "m/homework/info") == nullptr) {
    cJSON_AddArrayToObject(cJSON_AddObjectToObject(routes, "m/homework/info"), "score");
  }
  if (cJSON_GetObjectItemCaseSensitive(routes, "m/homework/submit") == nullptr) {
    // Submitted now, complete and passed (the teacher set no pass line); no points of the
    // service's own (avg_point 0): the result page totals the sentences the client scored.
    cJSON* submit = cJSON_AddObjectToObject(routes, "m/homework/submit");
    Add(submit, "point", 0);
    Add(submit, "avg_point", 0);
    Add(submit, "total_point", 100);
    Add(submit, "complete", 100);
    Add(submit, "complete_count", 1);
    Add(submit, "pass", 1);
    Add(submit, "submit_time", "{{now}}");
  }
}

}  // namespace demoschool
