// The telemetry records sent to the relay and its busy flag.
#include "client/mainframe/telemetry_relay.h"

#include <cjson/cJSON.h>

#include <memory>
#include <string>

#include "client/core/log.h"
#include "client/core/product_texts.h"
#include "platform/win/clock.h"
#include "platform/win/copydata.h"
#include "platform/win/window.h"

namespace {

constexpr DWORD kRelayBusyLimitMs = 60000;

}  // namespace

bool TelemetryRelay::Busy() {
  vek::MutexLock lk(lock_);
  if (busy_ && ::GetTickCount() - since_ >= kRelayBusyLimitMs) {
    // The end reply was lost: telemetry goes on rather than stopping until restart.
    VEK_LOG(LOG_WARNING, "TLMLog busy for %u ms without an end reply: sending resumes", ::GetTickCount() - since_);
    busy_ = false;
  }
  return busy_;
}

void TelemetryRelay::SetBusy(bool busy) {
  vek::MutexLock lk(lock_);
  busy_ = busy;
  since_ = ::GetTickCount();
}

void TelemetryRelay::OnEnd(int id) {
  {
    vek::MutexLock lk(lock_);
    if (id != inFlight_) {
      VEK_LOG(LOG_WARNING, "TLMLog end reply for record %d, record %d in flight: ignored", id, inFlight_);
      return;
    }
    inFlight_ = 0;
    busy_ = false;
  }
  try {
    CTlmLogTable::setHandled(id, 1);
  } catch (...) {
    VEK_LOG(LOG_ERROR, "TLMLog record %d not marked handled", id);
  }
}

void TelemetryRelay::Send(const TlmLogRow& row) {
  HWND relay = ::FindWindow(nullptr, "TLMLog");
  if (relay == nullptr) return;  // the record waits for a later tick
  std::unique_ptr<cJSON, decltype(&cJSON_Delete)> object(cJSON_CreateObject(), cJSON_Delete);
  if (!object) return;
  cJSON* o = object.get();
  cJSON_AddStringToObject(o, "sender", ProductTexts::Name().GetString());
  cJSON_AddStringToObject(o, "receiver", "TLMLog");
  cJSON_AddNumberToObject(o, "logid", row.LogID);
  cJSON_AddStringToObject(o, "msgtype", row.MsgType.GetString());
  cJSON_AddStringToObject(o, "eventid", row.EventID.GetString());
  cJSON_AddStringToObject(o, "eventlabel", row.EventLabel.GetString());
  cJSON_AddStringToObject(o, "eventmsg", row.EventMsg.GetString());
  cJSON_AddNumberToObject(o, "eventduration", row.EventDuration);
  cJSON_AddStringToObject(o, "needfeedback", "1");
  char* printed = cJSON_Print(o);
  if (printed == nullptr) return;
  const std::string text = printed;
  cJSON_free(printed);
  {
    // Busy from the send on, not only from the begin reply: a tick before the relay's first
    // reply would send the same record again.
    vek::MutexLock lk(lock_);
    inFlight_ = row.LogID;
    busy_ = true;
    since_ = ::GetTickCount();
  }
  win::SendCopyDataText(relay, text);
}
