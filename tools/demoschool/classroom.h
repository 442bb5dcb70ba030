#pragma once
// The demo school's classroom lessons ("听说课堂", set type 108; school.h): two lessons of one
// column, each a courseware package as the lesson window unpacks it (its page tree "ppt.res"
// under the lesson's publish number, the pages' files "mapping.json", and "html/pc-class.zip"
// with the pages under "pc-class/chapter_1/"), served under its digest and listed in the set
// list, so the study centre's "听说课堂" row and the classroom tab list them. The pages are the
// school's: a heading, the lesson's words and sentences, and on the last page the way back to
// the list and on to the next lesson. A page may hold speaking tasks: a sentence with its model
// reading to listen to (espeak-ng), which the student records and the lesson window scores (the
// page's "ppr" task list in mapping.json, each task's engine paper under "ppr/", its reference text
// under "Score_Content/" and its model reading under "pc-class/audio/"); the demo microphone
// answers a task's recording (named after the task) with a reading of its sentence.
#include <cjson/cJSON.h>

#include <string>
#include <vector>

#include "tools/demoschool/builder.h"

namespace demoschool {

// A speaking task of a page: its id in the page (the recording is named after it) and the
// sentence said.
struct LessonTask {
  std::string id, text;
};
struct LessonPage {
  std::string id, caption;
  std::vector<std::string> lines;  // what the page shows, a line each ("A: ..." for a dialogue)
  std::vector<LessonPage> children;
  std::vector<LessonTask> tasks;
};
struct Lesson {
  std::string id, name, column;
  std::vector<LessonPage> sections;
};

std::vector<Lesson> Lessons();

// The speech of the tasks (speechfix's --list lines): their model readings, and the demo
// microphone's readings of them.
std::string ClassModelSpeech();
std::string ClassReadingSpeech();

// The lessons' set rows into `setRows`, their packages into out.files, the tasks' readings into
// out.micKeys; the tasks' engine papers from `dictionary`, their audio from `audioFolder`. False
// with a message when a task's paper or audio is missing.
// Each task's text and engine paper go into `itemPapers` by its entity id as well (school.json's
// "item_papers": the demo service's online file scoring scores a task's recording on it).
bool AddLessons(cJSON* setRows, cJSON* itemPapers, const std::string& audioFolder, const std::string& dictionary,
                build::Output out, std::string* error);

}  // namespace demoschool
