#pragma once
// The reader of a dub's structure (the "struct" of "m/dub/struct", and the "dub" object a
// dubbing homework's structure carries) and the time spans of its sentences.
#include "client/core/dub_data.h"
#include "platform/mfc/cstring.h"

struct cJSON;

namespace DubStructReader {

// "00:00:00,000": what a time text of any length but 12 becomes.
inline constexpr const char* kZeroTime = "00:00:00,000";

// Reads a dub structure object (the first element when value is an array) into out. The id is
// dubId when that is not empty, else the object's "id". Missing members read as empty or 0;
// name, level, introduction, themes, word contents and sentence contents and translations are
// converted from UTF-8. False, with out untouched, when there is no object to read.
bool Read(const cJSON* value, const CString& dubId, DubStruct& out);

// Whole seconds from begin to end: 0 when either text is shorter than 8 characters, else the
// seconds of end's first 8 characters less those of begin's.
int SpanSeconds(const CString& begin, const CString& end);
// SpanSeconds × 1000 + the milliseconds of end (its last 3 characters) − those of begin.
int SpanMilliseconds(const CString& begin, const CString& end);
// Milliseconds of a 12-character time text from the video's start.
int TimeMs(const CString& time);

}  // namespace DubStructReader
