#pragma once
// The demo school's follow-reading homework (school.h): the class reads its first follow-reading
// text sentence by sentence (column 9, "on_sentence" 1, once), on the text's own archives. Its
// entry joins the class's homework list of school.json.
#include <cjson/cJSON.h>

#include "tools/demoschool/school.h"

namespace demoschool {

// Adds the homework's entry ({"status", "array", "item", "answers", "answer_point"}) to the
// class's homework list: the demo service keeps the sentences' scores and ends the homework when
// it is handed in. Nothing without a follow text.
void AddFollowHomework(const School& school, cJSON* homework);

}  // namespace demoschool
