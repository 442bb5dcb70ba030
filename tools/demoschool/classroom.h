#pragma once
// The demo school's classroom lessons ("听说课堂", set type 108; school.h): two lessons of one
// column, each a courseware package as the lesson window unpacks it (its page tree "ppt.res"
// under the lesson's publish number, the pages' files "mapping.json", and "html/pc-class.zip"
// with the pages under "pc-class/chapter_1/"), served under its digest and listed in the set
// list, so the study centre's "听说课堂" row and the classroom tab list them. The pages are the
// school's: a heading, the lesson's words and sentences, and on the last page the way back to
// the list and on to the next lesson.
#include <cjson/cJSON.h>

#include <string>
#include <vector>

#include "tools/demoschool/builder.h"

namespace demoschool {

struct LessonPage {
  std::string id, caption;
  std::vector<std::string> lines;  // what the page shows, a line each ("A: ..." for a dialogue)
  std::vector<LessonPage> children;
};
struct Lesson {
  std::string id, name, column;
  std::vector<LessonPage> sections;
};

std::vector<Lesson> Lessons();

// The lessons' set rows into `setRows`, their packages into out.files.
void AddLessons(cJSON* setRows, build::Output out);

}  // namespace demoschool
