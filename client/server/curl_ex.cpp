#include "client/server/curl_ex.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "client/core/event_reports.h"
#include "client/core/log.h"
#include "client/core/paper_downloads.h"
#include "client/core/string_util.h"
#include "client/core/time_util.h"
#include "client/core/transfer_lookups.h"
#include "client/core/window_messages.h"
#include "client/server/net_check.h"
#include "platform/http/http_client.h"
#include "platform/win/file.h"
#include "platform/win/window.h"

std::atomic<const void*> DownloadState::currentHandle{nullptr};
std::atomic<bool> DownloadState::inProgress{false};
std::atomic<bool> DownloadState::cancel{false};
std::atomic<HWND> DownloadState::downloadWindow{nullptr};
std::atomic<int> DownloadState::lastPercent{0};

namespace {

std::string SystemResolve(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || result == nullptr) return "";
  char text[INET_ADDRSTRLEN] = {0};
  auto* in = reinterpret_cast<sockaddr_in*>(result->ai_addr);
  inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text));
  freeaddrinfo(result);
  return text;
}

// The host's address by the look-ups' resolver (none: the system's).
std::string Resolve(const TransferLookups* lookups, const std::string& host) {
  if (lookups != nullptr && lookups->Resolver()) return lookups->Resolver()(host);
  return SystemResolve(host);
}

// The URL as logs show it: without the service base address, secrets redacted.
std::string LogUrl(const CString& url, const CString& base) {
  CString text = url;
  if (!base.IsEmpty()) text.Replace(base, "");
  return RedactSecrets(text.GetString());
}

struct UploadProgressData {
  CCurlEx::ProgressFunction function;
};

// The code of a transfer whose handle could not be made (libcurl's CURLE_FAILED_INIT).
constexpr int kFailedInit = 2;

}  // namespace

bool CCurlEx::CancelRequested(const DownloadProgressRecord* record) {
  return record != nullptr && record->cancellable && record->handle != nullptr && DownloadState::cancel.load() &&
         DownloadState::currentHandle.load() == record->handle;
}

int CCurlEx::UploadProgressCallback(void* function, double, double, double ulTotal, double ulNow) {
  if (ulTotal > -0.1 && ulTotal < 0.1) return 0;
  auto* data = static_cast<UploadProgressData*>(function);
  if (data != nullptr && data->function) data->function(ulNow / ulTotal * 100.0);
  return 0;
}

int CCurlEx::ProgressCallback(void* record, long long dlTotal, long long dlNow, long long, long long) {
  auto* rec = static_cast<DownloadProgressRecord*>(record);
  // A cancelled download also ends while no data arrives.
  if (CancelRequested(rec)) return 1;
  if (rec == nullptr || rec->tag == nullptr || rec->tag->first != "PaperPubNo" || dlTotal <= 0) return 0;
  int paper = std::atoi(rec->tag->second);
  long long percent = dlNow * 100 / dlTotal;
  // The running downloads' percents (the classroom tab's tiles draw them when they are refilled).
  if (rec->downloads != nullptr) rec->downloads->SetPaperDownloadPercent(rec->tag->second, static_cast<int>(percent));
  HWND target = DownloadState::downloadWindow.load();
  if (target != nullptr) {
    int last = DownloadState::lastPercent.load();
    if (percent <= last) return 0;
    DownloadState::lastPercent.store(static_cast<int>(percent));
  } else {
    target = rec->progressTarget;
  }
  if (target == nullptr) return 0;
  PostMessage(target, WM_PAPER_PROGRESS, static_cast<WPARAM>(paper), static_cast<LPARAM>(static_cast<int32_t>(percent)));
  return 0;
}

void CCurlEx::AbortTransfer(const void* handle) {
  if (handle == nullptr) return;
  // The transfer belongs to the thread that performs it; its callbacks see the flag and stop.
  DownloadState::cancel.store(true);
}

bool CCurlEx::Get_curl(CString url, CString& body, int& code) {
  HttpClient http;
  if (!http.Ready()) {
    code = kFailedInit;
    return false;
  }
  HttpRequest request;
  request.url = url.str();
  request.timeoutMs = 30000;
  request.forbidReuse = true;
  request.followRedirects = true;
  HttpResponse response;
  bool ok = false;
  for (int attempts = 0; attempts < 3;) {
    response = http.Send(request);
    if (response.ok()) {
      body = CString(response.body.data(), static_cast<int>(response.body.size()));
      VEK_LOG(LOG_INFO, "Get_curl() success, url:%s", RedactSecrets(url.GetString()).c_str());
      ok = true;
      break;
    }
    VEK_LOG(LOG_ERROR, "Get_curl() failed: %s\n", HttpClient::ErrorText(response.error).c_str());
    ++attempts;
    VEK_LOG(LOG_ERROR, "Get_curl() retry=%d", attempts);
  }
  code = response.error;
  return ok;
}

bool CCurlEx::Post_curl(CString url, CString body, CString& reply) {
  reply = "";
  HttpClient http;
  std::string logUrl = LogUrl(url, serviceBase_);
  if (!http.Ready()) {
    VEK_LOG(LOG_ERROR, "Post_curl(%s) init curl fail", logUrl.c_str());
    return false;
  }
  HttpRequest request;
  request.url = url.str();
  request.timeoutMs = 30000;
  request.post = true;
  request.body.assign(body.GetString(), body.GetLength());
  request.followRedirects = true;
  request.bufferSize = 524288;
  unsigned long long start = CTimeUtil::GetTickMs(true);
  HttpResponse response = http.Send(request);
  int cost = static_cast<int>(CTimeUtil::GetTickMs(true) - start);
  bool ok = false;
  if (!response.ok()) {
    VEK_LOG(LOG_ERROR, "Post_curl(%s) failed: %s", logUrl.c_str(), HttpClient::ErrorText(response.error).c_str());
  } else if (response.status >= 200 && response.status <= 299) {
    reply = CString(response.body.data(), static_cast<int>(response.body.size()));
    VEK_LOG(LOG_INFO, "Post_curl(%s) (cost:%dms) succeed", logUrl.c_str(), cost);
    ok = true;
  } else {
    VEK_LOG(LOG_ERROR, "Post_curl(%s) (cost:%dms) failed, respCode:%d", logUrl.c_str(), cost,
            static_cast<int>(response.status));
  }
  return ok;
}

bool CCurlEx::UploadFile_curl(CString signature, CString callback, CString accessKeyId, CString policy,
                              CString localPath, CString objectKey, CString uploadUrl, CString& reply,
                              ProgressFunction progress) {
  HttpClient http;
  if (!http.Ready()) return false;
  HttpRequest request;
  request.url = uploadUrl.str();
  auto addText = [&request](const char* name, const CString& value) {
    request.form.push_back({name, std::string(value.GetString(), value.GetLength()), false});
  };
  addText("key", objectKey);
  addText("OSSAccessKeyId", accessKeyId);
  addText("policy", policy);
  addText("signature", signature);
  addText("callback", callback);
  addText("success_action_status", "200");
  request.form.push_back({"file", localPath.str(), true});
  addText("submit", "Submit");
  request.headers = {"Expect:"};
  request.timeoutMs = 1200000;
  request.followRedirects = true;
  UploadProgressData progressData{progress};
  if (progress) {
    request.uploadProgress = [&progressData](long long total, long long now) {
      UploadProgressCallback(&progressData, 0, 0, static_cast<double>(total), static_cast<double>(now));
    };
  }
  HttpResponse response = http.Send(request);
  bool ok = false;
  if (!response.ok()) {
    VEK_LOG(LOG_ERROR, "UploadFile_curl() failed:%s, filename:%s\n", HttpClient::ErrorText(response.error).c_str(),
            localPath.GetString());
  } else if (response.status == 200) {
    reply = CString(response.body.data(), static_cast<int>(response.body.size()));
    VEK_LOG(LOG_INFO, "UploadFile_curl curl_easy_perform() response: %s", RedactSecrets(response.body).c_str());
    VEK_LOG(LOG_INFO, "UploadFile_curl curl_easy_perform() success");
    ok = true;
  } else {
    VEK_LOG(LOG_ERROR, "UploadFile_curl curl_easy_perform() fail, responseCode=%ld, filename=%s", response.status,
            localPath.GetString());
  }
  return ok;
}

int CCurlEx::UrlPort(const CString& url) {
  std::string text = url.GetString();
  size_t scheme = text.find("://");
  bool https = scheme != std::string::npos && CString(text.substr(0, scheme).c_str()).CompareNoCase("https") == 0;
  size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
  size_t hostEnd = text.find_first_of("/?#", hostStart);
  std::string authority = text.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
  size_t at = authority.rfind('@');
  if (at != std::string::npos) authority = authority.substr(at + 1);
  size_t colon = authority.rfind(':');
  if (colon != std::string::npos && authority.find(']', colon) == std::string::npos) {
    int port = std::atoi(authority.c_str() + colon + 1);
    if (port > 0 && port < 65536) return port;
  }
  return https ? 443 : 80;
}

std::vector<std::string> CCurlEx::ConnectToEntries(const CString& url, const std::vector<CString>& addresses) {
  std::vector<std::string> entries;
  int port = UrlPort(url);
  for (const CString& address : addresses) {
    entries.push_back("::" + std::string(address.GetString()) + ":" + std::to_string(port));
  }
  return entries;
}

bool CCurlEx::DownloadFile(CString url, CString destPath, CString paperPubNo, bool cancellable, HWND progressTarget) {
  // An existing folder (or file) named in another letter case is the one meant.
  std::string systemPath = win::ResolveForCreate(destPath.GetString());
  FILE* file = fopen(systemPath.c_str(), "wb");
  if (file == nullptr) return false;

  HttpClient http;
  DownloadProgressRecord record;
  std::pair<CString, CString> tag = paperPubNo.IsEmpty() ? std::pair<CString, CString>("", "")
                                                         : std::pair<CString, CString>("PaperPubNo", paperPubNo);
  bool ok = false;
  try {
    CString label = url.Find("cdn.") >= 0 ? "cdn" : (url.Find("file.") >= 0 ? "oss" : "");
    if (!http.Ready()) {
      VEK_LOG(LOG_ERROR, "DownloadFile() failed to create its transfer handle, sUrl:%s",
              RedactSecrets(url.GetString()).c_str());
      fclose(file);
      return false;
    }
    // The download's own transfer object is its token.
    if (cancellable) {
      DownloadState::currentHandle.store(&http);
      DownloadState::inProgress.store(true);
      DownloadState::cancel.store(false);
    }
    record.handle = &http;
    record.file = file;
    record.cancellable = cancellable;
    record.tag = &tag;
    record.progressTarget = progressTarget;
    record.downloads = downloads_;
    HttpRequest request;
    request.url = url.str();
    request.timeoutMs = 3600000;
    request.connectTimeoutMs = 15000;
    request.dnsCacheSeconds = 15;
    request.followRedirects = true;
    request.file = file;
    request.cancelled = [&record] { return CancelRequested(&record); };
    request.downloadProgress = [&record](long long total, long long now) { ProgressCallback(&record, total, now, 0, 0); };

    CString host = CNetCheck::GetHostFromUrl(url);
    // The host part may carry a port or credentials; the resolver gets the name alone.
    std::string hostName = host.GetString();
    if (size_t at = hostName.rfind('@'); at != std::string::npos) hostName = hostName.substr(at + 1);
    if (size_t colon = hostName.rfind(':'); colon != std::string::npos && hostName.find(']') == std::string::npos) {
      hostName = hostName.substr(0, colon);
    }
    if (!hostName.empty()) {
      std::string address = Resolve(lookups_, hostName);
      VEK_LOG(LOG_INFO, "convert domain to ip: %s->%s", hostName.c_str(), address.c_str());
      if (address.empty()) {
        std::vector<CString> addresses =
            lookups_ != nullptr ? lookups_->LookUpByService(hostName.c_str()) : std::vector<CString>();
        request.connectTo = ConnectToEntries(url, addresses);
        VEK_LOG(LOG_INFO, "Fail to parse DNS in local, use ip to download, url:%s", RedactSecrets(url.GetString()).c_str());
      }
    }

    HttpResponse response = http.Send(request);
    fclose(file);
    file = nullptr;
    record.file = nullptr;
    // Only a 2xx answer is the file; an error page is not kept as the file.
    ok = response.ok() && !response.writeFailed && response.status >= 200 && response.status <= 299;
    if (ok) {
      VEK_LOG(LOG_INFO, "DownloadFile() success: sUrl:%s, sDest=%s", RedactSecrets(url.GetString()).c_str(),
              destPath.GetString());
      if (!paperPubNo.IsEmpty() && reports_ != nullptr) {
        reports_->TrackEvent("Event_Download_Paper_Success", "", paperPubNo, label);
      }
    } else {
      CString utf8Url = CStringUtil::AnsiToUtf8String(url);
      CString utf8Dest = CStringUtil::AnsiToUtf8String(destPath);
      VEK_LOG(LOG_ERROR, "DownloadFile() failed:%s, errcode:%d, httpcode:%ld, sPaperPubNo=%s, sUrl:%s, sDest=%s",
              HttpClient::ErrorText(response.error).c_str(), response.error, response.status, paperPubNo.GetString(),
              RedactSecrets(utf8Url.GetString()).c_str(), utf8Dest.GetString());
      std::remove(systemPath.c_str());
    }
  } catch (...) {
    VEK_LOG(LOG_INFO, "err");
    if (file != nullptr) fclose(file);
    std::remove(systemPath.c_str());
    ok = false;
  }
  const void* expected = &http;
  DownloadState::currentHandle.compare_exchange_strong(expected, nullptr);
  // The paper's transfer is over: it no longer counts among the running downloads.
  if (!paperPubNo.IsEmpty() && downloads_ != nullptr) downloads_->RemoveDownloadingPaper(paperPubNo);
  return ok;
}

std::string JsonValueToString(const rapidjson::Value& value) {
  rapidjson::StringBuffer buffer(nullptr, 256);
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  value.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}
