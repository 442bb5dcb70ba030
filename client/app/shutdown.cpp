// The orderly end of the process (with an optional restart into the login window) and the
// logout that ends in that restart.
#include <string>

#include "client/app/frame_factory.h"
#include "client/app/single_instance.h"
#include "client/core/companion_programs.h"
#include "client/core/forced_end.h"
#include "client/core/log.h"
#include "client/core/media_player.h"
#include "client/core/signed_in_session.h"
#include "client/core/vek_global.h"
#include "client/core/web_links.h"
#include "client/core/window_openers_front.h"
#include "client/db/upload_tables.h"
#include "client/db/user_tables.h"
#include "client/scoring/ai_cloud_task.h"
#include "client/server/net_check.h"
#include "client/server/srv_interface.h"
#include "client/server/user_account.h"
#include "platform/base/mutex.h"
#include "platform/win/clock.h"
#include "platform/win/module.h"
#include "platform/win/process.h"

namespace {

vek::Mutex g_restartLock;
std::string g_restartProgram GUARDED_BY(g_restartLock);

std::string RestartProgram() {
  {
    vek::MutexLock lock(g_restartLock);
    if (!g_restartProgram.empty()) return g_restartProgram;
  }
  char path[260] = {};
  DWORD n = ::GetModuleFileName(nullptr, path, sizeof path);
  return std::string(path, n < sizeof path ? n : 0);
}

BOOL HideIfOwn(HWND hwnd, LPARAM) {
  DWORD pid = 0;
  ::GetWindowThreadProcessId(hwnd, &pid);
  if (pid != ::GetCurrentProcessId()) return TRUE;
  ::ShowWindow(hwnd, SW_HIDE);
  for (HWND child = ::GetWindow(hwnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    HideIfOwn(child, 0);
  }
  return TRUE;
}

}  // namespace

bool SignalWorkerStop() {
  ::Sleep(100);
  return true;
}

void HideProcessWindows() { ::EnumWindows(&HideIfOwn, 0); }

void CFrameFactory::SetRestartProgramForTest(const std::string& path) {
  vek::MutexLock lock(g_restartLock);
  g_restartProgram = path;
}

void CFrameFactory::RunShutdownSteps(bool relogin) {
  VEK_LOG(LOG_INFO, "Shutdown begin");
  CSrvInterface::shuttingDown.store(true);
  SignalWorkerStop();
  if (LoadingWindow() != nullptr) CloseLoading(-1);
  HideProcessWindows();
  CompanionPrograms::StopHelperProcesses();
  CMediaPlayer::ReleaseInstance();
  // The cloud route logs out while a user is signed in.
  if (session_ != nullptr && !session_->Token().empty() && cloud_ != nullptr) cloud_->Uninit();
  if (relogin) {
    WebLinks::ShellOpen(nullptr, "open", RestartProgram(), "relogin", "", SW_SHOW,
                        config_ != nullptr ? config_->Get() : ProgramConfig());
  }
  CloseInstanceMutex();
  VEK_LOG(LOG_INFO, "Shutdown end");
}

void CFrameFactory::Shutdown(bool relogin) {
  RunShutdownSteps(relogin);
  ForcedEnd::ForceCloseProgram();
}

int CFrameFactory::Logout() {
  const WindowOpeners own(this);
  if (!CNetCheck::CheckNetworkWithTip(own, Network())) return 0;
  int pending = CRecDataForUpload::countPendingData(ResourceRowsOrNone().GetCurrentUserInfo().Account);
  if (pending != 0 &&
      own.ShowConfirm(MainWindow(), "{g 1}录音上传中...{/g}", "再等一会", "马上退出", 1, 0, 0) == 1)
    return 1;
  if (!CSrvInterface::accountClosed.load() && requests_ != nullptr) CUserUtil::Logout(*requests_);
  CUserTable::setActiveUser("");
  Shutdown(true);
  return 0;
}
