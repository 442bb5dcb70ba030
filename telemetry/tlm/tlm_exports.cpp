// The sixteen exports over the process's one session; each takes the state's lock.

#include <cstdio>

#include "platform/http/http_client.h"
#include "platform/win/clock.h"
#include "telemetry/tlm/document.h"
#include "telemetry/tlm/session.h"
#include "telemetry/tlm/tlm.h"
#include "telemetry/tlm/upload.h"

namespace {

using Guard = vek::MutexLock;

void SetText(std::string tlm::SessionState::*field, const char* value) {
  Guard g(tlm::StateLock());
  tlm::State().*field = value ? value : "";
}

void ReportFlush(std::int32_t status) { std::printf(status == 2 ? "Sender sucess!\n" : "Save log file!\n"); }

}  // namespace

extern "C" {

int OnStart(const char* params) {
  Guard g(tlm::StateLock());
  tlm::SessionState& s = tlm::State();
  if (s.started) {
    std::printf("The engine has started!");
    return 20024;
  }
  if (!HttpClient::InitLibrary()) {
    std::printf("Init curl failed!\n");
    return 20023;
  }
  s.frequency = win::PerformanceFrequency();
  s.startCounter = win::PerformanceCounter();
  s.lastReply.clear();
  tlm::ResetSession(s);
  tlm::ParseStartParams(s, params ? params : "");
  s.osName = tlm::GetOsName();
  s.adapters = tlm::CollectAdapters();
  if (!tlm::MakeSessionId(s, static_cast<std::int64_t>(std::time(nullptr)))) {
    std::printf("Cannot get devid or appid!\n");
    std::printf("Can not create sid!\n");
    HttpClient::CleanupLibrary();
    return 20034;
  }
  std::int32_t status = 0;
  if (tlm::FlushRecords(s, {true, false, false}, &status) != 0) {
    HttpClient::CleanupLibrary();
    return 20038;
  }
  ReportFlush(status);
  s.started = true;
  return 0;
}

int OnClose() {
  Guard g(tlm::StateLock());
  tlm::SessionState& s = tlm::State();
  if (!s.started) return 0;  // no session: no close record (its sid and length would be empty)
  s.closeCounter = win::PerformanceCounter();
  s.closeTime = tlm::NowSeconds();
  std::int32_t status = 0;
  if (tlm::FlushRecords(s, {false, true, true}, &status) == 0) ReportFlush(status);
  HttpClient::CleanupLibrary();
  s.started = false;
  return 0;
}

int LogEvent(const char* id, const char* label, const char* udmap) {
  if (!id || !label || !udmap) return -1;
  Guard g(tlm::StateLock());
  tlm::SessionState& s = tlm::State();
  if (s.events.size() >= tlm::kMaxHeldEvents) return 20036;
  tlm::RecordEvent(s, id, label, udmap);
  return 0;
}

int SetEventDuration(const char* id, std::int32_t duration) {
  if (!id) return 0;
  Guard g(tlm::StateLock());
  return tlm::RecordEventDuration(tlm::State(), id, duration) ? 1 : 0;
}

int OnFlush(std::int32_t* status) {
  Guard g(tlm::StateLock());
  std::int32_t local = 0;
  const int rc = tlm::FlushRecords(tlm::State(), {false, true, false}, status ? status : &local);
  return rc;
}

int OnPageBegin(const char* page) {
  Guard g(tlm::StateLock());
  tlm::BeginPage(tlm::State(), page ? page : "");
  return 0;
}

int OnPageEnd(const char* page) {
  Guard g(tlm::StateLock());
  tlm::EndPage(tlm::State(), page ? page : "");
  return 0;
}

int OnEventBegin(std::int32_t, std::int32_t, std::int32_t) { return 0; }
int OnEventEnd(std::int32_t) { return 0; }
int SetLocation(const char* value) { SetText(&tlm::SessionState::location, value); return 0; }
int SetUserID(const char* value) { SetText(&tlm::SessionState::userid, value); return 0; }
int SetVersion(const char* value) { SetText(&tlm::SessionState::appver, value); return 0; }
int SetChannel(const char* value) { SetText(&tlm::SessionState::channel, value); return 0; }
int SetSN(const char* value) { SetText(&tlm::SessionState::SN, value); return 0; }
int SetAppName(const char* value) { SetText(&tlm::SessionState::appname, value); return 0; }
int SetSDKVer(const char* value) { SetText(&tlm::SessionState::sdkver, value); return 0; }

}  // extern "C"
