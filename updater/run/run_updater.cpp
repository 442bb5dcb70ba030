#include "updater/run/run_updater.h"

#include "platform/http/http_client.h"
#include "platform/dui/dui.h"
#include "platform/win/display.h"
#include "updater/app/options.h"
#include "updater/infra/logging.h"
#include "updater/infra/request_pool.h"
#include "updater/infra/ui_task_window.h"
#include "updater/infra/work_dirs.h"
#include "updater/query/update_request.h"
#include "updater/recover/install_journal.h"
#include "updater/skin/skin_archive.h"
#include "updater/state/shared_update_state.h"
#include "updater/ui/wnd_update_frame.h"

namespace vekupdate {

void InitSkinResources() {
  std::size_t size = 0;
  const unsigned char* bytes = UpdaterSkinArchive(&size);
  if (bytes != nullptr && size != 0) DuiLib::CPaintManagerUI::SetResourceZip(bytes, size);
}

int RunUpdater(int argc, char** argv) {
  const std::string commandLine = JoinArguments(argc, argv);
  UpdaterOptions& options = UpdaterOptions::Read(commandLine);
  SetAppDir(options.AppDirectory());
  UpdateQuerySettings query = GetUpdateQuerySettings();
  query.requestUrl = options.RequestUrl();
  SetUpdateQuerySettings(query);
  InitLogging(LogDir(), "_uLOG_");
  ULOG_INFO << "[启动命令参数]" << commandLine;
  if (IsAnotherUpdaterRunning()) {
    ULOG_INFO << "[退出码] -1";
    ShutdownLogging();
    UpdaterOptions::Destroy();
    return -1;
  }
  // An installation a kill interrupted is completed (or its temps removed) before anything else.
  if (!updater::RecoverInstall(AppDir())) ULOG_ERROR << "[恢复安装失败] " << AppDir();
  ULOG_INFO << "------------------duilib初始化------------------";
  win::StartDisplay();
  UiTaskWindow::Instance();
  ULOG_INFO << "------------------资源管理类实例化------------------";
  InitSkinResources();
  ULOG_INFO << "------------------Http协程初始化------------------";
  StartRequestPool(4);
  ULOG_INFO << "------------------创建主窗口------------------";
  auto* frame = new CWndUpdateFrame;
  if (frame->CreateFrame() != nullptr) {
    ULOG_INFO << "------------------开启消息循环------------------";
    DuiLib::CPaintManagerUI::MessageLoop();
  } else {
    ULOG_ERROR << "[创建窗口失败]";
    delete frame;
    SetExitCode(10);
  }
  ULOG_INFO << "------------------结束关闭资源------------------";
  const int code = GetExitCode();
  HandleExitCode(code);
  HttpClient::StopAll(true);
  StopRequestPool();
  ULOG_INFO << "[退出码] " << code;
  DuiLib::CPaintManagerUI::SetResourceZip(nullptr, 0);
  ShutdownLogging();
  UpdaterOptions::Destroy();
  return code;
}

}  // namespace vekupdate
