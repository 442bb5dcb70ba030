#include "client/server/srv_interface.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "client/core/common_util.h"
#include "client/core/frame_util.h"
#include "client/core/log.h"
#include "client/core/service_hosts.h"
#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"
#include "client/server/curl_ex.h"
#include "client/server/net_check.h"
#include "platform/win/file.h"
#include "platform/win/window.h"

std::atomic<bool> CSrvInterface::shuttingDown{false};
std::atomic<bool> CSrvInterface::uiStarted{false};
std::atomic<bool> CSrvInterface::startupWndCreated{false};
std::atomic<bool> CSrvInterface::accountClosed{false};

namespace {

std::mutex g_serverNameLock;
CString g_serverName;

std::mutex g_flagLock;
CString g_postToServerFlag = "1";

std::mutex g_replySlotLock;
CString g_replySlot;

// Reads a text member of the address file; "" when the file, the JSON or the member is missing.
CString ReadAddressFile(const char* member, bool* fileMissing) {
  std::string path = win::ResolvePath(std::string(CCommonUtil::GetAppDirectory().GetString()) + "/config/apprt.cfg");
  std::string text;
  *fileMissing = !win::IsRegularFile(path);
  if (*fileMissing || !win::ReadFileBytes(path, &text)) return "";
  cJSON* json = cJSON_Parse(text.c_str());
  if (json == nullptr) return "";
  CString value;
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(json, member);
  if (cJSON_IsString(item) && item->valuestring != nullptr) value = item->valuestring;
  cJSON_Delete(json);
  return value;
}

bool IsMainThread() { return syscall(SYS_gettid) == getpid(); }

class CServerCallThread : public ThreadRequest {
 public:
  CServerCallThread(const CString& url, cJSON* document) : url_(url), document_(document) {}
  int Execute() override {
    CString reply = CSrvInterface::PostToServer(url_, document_);
    {
      std::lock_guard<std::mutex> lock(g_replySlotLock);
      g_replySlot = reply;
    }
    FrameUtil::CloseLoading(0);
    delete this;
    return 0;
  }

 private:
  CString url_;
  cJSON* document_;
};

}  // namespace

CString CSrvInterface::GetServerName() {
  bool missing = false;
  CString value = ReadAddressFile("servername", &missing);
  if (missing) {
    VEK_LOG(LOG_DEBUG, "ServerName Json is not found, use predefine ServerName");
    return kDefaultServerName;
  }
  if (value.IsEmpty()) {
    VEK_LOG(LOG_DEBUG, "ServerName Json Error, use predefine ServerName");
    return kDefaultServerName;
  }
  return value;
}

CString CSrvInterface::GetOSSName(const CString& suffix) {
  bool missing = false;
  CString value = ReadAddressFile("configname", &missing);
  if (missing) {
    VEK_LOG(LOG_DEBUG, "ConfigName Json is not found");
    value = kDefaultOssConfigName;
  } else if (value.IsEmpty()) {
    VEK_LOG(LOG_DEBUG, "ConfigName Json Error, use predefine ConfigName");
    value = kDefaultOssConfigName;
  }
  return value + suffix;
}

CString CSrvInterface::CachedServerName() {
  std::lock_guard<std::mutex> lock(g_serverNameLock);
  return g_serverName;
}

void CSrvInterface::SetCachedServerName(const CString& name) {
  std::lock_guard<std::mutex> lock(g_serverNameLock);
  g_serverName = name;
}

CString CSrvInterface::UpdateCachedServerName(const std::function<void(CString&)>& fn) {
  std::lock_guard<std::mutex> lock(g_serverNameLock);
  fn(g_serverName);
  return g_serverName;
}

void CSrvInterface::SetPostToServerFlag(const CString& value) {
  std::lock_guard<std::mutex> lock(g_flagLock);
  g_postToServerFlag = value;
}

CString CSrvInterface::PostToServerFlag() {
  std::lock_guard<std::mutex> lock(g_flagLock);
  return g_postToServerFlag;
}

CString CSrvInterface::PostToServer(const CString& url, cJSON* document) {
  if (shuttingDown.load()) return "";
  if (PostToServerFlag() != "1") return "";
  if (url.IsEmpty() || document == nullptr) {
    VEK_LOG(LOG_ERROR, "Input param invalid");
    return "";
  }
  if (!CNetCheck::IsNetworkAvailable()) {
    VEK_LOG(LOG_ERROR, "Network Connect Missed ");
    return "";
  }
  CString reply;
  try {
    char* printed = cJSON_PrintUnformatted(document);
    CString body = printed != nullptr ? printed : "";
    cJSON_free(printed);
    bool ok = false;
    for (int attempt = 0;;) {
      if (attempt >= 3) {
        VEK_LOG(LOG_ERROR, "curlEx.Post_curl fail, skin this request");
        break;
      }
      CCurlEx curl;
      if (curl.Post_curl(url, body, reply)) {
        ok = true;
        break;
      }
      ++attempt;
      VEK_LOG(LOG_ERROR, "curlEx.Post_curl fail, retry=%d", attempt);
    }
    if (!ok) reply = "";
  } catch (...) {
    VEK_LOG(LOG_ERROR, "SendRequest Error");
    return "";
  }
  if (!reply.IsEmpty()) reply = reply.GetLength() <= 2 ? CString("") : reply.Mid(1, reply.GetLength() - 2);
  if (!reply.IsEmpty() && startupWndCreated.load()) {
    cJSON* json = cJSON_Parse(reply.GetString());
    bool expired = false;
    if (json != nullptr && cJSON_IsObject(json)) {
      const cJSON* code = cJSON_GetObjectItemCaseSensitive(json, "code");
      expired = cJSON_IsNumber(code) && code->valueint == 20004;
    }
    cJSON_Delete(json);
    if (expired && !accountClosed.load()) {
      shuttingDown.store(true);
      HWND main = VekGlobal::mainWindow.load();
      if (main != nullptr) SendMessage(main, WM_LOGIN_EXPIRED, 0, 20004);
      return "";
    }
  }
  return reply;
}

CString CSrvInterface::Request(const CString& url, cJSON* document) {
  url_ = url;
  document_ = document;
  if (IsMainThread() && uiStarted.load()) {
    auto* job = new CServerCallThread(url_, document_);
    if (!VekGlobal::GetThreadPool().PostRequest(job)) {
      // The pool is gone (shutdown): no loading window could ever be closed.
      delete job;
      return PostToServer(url_, document_);
    }
    FrameUtil::ShowLoading(GetActiveWindow(), 0, 0);
    std::lock_guard<std::mutex> lock(g_replySlotLock);
    CString reply = g_replySlot;
    g_replySlot = "";
    return reply;
  }
  return PostToServer(url_, document_);
}
