#pragma once
// The client's HTTP client over libcurl's easy interface: GET, POST of a text body, the object
// store's form upload of one file, and downloads into a file with progress, cancellation and a
// service-resolved host fallback. Certificate and host-name checks stay on for every request.
#include <curl/curl.h>
#include <rapidjson/document.h>

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

// Paper download progress (wParam the publish number, lParam the percent).

// One download's own data for its callbacks: its handle, the tag ("PaperPubNo", number) or
// ("", ""), the open file it writes and whether the download window may cancel it.
struct DownloadProgressRecord {
  CURL* handle = nullptr;
  std::pair<CString, CString>* tag = nullptr;
  FILE* file = nullptr;
  bool cancellable = false;
};

// Process-wide download state shared with the download window. A cancel request names the
// current cancellable download (its handle is the token): it ends that transfer only, never a
// download that is not cancellable or no longer current.
struct DownloadState {
  static std::atomic<CURL*> currentHandle;    // the latest cancellable download's handle
  static std::atomic<bool> inProgress;        // set when a cancellable download starts
  static std::atomic<bool> cancel;            // set by the download window to cancel the current one
  static std::atomic<HWND> downloadWindow;    // the open download window, or null
  static std::atomic<int> lastPercent;        // that window's last posted percent
};

class CCurlEx {
 public:
  using ProgressFunction = std::function<void(double percent)>;

  bool Get_curl(CString url, CString& body, int& code);
  bool Post_curl(CString url, CString body, CString& reply);
  bool UploadFile_curl(CString signature, CString callback, CString accessKeyId, CString policy, CString localPath,
                       CString objectKey, CString uploadUrl, CString& reply, ProgressFunction progress);
  bool DownloadFile(CString url, CString destPath, CString paperPubNo, bool cancellable);
  // Ends the running cancellable transfer of that handle from another thread: sets the cancel
  // flag, so its write and progress callbacks end it. The handle itself is not touched.
  static void AbortTransfer(CURL* handle);
  // True while the download of this record is to stop: it is the current cancellable download
  // and the cancel flag is set.
  static bool CancelRequested(const DownloadProgressRecord* record);

  static size_t WriteToString(char* data, size_t size, size_t count, void* userData);
  // The write callback of file downloads; its user data is the download's record.
  static size_t WriteCallback(char* data, size_t size, size_t count, void* record);
  static int ProgressCallback(void* record, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow);
  static int UploadProgressCallback(void* function, double dlTotal, double dlNow, double ulTotal, double ulNow);

  // The CURLOPT_CONNECT_TO entries of the host fallback: "::" + address + ":" + the URL's own
  // port (80 for http, 443 for https, or the port the URL names).
  static std::vector<std::string> ConnectToEntries(const CString& url, const std::vector<CString>& addresses);
  // The port the URL connects to.
  static int UrlPort(const CString& url);

  // Settings: the system resolver of the host fallback (tests replace it). The CA bundle, the
  // certificate checks and the redirect rules are the HTTP client's (HttpClient::SetCaFile,
  // HttpClient::ApplyPolicy), shared by every request of the process.
  using HostResolver = std::function<std::string(const std::string& host)>;
  static void SetHostResolver(HostResolver resolver);  // empty: the system resolver
};

// A RapidJSON value written compactly.
std::string JsonValueToString(const rapidjson::Value& value);
