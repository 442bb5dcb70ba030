/*
 * Keeps a locked table of controller names and their last state, which a job can query before it
 * calls back into a page. The two free functions stand apart from that table: one hands a lesson
 * id to the main window as a message payload, the other imports a courseware package and turns the
 * result into a toast and an event.
 */
#include "client/paper/controller_mgr.h"

#include "client/core/event_reports.h"
#include "client/core/log.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/server/package_check.h"
#include "platform/win/window.h"

void CControllerMgr::Active(const CString& name) {
  vek::MutexLock lock(lock_);
  states_[name] = 1;
  VEK_LOG(LOG_INFO, "CControllerMgr active->%s", name.GetString());
}

// The entry is overwritten, not erased; a later Active with the same name sets it back to 1.
void CControllerMgr::Destroy(const CString& name) {
  vek::MutexLock lock(lock_);
  states_[name] = 2;
  VEK_LOG(LOG_INFO, "CControllerMgr destory->%s", name.GetString());
}

bool CControllerMgr::IsActive(const CString& name) {
  vek::MutexLock lock(lock_);
  // Looked up with find, so asking about an unknown name adds no entry; such a name counts as
  // inactive, just like a destroyed one.
  auto it = states_.find(name);
  bool active = it != states_.end() && it->second == 1;
  VEK_LOG(LOG_INFO, "CControllerMgr IsActive->%d, %s", active ? 1 : 0, name.GetString());
  return active;
}

void PostOpenPptCourse(HWND main, const CString& id) {
  auto param = std::make_unique<MainWndMsgParam>();
  param->id = id;
  // Ownership of the payload moves into the post, so param must not be used after this line.
  msgpayload::Post<WM_OPEN_PPT_COURSE>(main, std::move(param));
}

bool OnPptUnzipDone(HWND window, const CString& dataFolder, const CString& id, const WindowOpeners& openers,
                    const EventReports* reports, const PaperImportJobs* jobs) {
  CString message;
  // Zero means imported; any other result takes the failure path, where the toast shows even when
  // no reports were given.
  if (PaperPackages::ImportPptPaper(window, dataFolder, id, true, openers, jobs) != 0) {
    openers.ShowWarning(window, 0, "解压ppt失败, 请重试", 2000, 330, 100);
    message.Format("Ppt unzip failed! Ppt pub NO :%s", id.GetString());
    if (reports != nullptr) reports->TrackEvent("Event_UnZip_Paper_Fail", message, id, "", "");
    return false;
  }
  message.Format("Ppt unzip Success! Ppt pub NO :%s", id.GetString());
  if (reports != nullptr) reports->TrackEvent("Event_UnZip_Paper_Success", message, id, "", "");
  return true;
}
