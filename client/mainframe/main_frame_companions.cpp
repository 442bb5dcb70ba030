// Replies of the engine host and the telemetry relay (WM_COPYDATA), and the telemetry records
// sent to the relay.
#include <cjson/cJSON.h>

#include <climits>
#include <memory>

#include "client/core/log.h"
#include "client/core/product_texts.h"
#include "client/db/log_tables.h"
#include "client/mainframe/companion_reply.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/scoring/score_switches.h"
#include "platform/mutex.h"
#include "platform/win/clock.h"
#include "platform/win/copydata.h"

namespace {

constexpr DWORD kRelayBusyLimitMs = 60000;

// The relay's state: busy since when, and the record handed to it last.
struct RelayState {
  vek::Mutex lock;
  bool busy GUARDED_BY(lock) = false;
  DWORD since = 0;
  int inFlight = 0;
};

RelayState& Relay() {
  static RelayState state;
  return state;
}

CString Lower(CString text) {
  text.MakeLower();
  return text;
}

}  // namespace

bool CMainFrameWnd::RelayBusy() {
  RelayState& r = Relay();
  vek::MutexLock lk(r.lock);
  if (r.busy && ::GetTickCount() - r.since >= kRelayBusyLimitMs) {
    // The end reply was lost: telemetry goes on rather than stopping until restart.
    VEK_LOG(LOG_WARNING, "TLMLog busy for %u ms without an end reply: sending resumes", ::GetTickCount() - r.since);
    r.busy = false;
  }
  return r.busy;
}

void CMainFrameWnd::SetRelayBusy(bool busy) {
  RelayState& r = Relay();
  vek::MutexLock lk(r.lock);
  r.busy = busy;
  r.since = ::GetTickCount();
}

void CMainFrameWnd::ResetRelayForTest() {
  RelayState& r = Relay();
  vek::MutexLock lk(r.lock);
  r.busy = false;
  r.since = 0;
  r.inFlight = 0;
}

LRESULT CMainFrameWnd::OnCopyData(WPARAM, LPARAM lParam) {
  const std::string text = win::CopyDataText(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
  CompanionReply reply;
  const CompanionReplyRead read = ReadCompanionReply(text, reply);
  if (read == CompanionReplyRead::kNotJson) {
    VEK_LOG(LOG_INFO, "TLMLog raise exception: pJson is NULL");
    return 0;
  }
  if (read == CompanionReplyRead::kIncomplete) {
    VEK_LOG(LOG_WARNING, "Ignored a reply without id, sender, task or content.msgcode");
    return 0;
  }
  if (reply.sender == "RidiruVI") {
    if (reply.task == "callback") {
      if (reply.msgcode == 0) {
        VEK_LOG(LOG_INFO, "%s started", reply.sender.GetString());
      } else {
        VEK_LOG(LOG_ERROR, "%s stard fail, errcode=%d", reply.sender.GetString(), reply.msgcode);
      }
    } else if (reply.task == "resultmark" && reply.id == "health_check") {
      if (reply.msgcode == 17 || reply.msgcode == -1 || reply.msgcode == INT_MIN) StreamScoreOn.store(true);
    }
    return 0;
  }
  if (reply.msgcode != 0) {
    VEK_LOG(LOG_INFO, "TLMLog raise exception: %s", reply.printed.c_str());
    return 0;
  }
  const CString task = Lower(reply.task);
  if (task == "tlmlog_begin" || task == "tlmflush_begin") {
    SetRelayBusy(true);
  } else if (task == "tlmlog_end" || task == "tlmflush_end") {
    const int id = std::atoi(reply.id.GetString());
    RelayState& r = Relay();
    vek::MutexLock lk(r.lock);
    if (id != r.inFlight) {
      VEK_LOG(LOG_WARNING, "TLMLog end reply for record %d, record %d in flight: ignored", id, r.inFlight);
      return 0;
    }
    r.inFlight = 0;
    r.busy = false;
    lk.unlock();
    try {
      CTlmLogTable::setHandled(id, 1);
    } catch (...) {
      VEK_LOG(LOG_ERROR, "TLMLog record %d not marked handled", id);
    }
  }
  return 0;
}

void CMainFrameWnd::SendTelemetry(const TlmLogRow& row) {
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
    RelayState& r = Relay();
    vek::MutexLock lk(r.lock);
    r.inFlight = row.LogID;
    r.busy = true;
    r.since = ::GetTickCount();
  }
  win::SendCopyDataText(relay, text);
}
