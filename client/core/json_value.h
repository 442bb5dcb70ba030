#pragma once
// Conversions of JSON values (cJSON items) into texts and numbers, as every JSON reader of the
// client takes them: numbers and strings are accepted, anything else (and a missing item) gives
// the empty text or zero.
#include <cstdint>

#include "platform/mfc/cstring.h"

struct cJSON;

namespace jsonvalue {

// A number as its integer value ("%d"), a string as it is.
CString ToString(const cJSON* item);
// A number's integer value, atoi of a string.
int ToInt(const cJSON* item);
// A number's value, atof of a string.
double ToDouble(const cJSON* item);
// (value + 0.00001) truncated, so 4.999995 gives 5.
std::int64_t ToInt64(const cJSON* item);
// A number's value truncated (atof of a string), 0 beyond the 64-bit range: a count of seconds.
std::int64_t ToSeconds(const cJSON* item);

// The object's member of that name (case-sensitive); null when `object` is not an object.
const cJSON* Member(const cJSON* object, const char* name);

}  // namespace jsonvalue
