#pragma once
// The dubbing videos of a homework (table DubVideo): which composed dub video was registered for
// a homework and whether its upload finished (Status 1 uploaded, 0 registered only). The column
// of the video's file title (its MD5 for a composed video) is FileTitle.
#include "platform/mfc/cstring.h"

class DubVideoTbl {
 public:
  // The first row of the homework (of that dub when dubId is not empty) has Status 1.
  static bool IsVideoUploaded(const CString& homeworkId, const CString& dubId);
  // Replaces the homework's row of that dub (Delete first, then one insert).
  static int Insert(const CString& homeworkId, const CString& dubId, const CString& fileId, const CString& fileTitle,
                    int status, const CString& updateTime);
  // Sets Status of the homework's rows (of that dub when dubId is not empty).
  static int UpdateStatus(const CString& homeworkId, const CString& dubId, int status);
  // Deletes the homework's rows (of that dub when dubId is not empty).
  static int Delete(const CString& homeworkId, const CString& dubId);
  // The first row of the homework (of that dub when dubId is not empty): 1 with its file id,
  // file title and status, else 0 with the outputs emptied (status 0).
  static int Select(const CString& homeworkId, const CString& dubId, CString& fileId, CString& fileTitle, int& status);
};
