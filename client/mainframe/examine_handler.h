#pragma once
// Opening a paper from a list row: the paper's row is read, the student may be asked whether to
// go on from the last attempt, and unless that is cancelled the main window is asked to open it
// (1264 in mode 2, else 1265 with the answer and the mode).
#include "platform/mfc/cstring.h"

// True when an open request was posted.
bool OpenPaperWithResume(const CString& paperNumber, const CString& homeworkId);

// The examine pages' handler: it has no state and serves only to open a paper.
class CExamineHandler {
 public:
  bool OpenPaper(const CString& paperNumber, const CString& second) { return OpenPaperWithResume(paperNumber, second); }
};
