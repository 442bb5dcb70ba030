#pragma once
// What the homework windows read from outside: the question sets of a wrong-question homework
// (the Structs text of its package's ResourceDetail row, or its one Struct object) and the rank
// reply of the point service after a finished homework. Pure readers, no tables touched.
#include <vector>

#include "platform/mfc/cstring.h"

// One question set of a wrong-question homework.
struct WrongSetEntry {
  CString setId;
  CString setName;
  CString groupName;  // converted from UTF-8
  int followType = 0;
  CString zipUrl;
  // Of the first element of "contents".
  CString realId;
  CString entityType;
  int readType = 0;
  CString structText;  // the element printed as JSON text
};

namespace HomeworkReplies {

// The sets of a JSON array text (structs), or, when structs is empty, of the one object text
// structText as an array of one. A set whose id is not a plain name, or whose zip address is
// neither empty nor an http(s) address, is skipped (logged); so is an element that is not an
// object. Text that is not such a JSON document gives no sets.
std::vector<WrongSetEntry> ReadWrongSets(const CString& structs, const CString& structText);

// The rank of a "point-service/homework/rank" reply: "data"."rank" when "code" is the integer 0,
// "data" an object and "rank" an integer; 0 otherwise (also for a rank given as text).
int ReadFeedbackRank(const CString& body);

}  // namespace HomeworkReplies
