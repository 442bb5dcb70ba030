#include "tools/scenes/symbol_scenes.h"
#include "tools/scenes/scene_data.h"

#include "client/core/message_window.h"
#include "client/db/base_opr.h"
#include "client/db/paper_tables.h"
#include "client/db/upload_tables.h"
#include "client/practice/symbol/symbol_item_frame.h"
#include "platform/dui/dui.h"

using namespace DuiLib;

namespace {

constexpr DWORD kSymbolOverlapped = 0x10CF0000;  // WS_VISIBLE | WS_OVERLAPPEDWINDOW, as the openers use

// Paper "Y1" of one section and three items (/æ/ "cat", /iː/ "see", a sentence), each a page,
// a wait, a recording; the first one scored.
bool PrepareSymbolPaper() {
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
    int serial = 0;
    for (const auto& s : steps) {
      ItemCtrlRow c;
      c.PaperID = 1;
      c.PublishID = item.PublishID;
      c.Serial = ++serial;
      c.Playtype = s.type;
      c.Playtime = s.time;
      c.Filename = s.type == std::string("view.html") ? "view.html" : "r";
      c.Playhint = hints[n - 1];
      CItemCtrlTable::insertItemCtrl(&c);
    }
  }
  CBaseOpr::execSql("insert into historyscore(PaperID, SecID, ItemID, Score) values (1, 1, 11, 4.2)");
  return true;
}

}  // namespace

bool ShowSymbolScene(const std::string& scene, const std::function<void(HWND)>& whenShown) {
  if (scene != "symbol-item") return false;
  CPaintManagerUI::SetResourcePath(VEK_STAGE_DIR "/Skin");
  CMessageWindow::Instance();
  if (!PrepareSymbolPaper()) return true;
  auto* window = new CSymbolItemFrameWnd;
  window->SetPubNo("Y1");
  window->SetHomeworkId("");
  // Opened from the answer card: the item waits for its start button.
  window->SetFromLearning(true);
  window->Create(nullptr, CSymbolItemFrameWnd::WindowTitle().GetString(), kSymbolOverlapped, 0, 40, 30, 1100, 700);
  whenShown(window->GetHWND());
  return true;
}
