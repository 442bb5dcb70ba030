#include "telemetry/relay/tlm_singleton.h"

#include <ctime>

#include "platform/win/codepage.h"
#include "platform/win/module.h"
#include "telemetry/relay/relay_log.h"

namespace {

CTLMSingleton* g_instance = nullptr;

using StartFn = int (*)(const char*);
using LogFn = int (*)(const char*, const char*, const char*);
using DurationFn = int (*)(const char*, std::int32_t);
using FlushFn = int (*)(std::int32_t*);
using CloseFn = int (*)();

std::string Utf8(const std::string& ansi) { return win::AnsiToUtf8(ansi); }

}  // namespace

std::string ParamsWithoutAppId(const std::string& params) {
  std::string out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = params.find(';', from);
    const std::string piece = params.substr(from, at == std::string::npos ? std::string::npos : at - from);
    std::size_t key = piece.find_first_not_of(" \t");
    if (key == std::string::npos || piece.compare(key, 5, "appid") != 0) {
      if (!out.empty()) out += ";";
      out += piece;
    }
    if (at == std::string::npos) break;
    from = at + 1;
  }
  return out;
}

CTLMSingleton* CTLMSingleton::getInstance() {
  if (!g_instance) g_instance = new CTLMSingleton();
  return g_instance;
}

void CTLMSingleton::deleteInstance() {
  delete g_instance;
  g_instance = nullptr;
}

bool CTLMSingleton::LoadDll(const std::string& programFolder) {
  module_ = LoadLibrary((programFolder + "\\tlm.dll").c_str());
  return module_ != nullptr;
}

void CTLMSingleton::FreeDll() {
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
}

void* CTLMSingleton::Export(const char* name) const { return module_ ? GetProcAddress(module_, name) : nullptr; }

int CTLMSingleton::TLM_Init(const std::string& params) {
  const std::time_t begin = std::time(nullptr);
  auto start = reinterpret_cast<StartFn>(Export("OnStart"));
  const int code = start ? start(Utf8(params).c_str()) : -1;
  started_.store(code == 0);
  if (code == 0) {
    TLM_LOG_INFO("App TLM has been Started, Params = %s", ParamsWithoutAppId(params).c_str());
  } else {
    TLM_LOG_INFO("App TLM can not be Started, Params = %s, Return Code =%d", ParamsWithoutAppId(params).c_str(), code);
  }
  TLM_LOG_INFO("CTLMSingleton::getInstance()->TLM_Init() time = %d", static_cast<int>(std::time(nullptr) - begin));
  return code;
}

int CTLMSingleton::TLM_EventLog(const std::string& id, const std::string& label, const std::string& message) {
  if (!started_.load()) {
    TLM_LOG_ERROR("App TLM can not be Started, TLM_EventLog do nothings");
    return -1;
  }
  auto log = reinterpret_cast<LogFn>(Export("LogEvent"));
  if (!log) return -1;
  const int code = log(Utf8(id).c_str(), Utf8(label).c_str(), Utf8(message).c_str());
  if (code == 0) {
    TLM_LOG_DEBUG("[Log Event Success] Event_ID: %s, Event_Label: %s, LogEvent Run Success, Event_Msg = %s", id.c_str(),
                  label.c_str(), message.c_str());
  } else {
    TLM_LOG_ERROR("[Log Event Fail] Event_ID: %s, Event_Label: %s, LogEvent Run Error, Return Code =%d", id.c_str(),
                  label.c_str(), code);
  }
  return code;
}

void CTLMSingleton::TLM_SetEventDuration(const std::string& id, std::int32_t duration) {
  if (!started_.load()) {
    TLM_LOG_ERROR("App TLM can not be Started, TLM_SetEventDuration do nothings");
    return;
  }
  auto set = reinterpret_cast<DurationFn>(Export("SetEventDuration"));
  if (!set) return;
  set(Utf8(id).c_str(), duration);
  TLM_LOG_DEBUG("Event_ID: %s, Duration: %d, SetEventDuration Run Success", id.c_str(), duration);
}

int CTLMSingleton::TLM_FlushLog(std::int32_t* statusOut) {
  if (busy_.exchange(true)) {
    TLM_LOG_INFO("TLM is processing, ignore new request");
    return -1;
  }
  if (!started_.load()) {
    TLM_LOG_ERROR("App TLM can not be Started, TLM_FlushLog do nothings");
    busy_.store(false);
    return -1;
  }
  auto flush = reinterpret_cast<FlushFn>(Export("OnFlush"));
  std::int32_t status = 1;
  const int code = flush ? flush(&status) : -1;
  busy_.store(false);
  if (statusOut) *statusOut = status;
  if (code != 0) {
    TLM_LOG_ERROR("Flush Run Error, Return Code = %d", code);
  } else if (status == 1) {
    TLM_LOG_DEBUG("Flush Run Success, OffLine flush log in local success");
  } else if (status == 2) {
    TLM_LOG_DEBUG("Flush Run Success, OnLine flush to Norvane cloud success");
  } else {
    TLM_LOG_DEBUG("default Flush Run Success");
  }
  return code;
}

int CTLMSingleton::TLM_UnInit() {
  const std::time_t begin = std::time(nullptr);
  if (busy_.exchange(true)) return -1;
  int code = -1;
  if (!started_.load()) {
    TLM_LOG_ERROR("App TLM can not be Started, do not need to close TLM");
  } else {
    auto close = reinterpret_cast<CloseFn>(Export("OnClose"));
    code = close ? close() : -1;
    if (code == 0) {
      TLM_LOG_INFO("App TLM has been Closed");
    } else {
      TLM_LOG_ERROR("App TLM can not be Closed, Return Code = %d", code);
    }
  }
  busy_.store(false);
  TLM_LOG_INFO("CTLMSingleton::getInstance()->TLM_UnInit() time = %d", static_cast<int>(std::time(nullptr) - begin));
  return code;
}
