#include "tools/scenes/word_scenes.h"

#include <cstdlib>
#include <memory>

#include "client/core/message_window.h"
#include "client/db/base_opr.h"
#include "client/core/product_texts.h"
#include "client/db/user_tables.h"
#include "client/db/word_struct_table.h"
#include "client/db/word_prac_hist_table.h"
#include "client/practice/Word/word_detail_frame.h"
#include "client/practice/Word/word_list_frame.h"
#include "tools/paperfixture/common_pages.h"
#include "client/practice/Word/word_prac_frame.h"
#include "client/practice/Word/word_result_frame.h"
#include "client/practice/Word/word_small_frames.h"
#include "platform/dui/dui.h"
#include "platform/win/file.h"
#include "tools/scenes/scene_data.h"
#include "tools/scenes/scene_frame.h"

using namespace DuiLib;

namespace {

// The scenes' word stores, for the program's whole run; the word windows here open over no window
// factory, as the scenes install none.
WordStores& SceneWords() {
  static WordStores& stores = *new WordStores;
  return stores;
}

// The scene's study context: the unit's row names the list, so it stays empty.
const CStudyContext& SceneStudy() {
  static const CStudyContext& study = *new CStudyContext;
  return study;
}

constexpr DWORD kOverlapped = 0x10CF0000;  // WS_VISIBLE | WS_OVERLAPPEDWINDOW, as the openers use
constexpr int kUnit = 12;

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

// The unit's words with their six questions, as the service's word structures give them: a choice
// question has four options, "A" the word's own.
void FillWordSet() {
  const struct {
    int id;
    const char* word;
    const char* phonics;
    const char* meaning;
  } words[] = {{1, "pencil", "/ˈpensl/", "n. 铅笔"},       {2, "book", "/bʊk/", "n. 书"},
               {3, "eraser", "/ɪˈreɪzə(r)/", "n. 橡皮"}, {4, "pencil box", "/ˈpensl bɒks/", "n. 铅笔盒"},
               {5, "schoolbag", "/ˈskuːlbæɡ/", "n. 书包"}, {6, "dictionary", "/ˈdɪkʃənri/", "n. 词典; 字典"}};
  const int types[6] = {19, 20, 6, 17, 18, 16};
  std::vector<WordExData> set;
  for (const auto& w : words) {
    WordExData word;
    word.id = w.id;
    word.material_id = 5000 + w.id;
    word.content = w.word;
    word.phonics = w.phonics;
    word.translate = w.meaning;
    word.eg = (std::string(R"([{"en":"This is my )") + w.word + R"(.","cn":"这是我的东西。"}])").c_str();
    word.mark_type = "read_word";
    for (int k = 0; k < 6; ++k) {
      WordQuestion q;
      q.id = w.id * 10 + k + 1;
      q.word_id = w.id;
      q.question_type = types[k];
      q.type_name = k < 2 ? "词义辨析" : k < 4 ? "单词听说" : "单词拼写";
      if (k < 3) {
        std::string options = "[";
        for (int i = 0; i < 4; ++i) {
          const auto& o = words[(w.id - 1 + i) % 6];
          if (i > 0) options += ",";
          options += std::string(R"({"option_name":")") + static_cast<char>('A' + i) + R"(","option_value":")" +
                     (types[k] == 19 ? o.meaning : o.word) + "\"}";
        }
        q.option = (options + "]").c_str();
        q.answer = "A";
      } else {
        q.answer = w.word;
      }
      word.questions.push_back(q);
    }
    set.push_back(word);
  }
  SceneWords().structure.SetWords(set);
}

// Saved rows that make a resumed practice start on the questions wanted: question k (1..6) of
// each word named, in the stage given.
void SaveStage(int stage, const std::vector<int>& wordIds, int k, int finish = 0) {
  std::vector<WordPracHistRow> rows;
  for (const WordExData& word : SceneWords().structure.CopyWords()) {
    for (int id : wordIds) {
      if (word.id != id) continue;
      const WordQuestion& q = word.questions[static_cast<std::size_t>(k - 1)];
      WordPracHistRow row;
      row.QuesID = q.id;
      row.WordID = q.word_id;
      row.QuesType = q.question_type;
      row.Option = q.option;
      row.Answer = q.answer;
      row.Finish = finish;
      rows.push_back(row);
    }
  }
  CWordPracHistTable::saveQuestions(rows, kUnit, stage, 1);
}

bool PrepareWordData() {
  const std::string dir = PrepareSceneProgramFolder("vekwordscene");
  if (dir.empty()) return false;
  win::CreateDirectories(dir + "/Data/common");
  win::WriteFileBytes(dir + "/Data/common/word-symbol.html", paperfix::kWordSymbolPage);
  WordStructRow unit;
  unit.ID = kUnit;
  unit.Name = "Unit 3  Is this your pencil?";
  CWordStructTable::insertRow(unit);
  CConfigTable::SetValueNow("WordList", "WordCount", "10");
  SceneWords().list.Replace(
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

void Click(CWordPracFrame* frame, CControlUI* control) {
  if (control == nullptr) return;
  TNotifyUI click;
  click.sType = "click";
  click.pSender = control;
  frame->Notify(click);
}

// The practice window: recognition ("word-prac"), a choice answered wrongly twice with the right
// one marked and the detail pane ("word-prac-choose"), a spoken word's stored score in a homework
// review ("word-prac-speak"), a spelling with two letters typed after a click on its fourth box
// ("word-prac-write"), a spelling with its tip (提示) shown ("word-prac-tip"), the completion
// page ("word-prac-complete").
void ShowPractice(const std::string& scene, const std::function<void(HWND)>& whenShown) {
  FillWordSet();
  MainWndMsgParam request;
  CString taskId;
  if (scene == "word-prac") {
    request.wordContext.wordCount = 5;
    request.wordContext.studyAll = 1;
  } else if (scene == "word-prac-speak") {
    CBaseOpr::execSql("insert into homeworklist (HomeworkID, Name) values ('HW-3', 'Unit 3 单词作业')");
    WordStructStore& store = SceneWords().structure;
    std::vector<WordQuestion> questions;
    for (const WordExData& word : store.CopyWords()) questions.push_back(word.questions[3]);
    store.SetQuestions(questions);
    store.CountQuestionTypes();
    store.InitScoreLists();
    auto pass = store.CopyScoreLists()[0];
    // VEK_SCENE_POINT gives another stored point (100 and 0 draw the popup's ends).
    const char* point = std::getenv("VEK_SCENE_POINT");
    pass->answers[questions[0].id]->score = point != nullptr && *point != '\0' ? std::atof(point) : 86;
    pass->answers[questions[0].id]->answered = true;
    pass->answers[questions[0].id]->audio_url = "http://cdn.test/pencil.ogg";
    request.wordContext.review = true;
    request.wordContext.startQuestionId = questions[0].id;
    taskId = "HW-3";
  } else {
    request.wordContext.resume = true;
    request.wordContext.studyAll = 1;
    if (scene == "word-prac-choose") SaveStage(1, {1, 2, 3}, 1);
    if (scene == "word-prac-write" || scene == "word-prac-tip") SaveStage(3, {4, 1}, 6);
    if (scene == "word-prac-complete") {
      // Every question of the three words answered: the practice opens on its completion page.
      SaveStage(1, {2, 3, 6}, 1, 1);
      SaveStage(2, {2, 3, 6}, 3, 1);
      SaveStage(3, {2, 3, 6}, 6, 1);
    }
  }
  auto* frame = new CWordPracFrame(taskId, request, JobServices::Scores(), SceneWords(), WindowOpeners(),
                                   JobServices::Requests());
  HWND hwnd = frame->Create(nullptr, ProductTexts::ShortName().GetString(), kOverlapped, 0, 40, 30, 1000, 680);
  CPaintManagerUI& pm = frame->PaintManager();
  if (scene == "word-prac-choose") {
    // Wrong twice: the chosen one red, the right one marked, the answer shown half a second later.
    for (const char* wrong : {"WordChoice_1", "WordChoice_2", "WordChoice_3", "WordChoice_4"}) {
      CControlUI* c = pm.FindControl(wrong);
      if (c != nullptr && c->GetUserData() == "C") Click(frame, c);
    }
    CMessageWindow::PostDelayed(hwnd, 1100, [frame] {
      for (const char* wrong : {"WordChoice_1", "WordChoice_2", "WordChoice_3", "WordChoice_4"}) {
        CControlUI* c = frame->PaintManager().FindControl(wrong);
        if (c != nullptr && c->GetUserData() == "B") Click(frame, c);
      }
    });
  } else if (scene == "word-prac-tip") {
    // The student asks for the tip: the word's phonetics page in place of the button.
    CMessageWindow::PostDelayed(hwnd, 1200, [frame] { Click(frame, frame->PaintManager().FindControl("BtnTip")); });
  } else if (scene == "word-prac-write") {
    // The student clicks the fourth box and types two letters: they go to the first two boxes,
    // the third waiting.
    CMessageWindow::PostDelayed(hwnd, 1200, [hwnd, frame] {
      CControlUI* list = frame->PaintManager().FindControl("EditList");
      auto* box = list != nullptr ? static_cast<CContainerUI*>(list->GetInterface("Container")) : nullptr;
      if (box == nullptr || box->GetCount() < 4) return;
      const RECT rc = box->GetItemAt(3)->GetPos();
      const LPARAM at = MAKELPARAM(static_cast<WORD>((rc.left + rc.right) / 2), static_cast<WORD>(rc.top + 20));
      ::SendMessage(hwnd, WM_LBUTTONDOWN, 0, at);
      ::SendMessage(hwnd, WM_LBUTTONUP, 0, at);
      for (char letter : {'p', 'e'}) ::SendMessage(hwnd, WM_CHAR, static_cast<WPARAM>(letter), 0);
    });
  }
  whenShown(hwnd);
}

// The detail window on the unit's fourth word, favoured, with a best recording of 85.7 ("word-detail").
void ShowDetail(const std::function<void(HWND)>& whenShown) {
  FillWordSet();
  std::vector<WordListCatalog> catalogs = SceneWords().list.CopyCatalogs();
  for (WordPracData& word : catalogs[0].words) {
    for (const WordExData& full : SceneWords().structure.CopyWords()) {
      if (full.id == word.id) word.ex = full;
    }
    if (word.id == 2) {
      word.point = 85.7;
      word.link = "http://cdn.test/book.ogg";
    }
  }
  SceneWords().list.Replace(catalogs, kUnit, {});
  CConfigTable::SetValueNow("WordUI", "NextQuesTipShowed", "0");
  MainWndMsgParam request;
  request.wordContext.sourceList = "WordList";
  request.wordContext.firstMaterialId = 5002;
  for (const WordListCatalog& catalog : catalogs) {
    for (const WordPracData& word : catalog.words) request.wordContext.idList.push_back(word.id);
  }
  auto* frame = new CWordDetailFrame(request, JobServices::Scores(), SceneWords(), WindowOpeners());
  whenShown(frame->Create(nullptr, ProductTexts::ShortName().GetString(), kOverlapped, 0, 40, 30, 1000, 680));
}

// The result of a homework of two question types over the six words: 70 points, two words wrong
// (one of them twice), one question unscored ("word-result").
void ShowResult(const std::function<void(HWND)>& whenShown) {
  FillWordSet();
  CBaseOpr::execSql("insert into homeworklist (HomeworkID, Name) values ('HW-4', 'Unit 3 单词作业')");
  WordStructStore& store = SceneWords().structure;
  std::vector<WordQuestion> questions;
  for (const WordExData& word : store.CopyWords()) questions.push_back(word.questions[0]);
  for (const WordExData& word : store.CopyWords()) questions.push_back(word.questions[3]);
  store.SetQuestions(questions);
  store.CountQuestionTypes();
  store.InitScoreLists();
  auto pass = store.CopyScoreLists()[0];
  pass->score_rate = 0.7;
  pass->use_time = 412;
  pass->update_time = "2026-12-18 19:42";
  for (auto& [id, score] : pass->answers) {
    score->score_rate = 1;
    score->answered = true;
  }
  pass->answers[questions[1].id]->score_rate = 0;   // book: a wrong meaning
  pass->answers[questions[7].id]->score_rate = 0.42;  // book: a weak spoken answer
  pass->answers[questions[10].id]->score_rate = 0.6;  // schoolbag: a weak spoken answer
  pass->answers.erase(questions[11].id);            // dictionary: not yet spoken
  MainWndMsgParam request;
  auto* frame = new CWordResultFrame("HW-4", request, SceneWords(), WindowOpeners(), JobServices::Scores());
  whenShown(frame->Create(nullptr, ProductTexts::ShortName().GetString(), kOverlapped, 0, 40, 30, 1000, 680));
}

}  // namespace

const std::vector<std::string>& WordSceneNames() {
  static const std::vector<std::string> names = {"word-list",          "word-sel",         "word-prac-setting",
                                                 "word-setting",       "word-tip",         "word-prac",
                                                 "word-prac-choose",   "word-prac-speak",  "word-prac-write",
                                                 "word-prac-tip",      "word-prac-complete", "word-detail",
                                                 "word-result"};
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
    auto* list = new CWordListFrame("", kUnit, SceneWords(), WindowOpeners(), SceneStudy(), JobServices::Requests());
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
    whenShown(Show(new CWordSelFrame(WindowOpeners()), nullptr, 0, 0));
  } else if (scene == "word-prac-setting") {
    whenShown(
        Show(new CWordPracSettingFrame(6, 9, SceneWords(), WindowOpeners(), JobServices::Requests()), nullptr, 0, 0));
  } else if (scene == "word-setting") {
    whenShown(Show(new CWordSettingFrame, nullptr, 0, 0));
  } else if (scene == "word-detail") {
    ShowDetail(whenShown);
  } else if (scene == "word-result") {
    ShowResult(whenShown);
  } else if (scene.rfind("word-prac", 0) == 0 && scene != "word-prac-setting") {
    ShowPractice(scene, whenShown);
  } else {
    auto* owner = new SceneFrame(kOwnerLayout);
    owner->Create(nullptr, ProductTexts::ShortName().GetString(), kOverlapped, 0, 60, 40, 960, 630);
    WordExData word;
    word.content = "pencil";
    word.phonics = "/ˈpensl/";
    word.translate = "n. 铅笔";
    word.eg = R"([{"en":"This is my pencil.","cn":"这是我的铅笔。"},{"en":"Is this your pencil?","cn":"这是你的铅笔吗?"}])";
    auto* tip = new CWordTipFrame(owner->GetHWND(), word, SceneConfig().Get().dataFolder);
    tip->Create(owner->GetHWND(), ProductTexts::ShortName().GetString(), kOverlapped, 0, 0, 0, 0, 0);
    tip->ShowWindow(true, true);
    whenShown(tip->GetHWND());
  }
  return true;
}
