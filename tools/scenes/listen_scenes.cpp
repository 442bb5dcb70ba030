#include "tools/scenes/listen_scenes.h"

#include <unistd.h>

#include <string>

#include "client/core/common_util.h"
#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/vek_global.h"
#include "client/db/base_opr.h"
#include "client/db/user_tables.h"
#include "client/exam/listen_item_frame.h"
#include "client/paper/paper_util.h"
#include "platform/dui/dui.h"
#include "platform/win/file.h"
#include "tools/paperfixture/listen_papers.h"

using namespace DuiLib;

namespace {

constexpr DWORD kListenOverlapped = 0x10CF0000;  // WS_VISIBLE | WS_OVERLAPPEDWINDOW, as the openers use

// A 16 kHz mono wav of silence, the material of the scene's paper.
std::string ListenSceneWav(int ms) {
  const std::uint32_t data = static_cast<std::uint32_t>(16 * ms * 2);
  std::string w = "RIFF";
  auto u32 = [&w](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) w += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto u16 = [&w](std::uint16_t v) {
    w += static_cast<char>(v & 0xFF);
    w += static_cast<char>(v >> 8);
  };
  u32(36 + data);
  w += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(16000);
  u32(32000);
  u16(2);
  u16(16);
  w += "data";
  u32(data);
  w.append(data, '\0');
  return w;
}

// The fixture's listening paper in a copy of the staged database, with scores that give the
// tree every node state and a few stars.
bool PrepareListenPaper() {
  char tmpl[] = "/tmp/veklistensceneXXXXXX";
  if (::mkdtemp(tmpl) == nullptr) return false;
  const std::string dir = tmpl;
  std::string db;
  if (!win::ReadFileBytes(VEK_STAGE_DIR "/localdata/VEK.db", &db)) return false;
  win::CreateDirectories(dir + "/localdata");
  if (!win::WriteFileBytes(dir + "/localdata/VEK.db", db)) return false;
  win::CreateDirectories(dir + "/Log");
  SetLogFolder(dir + "/Log");
  CBaseOpr::SetAppDirectoryForTest(dir);
  CCommonUtil::SetAppDirectoryForTest(dir.c_str());
  VekGlobal::InitCore();
  CCommonUtil::SetDataFolder((dir + "/Data").c_str());
  if (!paperfix::Write(paperfix::ListenPaperV1("7301"), dir + "/pkg", dir + "/Data")) return false;
  if (CPaperUtil::ImportAPaper((dir + "/pkg").c_str(), "Unit 2  Weekend Plans", "L1", "L2", "") != 0) return false;
  CString root = CCommonUtil::GetAppDirectory();
  paperfix::WriteListenPaperFiles(dir + "/Paper/7301", ListenSceneWav(2000));
  CBaseOpr::execSql(
      "insert into ResourceDetail (ResID, PaperPubNo, Type, PaperName, UnitName) "
      "values ('R1', '7301', '104', 'Weekend Plans', 'Unit 2')");
  // The second choice right, the third wrong; the read items 3.75 and 5 of 5.
  const char* scores[] = {"C_2", "1", "C_3", "0", "R_1", "3.75", "R_2", "5"};
  for (int i = 0; i < 8; i += 2) {
    CString sql;
    sql.Format("insert into HistoryScore (PaperID, SecID, ItemID, Score, MaxScore) select PaperID, SecID, ItemID, %s, "
               "Score_max from Item where PublishID = '%s'",
               scores[i + 1], scores[i]);
    CBaseOpr::execSql(sql.GetString());
  }
  return true;
}

}  // namespace

const std::vector<std::string>& ListenSceneNames() {
  static const std::vector<std::string> names = {"listen-item"};
  return names;
}

bool ShowListenScene(const std::string& scene, const std::function<void(HWND)>& whenShown) {
  if (scene != "listen-item") return false;
  CPaintManagerUI::SetResourcePath(VEK_STAGE_DIR "/Skin");
  CMessageWindow::Instance();
  if (!PrepareListenPaper()) return true;
  CListenItemFrameWnd::OpenRequest request;
  request.paperId = "7301";
  request.homeworkId = "0";
  auto* window = new CListenItemFrameWnd;
  window->SetOpenRequest(request);
  window->Create(nullptr, CListenItemFrameWnd::WindowTitle().GetString(), kListenOverlapped, 0, 40, 30, 1100, 700);
  whenShown(window->GetHWND());
  return true;
}
