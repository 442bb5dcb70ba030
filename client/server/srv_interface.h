#pragma once
// The transport of the service requests: the service's addresses and timer periods from the
// scrambled ".cfg" files, the post with its switches, retries and the login-expired latch, the
// UI-thread rule and the service clock.
#include <cjson/cJSON.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "client/core/job_services.h"
#include "client/core/program_config.h"
#include "client/core/thread_pool.h"
#include "client/core/timer_config.h"
#include "client/core/window_openers_front.h"
#include "platform/mfc/cstring.h"

class ProgramConfigRecord;

// Login expired (sent to the main window, lParam the code).

class CSrvInterface {
 public:
  // ---- addresses and timers ("config\apprt.cfg", "config\timertrriger.cfg") ----------------
  // The service base address: "servername" of the address file, or the built-in address of the
  // configuration handed (ServiceHosts::serverName; none handed: the shipped one). A plain file is
  // rewritten scrambled the first time it is read.
  static CString GetServerName(const ProgramConfigRecord* config);
  // The object-store configuration address ("configname", or the configuration's built-in one,
  // ServiceHosts::ossConfigName) + suffix.
  static CString GetOSSName(const ProgramConfigRecord* config, const CString& suffix = "");
  // The timer periods of the timer file; the whole built-in record when the file is missing or
  // lacks any member.
  static TimerConfig LoadTimerConfig();
  // The timer record of a timer file's JSON text; false when it does not parse or a member is
  // missing (the record is then left as it was).
  static bool ParseTimerConfig(const CString& json, TimerConfig& out, bool* parsed = nullptr);
  // A host of the installation's own in place of a built-in one (a deployment that brings its
  // own content network or log collection names it in the address file): the member's text when
  // it is an http or https address, else builtIn. Members: "cdnname" (the content network's
  // root: the urgent announcement's file, the network probe), "logname" (the log collector).
  static CString ConfiguredHost(const char* member, const CString& builtIn);

  // The run's signed requests' base address (ProgramConfigRecord::requestBase) once a login or a
  // signed request has filled it, else (or with no configuration) the address file's.
  static CString RequestBase(const ProgramConfigRecord* config);

  // ---- dispatch ---------------------------------------------------------------------------
  // Posts the request document (compact JSON) to the URL; the reply text without its first and
  // last character, "" on every failure (without a network: the network test given, null: the
  // system's). A 20004 reply once the start-up window exists (and the account is not closing)
  // latches the shutdown and is sent to the openers' main window. The transfer's log lines leave
  // the service base out of the URL (none: the whole URL). Nothing is posted unless the post
  // switch of the configuration handed is "1" (ProgramConfig::PostToServer_Flag; none: "1").
  static CString PostToServer(const CString& url, cJSON* document, const WindowOpeners& openers,
                              const CString& serviceBase, const NetworkTest* network,
                              const ProgramConfigRecord* config);
  // On the UI thread while the UI runs: the post runs on the pool behind a loading window of its
  // own (the openers'), and the reply is this request's even when another request runs inside its
  // loading loop. Elsewhere: PostToServer.
  CString Request(const CString& url, cJSON* document, const WindowOpeners& openers, const CString& serviceBase,
                  const NetworkTest* network, const ProgramConfigRecord* config);

  // "system/time": the service's local date-time (a time value) and its time stamp. 0 when set;
  // -1 when the reply lacks "time_stamp" or "date"; 0 with both untouched when the request
  // failed or the body did not parse.
  static int GetServerTime(const JobServices::Requests& requests, std::int64_t& localTime, std::int64_t& stamp);
  // The body part of GetServerTime.
  static int ParseServerTime(const CString& body, std::int64_t& localTime, std::int64_t& stamp);

  // Process-wide switches of the transport.
  static std::atomic<bool> shuttingDown;         // latched by a 20004 reply or the shutdown
  static std::atomic<bool> uiStarted;            // the start-up or login window was opened
  static std::atomic<bool> startupWndCreated;    // the login-expired check runs only when set
  static std::atomic<bool> accountClosed;        // a 20004 reply is then passed through

 private:
  CString url_;
  cJSON* document_ = nullptr;
};

// The pool job of a UI-thread request: posts the document and hands the reply to the request
// that waits for it, then deletes itself. It posts a copy of the document of its own: the waiting
// request may have returned and freed its document before the job runs (its loading window could
// not open, or closed on its time-out).
class CServerCallThread : public ThreadRequest {
 public:
  struct Reply;  // the waiting request's reply holder
  explicit CServerCallThread(std::shared_ptr<Reply> reply);
  ~CServerCallThread() override;
  void SetUrl(const CString& url) { url_ = url; }
  void SetBody(const cJSON* document);
  // The waiting request's openers (a handle: the expired login's main window).
  void SetOpeners(const WindowOpeners& openers) { openers_ = openers; }
  // The service base its transfer's log lines leave out of the URL.
  void SetServiceBase(const CString& base) { serviceBase_ = base; }
  // The waiting request's network test (a copy; null: the system's).
  void SetNetwork(const NetworkTest* network) { network_ = NetworkTest::CopyOf(network); }
  // The waiting request's configuration, whose post switch the post asks (a copy of its values;
  // none: the built-in ones).
  void SetConfig(const ProgramConfigRecord* config) {
    if (config != nullptr) config_.Set(config->Get());
  }
  int Execute() override;

 private:
  CString url_;
  CString serviceBase_;
  cJSON* document_ = nullptr;
  WindowOpeners openers_;
  NetworkTest network_;
  ProgramConfigRecord config_;
  std::shared_ptr<Reply> reply_;
};
