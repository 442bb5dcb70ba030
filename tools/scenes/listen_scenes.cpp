#include "tools/scenes/listen_scenes.h"
#include "tools/scenes/scene_data.h"

#include <unistd.h>

#include <algorithm>
#include <string>

#include "client/core/window_openers_front.h"
#include "client/core/app_paths.h"
#include "client/core/homework_time.h"
#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/vek_global.h"
#include "client/db/base_opr.h"
#include "client/db/user_tables.h"
#include "client/exam/listen_item_frame.h"
#include "client/paper/paper_util.h"
#include "client/practice/listen/listen_list_frame.h"
#include "client/practice/listen/listen_select_frame.h"
#include "tests/engine/framework/testutil/wav_fixture.h"
#include "platform/dui/dui.h"
#include "platform/win/file.h"
#include "tools/paperfixture/listen_papers.h"

using namespace DuiLib;

namespace {

// The scene program's homework use-time keeper, for the program's whole run (nothing is timed).
CHomeworkTime& SceneHomeworkTime() {
  static CHomeworkTime& keeper = *new CHomeworkTime;
  return keeper;
}

// The scene program's shared flags of the run, likewise.
RunState& SceneRunState() {
  static RunState& run = *new RunState;
  return run;
}

constexpr DWORD kListenOverlapped = 0x10CF0000;  // WS_VISIBLE | WS_OVERLAPPEDWINDOW, as the openers use

// The fixture's listening paper in a copy of the staged database, with scores that give the
// tree every node state and a few stars.
bool PrepareListenPaper() {
  const std::string dir = PrepareSceneProgramFolder("veklistenscene");
  if (dir.empty()) return false;
  if (!paperfix::Write(paperfix::ListenPaperV1("7301"), dir + "/pkg", dir + "/Data")) return false;
  if (CPaperUtil::ImportAPaper((dir + "/Data").c_str(), (dir + "/pkg").c_str(), "Unit 2  Weekend Plans", "L1", "L2",
                               "") != 0)
    return false;
  CString root = AppPaths::GetAppDirectory();
  // The paper's own files (its items' pages, the answer pages, the material) in the paper root,
  // the data folder, where the window reads them.
  paperfix::WriteListenPaperFiles(dir + "/Data/7301", wav_fixture::pcm16_silence(2 * 16000));
  // The first item's page as a listening question shows it: its task and its choices.
  win::WriteFileBytes(dir + "/Data/7301/C_1/view/view.html",
                      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>body{margin:28px 40px;color:#333;"
                      "font-family:\"DejaVu Sans\",\"Noto Sans CJK SC\",sans-serif}.t{color:#00B35F;font-size:16px}"
                      ".q{margin-top:18px;font-size:22px}.o{margin-top:14px;font-size:19px}</style></head><body>"
                      "<div class=\"t\">听下面一段对话, 选择正确的答案。</div>"
                      "<div class=\"q\">1. Where are they going this weekend?</div>"
                      "<div class=\"o\">A. To the park.</div><div class=\"o\">B. To the museum.</div>"
                      "<div class=\"o\">C. To the cinema.</div><script>function setTitle(){}function viewpng(){}"
                      "function setData(){}function setZoom(){}</script></body></html>");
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

// The unit of the scene's paper as the listening tab lists it: the paper done (with its three
// section types), a paper half done, one done with 70 of 100, one untouched and one done with 0
// (each score in its band's colour). The service marks the half-done paper and the untouched one
// new: only the untouched one shows "NEW".
void AddListenUnit() {
  const char* rows[] = {
      "('R1', '7301', '5', 'Book A', 'Weekend Plans  周末计划', 'Unit 2', 1, 100, 86, 86, 100, 0, 0, 0, 1, '')",
      "('R1', '7302', '5', 'Book A', 'Free Time  业余生活', 'Unit 2', 2, 50, 0, 0, 0, 1, 0, 0, 1, '')",
      "('R1', '7303', '5', 'Book A', 'School Trip  校外活动', 'Unit 2', 3, 100, 70, 70, 100, 0, 0, 0, 1, '')",
      "('R1', '7304', '5', 'Book A', 'Hobbies  兴趣爱好', 'Unit 2', 4, 0, 0, 0, 0, 1, 0, 0, 1, '')",
      "('R1', '7305', '5', 'Book A', 'My Family  我的家庭', 'Unit 2', 5, 100, 0, 0, 100, 0, 0, 0, 1, '')"};
  CBaseOpr::execSql("delete from ResourceDetail where PaperPubNo = '7301'");
  for (const char* row : rows) {
    CBaseOpr::execSql((std::string("insert into ResourceDetail (ResID, PaperPubNo, Type, [Column], PaperName, UnitName, "
                                   "[Order], CompleteRate, AvgPoint, Point, TotalPoint, IsNew, Hide, Lock, Show, ParentID) values ") +
                       row)
                          .c_str());
  }
  // The paper's three sections, each a section type of its own.
  const char* types[] = {"听力选择", "朗读句子", "话题简述"};
  for (int n = 0; n < 3; ++n) {
    CString sql;
    sql.Format("insert into SecType (SecTypeID, SecTypeName, PaperID) select %d, '%s', PaperID from Paper where "
               "Publish_no = '7301'",
               71 + n, types[n]);
    CBaseOpr::execSql(sql.GetString());
    sql.Format("update Section set SecTypeID = %d where Sec_order = %d and PaperID in (select PaperID from Paper "
               "where Publish_no = '7301')",
               71 + n, n + 1);
    CBaseOpr::execSql(sql.GetString());
  }
}

}  // namespace

const std::vector<std::string>& ListenSceneNames() {
  static const std::vector<std::string> names = {"listen-item", "listen-result", "listen-mistake", "listen-list",
                                                 "listen-select"};
  return names;
}

bool ShowListenScene(const std::string& scene, const std::function<void(HWND)>& whenShown) {
  const std::vector<std::string>& names = ListenSceneNames();
  if (std::find(names.begin(), names.end(), scene) == names.end()) return false;
  CPaintManagerUI::SetResourcePath(VEK_STAGE_DIR "/Skin");
  CMessageWindow::Instance();
  if (!PrepareListenPaper()) return true;
  if (scene == "listen-list") {
    AddListenUnit();
    auto* list = new CListenListFrame("7301", "", JobServices(), WindowOpeners());
    list->Create(nullptr, "Vek", kListenOverlapped, 0, 60, 40, 640, 480);  // the layout's size
    whenShown(list->GetHWND());
    return true;
  }
  if (scene == "listen-select") {
    AddListenUnit();
    auto* select = new CListenSelectFrame("7301", "Weekend Plans  周末计划", WindowOpeners(), JobServices::Tables());
    select->Create(nullptr, "Vek", kListenOverlapped, 0, 60, 40, 250, 3 * 68 + 58);
    // The size the window factory gives a paper of three section types.
    ::SetWindowPos(select->GetHWND(), nullptr, 60, 40, 250, 3 * 68 + 58, SWP_NOZORDER);
    whenShown(select->GetHWND());
    return true;
  }
  // The read items' texts, the tree's titles: the first too long for its row beside the stars,
  // the second short.
  CBaseOpr::execSql("insert into Word (ItemID, PaperID, SecID, Content) select ItemID, PaperID, SecID, 'Where are "
                    "you going this weekend?' from Item where PublishID = 'R_1'");
  CBaseOpr::execSql("insert into Word (ItemID, PaperID, SecID, Content) select ItemID, PaperID, SecID, 'I like it.' "
                    "from Item where PublishID = 'R_2'");
  if (scene == "listen-result" || scene == "listen-mistake") {
    // The dimension scores of the read item's stored result.
    CBaseOpr::execSql("update HistoryScore set Accuracy = 3.9, Fluency = 3.6, Integrity = 4.8 where ItemID in "
                      "(select ItemID from Item where PublishID = 'R_1')");
  }
  CListenItemFrameWnd::OpenRequest request;
  request.paperId = "7301";
  request.homeworkId = "0";
  if (scene == "listen-mistake") {
    // A mistake of the paper viewed from the wrongbook: the tree folded away, the stored result
    // with the correction's 订 正.
    request.caption = "错题详情";
    request.mistakeId = "9101";
    request.sim5 = true;
  }
  const ProgramConfigRecord& config = SceneConfig();  // the scene's run: the defaults, its data folder
  auto* window =
      new CListenItemFrameWnd(SceneConfigServices(), config, SceneHomeworkTime(), SceneRunState(), WindowOpeners());
  window->SetOpenRequest(request);
  window->Create(nullptr, CListenItemFrameWnd::WindowTitle().GetString(), kListenOverlapped, 0, 40, 30, 1100, 700);
  if (scene == "listen-result" || scene == "listen-mistake") {
    // The read item scored 3.75 of 5, in its result view (as its history button opens it, or
    // as viewing the mistake shows it).
    static CListenItemFrameWnd* shown = nullptr;
    static bool viaHistory = false;
    shown = window;
    viaHistory = scene == "listen-result";
    ::SetTimer(nullptr, 0, 600, [](HWND, UINT, UINT_PTR id, DWORD) {
      ::KillTimer(nullptr, id);
      // The words of its result, as a scoring reply leaves them on the item.
      if (PracticeItemInfo* item = shown->Section(5)) {
        item->Score.WordList = "where\x01" "4.5\x02" "are\x01" "4\x02" "you\x01" "4.5\x02" "going\x01" "2.5\x02"
                               "this\x01" "4\x02" "weekend\x01" "3";
      }
      if (CControlUI* node = shown->PaintManager().FindControl("TreeChild_5")) {
        TNotifyUI choose;
        choose.sType = DUI_MSGTYPE_SELECTCHANGED;
        choose.pSender = node;
        shown->OnSelectChanged(choose);
      }
      if (!viaHistory) return;
      shown->StopPlayback();
      if (CControlUI* history = shown->PaintManager().FindControl("HistoryScoreBtn")) {
        TNotifyUI click;
        click.sType = DUI_MSGTYPE_CLICK;
        click.pSender = history;
        shown->Notify(click);
      }
    });
  }
  whenShown(window->GetHWND());
  return true;
}
