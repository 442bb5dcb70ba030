#pragma once
// The classroom's progress record as the service keeps it (the user record
// "Listen_Class_Complete_Rate"): a JSON array with one object per lesson, {"ppt_id", "count",
// "complete", "page_list": [{"page_id"}]}. Pure reader and writer, no tables or requests.
#include <map>
#include <set>

#include "platform/mfc/cstring.h"

// What the classroom remembers of one lesson.
struct ClassProgress {
  CString pptId;           // the lesson's publish number
  double complete = 0;     // percentage 0-100
  int count = 0;           // the service's, carried unchanged; 0 for a lesson first recorded here
  std::set<CString> pages; // the ids of the pages shown
};

// Lesson publish number -> its progress, in ascending publish number text.
using ClassProgressMap = std::map<CString, ClassProgress>;

namespace ListenClassRecord {

// Reads the record's text into the map: every element that is an object replaces the map's entry
// of its "ppt_id" (a number reads as its integer); "count" and "complete" are read from a number or
// a text. Lessons only in the map stay. False, with the map unchanged, for an empty text or one
// that is not a JSON array.
bool Read(const CString& text, ClassProgressMap& into);

// The whole map as the record's unformatted JSON text: lessons in the map's order, keys ppt_id,
// count, complete, page_list, page ids in ascending order.
CString Write(const ClassProgressMap& progress);

}  // namespace ListenClassRecord
