#pragma once
// The examine pages' handler: it serves only to open a paper, through the window openers it is
// handed (OpenPaperWithResume, defined in examine_handler.cpp: it reads the paper tables, which
// the core library does not link).
#include <string>

#include "client/core/window_openers_front.h"
#include "platform/mfc/cstring.h"

// Opens a paper chosen in a list: the student may be asked (through the openers) whether to go
// on from the last attempt; unless that is cancelled, mode 2 posts 1264 (PostOpenModuleItem), any
// other 1265 with the answer and the mode, the host text as the request's sourceTitle.
void OpenPaperWithResume(const WindowOpeners& openers, const std::string& paperId, const std::string& hostText);

class CExamineHandler {
 public:
  explicit CExamineHandler(const WindowOpeners& openers) : m_openers(openers) {}
  void OpenPaper(const CString& paperNumber, const CString& hostText) const {
    OpenPaperWithResume(m_openers, paperNumber.GetString(), hostText.GetString());
  }

 private:
  const WindowOpeners m_openers;  // the page's
};
