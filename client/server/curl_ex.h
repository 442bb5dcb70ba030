#pragma once
// The client's service requests over the suite's HTTP client (platform/http/http_client.h): GET
// with its retries, POST of a text body, the object store's form upload of one file, and
// downloads into a file with progress, cancellation and a service-resolved host fallback, each
// with its own time limits and log lines. Certificate and host-name checks stay on for every
// request.
#include <rapidjson/document.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

class PaperDownloads;

// Paper download progress (wParam the publish number, lParam the percent).

// One download's own data for its callbacks: its token (the download's own transfer object), the
// tag ("PaperPubNo", number) or ("", ""), the open file it writes, whether the download window
// may cancel it and the window its percents go to while no download window is open (the
// caller's main window; none: they go nowhere then) and the run's running downloads a paper's
// percents are recorded in (none: nowhere).
struct DownloadProgressRecord {
  const void* handle = nullptr;
  std::pair<CString, CString>* tag = nullptr;
  FILE* file = nullptr;
  bool cancellable = false;
  HWND progressTarget = nullptr;
  PaperDownloads* downloads = nullptr;
};

// Process-wide download state shared with the download window. A cancel request names the
// current cancellable download (its token): it ends that transfer only, never a download that is
// not cancellable or no longer current.
struct DownloadState {
  static std::atomic<const void*> currentHandle;  // the latest cancellable download's token
  static std::atomic<bool> inProgress;            // set when a cancellable download starts
  static std::atomic<bool> cancel;                // set by the download window to cancel the current one
  static std::atomic<HWND> downloadWindow;        // the open download window, or null
  static std::atomic<int> lastPercent;            // that window's last posted percent
};

class EventReports;
class TransferLookups;

class CCurlEx {
 public:
  using ProgressFunction = std::function<void(double percent)>;

  CCurlEx() = default;
  // A paper download's success goes to the event reports given (the run's, handed by whoever
  // makes the transfer); without them it is not reported. Its percents go into the running
  // downloads given (the run's), which it leaves when it ends; without them they are kept nowhere.
  // A download's host is looked up through the look-ups given (the run's, handed by whoever makes
  // the transfer); without them the system's resolver and no look-up through the service.
  explicit CCurlEx(const EventReports* reports, PaperDownloads* downloads = nullptr,
                   const TransferLookups* lookups = nullptr)
      : reports_(reports), downloads_(downloads), lookups_(lookups) {}

  bool Get_curl(CString url, CString& body, int& code);
  // The post's log lines show the URL without the service base given here (the signed requests'
  // base of the run, which their transport hands over); none given: the whole URL.
  void SetServiceBase(const CString& base) { serviceBase_ = base; }
  bool Post_curl(CString url, CString body, CString& reply);
  bool UploadFile_curl(CString signature, CString callback, CString accessKeyId, CString policy, CString localPath,
                       CString objectKey, CString uploadUrl, CString& reply, ProgressFunction progress);
  // A paper download's percents go to the download window while it is open, else to
  // progressTarget (the caller's main window; none: nowhere).
  bool DownloadFile(CString url, CString destPath, CString paperPubNo, bool cancellable,
                    HWND progressTarget = nullptr);
  // Ends the running cancellable transfer of that token from another thread: sets the cancel
  // flag, so its write and progress callbacks end it. The transfer itself is not touched.
  static void AbortTransfer(const void* handle);
  // True while the download of this record is to stop: it is the current cancellable download
  // and the cancel flag is set.
  static bool CancelRequested(const DownloadProgressRecord* record);

  // The download progress of a paper download's record (bytes in all, bytes so far): its percent
  // to the download window or the record's progress target; 1 when the download is to end
  // (cancelled).
  static int ProgressCallback(void* record, long long dlTotal, long long dlNow, long long ulTotal, long long ulNow);
  static int UploadProgressCallback(void* function, double dlTotal, double dlNow, double ulTotal, double ulNow);

  // The CURLOPT_CONNECT_TO entries of the host fallback: "::" + address + ":" + the URL's own
  // port (80 for http, 443 for https, or the port the URL names).
  static std::vector<std::string> ConnectToEntries(const CString& url, const std::vector<CString>& addresses);
  // The port the URL connects to.
  static int UrlPort(const CString& url);

  // The CA bundle, the certificate checks and the redirect rules are the HTTP client's
  // (HttpClient::SetCaFile), shared by every request of the process.

 private:
  const EventReports* reports_ = nullptr;
  PaperDownloads* downloads_ = nullptr;
  const TransferLookups* lookups_ = nullptr;
  CString serviceBase_;
};

// A RapidJSON value written compactly.
std::string JsonValueToString(const rapidjson::Value& value);
