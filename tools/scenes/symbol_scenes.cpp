/*
 * Fills a small database and page folder with one practice paper, then opens one of five symbol
 * windows over it. ShowSymbolScene checks the name, has PrepareSymbolPaper and AddSymbolRows
 * insert the rows, writes the page files the scene uses, creates the window and hands its handle
 * to whenShown. Table rows, page folders and the values passed to the windows must agree on paper
 * "Y1" and items I11 to I13. Rows and pages go in before the window is created, so that it finds
 * them whenever it loads them.
 */
#include "tools/scenes/symbol_scenes.h"
#include "tools/scenes/scene_data.h"

#include <algorithm>

#include "client/core/window_openers_front.h"
#include "client/core/program_config.h"
#include "client/core/homework_time.h"
#include "client/core/message_window.h"
#include "client/db/base_opr.h"
#include "client/db/paper_tables.h"
#include "client/db/resource_rows.h"
#include "client/db/tbl_opr.h"
#include "client/db/upload_tables.h"
#include "client/practice/symbol/symbol_item_frame.h"
#include "client/practice/symbol/symbol_learn_wnd.h"
#include "client/practice/symbol/symbol_map_frame.h"
#include "client/practice/symbol/symbol_navi_frame.h"
#include "platform/dui/dui.h"
#include "platform/win/file.h"
#include "tools/paperfixture/common_pages.h"

using namespace DuiLib;

namespace {

// The scene program's homework use-time keeper, for the program's whole run (nothing is timed).
CHomeworkTime& SceneHomeworkTime() {
  // Allocated once and never deleted, so a window that holds the reference can still use it while
  // static objects are destroyed at exit.
  static CHomeworkTime& keeper = *new CHomeworkTime;
  return keeper;
}

// The scene program's shared flags of the run, likewise.
RunState& SceneRunState() {
  static RunState& run = *new RunState;
  return run;
}

constexpr DWORD kSymbolOverlapped = 0x10CF0000;  // WS_VISIBLE | WS_OVERLAPPEDWINDOW, as the openers use

// Paper "Y1" of one section and three items (/æ/ "cat", /iː/ "see", a sentence), each a page,
// a wait, a recording; the first one scored.
bool PrepareSymbolPaper() {
  // An empty folder name means the preparation failed; no row is inserted then and the caller
  // opens no window.
  if (PrepareSceneProgramFolder("veksymbolscene").empty()) return false;
  PaperRow paper;
  paper.PaperID = 1;
  paper.Publish_no = "Y1";
  paper.Paper_mc = "音标 /æ/ /iː/";
  CPaperTable::insertPaper(paper);
  SectionRow section;
  section.SecID = 1;
  section.PaperID = 1;
  section.Sec_order = 1;
  section.Score_max = 15;
  section.Sec_mc = "朗读音标和单词";
  CSectionTable::insertSection(section);
  const char* categories[] = {"read_word", "read_word", "read_sentence"};
  const char* hints[] = {"请跟读 /æ/ cat", "请跟读 /iː/ see", "请朗读句子"};
  // n sets the ids: n = 2 gives ItemID 12, PublishID "I12" and the second category and hint. The
  // score and word rows below and page folders such as Y1/I12 repeat these values, so they have to
  // change together.
  for (int n = 1; n <= 3; ++n) {
    ItemRow item;
    item.ItemID = 10 + n;
    item.PaperID = 1;
    item.SecID = 1;
    item.Item_order = n;
    item.Category = categories[n - 1];
    item.PublishID.Format("I%d", item.ItemID);
    item.Publish_no = item.PublishID;
    item.Score_max = 5;
    CItemTable::insertItem(item);
    const struct {
      const char* type;
      int time;
    } steps[] = {{"view.html", 0}, {"wait", 3}, {"action.record", 3}};
    // Starts again for each item, so its view page, wait and recording get Serial 1, 2 and 3.
    int serial = 0;
    for (const auto& s : steps) {
      ItemCtrlRow c;
      c.PaperID = 1;
      c.PublishID = item.PublishID;
      c.Serial = ++serial;
      c.Playtype = s.type;
      c.Playtime = s.time;
      // The std::string on the right makes this a comparison of text; two plain char pointers
      // would compare addresses.
      c.Filename = s.type == std::string("view.html") ? "view.html" : "r";
      c.Playhint = hints[n - 1];
      CItemCtrlTable::insertItemCtrl(&c);
    }
  }
  // Only item 11 gets a score, 2.7 of 5, which "symbol-result" shows. Item 12 is thereby the first
  // unscored one, and "symbol-item" counts on that to open at "see".
  CBaseOpr::execSql("insert into historyscore(PaperID, SecID, ItemID, Score, MaxScore, RecordFile) values "
                    "(1, 1, 11, 2.7, 5, 'r11.wav')");
  CBaseOpr::execSql("insert into Word(ItemID, PaperID, SecID, Content) values (11, 1, 1, 'cat'), (12, 1, 1, 'see'), "
                    "(13, 1, 1, 'I can see a cat.')");
  return true;
}

// The pages of the scenes (the map is the common package's, tools/paperfixture): a paper's
// introduction and an item's view page, each drawing what its scripts are given.
constexpr const char kIntroPage[] = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><style>
body{font-family:sans-serif;margin:30px;color:#333}.big{font-size:64px;color:#26b5a8}.star{color:#f5a623;font-size:22px}
</style></head><body><div class="big">/æ/</div><p>张大嘴巴，舌尖抵住下齿，发短促的 /æ/ 音：cat, bag, apple。</p>
<p>先听示范，再录下自己的发音回放比较。</p><div class="star" id="star"></div><script>
function setChallengeStar(n){document.getElementById('star').textContent='挑战星级 '+'★★★★★'.slice(0,+n);}
function canListen(){}</script></body></html>)";

// An item's view page: its word and sounds, the place of its score.
std::string ViewPage(const std::string& word, const std::string& sounds) {
  // The score place stays empty until showScore_1 is called. The rate is rounded for the text and
  // also goes to band, whose result becomes a second CSS class next to "sc": full 100 and rate
  // 53.6 read "54 / 100".
  return std::string(R"(<!DOCTYPE html><html><head><meta charset="utf-8"><style>
body{font-family:sans-serif;margin:40px;color:#333;text-align:center}.w{font-size:56px}.sc{font-size:30px}
)") + paperfix::kScoreBandStyle + R"(</style></head><body><div class="w">)" + word + "</div><div>" + sounds +
         R"(</div>
<div class="sc" id="sc"></div><script>)" + paperfix::kScoreBandScript + R"(
function showScore_1(full,rate,colour){var e=document.getElementById('sc');e.className='sc '+band(+rate);
e.textContent='得分 '+Math.round(rate)+' / '+full;}
function setZoom(){}</script></body></html>)";
}
const std::string kViewPage = ViewPage("cat", "/kæt/");

// The path needs a slash: everything before the last one is created as the folder, so
// ".../Y1/I11/view/view.html" creates ".../Y1/I11/view". Without a slash the whole path would be
// taken for the folder.
void WritePage(const std::string& path, const char* text) {
  const std::string folder = path.substr(0, path.rfind('/'));
  win::CreateDirectories(folder);
  win::WriteFileBytes(path, text);
}

// Besides six numbered papers there is a row for "Y1" itself, complete with an average of 95, the
// paper that the learning page and the answer card open.
void AddSymbolRows() {
  const struct {
    const char* pubNo;
    double complete, average;
  } rows[] = {{"10001", 100, 95}, {"10002", 100, 62}, {"10003", 40, 0}, {"10004", 0, 0}, {"10005", 0, 0}, {"10006", 0, 0},
                {"Y1", 100, 95}};
  for (const auto& r : rows) {
    CString sql;
    // The struct lists complete before average, but the columns take the average first: {"10003",
    // 40, 0} becomes AvgPoint 0 and CompleteRate 40.
    sql.Format("insert into ResourceDetail(ResID, PaperPubNo, Type, PaperName, AvgPoint, CompleteRate, IsPaperNew) "
               "values ('', '%s', '6', '音标 %s', %f, %f, 0)",
               r.pubNo, r.pubNo, r.average, r.complete);
    CBaseOpr::execSql(sql);
  }
}

}  // namespace

const std::vector<std::string>& SymbolSceneNames() {
  static const std::vector<std::string> names{"symbol-item", "symbol-result", "symbol-map", "symbol-learn",
                                              "symbol-navi"};
  return names;
}

// A true result only says that the name is known. If the paper can't be prepared, the function
// still returns true, but no window opens and whenShown is not called.
bool ShowSymbolScene(const std::string& scene, const std::function<void(HWND)>& whenShown) {
  const auto& names = SymbolSceneNames();
  if (std::find(names.begin(), names.end(), scene) == names.end()) return false;
  CPaintManagerUI::SetResourcePath(VEK_STAGE_DIR "/Skin");
  CMessageWindow::Instance();
  if (!PrepareSymbolPaper()) return true;
  AddSymbolRows();
  const std::string data = SceneConfig().Get().dataFolder.str();
  if (scene == "symbol-map") {
    WritePage(data + "/common/phonogramMap.html", paperfix::kPhonogramMapPage);
    auto* map = new CSymbolMapFrame(ResourceRows::Of(nullptr),
                                    SceneConfig().Get().dataFolder);  // no account: the rows of ResID ""
    map->Create(nullptr, "SymbolMapFrame", WS_POPUP | WS_VISIBLE, 0, 220, 70, 820, 600);
    whenShown(map->GetHWND());
    return true;
  }
  if (scene == "symbol-learn") {
    WritePage(data + "/Y1/intro/intro_1.html", kIntroPage);
    auto* learn = new CSymbolLearnWnd("", "Y1", WindowOpeners(), SceneRunState(), SceneConfig().Get().dataFolder);
    learn->Create(nullptr, CSymbolLearnWnd::WindowTitle().GetString(), kSymbolOverlapped, 0, 40, 30, 1000, 680);
    whenShown(learn->GetHWND());
    return true;
  }
  if (scene == "symbol-navi") {
    auto* card = new CSymbolNaviFrame("", "Y1", false, {}, false, WindowOpeners(), ResourceRows::Of(nullptr),
                                      JobServices::Tables());
    card->Create(nullptr, CSymbolNaviFrame::WindowTitle().GetString(), kSymbolOverlapped, 0, 40, 30, 1000, 680);
    whenShown(card->GetHWND());
    return true;
  }
  if (scene == "symbol-result") {
    // The folder is the PublishID of item 11, and the page shows "cat", the same word as that
    // item's Word row.
    WritePage(data + "/Y1/I11/view/view.html", kViewPage.c_str());
    win::CreateDirectories(data + "/Y1/material");
    // The file holds just the letters "ID3", the start of an MP3 tag, so it exists under the
    // item's name but has no sound in it.
    win::WriteFileBytes(data + "/Y1/material/I11.mp3", "ID3");
    auto* window = new CSymbolItemFrameWnd(JobServices(), SceneHomeworkTime(), SceneRunState(), WindowOpeners());
    // The opening is read, changed in two fields and set again, so the other fields keep the
    // window's own values. This comes before Create.
    ItemWindowOpening open = window->Opening();
    open.pubNo = "Y1";
    open.homeworkId = "";
    window->SetOpening(open);
    window->SetFromLearning(true);
    // The ids are the PaperID, SecID and ItemID of the first item, and the last argument is the
    // same empty homework id as in the opening. Saved before Create, it points the window at item
    // 11 instead of the first unscored one.
    CTblOpr::saveLastAccess(1, 1, 11, "");
    window->Create(nullptr, CSymbolItemFrameWnd::WindowTitle().GetString(), kSymbolOverlapped, 0, 40, 30, 1100, 700);
    // The first item's stored result, as "查看成绩" shows it.
    window->ShowResult(0);
    // Called after ShowResult, so the receiver gets a window that has already been told to show
    // the result.
    whenShown(window->GetHWND());
    return true;
  }
  // The current item's page (the first unscored item, "see").
  WritePage(data + "/Y1/I12/view/view.html", ViewPage("see", "/siː/").c_str());
  // No last access is saved here, unlike in "symbol-result", so the current item follows from the
  // scores alone.
  auto* window = new CSymbolItemFrameWnd(JobServices(), SceneHomeworkTime(), SceneRunState(), WindowOpeners());
  ItemWindowOpening open = window->Opening();
  open.pubNo = "Y1";
  open.homeworkId = "";
  window->SetOpening(open);
  // Opened from the answer card: the item waits for its start button.
  window->SetFromLearning(true);
  window->Create(nullptr, CSymbolItemFrameWnd::WindowTitle().GetString(), kSymbolOverlapped, 0, 40, 30, 1100, 700);
  whenShown(window->GetHWND());
  return true;
}
