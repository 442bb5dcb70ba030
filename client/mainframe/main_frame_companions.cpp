// Replies of the engine host and the telemetry relay (WM_COPYDATA); the relay's side is
// TelemetryRelay (telemetry_relay.h).
#include <climits>
#include <cstdlib>

#include "client/core/log.h"
#include "client/mainframe/companion_reply.h"
#include "client/mainframe/main_frame_wnd.h"
#include "platform/win/copydata.h"

namespace {

CString Lower(CString text) {
  text.MakeLower();
  return text;
}

}  // namespace

// Every path returns 0, so the result tells the sender nothing about whether its reply was used.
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
  // This branch must stand ahead of the general msgcode test: the health check accepts nonzero
  // codes such as 17, which that test would drop. It returns for every task, so this sender never
  // changes the relay's busy state.
  if (reply.sender == "RidiruVI") {
    if (reply.task == "callback") {
      if (reply.msgcode == 0) {
        VEK_LOG(LOG_INFO, "%s started", reply.sender.GetString());
      } else {
        VEK_LOG(LOG_ERROR, "%s stard fail, errcode=%d", reply.sender.GetString(), reply.msgcode);
      }
    } else if (reply.task == "resultmark" && reply.id == "health_check") {
      if (reply.msgcode == 17 || reply.msgcode == -1 || reply.msgcode == INT_MIN) m_services.scores.SetStreamScoreOn(true);
    }
    return 0;
  }
  if (reply.msgcode != 0) {
    VEK_LOG(LOG_INFO, "TLMLog raise exception: %s", reply.printed.c_str());
    return 0;
  }
  // Only the relay's task names are compared without regard to case: "TLMLog_Begin" counts as
  // "tlmlog_begin", while the tasks above must match as written.
  const CString task = Lower(reply.task);
  if (task == "tlmlog_begin" || task == "tlmflush_begin") {
    m_relay.SetBusy(true);
  } else if (task == "tlmlog_end" || task == "tlmflush_end") {
    // The id arrives as text; atoi gives 0 when it does not begin with a number.
    m_relay.OnEnd(std::atoi(reply.id.GetString()));
  }
  return 0;
}
