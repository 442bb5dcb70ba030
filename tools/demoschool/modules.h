#pragma once
// The synchronised-practice modules of the demo school (school.h): the column tree the home page
// recommends, the follow-reading texts with their packages, the essays and the word units.
#include <cjson/cJSON.h>

#include <string>

#include "tools/demoschool/builder.h"
#include "tools/demoschool/school.h"

namespace demoschool {

// The modules' lines of SpeechList: model readings (follow sentences, word sounds), then the
// students' readings.
std::string ModuleModelSpeech(const School& school);
std::string ModuleReadingSpeech(const School& school);

// The archives of a follow text as its set row names them ("struct": its set id and the
// "files/follow/<id>_paper.zip" and "_ppr.zip" addresses below the service's base address).
cJSON* FollowTextStruct(const FollowText& text);

// Adds the modules to school.json: the column tree ("m/set/column"), the follow texts' set rows
// (to `setRows`), the essays' and word units' rows (to `sets`), the answers keyed by a request
// parameter ("keyed"), the essays' marks; their packages and word sounds into out.files and the
// students' readings into out.readings.
bool WriteModules(const School& school, const std::string& audioFolder, const std::string& dictionary, cJSON* root,
                  cJSON* routes, cJSON* sets, cJSON* setRows, build::Output out, std::string* error);

}  // namespace demoschool
