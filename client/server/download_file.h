#pragma once
// Content downloads with retries and the cdn-to-file host fallback.
#include "platform/mfc/cstring.h"

class CDownLoadFile {
 public:
  // Up to four attempts; "cdn." becomes "file." before the third. A paper download stops with
  // false when the download-cancel flag is set.
  static bool DownloadFile(CString url, CString localPath, CString paperNo, int reserved, bool paperDownload);
};
