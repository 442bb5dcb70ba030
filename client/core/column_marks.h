#pragma once
// The column-mark map: a process-wide map from a column text to a number that the main window
// fills as its pages open; emptied when the sets of the active resource are cleared.
#include <map>

#include "platform/mfc/cstring.h"

class CColumnMarks {
 public:
  static void Set(const CString& column, int mark);
  // The mark of the column; 0 when it has none.
  static int Get(const CString& column);
  static std::size_t Count();
  static void Clear();
};
