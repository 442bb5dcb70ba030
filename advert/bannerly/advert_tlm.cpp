#include "advert/bannerly/advert_tlm.h"

#include "advert/bannerly/bannerly_log.h"
#include "platform/win/sysinfo.h"
#include "telemetry/tlm/tlm.h"

int AdvertTelemetry::Init(const AdvertRecord& record) {
  const std::string params = TelemetryParams(record);
  const int code = OnStart(params.c_str());
  if (code == 0 || code == 20024) {
    started_ = true;
    BANNERLY_DEBUG("Bannerly_App TLM has been Started, Params = %s", ParamsForLog(params).c_str());
    BANNERLY_INFO("Bannerly_App TLM has been Started");
    return 0;
  }
  started_ = false;
  BANNERLY_DEBUG("Bannerly_App TLM can not be Started, Params = %s", ParamsForLog(params).c_str());
  BANNERLY_ERROR("Bannerly_App TLM can not be Started, Return Code = %d", code);
  return -1;
}

int AdvertTelemetry::EventLog(const AdvertRecord& record, const std::string& id, const std::string& label,
                              const std::string& message) {
  if (!started_ && !closed_) Init(record);
  if (!started_) {
    BANNERLY_INFO("Bannerly_App TLM can not be Started, TLM_EventLog do nothings");
    return 0;
  }
  const int code = LogEvent(id.c_str(), label.c_str(), message.c_str());
  if (code == 0) {
    BANNERLY_DEBUG("Event_ID: %s, Event_Label: %s, LogEvent Run Success, Event_Msg = %s", id.c_str(), label.c_str(),
                   message.c_str());
    BANNERLY_INFO("%s LogEvent Run Success", id.c_str());
    return 0;
  }
  BANNERLY_ERROR("%s LogEvent Run Error, Return Code = %d", id.c_str(), code);
  return -1;
}

int AdvertTelemetry::UnInit() {
  if (!started_) {
    BANNERLY_INFO("Bannerly_App TLM can not be Started, TLM_UnInit do nothings");
    return 0;
  }
  const int code = OnClose();
  started_ = false;
  closed_ = true;
  if (code == 0) {
    BANNERLY_INFO("Bannerly_App TLM has been Closed");
    return 0;
  }
  BANNERLY_ERROR("Bannerly_App TLM can not be Closed, Return Code = %d", code);
  return -1;
}

std::string GetLocalIP() {
  std::string out;
  for (const win::NetworkAdapter& a : win::NetworkAdapters()) {
    if (a.type == win::kAdapterLoopback) continue;
    for (const std::string& ip : a.ipv4) out += (out.empty() ? "" : ",") + ip;
  }
  return out;
}
