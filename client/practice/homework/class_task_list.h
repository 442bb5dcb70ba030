#pragma once
// What a classroom speaking task reads from outside: the page's task list (a JSON array of
// {"html_id", "name", "category"}), the reference content of a "simple_expression" or "topic"
// task (a JSON object {"audio", "choice", "content"}) and the scoring reply the lesson window is
// sent (WM_COPYDATA text). Pure readers, no tables or windows.
#include "platform/mfc/cstring.h"

namespace ClassTaskList {

// The entry of the html id: its ppr file name and category. False (both empty) for a list that is
// not a JSON array, or without an object of that "html_id".
bool Find(const CString& tasks, const CString& htmlId, CString& pprName, CString& category);

// A speaking task's reference content of the "simple_expression" and "topic" kinds.
struct Content {
  CString audio;
  CString choice;
  CString content;
};
// False for a text that is not a JSON object; missing keys read as empty texts.
bool ReadContent(const CString& text, Content& out);

// The members of a scoring reply the lesson window uses; missing ones read as empty texts, the
// message code as a number or a number in text.
struct Reply {
  CString id;
  CString sender;
  CString task;
  int msgcode = 0;
  CString msgstr;
  CString resultxml;
  double resultfs = 0;
};
// False for a text that is not a JSON object.
bool ReadReply(const CString& text, Reply& out);

// The three parts "<set>_<entity>_<order>" of a ppr file name (".ppr" dropped from the third);
// false when it has fewer than three parts.
bool SplitPprName(const CString& pprName, CString& setId, CString& entityId, CString& order);

}  // namespace ClassTaskList
