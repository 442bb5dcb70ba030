#include "tools/scenes/main_scenes.h"

#include <cstdlib>

#include "client/core/common_util.h"
#include "client/core/product_texts.h"
#include "client/core/vek_global.h"
#include "client/db/base_opr.h"
#include "client/db/user_util.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/mainframe/startup_frame_wnd.h"
#include "platform/dui/dui.h"
#include "platform/win/file.h"

using namespace DuiLib;

namespace {

// A program folder of the scene's own: a copy of the built database, so the scene reads and
// writes nothing of the staged client.
bool PrepareProgramFolder() {
  char tmpl[] = "/tmp/vekmainsceneXXXXXX";
  if (::mkdtemp(tmpl) == nullptr) return false;
  const std::string dir = tmpl;
  std::string db;
  if (!win::ReadFileBytes(VEK_STAGE_DIR "/localdata/VEK.db", &db)) return false;
  win::CreateDirectories(dir + "/localdata");
  if (!win::WriteFileBytes(dir + "/localdata/VEK.db", db)) return false;
  // The period and grade list of the identity page, as the client ships it.
  std::string periods;
  win::CreateDirectories(dir + "/config");
  if (win::ReadFileBytes(VEK_STAGE_DIR "/config/grade_period_id.json", &periods))
    win::WriteFileBytes(dir + "/config/grade_period_id.json", periods);
  CBaseOpr::SetAppDirectoryForTest(dir);
  CCommonUtil::SetAppDirectoryForTest(dir.c_str());
  VekGlobal::InitCore();
  CCommonUtil::GetPeriodInfo();
  return true;
}

}  // namespace

const std::vector<std::string>& MainSceneNames() {
  static const std::vector<std::string> names = {"main", "startup", "me", "teacher", "identity"};
  return names;
}

bool ShowMainScene(const std::string& scene, const std::function<void(HWND)>& whenShown) {
  if (scene != "main" && scene != "startup" && scene != "me" && scene != "teacher" && scene != "identity") return false;
  CPaintManagerUI::SetResourcePath(VEK_STAGE_DIR "/Skin");
  PrepareProgramFolder();
  if (scene == "startup") {
    auto* frame = new CStartupFrameWnd(nullptr);
    HWND hwnd = frame->Create(nullptr, ProductTexts::PageTitle("-启动").GetString(),
                              WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 80, 60, 620, 369);
    whenShown(hwnd);
    return hwnd != nullptr;
  }
  UserRow user;
  user.Account = "20001";
  user.Name = "李小明";
  VekGlobal::SetActiveUser(user);
  VekGlobal::SetVersion("5.1.0");
  ResourceRow record;
  record.ClassName = "3";
  if (scene == "me") {
    // The Me page with a class: the profile and the class block.
    user.Account = "13800000021";
    user.Mail = "xiaoming@vek.cn";
    VekGlobal::SetActiveUser(user);
    record.ID = "7001";
    record.ClassID = "C12";
    record.ClassName = "三年二班";
    record.TeacherFirstName = "王";
    record.TeacherGivenName = "芳";
    record.SchoolName = "实验中学";
    record.SchoolLevel = 1;
    record.Grade = "初二";
  }
  CUserUtil::SetCurrentUserInfo(record);
  HomeworkBadgeCounts::newCount.store(2);
  auto* frame = new CMainFrameWnd;
  HWND hwnd = frame->Create(nullptr, ProductTexts::Name().GetString(),
                            WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 80, 60, 960, 630);
  if (hwnd == nullptr) return false;
  // What the other parts tell it soon after: the homework badge, the message entry, the upload
  // indicator.
  ::PostMessage(hwnd, 1154, 0, 0);
  ::PostMessage(hwnd, 1249, 0, 1);
  ::PostMessage(hwnd, 1221, reinterpret_cast<WPARAM>(new int(2)), 0);
  if (scene == "me") ::PostMessage(hwnd, 1129, 0, 2);
  if (scene == "teacher") ::PostMessage(hwnd, 1155, 0, 0);
  if (scene == "identity") frame->ShowIdentityLayout();  // the school period and grade chooser
  whenShown(hwnd);
  return true;
}
