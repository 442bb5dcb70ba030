/*
 * Opens the real updater window on a throwaway install folder and a scripted update service, then
 * puts it on the page the scene asks for. PrepareInstall sets up the folder, the service's reply
 * and the updater's settings, and must succeed before any updater part is started.
 * ShowUpdaterScene then creates the frame and pumps messages until the update check makes it
 * visible, and only after that switches to the download or error page.
 */
#include "tools/scenes/updater_scenes.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "client/db/cpp_sqlite3.h"
#include "platform/win/window.h"
#include "tools/scenes/scene_service.h"
#include "updater/app/options.h"
#include "updater/run/run_updater.h"
#include "updater/infra/request_pool.h"
#include "updater/infra/ui_task_window.h"
#include "updater/infra/work_dirs.h"
#include "updater/query/update_request.h"
#include "updater/ui/wnd_update_frame.h"

namespace {

// An install folder at update id 120 whose service offers 125.
bool PrepareInstall() {
  // A writable array, because mkdtemp replaces the X's in place with the name it has made.
  char tmpl[] = "/tmp/vekscenes-update-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return false;
  const std::string app = tmpl;
  std::filesystem::create_directories(app + "/localdata");
  std::error_code error;
  // Works on a copy, so the staged database keeps its own version. The error_code form reports a
  // failure without throwing.
  std::filesystem::copy_file(VEK_STAGED_DB, app + "/localdata/VEK.db", error);
  if (error) return false;
  CppSQLite3DB db;
  db.open((app + "/localdata/VEK.db").c_str());
  // 120 is below the 125 in the scripted reply, which is what makes the check find an update.
  db.execDML("UPDATE Config SET Value='120' WHERE Entry='Update_Version'");
  db.close();
  SceneService().Script(
      "client/mobile-update",
      {fake::ServiceReply::Ok(R"({"client_version":125,"update":[{"client_version":125,"force":0,)"
                              R"("client_verions_name":"2.3.125","text":"1. 新增口语模考专项训练；)"
                              R"({n}2. 跟读评分更准确，发音细节一目了然；{n}3. 修复若干已知问题，提升稳定性。",)"
                              R"("link":"http://127.0.0.1:9/cdn/0123456789abcdef0123456789abcdef.zip"}]})")});
  vekupdate::UpdaterOptions::Read("VekUpdate --AppName=VekSceneClient.exe --AppDirectory=" + app +
                                  "/ --RequestURL=" + SceneService().BaseUrl() +
                                  " --NetworkTimeout=3600000 --DetectionTimeout=3600000");
  vekupdate::SetAppDir(app);
  vekupdate::UpdateQuerySettings settings = vekupdate::GetUpdateQuerySettings();
  settings.requestUrl = SceneService().BaseUrl();
  vekupdate::SetUpdateQuerySettings(settings);
  return true;
}

}  // namespace

const std::vector<std::string>& UpdaterSceneNames() {
  static const std::vector<std::string> names = {"update-offer", "update-download", "update-error"};
  return names;
}

// Returns true for a known name even when the install or the frame fails; whenShown is not called
// then.
bool ShowUpdaterScene(const std::string& scene, const std::function<void(HWND)>& whenShown) {
  const auto& names = UpdaterSceneNames();
  if (std::find(names.begin(), names.end(), scene) == names.end()) return false;
  if (!PrepareInstall()) return true;
  vekupdate::UiTaskWindow::Instance();
  vekupdate::InitSkinResources();
  vekupdate::StartRequestPool(2);
  auto* frame = new vekupdate::CWndUpdateFrame;
  HWND hwnd = frame->CreateFrame();
  if (hwnd == nullptr) return true;
  // The window shows itself once the check has found the update.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // This thread owns the window, so its messages are handled only if they are pumped here. The
  // wait ends after 20 seconds even if the window is still hidden.
  while (!::IsWindowVisible(hwnd) && std::chrono::steady_clock::now() < end) {
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
    // A short pause between rounds keeps the loop from taking a whole processor core.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // "update-offer" matches neither branch and keeps the page the check has opened.
  if (scene == "update-download") {
    frame->SelectPage(2);
    frame->ShowDownloadProgress(42.5);
  } else if (scene == "update-error") {
    frame->ShowDownloadFailed(28);
  }
  whenShown(hwnd);
  return true;
}
