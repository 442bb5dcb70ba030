#pragma once
// The examine pages' handler: it has no state and serves only to open a paper
// (FrameUtil::OpenPaperWithResume, declared here and defined in examine_handler.cpp: it reads
// the paper tables, which the core library does not link).
#include <string>

#include "client/core/frame_util.h"
#include "platform/mfc/cstring.h"

namespace FrameUtil {

// Opens a paper chosen in a list: the student may be asked whether to go on from the last
// attempt; unless that is cancelled, mode 2 posts 1264 (PostOpenModuleItem), any other 1265 with
// the answer and the mode, the host text as the request's sourceTitle.
void OpenPaperWithResume(const std::string& paperId, const std::string& hostText);

}  // namespace FrameUtil

class CExamineHandler {
 public:
  void OpenPaper(const CString& paperNumber, const CString& hostText) {
    FrameUtil::OpenPaperWithResume(paperNumber.GetString(), hostText.GetString());
  }
};
