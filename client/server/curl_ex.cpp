#include "client/server/curl_ex.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "client/core/common_util.h"
#include "client/core/log.h"
#include "client/core/string_util.h"
#include "client/core/time_util.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/server/http_client.h"
#include "client/server/net_check.h"
#include "client/server/srv_interface.h"
#include "platform/win/file.h"
#include "platform/win/window.h"

std::atomic<CURL*> DownloadState::currentHandle{nullptr};
std::atomic<bool> DownloadState::inProgress{false};
std::atomic<bool> DownloadState::cancel{false};
std::atomic<HWND> DownloadState::downloadWindow{nullptr};
std::atomic<int> DownloadState::lastPercent{0};

namespace {

std::mutex g_settingsLock;
CCurlEx::HostResolver g_resolver;

}  // namespace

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

std::string Resolve(const std::string& host) {
  CCurlEx::HostResolver resolver;
  {
    std::lock_guard<std::mutex> lock(g_settingsLock);
    resolver = g_resolver;
  }
  return resolver ? resolver(host) : SystemResolve(host);
}

// The URL as logs show it: without the service base address, secrets redacted.
std::string LogUrl(const CString& url) {
  CString text = url;
  CString base = CSrvInterface::CachedServerName();
  if (base.IsEmpty()) base = CSrvInterface::GetServerName();
  if (!base.IsEmpty()) text.Replace(base, "");
  return RedactSecrets(text.GetString());
}

struct UploadProgressData {
  CCurlEx::ProgressFunction function;
};

int UploadXferInfo(void* data, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
  return CCurlEx::UploadProgressCallback(data, static_cast<double>(dlTotal), static_cast<double>(dlNow),
                                         static_cast<double>(ulTotal), static_cast<double>(ulNow));
}

}  // namespace

void CCurlEx::SetHostResolver(HostResolver resolver) {
  std::lock_guard<std::mutex> lock(g_settingsLock);
  g_resolver = std::move(resolver);
}

size_t CCurlEx::WriteToString(char* data, size_t size, size_t count, void* userData) {
  if (userData == nullptr) return static_cast<size_t>(-1);
  static_cast<std::string*>(userData)->append(data, size * count);
  return size * count;
}

bool CCurlEx::CancelRequested(const DownloadProgressRecord* record) {
  return record != nullptr && record->cancellable && record->handle != nullptr && DownloadState::cancel.load() &&
         DownloadState::currentHandle.load() == record->handle;
}

size_t CCurlEx::WriteCallback(char* data, size_t size, size_t count, void* record) {
  auto* rec = static_cast<DownloadProgressRecord*>(record);
  if (rec == nullptr || rec->file == nullptr || CancelRequested(rec)) return static_cast<size_t>(-1);
  return fwrite(data, size, count, rec->file) * size;
}

int CCurlEx::UploadProgressCallback(void* function, double, double, double ulTotal, double ulNow) {
  if (ulTotal > -0.1 && ulTotal < 0.1) return 0;
  auto* data = static_cast<UploadProgressData*>(function);
  if (data != nullptr && data->function) data->function(ulNow / ulTotal * 100.0);
  return 0;
}

int CCurlEx::ProgressCallback(void* record, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t) {
  auto* rec = static_cast<DownloadProgressRecord*>(record);
  // A cancelled download also ends while no data arrives.
  if (CancelRequested(rec)) return 1;
  if (rec == nullptr || rec->tag == nullptr || rec->tag->first != "PaperPubNo" || dlTotal <= 0) return 0;
  int paper = std::atoi(rec->tag->second);
  long long percent = static_cast<long long>(dlNow) * 100 / static_cast<long long>(dlTotal);
  // The running downloads' percents (the classroom tab's tiles draw them when they are refilled).
  CCommonUtil::SetPaperDownloadPercent(rec->tag->second, static_cast<int>(percent));
  HWND target = DownloadState::downloadWindow.load();
  if (target != nullptr) {
    int last = DownloadState::lastPercent.load();
    if (percent <= last) return 0;
    DownloadState::lastPercent.store(static_cast<int>(percent));
  } else {
    target = VekGlobal::mainWindow.load();
  }
  PostMessage(target, WM_PAPER_PROGRESS, static_cast<WPARAM>(paper), static_cast<LPARAM>(static_cast<int32_t>(percent)));
  return 0;
}

void CCurlEx::AbortTransfer(CURL* handle) {
  if (handle == nullptr) return;
  // The handle belongs to the thread that performs it; the callbacks see the flag and stop.
  DownloadState::cancel.store(true);
}

bool CCurlEx::Get_curl(CString url, CString& body, int& code) {
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    code = CURLE_FAILED_INIT;
    return false;
  }
  std::string received;
  curl_easy_setopt(curl, CURLOPT_URL, url.GetString());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CCurlEx::WriteToString);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  HttpClient::ApplyPolicy(curl, url.str());
  CURLcode res = CURLE_OK;
  bool ok = false;
  for (int attempts = 0; attempts < 3;) {
    received.clear();
    res = curl_easy_perform(curl);
    if (res == CURLE_OK) {
      body = CString(received.data(), static_cast<int>(received.size()));
      VEK_LOG(LOG_INFO, "Get_curl() success, url:%s", RedactSecrets(url.GetString()).c_str());
      ok = true;
      break;
    }
    VEK_LOG(LOG_ERROR, "Get_curl() failed: %s\n", curl_easy_strerror(res));
    ++attempts;
    VEK_LOG(LOG_ERROR, "Get_curl() retry=%d", attempts);
  }
  curl_easy_cleanup(curl);
  code = static_cast<int>(res);
  return ok;
}

bool CCurlEx::Post_curl(CString url, CString body, CString& reply) {
  reply = "";
  CURL* curl = curl_easy_init();
  std::string logUrl = LogUrl(url);
  if (curl == nullptr) {
    VEK_LOG(LOG_ERROR, "Post_curl(%s) init curl fail", logUrl.c_str());
    return false;
  }
  std::string received;
  std::string postBody(body.GetString(), body.GetLength());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_URL, url.GetString());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(postBody.size()));
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postBody.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CCurlEx::WriteToString);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 524288L);
  HttpClient::ApplyPolicy(curl, url.str());
  unsigned long long start = CTimeUtil::GetTickMs(true);
  CURLcode res = curl_easy_perform(curl);
  int cost = static_cast<int>(CTimeUtil::GetTickMs(true) - start);
  bool ok = false;
  long status = 0;
  if (res != CURLE_OK) {
    VEK_LOG(LOG_ERROR, "Post_curl(%s) failed: %s", logUrl.c_str(), curl_easy_strerror(res));
  } else if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) {
    ok = false;
  } else if (status >= 200 && status <= 299) {
    reply = CString(received.data(), static_cast<int>(received.size()));
    VEK_LOG(LOG_INFO, "Post_curl(%s) (cost:%dms) succeed", logUrl.c_str(), cost);
    ok = true;
  } else {
    VEK_LOG(LOG_ERROR, "Post_curl(%s) (cost:%dms) failed, respCode:%d", logUrl.c_str(), cost, static_cast<int>(status));
  }
  curl_easy_cleanup(curl);
  return ok;
}

bool CCurlEx::UploadFile_curl(CString signature, CString callback, CString accessKeyId, CString policy,
                              CString localPath, CString objectKey, CString uploadUrl, CString& reply,
                              ProgressFunction progress) {
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return false;
  curl_mime* form = curl_mime_init(curl);
  auto addText = [form](const char* name, const CString& value) {
    curl_mimepart* part = curl_mime_addpart(form);
    curl_mime_name(part, name);
    curl_mime_data(part, value.GetString(), static_cast<size_t>(value.GetLength()));
  };
  addText("key", objectKey);
  addText("OSSAccessKeyId", accessKeyId);
  addText("policy", policy);
  addText("signature", signature);
  addText("callback", callback);
  addText("success_action_status", "200");
  curl_mimepart* filePart = curl_mime_addpart(form);
  curl_mime_name(filePart, "file");
  std::string systemPath = win::ResolvePath(localPath.GetString());
  CURLcode fileRes = curl_mime_filedata(filePart, systemPath.c_str());
  addText("submit", "Submit");
  curl_slist* headers = curl_slist_append(nullptr, "Expect:");

  std::string received;
  UploadProgressData progressData{progress};
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 1200L);
  curl_easy_setopt(curl, CURLOPT_URL, uploadUrl.GetString());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CCurlEx::WriteToString);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  if (progress) {
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &UploadXferInfo);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &progressData);
  }
  HttpClient::ApplyPolicy(curl, uploadUrl.str());
  CURLcode res = fileRes != CURLE_OK ? fileRes : curl_easy_perform(curl);
  bool ok = false;
  long status = 0;
  if (res != CURLE_OK) {
    VEK_LOG(LOG_ERROR, "UploadFile_curl() failed:%s, filename:%s\n", curl_easy_strerror(res), localPath.GetString());
  } else if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) {
    VEK_LOG(LOG_ERROR, "UploadFile_curl curl_easy_perform() response code:%ld", status);
  } else if (status == 200) {
    reply = CString(received.data(), static_cast<int>(received.size()));
    VEK_LOG(LOG_INFO, "UploadFile_curl curl_easy_perform() response: %s", RedactSecrets(received).c_str());
    VEK_LOG(LOG_INFO, "UploadFile_curl curl_easy_perform() success");
    ok = true;
  } else {
    VEK_LOG(LOG_ERROR, "UploadFile_curl curl_easy_perform() fail, responseCode=%ld, filename=%s", status,
            localPath.GetString());
  }
  curl_easy_cleanup(curl);
  curl_mime_free(form);
  curl_slist_free_all(headers);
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

bool CCurlEx::DownloadFile(CString url, CString destPath, CString paperPubNo, bool cancellable) {
  // An existing folder (or file) named in another letter case is the one meant.
  std::string systemPath = win::ResolveForCreate(destPath.GetString());
  FILE* file = fopen(systemPath.c_str(), "wb");
  if (file == nullptr) return false;
  fseek(file, 0, SEEK_END);

  CURL* curl = nullptr;
  curl_slist* connectTo = nullptr;
  DownloadProgressRecord* record = nullptr;
  bool ok = false;
  try {
    curl = curl_easy_init();
    CString label = url.Find("cdn.") >= 0 ? "cdn" : (url.Find("file.") >= 0 ? "oss" : "");
    if (curl == nullptr) {
      VEK_LOG(LOG_ERROR, "DownloadFile() failed to create its transfer handle, sUrl:%s",
              RedactSecrets(url.GetString()).c_str());
      fclose(file);
      return false;
    }
    if (cancellable) {
      DownloadState::currentHandle.store(curl);
      DownloadState::inProgress.store(true);
      DownloadState::cancel.store(false);
    }
    curl_easy_setopt(curl, CURLOPT_RESUME_FROM, static_cast<long>(ftell(file)));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 3600L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(curl, CURLOPT_DNS_CACHE_TIMEOUT, 15L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    record = new DownloadProgressRecord;
    record->handle = curl;
    record->file = file;
    record->cancellable = cancellable;
    record->tag = paperPubNo.IsEmpty() ? new std::pair<CString, CString>("", "")
                                       : new std::pair<CString, CString>("PaperPubNo", paperPubNo);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CCurlEx::WriteCallback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, record);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_URL, url.GetString());
    HttpClient::ApplyPolicy(curl, url.str());

    CString host = CNetCheck::GetHostFromUrl(url);
    // The host part may carry a port or credentials; the resolver gets the name alone.
    std::string hostName = host.GetString();
    if (size_t at = hostName.rfind('@'); at != std::string::npos) hostName = hostName.substr(at + 1);
    if (size_t colon = hostName.rfind(':'); colon != std::string::npos && hostName.find(']') == std::string::npos) {
      hostName = hostName.substr(0, colon);
    }
    if (!hostName.empty()) {
      std::string address = Resolve(hostName);
      VEK_LOG(LOG_INFO, "convert domain to ip: %s->%s", hostName.c_str(), address.c_str());
      if (address.empty()) {
        std::vector<CString> addresses = CNetCheck::ResolveHostByService(hostName.c_str());
        for (const std::string& entry : ConnectToEntries(url, addresses)) {
          connectTo = curl_slist_append(connectTo, entry.c_str());
        }
        if (connectTo != nullptr) curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connectTo);
        VEK_LOG(LOG_INFO, "Fail to parse DNS in local, use ip to download, url:%s", RedactSecrets(url.GetString()).c_str());
      }
    }

    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CCurlEx::ProgressCallback);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, record);

    CURLcode res = curl_easy_perform(curl);
    fclose(file);
    file = nullptr;
    record->file = nullptr;
    long status = 0;
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) status = 0;
    // Only a 2xx answer is the file; an error page is not kept as the file.
    ok = res == CURLE_OK && status >= 200 && status <= 299;
    if (ok) {
      VEK_LOG(LOG_INFO, "DownloadFile() success: sUrl:%s, sDest=%s", RedactSecrets(url.GetString()).c_str(),
              destPath.GetString());
      if (!paperPubNo.IsEmpty()) CCommonUtil::TrackEvent("Event_Download_Paper_Success", "", paperPubNo, label);
    } else {
      CString utf8Url = CStringUtil::AnsiToUtf8String(url);
      CString utf8Dest = CStringUtil::AnsiToUtf8String(destPath);
      VEK_LOG(LOG_ERROR, "DownloadFile() failed:%s, errcode:%d, httpcode:%ld, sPaperPubNo=%s, sUrl:%s, sDest=%s",
              curl_easy_strerror(res), static_cast<int>(res), status, paperPubNo.GetString(),
              RedactSecrets(utf8Url.GetString()).c_str(), utf8Dest.GetString());
      std::remove(systemPath.c_str());
    }
  } catch (...) {
    VEK_LOG(LOG_INFO, "err");
    if (file != nullptr) fclose(file);
    std::remove(systemPath.c_str());
    ok = false;
  }
  if (curl != nullptr) {
    CURL* expected = curl;
    DownloadState::currentHandle.compare_exchange_strong(expected, nullptr);
    curl_easy_cleanup(curl);
  }
  curl_slist_free_all(connectTo);
  if (record != nullptr) {
    delete record->tag;
    delete record;
  }
  // The paper's transfer is over: it no longer counts among the running downloads.
  if (!paperPubNo.IsEmpty()) CCommonUtil::RemoveDownloadingPaper(paperPubNo);
  return ok;
}

std::string JsonValueToString(const rapidjson::Value& value) {
  rapidjson::StringBuffer buffer(nullptr, 256);
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  value.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}
