#pragma once
// What the demo school's files share (demo_school.cpp, demo_school_homework.cpp,
// demo_school_essay.cpp): JSON helpers and the service's expired-login answer.
#include <cjson/cJSON.h>

#include <memory>
#include <string>

#include "tools/fakeservice/signed_service.h"

namespace fake::demo_school {

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// Compact JSON of an item ("" for null).
std::string Print(const cJSON* item);
// A member as text: a string as it is, a number as a whole number; "" otherwise.
std::string Text(const cJSON* object, const char* name);
// A member as a number: a number, or a text read as one; 0 otherwise.
double Number(const cJSON* object, const char* name);
// The service's answer to a login it does not know (20004).
ServiceReply Expired();
// The time now in seconds.
long long Now();
// A time in seconds as local time in the service's form (a strftime format).
std::string LocalTimeText(long long seconds, const char* format = "%Y-%m-%d %H:%M:%S");

}  // namespace fake::demo_school
