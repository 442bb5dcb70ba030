#pragma once
// The dubbing videos of a homework (table DubVideo): which dub videos are already in the
// object store.
#include "platform/mfc/cstring.h"

class DubVideoTbl {
 public:
  // The first row of the homework (of that dub when dubId is not empty) has Status 1.
  static bool IsVideoUploaded(const CString& homeworkId, const CString& dubId);
  static int Insert(const CString& homeworkId, const CString& dubId, const CString& fileId, const CString& fileTitle,
                    int status, const CString& updateTime);
};
