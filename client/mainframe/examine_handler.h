#pragma once
// The examine pages' handler: it has no state and serves only to open a paper
// (FrameUtil::OpenPaperWithResume, defined in examine_handler.cpp).
#include "client/core/frame_util.h"
#include "platform/mfc/cstring.h"

class CExamineHandler {
 public:
  void OpenPaper(const CString& paperNumber, const CString& hostText) {
    FrameUtil::OpenPaperWithResume(paperNumber.GetString(), hostText.GetString());
  }
};
