#include "tools/demoschool/follow_homework.h"

#include "tools/demoschool/builder.h"
#include "tools/demoschool/modules.h"

namespace demoschool {

using build::Add;

void AddFollowHomework(const School& school, cJSON* homework) {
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
  // Its answers: a reading of each sentence, scored out of 5; its point, out of 100, their mean
  // in percent. The demo service keeps them and ends the homework when it is handed in
  // (m/homework/submit).
  Add(entry, "answers", static_cast<int>(text.sentences.size()));
  Add(entry, "answer_point", 5);
  cJSON_AddItemToArray(homework, entry);
}

}  // namespace demoschool
