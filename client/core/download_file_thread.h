#pragma once
// Downloads one paper package to its zip path through a ".tmp" file, checks the file's MD5
// against the name in the address, records the digest and tells the window how it ended
// (message 1158: wParam the publish number, lParam 0 verified, 1 cancelled, -1 failed). The
// transfer records its percent among the run's running downloads its paper services carry
// (JobServices::Papers::downloads) and takes the paper out of them when it ends; so does the
// download's end, before it is reported.
#include "client/core/job_services.h"
#include "client/core/paper_downloads.h"
#include "client/core/thread_pool.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

class CDownloadFileThread : public ThreadRequest {
 public:
  // The services carry the transfer, the digest rows, the cancel flags and the events; the reserved
  // pointer is not used (callers pass null).
  CDownloadFileThread(const CString& url, const CString& destination, void* reserved, HWND window,
                      JobServices services);
  ~CDownloadFileThread() override;
  int Execute() override;
  void SetPaperPubNo(CString pubNo) { pubNo_ = pubNo; }
  void SetCancellable(bool cancellable) { cancellable_ = cancellable ? 1 : 0; }

 private:
  CString url_;
  CString destination_;
  HWND window_;
  CString pubNo_;
  unsigned char cancellable_ = 0;
  JobServices services_;
};
