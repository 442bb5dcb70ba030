#pragma once
// The demo school's follow-reading homework (school.h): the class reads its first follow-reading
// text sentence by sentence (column 9, "on_sentence" 1, once), on the text's own archives. Its
// entry joins the class's homework list of school.json.
#include <cjson/cJSON.h>

#include "tools/demoschool/school.h"

namespace demoschool {

// Adds the homework's entry ({"status", "array", "item"}) to the class's homework list and the
// answers of its routes to the shared routes: its information ("m/homework/info": no answers on
// the service yet) and its submission ("m/homework/submit": done, the points the client's own
// sentence scores give). Nothing without a follow text.
void AddFollowHomework(const School& school, cJSON* homework, cJSON* routes);

}  // namespace demoschool
