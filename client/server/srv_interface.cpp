/*
 * Posts JSON documents to the service and reads the addresses, timer periods and clock that go
 * with it. Request picks the path by thread: off the main thread, or before the UI has started, it
 * posts directly; on the UI thread it hands a copy to a pool job and waits in a loading window.
 * The job stores its reply in a holder shared with the waiting request, then posts a task to the
 * UI thread that marks the holder done and closes the window. Both paths end in PostToServer,
 * where an expired login latches shuttingDown, after which further posts return an empty text.
 */
#include "client/server/srv_interface.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "client/core/app_paths.h"
#include "client/core/json_value.h"
#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/program_config.h"
#include "client/core/run_service_hosts.h"
#include "client/core/sys_cfg_util.h"
#include "client/core/time_util.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/core/window_openers_front.h"
#include "client/server/curl_ex.h"
#include "client/server/net_check.h"
#include "platform/crypt/protect.h"
#include "platform/base/mutex.h"
#include "platform/win/file.h"
#include "platform/win/window.h"

std::atomic<bool> CSrvInterface::shuttingDown{false};
std::atomic<bool> CSrvInterface::uiStarted{false};
std::atomic<bool> CSrvInterface::startupWndCreated{false};
std::atomic<bool> CSrvInterface::accountClosed{false};

// One UI-thread request: the reply its job hands over and the loading window shown for it.
// `reply` is written by the job under `lock`; `done` and `loading` belong to the UI thread.
struct CServerCallThread::Reply {
  // Needed because a loading window can close early: Request then reads the reply on the UI thread
  // while the job may still be storing it.
  vek::Mutex lock;
  CString reply GUARDED_BY(lock);
  // Set by a task posted after the reply was stored, so a true value means the reply is already in
  // place.
  bool done = false;
  // Null until the loading window exists. The job may finish before that, so the close check runs
  // from both sides.
  HWND loading = nullptr;
};

namespace {

// The UI-thread requests waiting in their loading windows, innermost last (UI thread only).
std::vector<std::shared_ptr<CServerCallThread::Reply>> g_waiting;

// On Linux the process's first thread has a thread id equal to the process id, so this holds on
// that thread alone.
bool IsMainThread() { return syscall(SYS_gettid) == getpid(); }

CString ConfigPath(const char* name) { return AppPaths::GetAppDirectory() + "\\config\\" + name; }

// Closes the innermost request's loading window once its job is done. An outer request's window
// waits until the requests inside its loop have returned, so no window closes under another.
void CloseInnermostWhenDone() {
  // Runs at three moments: when a job finishes, when a loading window appears and when a request
  // leaves its loop. Say request B starts inside A's loop and A's job ends first: B is last in the
  // list, so A's window stays open. Once B has returned and removed itself, the check runs again
  // and closes A's window.
  if (g_waiting.empty()) return;
  const auto& innermost = g_waiting.back();
  // The handle may belong to a window that has already closed on its own time-out, hence the
  // IsWindow test before the message is posted.
  if (innermost->done && innermost->loading != nullptr && ::IsWindow(innermost->loading)) {
    ::PostMessage(innermost->loading, WM_CLOSE, 0, 0);
  }
}

// Reads a text member of the address file: the value, or "" with `why` set to the failure.
enum class AddressFailure { kNone, kMissing, kJson, kMember };
// The failures are told apart in the order file, JSON, member, so the callers can log which step
// stopped them. `why` is written on every path and must not be null.
CString ReadAddress(const char* member, AddressFailure* why) {
  CString path = ConfigPath("apprt.cfg");
  if (!win::IsRegularFile(win::ResolvePath(path.GetString()))) {
    *why = AddressFailure::kMissing;
    return "";
  }
  CString text = CSysCfgUtil::LoadJsonFromCfg(path, true);
  // An empty text does not parse either, so a file that loads as empty is reported as kJson.
  cJSON* json = cJSON_Parse(text.GetString());
  if (json == nullptr) {
    *why = AddressFailure::kJson;
    return "";
  }
  CString value;
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(json, member);
  // The text is copied out before the tree is freed below. A member that is absent or not a string
  // leaves the value empty and ends as kMember.
  if (cJSON_IsString(item) && item->valuestring != nullptr) value = item->valuestring;
  cJSON_Delete(json);
  // An empty address cannot be used either.
  *why = value.IsEmpty() ? AddressFailure::kMember : AddressFailure::kNone;
  return value;
}

// A member object of the timer file, or null.
const cJSON* Object(const cJSON* parent, const char* name) {
  // A null parent is accepted so that lookups can be chained: without "apptimer", the "jumpad"
  // object inside it is simply null too.
  const cJSON* item = parent != nullptr ? cJSON_GetObjectItemCaseSensitive(parent, name) : nullptr;
  return cJSON_IsObject(item) ? item : nullptr;
}

}  // namespace

// ---- addresses and timers --------------------------------------------------------------------

CString CSrvInterface::GetServerName(const ProgramConfigRecord* config) {
  AddressFailure why = AddressFailure::kNone;
  CString value = ReadAddress("servername", &why);
  switch (why) {
    case AddressFailure::kNone:
      return value;
    case AddressFailure::kMissing:
      VEK_LOG(LOG_DEBUG, "ServerName Json is not found, use predefine ServerName");
      break;
    case AddressFailure::kJson:
      VEK_LOG(LOG_DEBUG, "ServerName Json Error, use predefine ServerName");
      VEK_LOG(LOG_ERROR, "%s", ConfigPath("apprt.cfg").GetString());
      break;
    case AddressFailure::kMember:
      VEK_LOG(LOG_DEBUG, "ServerName Data Error, use predefine ServerName");
      break;
  }
  // Reached after each of the three failures; only a non-empty "servername" returns earlier.
  return HostsOf(config).serverName;
}

CString CSrvInterface::ConfiguredHost(const char* member, const CString& builtIn) {
  AddressFailure why = AddressFailure::kNone;
  const CString value = ReadAddress(member, &why);
  // rfind with position 0 is a starts-with test. A scheme that appears later in the text, or one
  // written in capitals, gives builtIn.
  const std::string text = value.GetString();
  if (why == AddressFailure::kNone && (text.rfind("https://", 0) == 0 || text.rfind("http://", 0) == 0)) return value;
  return builtIn;
}

CString CSrvInterface::GetOSSName(const ProgramConfigRecord* config, const CString& suffix) {
  AddressFailure why = AddressFailure::kNone;
  CString value = ReadAddress("configname", &why);
  switch (why) {
    case AddressFailure::kNone:
      break;
    case AddressFailure::kMissing:
      VEK_LOG(LOG_DEBUG, "ConfigName Json is not found");
      break;
    case AddressFailure::kJson:
      VEK_LOG(LOG_DEBUG, "ConfigName Json Error, use predefine ConfigName");
      break;
    case AddressFailure::kMember:
      VEK_LOG(LOG_DEBUG, "ConfigName Data Error");
      break;
  }
  // Any failure replaces the value by the built-in address, and the suffix is added in both cases.
  if (why != AddressFailure::kNone) value = HostsOf(config).ossConfigName;
  return value + suffix;
}

bool CSrvInterface::ParseTimerConfig(const CString& json, TimerConfig& out, bool* parsed) {
  cJSON* root = cJSON_Parse(json.GetString());
  // Set before the early return, so a caller that gets false can tell unreadable text from a
  // missing member.
  if (parsed != nullptr) *parsed = root != nullptr;
  if (root == nullptr) return false;
  const cJSON* anti = Object(root, "antitimer");
  const cJSON* app = Object(root, "apptimer");
  const cJSON* jump = Object(app, "jumpad");
  const cJSON* ali = Object(root, "alitimer");
  const cJSON* tlm = Object(root, "tlmlogtimer");
  const cJSON* mark = Object(root, "marklogtimer");
  struct Field {
    const cJSON* object;
    const char* name;
  };
  // The row order is a contract with the items[] indices below: row 4 is "firsttime" of "jumpad"
  // and is read as items[4]. A row added in the middle shifts all that follow. Row 9, the
  // "interval" of "alitimer", must be present for the record to count as complete although its
  // value is not read.
  const Field fields[] = {{anti, "intervalunit"},  {anti, "interval"},        {app, "interval"},
                          {app, "textad"},         {jump, "firsttime"},       {jump, "othertime"},
                          {app, "update_interval"}, {app, "antitrg_interval"}, {app, "upload_interval"},
                          {ali, "interval"},       {tlm, "interval"},         {mark, "interval"}};
  const cJSON* items[std::size(fields)] = {};
  bool complete = true;
  for (size_t i = 0; i < std::size(fields); ++i) {
    items[i] = fields[i].object != nullptr ? cJSON_GetObjectItemCaseSensitive(fields[i].object, fields[i].name)
                                           : nullptr;
    // One missing member rejects the whole record, so file values and built-in values are never
    // mixed. Only presence is tested here, not the member's type.
    if (items[i] == nullptr) complete = false;
  }
  if (complete) {
    // Filled apart and assigned in one step, so `out` changes only when the record is complete.
    TimerConfig t;
    t.antiIntervalUnit = jsonvalue::ToString(items[0]);
    t.antiInterval = jsonvalue::ToInt(items[1]);
    t.appInterval = jsonvalue::ToInt(items[2]);
    t.textAdStep = jsonvalue::ToInt(items[3]);
    t.jumpAdFirstTime = jsonvalue::ToInt(items[4]);
    t.jumpAdOtherTime = jsonvalue::ToInt(items[5]);
    t.updateInterval = jsonvalue::ToInt(items[6]);
    t.antiTriggerInterval = jsonvalue::ToInt(items[7]);
    t.uploadInterval = jsonvalue::ToInt(items[8]);
    t.aliUploadInterval = 5000;  // whatever the file holds
    t.tlmLogInterval = jsonvalue::ToInt(items[10]);
    t.markLogInterval = jsonvalue::ToInt(items[11]);
    out = t;
  }
  cJSON_Delete(root);
  return complete;
}

TimerConfig CSrvInterface::LoadTimerConfig() {
  CString path = ConfigPath("timertrriger.cfg");
  if (!win::IsRegularFile(win::ResolvePath(path.GetString()))) {
    VEK_LOG(LOG_DEBUG, "LoadTimerConfig can not find files, use predefine TimerConfig");
    return TimerConfig();
  }
  TimerConfig config;
  bool parsed = false;
  if (!ParseTimerConfig(CSysCfgUtil::LoadJsonFromCfg(path, true), config, &parsed)) {
    // Both cases return the built-in record; they differ in the log line and its level.
    if (!parsed) {
      VEK_LOG(LOG_DEBUG, "LoadTimerConfig pJson NULL, use predefine TimerConfig");
    } else {
      VEK_LOG(LOG_ERROR, "LoadTimerConfig Data Error, use predefine TimerConfig");
    }
    return TimerConfig();
  }
  VEK_LOG(LOG_INFO, "AliUpload_Interval %d", config.aliUploadInterval);
  VEK_LOG(LOG_INFO, "AppTimer_Interval %d", config.appInterval);
  VEK_LOG(LOG_INFO, "TextAD_Step %d", config.textAdStep);
  VEK_LOG(LOG_INFO, "JumpAD_FirstTime %d", config.jumpAdFirstTime);
  VEK_LOG(LOG_INFO, "JumpAD_OtherTime %d", config.jumpAdOtherTime);
  return config;
}

CString CSrvInterface::RequestBase(const ProgramConfigRecord* config) {
  // An empty base, or no configuration, falls back to GetServerName, which reads the address file
  // again on each such call.
  CString base = config != nullptr ? config->requestBase.Get() : CString();
  if (base.IsEmpty()) base = GetServerName(config);
  return base;
}

// ---- dispatch ----------------------------------------------------------------------------------

CString CSrvInterface::PostToServer(const CString& url, cJSON* document, const WindowOpeners& openers,
                                    const CString& serviceBase, const NetworkTest* network,
                                    const ProgramConfigRecord* config) {
  // Tested first, so requests made after an expired login return before the network is even
  // probed. Every refusal gives the same empty text; the caller cannot tell them apart.
  if (shuttingDown.load()) return "";
  if (ProgramConfigRecord::PostToServerFlag(config) != "1") return "";
  if (url.IsEmpty() || document == nullptr) {
    VEK_LOG(LOG_ERROR, "Input param invalid");
    return "";
  }
  if (!CNetCheck::IsNetworkAvailable(network)) {
    VEK_LOG(LOG_ERROR, "Network Connect Missed ");
    return "";
  }
  CString reply;
  try {
    // cJSON allocates the printed text and the caller must release it, so it is copied into the
    // CString first.
    char* printed = cJSON_PrintUnformatted(document);
    CString body = printed != nullptr ? printed : "";
    cJSON_free(printed);
    bool ok = false;
    // `attempt` counts failures. Three failed posts log retry=1, 2 and 3, and the test at the top
    // then ends the loop, so there are at most three posts, with no pause between them.
    for (int attempt = 0;;) {
      if (attempt >= 3) {
        VEK_LOG(LOG_ERROR, "curlEx.Post_curl fail, skin this request");
        break;
      }
      CCurlEx curl;
      curl.SetServiceBase(serviceBase);
      if (curl.Post_curl(url, body, reply)) {
        ok = true;
        break;
      }
      ++attempt;
      VEK_LOG(LOG_ERROR, "curlEx.Post_curl fail, retry=%d", attempt);
    }
    // Whatever the failed attempts left in the reply is dropped, so it cannot be taken for an
    // answer.
    if (!ok) reply = "";
  } catch (...) {
    VEK_LOG(LOG_ERROR, "SendRequest Error");
    return "";
  }
  // The service's text comes wrapped in one character on each side: ({"code":0}) has 12 characters
  // and Mid(1, 10) leaves {"code":0}. With two characters or fewer nothing would remain. The
  // expiry check below parses the unwrapped text, so this step has to come before it.
  if (!reply.IsEmpty()) reply = reply.GetLength() <= 2 ? CString("") : reply.Mid(1, reply.GetLength() - 2);
  if (!reply.IsEmpty() && startupWndCreated.load()) {
    cJSON* json = cJSON_Parse(reply.GetString());
    bool expired = false;
    if (json != nullptr && cJSON_IsObject(json)) {
      const cJSON* code = cJSON_GetObjectItemCaseSensitive(json, "code");
      // Only a JSON number matches; a code sent as the string "20004" is passed on as an ordinary
      // reply.
      expired = cJSON_IsNumber(code) && code->valueint == 20004;
    }
    cJSON_Delete(json);
    if (expired && !accountClosed.load()) {
      // The latch is set before the message because SendMessage returns only after the window has
      // handled it. Requests the handler makes meanwhile are then refused at the top of this
      // method.
      shuttingDown.store(true);
      HWND main = openers.MainWindow();
      if (main != nullptr) SendMessage(main, WM_LOGIN_EXPIRED, 0, 20004);
      return "";
    }
  }
  return reply;
}

// Sharing the holder lets the job store its reply even when the waiting request has already
// returned.
CServerCallThread::CServerCallThread(std::shared_ptr<Reply> reply) : reply_(std::move(reply)) {}
CServerCallThread::~CServerCallThread() { cJSON_Delete(document_); }

void CServerCallThread::SetBody(const cJSON* document) {
  // Frees an earlier copy first, so the body can be set again. The second argument of
  // cJSON_Duplicate asks for a deep copy; a null document leaves the job without one.
  cJSON_Delete(document_);
  document_ = document != nullptr ? cJSON_Duplicate(document, 1) : nullptr;
}

int CServerCallThread::Execute() {
  // The network test and configuration passed here are the job's own copies, which live until the
  // job deletes itself below.
  CString reply = CSrvInterface::PostToServer(url_, document_, openers_, serviceBase_, &network_, &config_);
  // The pool thread lives on: give back the crypto library's state of this thread.
  secret::ReleaseThreadState();
  // The task posted below captures this pointer, which keeps the holder alive after the job is
  // gone.
  std::shared_ptr<Reply> holder = reply_;
  {
    // The block ends the lock before the close task is posted, and the reply is stored before that
    // task can mark the holder done.
    vek::MutexLock lock(holder->lock);
    holder->reply = reply;
  }
  // The request's own window closes on the UI thread (never the window of another request).
  CMessageWindow::Post(nullptr, [holder] {
    holder->done = true;
    CloseInnermostWhenDone();
  });
  // The job must come from new, and neither this method nor the pool may touch it after this line.
  delete this;
  return 0;
}

CString CSrvInterface::Request(const CString& url, cJSON* document, const WindowOpeners& openers,
                               const CString& serviceBase, const NetworkTest* network,
                               const ProgramConfigRecord* config) {
  url_ = url;
  // The document is borrowed from the caller and not freed here.
  document_ = document;
  if (!IsMainThread() || !uiStarted.load()) return PostToServer(url_, document_, openers, serviceBase, network, config);

  CMessageWindow::Instance();  // the job's close task must run on this thread
  auto holder = std::make_shared<CServerCallThread::Reply>();
  auto* job = new CServerCallThread(holder);
  job->SetUrl(url_);
  job->SetBody(document_);
  job->SetOpeners(openers);
  job->SetServiceBase(serviceBase);
  job->SetNetwork(network);
  job->SetConfig(config);
  // Once accepted, the job may already have run and deleted itself, so its pointer must not be
  // used again. A refused job still belongs to this method, which deletes it and posts the
  // caller's own document directly.
  if (!VekGlobal::GetThreadPool().PostRequest(job)) {
    // The pool is gone (shutdown): no loading window could ever be closed.
    delete job;
    return PostToServer(url_, document_, openers, serviceBase, network, config);
  }
  // Listed before the window opens, so the callback below finds this request as the innermost. The
  // job's close task runs on this same thread and cannot slip in before this line.
  g_waiting.push_back(holder);
  openers.ShowLoadingFor(GetActiveWindow(), [holder](HWND window) {
    holder->loading = window;
    // Covers a job that finished before its window existed: its close task found no window to
    // close, so the window is closed now.
    CloseInnermostWhenDone();
  });
  // This request is the innermost one again once its loading loop has ended.
  for (auto it = g_waiting.begin(); it != g_waiting.end(); ++it) {
    if (*it == holder) {
      // The holder is found by identity, so no other waiting request is dropped. Erasing
      // invalidates the iterator, hence the break.
      g_waiting.erase(it);
      break;
    }
  }
  CloseInnermostWhenDone();
  // A window closed before the job ended (its own time-out, the shutdown) leaves no reply: the
  // job's later reply goes to this request's holder only.
  vek::MutexLock lock(holder->lock);
  // The copy is made while the lock is held; the text is still empty if the job has stored nothing
  // yet.
  return holder->reply;
}

// ---- the service clock -----------------------------------------------------------------------

int CSrvInterface::ParseServerTime(const CString& body, std::int64_t& localTime, std::int64_t& stamp) {
  cJSON* json = cJSON_Parse(body.GetString());
  if (json == nullptr) return 0;
  const cJSON* stampItem = cJSON_GetObjectItemCaseSensitive(json, "time_stamp");
  const cJSON* dateItem = cJSON_GetObjectItemCaseSensitive(json, "date");
  // Becomes 0 only once both outputs are set. A refused date gives -1, like a missing member, and
  // leaves both outputs as they were.
  int rc = -1;
  if (stampItem != nullptr && dateItem != nullptr) {
    // A date outside the calendar is no date (0, logged).
    const std::int64_t date = CTimeUtil::ParseTimestamp(jsonvalue::ToString(dateItem));
    if (date != 0) {
      stamp = static_cast<std::int64_t>(jsonvalue::ToInt(stampItem));
      localTime = date;
      rc = 0;
    }
  }
  cJSON_Delete(json);
  return rc;
}

int CSrvInterface::GetServerTime(const JobServices::Requests& requests, std::int64_t& localTime,
                                 std::int64_t& stamp) {
  // Name and value are separated by the byte 0x01. The escape ends at "t" because that is no hex
  // digit; a value beginning with a digit or a letter from a to f would need a split literal.
  std::vector<CString> params{"sn\x01test"};
  CString body, msg;
  int code = -1;
  // A failed request also returns 0, so a caller that must notice it has to preset the outputs and
  // compare them afterwards.
  if (!requests.Send("system/time", params, body, code, msg) || code != 0) return 0;
  return ParseServerTime(body, localTime, stamp);
}
