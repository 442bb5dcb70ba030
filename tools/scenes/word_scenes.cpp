#include "tools/scenes/word_scenes.h"

#include <memory>

#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "client/db/user_tables.h"
#include "client/db/word_struct_table.h"
#include "client/practice/Word/word_list_frame.h"
#include "client/practice/Word/word_small_frames.h"
#include "platform/dui/dui.h"
#include "platform/win/file.h"
#include "tools/scenes/scene_data.h"
#include "tools/scenes/scene_frame.h"

using namespace DuiLib;

namespace {

constexpr DWORD kOverlapped = 0x10CF0000;  // WS_VISIBLE | WS_OVERLAPPEDWINDOW, as the openers use
constexpr int kUnit = 12;

// The phonetic page of the service's common package, as far as the tip shows it.
const char kSymbolPage[] = R"(<!doctype html><html><head><meta charset="utf-8"><style>
body{margin:0;font:18px 'Noto Sans CJK SC',sans-serif;color:#333}#c{padding:6px 0}
#c:after{content:'  \25B6';color:#00B860}</style></head><body><div id="c"></div><script>
function setdata(text){var d=JSON.parse(text);document.body.style.background=d.bg_color;
document.body.style.textAlign=d.align;document.getElementById('c').textContent=d.content;}</script></body></html>)";

// The practice window behind the tip.
const char kOwnerLayout[] = R"(<Window size="960,630" caption="0,0,0,56">
  <Font id="0" name="Noto Sans CJK SC" size="16" default="true"/>
  <Font id="1" name="Noto Sans CJK SC" size="40" bold="true"/>
  <VerticalLayout bkcolor="#FFF5F7FA">
    <HorizontalLayout height="56" bkcolor="#FFFFFFFF">
      <Label text="Unit 3  Is this your pencil?" textcolor="#FF333333" padding="24,0,0,0"/>
    </HorizontalLayout>
    <Control/>
    <Label text="dictionary" font="1" textcolor="#FF333333" align="center" height="80"/>
    <Control/>
  </VerticalLayout>
</Window>)";

WordPracData Entry(int id, const char* word, const char* translate, int grasp, int collect, int inClass = 1) {
  WordPracData w;
  w.id = id;
  w.material_id = 5000 + id;
  w.grasp = grasp;
  w.collect = collect;
  w.in_class = inClass;
  w.ex.id = id;
  w.ex.material_id = w.material_id;
  w.ex.content = word;
  w.ex.translate = translate;
  return w;
}

bool PrepareWordData() {
  const std::string dir = PrepareSceneProgramFolder("vekwordscene");
  if (dir.empty()) return false;
  win::CreateDirectories(dir + "/Data/common");
  win::WriteFileBytes(dir + "/Data/common/word-symbol.html", kSymbolPage);
  WordStructRow unit;
  unit.ID = kUnit;
  unit.Name = "Unit 3  Is this your pencil?";
  CWordStructTable::insertRow(unit);
  CConfigTable::SetValueNow("WordList", "WordCount", "10");
  WordListStore::Instance().Replace(
      {WordListCatalog{1, "Section A",
                       {Entry(1, "pencil", "n. 铅笔", 1, 0), Entry(2, "book", "n. 书", 0, 1),
                        Entry(3, "eraser", "n. 橡皮", 0, 0), Entry(4, "pencil box", "n. 铅笔盒", 0, 0, 0),
                        Entry(5, "schoolbag", "n. 书包", 1, 1)}},
       WordListCatalog{2, "Section B",
                       {Entry(6, "dictionary", "n. 词典; 字典", 0, 0), Entry(7, "baseball", "n. 棒球", 0, 0),
                        Entry(8, "watch", "n. 手表; v. 观看", 1, 0), Entry(9, "computer game", "电子游戏", 0, 1)}}},
      kUnit, {});
  return true;
}

template <class Frame>
HWND Show(Frame* frame, HWND owner, int width, int height) {
  HWND hwnd = frame->Create(owner, ProductTexts::ShortName().GetString(), kOverlapped, 0, 0, 0, width, height);
  frame->CenterWindow();
  return hwnd;
}

}  // namespace

const std::vector<std::string>& WordSceneNames() {
  static const std::vector<std::string> names = {"word-list", "word-sel", "word-prac-setting", "word-setting",
                                                 "word-tip"};
  return names;
}

bool ShowWordScene(const std::string& scene, const std::function<void(HWND)>& whenShown) {
  bool known = false;
  for (const std::string& name : WordSceneNames()) known |= name == scene;
  if (!known) return false;
  CPaintManagerUI::SetResourcePath(VEK_STAGE_DIR "/Skin");
  CMessageWindow::Instance();
  if (!PrepareWordData()) return true;
  if (scene == "word-list") {
    auto* list = new CWordListFrame("", kUnit);
    HWND hwnd = list->Create(nullptr, ProductTexts::ShortName().GetString(), kOverlapped, 0, 60, 40, 960, 630);
    // One translation shown, as after a click on its prompt.
    if (CControlUI* trans = list->PaintManager().FindControl("BtnShowTrans")) {
      TNotifyUI click;
      click.sType = "click";
      click.pSender = trans;
      list->Notify(click);
    }
    whenShown(hwnd);
  } else if (scene == "word-sel") {
    whenShown(Show(new CWordSelFrame, nullptr, 0, 0));
  } else if (scene == "word-prac-setting") {
    whenShown(Show(new CWordPracSettingFrame(6, 9), nullptr, 0, 0));
  } else if (scene == "word-setting") {
    whenShown(Show(new CWordSettingFrame, nullptr, 0, 0));
  } else {
    auto* owner = new SceneFrame(kOwnerLayout);
    owner->Create(nullptr, ProductTexts::ShortName().GetString(), kOverlapped, 0, 60, 40, 960, 630);
    WordExData word;
    word.content = "pencil";
    word.phonics = "/ˈpensl/";
    word.translate = "n. 铅笔";
    word.eg = R"([{"en":"This is my pencil.","cn":"这是我的铅笔。"},{"en":"Is this your pencil?","cn":"这是你的铅笔吗?"}])";
    auto* tip = new CWordTipFrame(owner->GetHWND(), word);
    tip->Create(owner->GetHWND(), ProductTexts::ShortName().GetString(), kOverlapped, 0, 0, 0, 0, 0);
    tip->ShowWindow(true, true);
    whenShown(tip->GetHWND());
  }
  return true;
}
