/*
 * Opens the follow-reading windows, or just their text handlers in a plain frame, in fixed states
 * that would otherwise need audio, a microphone and a scoring service. ShowFollowScene checks the
 * name, does the setup the windows share and hands over to one function per group of scenes. The
 * database scenes first call PreparePracticeData for the six-sentence text 7001, then add or
 * change rows for their own state, and open the window last so that it reads the finished data.
 * The three handler scenes use no database: they share one frame layout and keep their handler in
 * Handler(). Item IDs 101 to 106 and the text number 7001 tie the SQL, the staged pages and the
 * score rows together.
 */
#include "tools/scenes/follow_scenes.h"
#include "tools/scenes/scene_data.h"

#include <memory>

#include <unistd.h>

#include <string>

#include "client/core/window_openers_front.h"
#include "client/core/homework_time.h"
#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/vek_global.h"
#include "client/db/base_opr.h"
#include "client/db/homework_practice_state.h"
#include "client/db/user_tables.h"
#include "client/practice/follow/follow_frame.h"
#include "client/practice/follow/follow_item_frame.h"
#include "client/practice/follow/follow_list_frame.h"
#include "client/practice/follow/follow_result_wnd.h"
#include "client/practice/follow/follow_wnd_controller.h"
#include "client/core/client_settings.h"
#include "client/db/tbl_opr.h"
#include "client/db/resource_rows.h"
#include "client/ui/common_control_ui.h"
#include "client/ui/own_controls.h"
#include "platform/win/file.h"
#include "client/practice/follow/follow_dialogue_handler.h"
#include "client/practice/follow/follow_essay_handler.h"
#include "platform/dui/dui.h"
#include "tools/scenes/scene_account.h"
#include "tools/scenes/scene_frame.h"

using namespace DuiLib;

namespace {

// The scene program's homework practice state, for the program's whole run (nothing practised).
HomeworkPracticeState& SceneHomeworkPractice() {
  // Not deleted, so the result page can hold its reference until the process ends.
  static auto* practice = new HomeworkPracticeState;
  return *practice;
}

// The scene program's homework use-time keeper, for the program's whole run (nothing is timed).
CHomeworkTime& SceneHomeworkTime() {
  // Not deleted either: the practice, study and result pages are all given this same object.
  static CHomeworkTime& keeper = *new CHomeworkTime;
  return keeper;
}

constexpr DWORD kOverlapped = 0x10CF0000;  // WS_VISIBLE | WS_OVERLAPPEDWINDOW, as the openers use

// A white page with the text area the follow frames give their handlers.
// Fonts 2..12 are the sizes a dialogue row grows through (16 to 26 pixels); 4 the prose text's.
const char* const kLayout =
    R"(<Window size="800,560" caption="0,0,0,40"><Font id="2" size="16"/><Font id="3" size="17"/>)"
    R"(<Font id="4" size="20"/><Font id="5" size="19"/><Font id="6" size="20"/><Font id="7" size="21"/>)"
    R"(<Font id="8" size="22"/><Font id="9" size="23"/><Font id="10" size="24"/><Font id="11" size="25"/>)"
    R"(<Font id="12" size="26"/><Font id="14" size="40" bold="true"/><Font id="15" size="18"/>)"
    R"(<VerticalLayout bkcolor="#FFF4F6F9"><HorizontalLayout height="40" bkcolor="#FF00CF69">)"
    R"(<Label text="课文跟读" textcolor="#FFFFFFFF" textpadding="16,0,0,0"/><Button name="close" text="×" width="40" textcolor="#FFFFFFFF"/></HorizontalLayout>)"
    R"(<VerticalLayout inset="40,20,40,20"><VerticalLayout name="LyText" bkcolor="#FFFFFFFF" inset="20,10,10,10"/></VerticalLayout>)"
    R"(</VerticalLayout></Window>)";

// The handlers live as long as the scene's process.
std::shared_ptr<CFollowBaseHandler>& Handler() {
  // Assigning a new handler here releases the file's hold on the previous one, so only one scene's
  // handler is kept at a time.
  static std::shared_ptr<CFollowBaseHandler> handler;
  return handler;
}

// The frame is returned already created, so its controls can be looked up at once. The title is
// the scene's name.
SceneFrame* OpenFrame(const char* title) {
  auto* frame = new SceneFrame(kLayout);
  frame->Create(nullptr, title, kOverlapped, 0, 60, 40, 800, 560);
  return frame;
}

// The cast is unchecked: kLayout must keep a container named LyText. The frame has to be created
// first, since the layout's controls are searched by name.
CContainerUI* TextArea(SceneFrame* frame) { return static_cast<CContainerUI*>(frame->pm.FindControl("LyText")); }

// The calls build on each other: the handler needs its container before the title and sentences,
// and all the sentences before the run begins.
void ShowEssay(SceneFrame* frame) {
  auto essay = std::make_shared<CFollowEssayHander>();
  Handler() = essay;
  essay->SetShowTranslation(true);
  essay->Attach(TextArea(frame));
  essay->SetTitle("Unit 3  My School Day");
  // The texts come in pairs that make three paragraphs: the first of a pair starts with two
  // spaces, the second ends with a carriage return.
  const char* sentences[][2] = {
      {"  I get up at six thirty every morning. ", "我每天早上六点半起床。"},
      {"After breakfast, I walk to school with my friend Tom.\r", "早饭后，我和朋友汤姆步行去学校。"},
      {"  Our first class is English. ", "我们的第一节课是英语。"},
      {"We read a story and act it out in groups.\r", "我们读一个故事并分组表演。"},
      {"  In the afternoon we play basketball. ", "下午我们打篮球。"},
      {"I go home at five and do my homework.\r", "我五点回家做作业。"},
  };
  int id = 1;
  // IDs count from 1 in the order of the array, and each sentence is given a length of 3000.
  for (const auto& s : sentences) essay->AddSentence(id++, "", s[0], s[1], 3000);
  essay->BeginRun(nullptr, false);
  // The argument is a sentence ID, not an index: 2 is the sentence that starts with "After
  // breakfast".
  essay->SelectSentence(2);
  // The score names no sentence, so the selection has to be made before it.
  essay->ShowScore(86, nullptr, nullptr);
}

void ShowDialogue(SceneFrame* frame) {
  auto dialogue = std::make_shared<CFollowDialogueHandler>();
  Handler() = dialogue;
  dialogue->SetShowTranslation(true);
  dialogue->Attach(TextArea(frame));
  dialogue->SetTitle("Unit 5  At the Shop");
  // Each line is role, text and translation. The roles alternate and one of them is in Chinese, so
  // names in both scripts are seen.
  const char* lines[][3] = {
      {"Amy", "Good morning. Can I help you?", "早上好。需要帮忙吗？"},
      {"李雷", "Yes, I'd like a T-shirt for my brother.", "是的，我想给我弟弟买件T恤。"},
      {"Amy", "What colour does he like?", "他喜欢什么颜色？"},
      {"李雷", "He likes blue. How much is this one?", "他喜欢蓝色。这件多少钱？"},
      {"Amy", "It's forty yuan.", "四十元。"},
      {"李雷", "OK, I'll take it. Thank you.", "好的，我买了。谢谢。"},
  };
  int id = 1;
  for (const auto& l : lines) dialogue->AddSentence(id++, l[0], l[1], l[2], 2500);
  // The tail belongs after the last sentence, so it is added once the loop is done and before the
  // run begins.
  dialogue->AppendTail();
  dialogue->BeginRun(nullptr, false);
  // ID 3 is Amy's question about the colour, which leaves lines both above and below the selected
  // one.
  dialogue->SelectSentence(3);
}

// One sentence without a translation is enough here, as only the count-down is of interest.
void ShowCountDown(SceneFrame* frame) {
  auto essay = std::make_shared<CFollowEssayHander>();
  Handler() = essay;
  // The mode is chosen before the handler is attached and the run begins, so the count-down starts
  // in it.
  essay->CountPopup().SetMode(0);
  essay->Attach(TextArea(frame));
  essay->SetTitle("Unit 3  My School Day");
  essay->AddSentence(1, "", "I get up at six thirty every morning.", "", 3000);
  // The count-down of a recording: the shot catches a picture as it zooms.
  essay->BeginRun(nullptr, true);
}

// The practice page on a database copy of its own with a six-sentence prose text. With `run`
// the page starts its steps (no model audio or prompt here, so the first sentence goes straight
// to its recording); otherwise it is staged mid-text: two sentences read, the third current with
// its score badge.
class ScenePracticePage : public CFollowItemFrameWnd {
 public:
  // The request is taken by value and moved into the base. The flag tells OnWindowInit whether to
  // run the page or to stage it.
  ScenePracticePage(FollowItemRequest r, bool run)
      : CFollowItemFrameWnd(std::move(r), JobServices(), SceneHomeworkTime(), WindowOpeners()), run_(run) {}

 protected:
  // Reports success without opening a recorder, so the page carries on as if it were recording on
  // a machine with no microphone.
  bool StartRecorder(const CString&) override { return true; }
  void StopRecorder() override {}
  // Empty, so the base page's own handling of a finished text does not run in the scene.
  void CompleteText() override {}
  // Only the running scene uses the base initialisation. The staged one returns without it, so
  // everything it shows has to be set below.
  void OnWindowInit(TNotifyUI& msg) override {
    if (run_) {
      CFollowItemFrameWnd::OnWindowInit(msg);
      return;
    }
    Handler()->BeginRun(nullptr, false);
    const double scores[] = {1.8, 1.5};
    // Gives the first two sentences a score, as if they had been read. Both values stay below the
    // Score_max of 2 in the Word rows.
    for (int i = 0; i < 2; ++i) Sentences()[static_cast<std::size_t>(i)]->Score.Score = scores[i];
    // SetCurrent is given the index and SelectSentence the item ID of the same sentence. Index 2
    // is the third sentence, item 103, and the two calls must agree.
    Scoring().SetCurrent(2);
    Handler()->SelectSentence(Sentences()[2]->ItemID);
    Handler()->ShowScore(86, nullptr, nullptr);
    // The buttons and the tip are set by hand to the replay state, since no step of the page has
    // run to set them.
    ShowButtons(kReplayBtn);
    SetTip("录音回放", "Follow\\Gif_RecordReplaying.gif");
  }

 private:
  bool run_;
};

// Builds the text that the practice, study, tab, list and result scenes start from. The Paper row
// ties text number 7001 to PaperID 5, the ResourceDetail row lists it under the same number, and
// the Word rows hang on PaperID 5 and SecID 9.
bool PreparePracticeData() {
  if (!PrepareSceneDatabase()) return false;
  CBaseOpr::execSql("insert into Paper (PaperID, Publish_no, Paper_mc) values (5, '7001', 'Unit 3  My School Day')");
  CBaseOpr::execSql(
      "insert into ResourceDetail (ResID, PaperPubNo, Type, PaperName, FollowType) "
      "values ('R1', '7001', '9', 'Unit 3  My School Day', 1)");
  // Every second sentence but the last ends in a paragraph break, so the six make three
  // paragraphs.
  const char* sentences[] = {
      "  I get up at six thirty every morning. ", "After breakfast, I walk to school with my friend Tom.</p><p>",
      "  Our first class is English. ",           "We read a story and act it out in groups.</p><p>",
      "  In the afternoon we play basketball. ",  "I go home at five and do my homework.",
  };
  // The item IDs run from 101 to 106. The staged pages, the translations and the result rows name
  // these numbers directly.
  int id = 101;
  double begin = 0;
  for (const char* text : sentences) {
    CString sql;
    // The text is put between quotes in the SQL as it is, so it must hold no single quote. A text
    // that has one belongs in execSqlWithTexts, as in AddUnitRows.
    sql.Format("insert into Word (ItemID, Publishid, PaperID, SecID, Score_max, Content, AudioFilename, BeginTime, "
               "EndTime, Role) values (%d, 'W%d', 5, 9, 2, '%s', 'text.mp3', %.1f, %.1f, '')",
               id, id, text, begin, begin + 2.5);
    CBaseOpr::execSql(sql.GetString());
    ++id;
    // Each sentence lasts 2.5 seconds with a pause of 0.5 after it: the first is at 0 to 2.5, the
    // third at 6 to 8.5 and the last at 15 to 17.5.
    begin += 3;
  }
  CConfigTable::SetValueNow("User", "FollowType", "1");
  return true;
}

void ShowPractice(const std::string& scene, const std::function<void(HWND)>& whenShown) {
  // Without the data no window is opened and whenShown is not called.
  if (!PreparePracticeData()) return;
  FollowItemRequest r;
  r.textId = "7001";
  r.homeworkId = "0";
  // Only the recording scene lets the page run its steps. The plain practice scene gets the staged
  // page.
  auto* page = new ScenePracticePage(r, scene == "follow-practice-record");
  page->Create(nullptr, CFollowItemFrameWnd::WindowTitle().GetString(), kOverlapped, 0, 60, 40, 1000, 680);
  whenShown(page->GetHWND());
}

// The study page on the same database copy. "follow-study": the whole-text view mid-play with
// the translations on and the third sentence marked; "follow-study-each": the each-sentence view
// with the first row scored and the second recording (its count-down running);
// "follow-study-dialogue": a dialogue, which opens in the each-sentence view.
class SceneStudyPage : public CFollowFrameWnd {
 public:
  // The scene name is kept by value, because the delayed work in OnWindowInit reads it after the
  // caller has returned.
  SceneStudyPage(const MainWndMsgParam& r, std::string scene)
      : CFollowFrameWnd(r, JobServices(), SceneHomeworkTime(), WindowOpeners()), scene_(std::move(scene)) {}

 protected:
  // Claims that recording has begun, which lets the second sentence's recording show with no
  // microphone in use.
  bool StartRecorder(const CString&) override { return true; }
  void StopRecorder() override {}
  void OnWindowInit(TNotifyUI& msg) override {
    // Unlike the practice page, this one is initialised fully in every scene, and the staging is
    // laid over the result.
    CFollowFrameWnd::OnWindowInit(msg);
    CPaintManagerUI& pm = PaintManager();
    if (scene_ == "follow-study") {
      // The option's look and the text's translations are set separately, so both calls are needed
      // for them to agree.
      if (auto* option = dynamic_cast<COptionUI*>(pm.FindControl("OpTranslate"))) option->Selected(true);
      Content()->ShowTranslations(true);
      Content()->BeginRun(nullptr, false);
      // Item 103 is the third sentence. It runs from 6 to 8.5 seconds, which fits the 00:07 shown
      // in the time label below.
      Content()->SelectSentence(103);
      // Nothing is really playing, so the play and pause buttons are swapped by hand.
      if (CControlUI* c = pm.FindControl("BtnPlay")) c->SetVisible(false);
      if (CControlUI* c = pm.FindControl("BtnPause")) c->SetVisible(true);
      if (auto* bar = dynamic_cast<CProgressUI*>(pm.FindControl("PrgPositionChanged"))) bar->SetValue(4200);
      if (CControlUI* c = pm.FindControl("LabTipText")) c->SetText("原文音频试听中");
      // The total of 00:18 is the last sentence's end, 17.5 seconds, rounded up.
      if (CControlUI* c = pm.FindControl("LabTimeChanged")) c->SetText("00:07/00:18");
      return;
    }
    if (scene_ == "follow-study-each") {
      // Selecting the option marks the button, and the click passed to Notify makes the page act
      // on it. The dialogue scene skips this step, as it opens in this view by itself.
      if (auto* option = dynamic_cast<COptionUI*>(pm.FindControl("OpEach"))) option->Selected(true);
      TNotifyUI click;
      click.sType = "click";
      click.pSender = pm.FindControl("OpEach");
      Notify(click);
    }
    HWND self = GetHWND();
    // The scoring waits 400 ms so that the window can finish opening first. The callback holds a
    // bare pointer to the page, so the page must still exist when it runs.
    CMessageWindow::PostDelayed(self, 400, [this] {
      HistoryScoreRow row;
      row.ItemID = 101;
      // The two scores agree on the scale ShowResult uses, where the engine's value is multiplied
      // by 20: 4.6 gives 92.
      row.Score = 92;
      row.EngineScore = 4.6;
      // The words as the engine marked them: one read poorly, one fairly.
      row.WordList = scene_ == "follow-study-dialogue"
                         ? "Excuse\x01" "90\x02me\x01" "85\x02how\x01" "88\x02much\x01" "55\x02is\x01" "92\x02"
                           "this\x01" "90\x02T-shirt\x01" "74"
                         : "I\x01" "95\x02get\x01" "90\x02up\x01" "88\x02at\x01" "92\x02six\x01" "52\x02"
                           "thirty\x01" "71\x02every\x01" "93\x02morning\x01" "96";
      // The score is first stored with the sentence and then shown on its row. Only after that
      // does the next sentence start recording, so the finished row and the active row are seen
      // together.
      Practise().SetSentenceScore(row);
      Practise().ShowSentenceScore(101, row);
      Practise().StartRecordAndScore(102);
    });
  }

 private:
  std::string scene_;
};

// Turns the plain text into one member of a group, then adds translations or swaps in the
// dialogue. These changes come before the page is created, which then finds them in place.
void ShowStudy(const std::string& scene, const std::function<void(HWND)>& whenShown) {
  if (!PreparePracticeData()) return;
  // The text is one of a unit's group: its reading paper (read once, 86 points) beside it.
  CBaseOpr::execSql("update ResourceDetail set ParentID='G1' where PaperPubNo='7001'");
  // G1 is the group's own row. Text 7001 and the reading paper 7000 both name it as their
  // ParentID, and that is what makes them siblings.
  CBaseOpr::execSql("insert into ResourceDetail (ResID, PaperPubNo, Type, PaperName) values ('R1', 'G1', '1', "
                    "'Unit 3  My School Day')");
  CBaseOpr::execSql("insert into ResourceDetail (ResID, PaperPubNo, Type, PaperName, ParentID, CompleteRate, AvgPoint) "
                    "values ('R1', '7000', '4', 'Unit 3  Reading', 'G1', 100, 86.4)");
  // Only items 101 to 103 get a translation. The other three rows are left as they were inserted.
  CBaseOpr::execSql("update Word set Translate='我每天早上六点半起床。' where ItemID=101");
  CBaseOpr::execSql("update Word set Translate='早饭后，我和朋友汤姆步行去上学。' where ItemID=102");
  CBaseOpr::execSql("update Word set Translate='我们的第一节课是英语。' where ItemID=103");
  if (scene == "follow-study-dialogue") {
    // FollowType 2 marks the text as a dialogue, where PreparePracticeData wrote 1 for prose.
    CBaseOpr::execSql("update ResourceDetail set FollowType=2, PaperName='Unit 4  At the Shop' where PaperPubNo='7001'");
    const char* roles[] = {"Amy", "Shopkeeper", "Amy", "Shopkeeper", "Amy", "Shopkeeper"};
    const char* lines[] = {"Excuse me, how much is this T-shirt?", "It is forty yuan.",
                           "Can I try it on?", "Sure. The fitting room is over there.",
                           "It fits well. I will take it.", "Here is your change. Thank you!"};
    // Rewrites role and text of the six existing rows, with index 0 going to item 101 and index 5
    // to item 106. Their times are kept. The lines avoid single quotes because they are formatted
    // into the SQL.
    for (int i = 0; i < 6; ++i) {
      CString sql;
      sql.Format("update Word set Role='%s', Content='%s' where ItemID=%d", roles[i], lines[i], 101 + i);
      CBaseOpr::execSql(sql.GetString());
    }
  }
  MainWndMsgParam r;
  r.id = "7001";
  r.name = "0";
  auto* page = new SceneStudyPage(r, scene);
  page->Create(nullptr, CFollowFrameWnd::WindowTitle().GetString(), kOverlapped, 0, 60, 40, 1000, 680);
  whenShown(page->GetHWND());
}

// The follow tab of the main window: the module page with its column tabs and the units of the
// chosen column, filled by the tab's controller from the scene's database copy.
void AddUnitRows() {
  // The rows cover the states a list can show: finished with a high, a middle and a low average
  // (92, 78 and 64), begun at 40 percent, new, and not practised.
  const struct {
    const char* pub;
    const char* unit;
    int order;
    double complete, avg;
    int isNew;
  } texts[] = {{"7011", "Unit 1  My name's Gina.", 1, 100, 92, 0}, {"7012", "Unit 1  My name's Gina.", 2, 100, 78, 0},
               {"7021", "Unit 2  This is my sister.", 3, 100, 64, 0}, {"7022", "Unit 2  This is my sister.", 4, 40, 0, 0},
               {"7031", "Unit 3  Is this your pencil?", 5, 0, 0, 1}, {"7041", "Unit 4  Where's my schoolbag?", 6, 0, 0, 0}};
  for (const auto& t : texts) {
    // Odd order numbers become dialogues and even ones prose: 7011 with order 1 gets FollowType 2,
    // and 7012 with order 2 gets FollowType 1.
    const bool dialogue = t.order % 2 == 1;
    // The values are bound to the question marks in order, so the apostrophes in the unit names
    // need no escaping. The average is passed twice, once for AvgPoint and once for Point, which
    // is out of the fixed TotalPoint of 100.
    CBaseOpr::execSqlWithTexts(
        "insert into ResourceDetail (ResID, PaperPubNo, Type, [Column], PaperName, UnitName, Introduction, FollowType, "
        "Hide, Show, [Order], CompleteRate, AvgPoint, Point, TotalPoint, IsNew) values ('R1', ?, '9', '七年级上', ?, ?, "
        "?, ?, 0, 1, ?, ?, ?, ?, 100, ?)",
        {t.pub, dialogue ? "1a 听力与对话" : "2d 课文朗读", t.unit,
         dialogue ? "听录音，跟读对话，注意连读和语调。" : "朗读短文，模仿原音的节奏和停顿。", dialogue ? "2" : "1",
         std::to_string(t.order), std::to_string(t.complete), std::to_string(t.avg), std::to_string(t.avg),
         std::to_string(t.isNew)});
  }
}

const char* const kTabLayout =
    R"(<Window size="860,560"><VerticalLayout bkcolor="#FFF4F6F9" inset="24,16,24,16" name="Page" /></Window>)";

// Builds the tab from the outside in: frame, module page, column tabs, controller. Each stage
// looks up controls by name that the stage before it has added.
void ShowTab(const std::function<void(HWND)>& whenShown) {
  if (!PreparePracticeData()) return;
  AddUnitRows();
  ResourceRow record;
  // The current user record carries the same ResID, R1, as the rows written by AddUnitRows and
  // PreparePracticeData.
  record.ResID = "R1";
  SceneRows().SetCurrentUserInfo(record);
  auto* frame = new SceneFrame(kTabLayout);
  frame->Create(nullptr, "follow-tab", kOverlapped, 0, 60, 40, 860, 560);
  auto* page = static_cast<CContainerUI*>(frame->pm.FindControl("Page"));
  // The title, the column tabs and the list are looked up only after the module page has been
  // added to the frame.
  page->Add(new CCommonControlUI("Follow"));
  if (CControlUI* title = frame->pm.FindControl("Content_Title")) title->SetText("课文跟读");
  auto* tabs = static_cast<CContainerUI*>(frame->pm.FindControl("FloatSortItems"));
  COptionUI* chosen = nullptr;
  if (tabs != nullptr) {
    tabs->SetFixedHeight(36);
    // Each tab is 96 wide and starts 108 after the one before, leaving a gap of 12: the first
    // takes 0 to 96, the second 108 to 204.
    int x = 0;
    for (const char* column : {"七年级上", "七年级下"}) {
      auto* option = new COptionUI;
      tabs->Add(option);
      option->SetAttribute("float", "true");
      CString pos;
      pos.Format("%d,0,%d,32", x, x + 96);
      option->SetAttribute("pos", pos.GetString());
      option->SetAttribute("group", "FollowColumns");
      option->SetAttribute("textcolor", "#FF666666");
      option->SetAttribute("selectedtextcolor", "#FFFFFFFF");
      option->SetAttribute("selectedbkcolor", "#FF00B860");
      option->SetAttribute("borderround", "16,16");
      option->SetText(column);
      // The first column is the chosen one. It is also the column AddUnitRows fills, while the
      // second has no rows.
      if (chosen == nullptr) chosen = option;
      x += 108;
    }
  }
  // The layout is brought up to date with the added page and tabs before the controller starts
  // work on them.
  frame->pm.LayoutNow();
  // Static, so it outlives this function and can serve the open window. It is built on the first
  // call only and stays bound to that call's frame.
  static auto* controller = new CFollowWndController(&frame->pm, SceneRows());
  if (chosen != nullptr) {
    chosen->Selected(true);
    // The choice is handed to the controller directly, under the column name that the rows carry.
    TNotifyUI select;
    select.sType = "selectchanged";
    select.pSender = chosen;
    controller->Notify("七年级上", 0, select);
  }
  // The rows as tall as they are (the main window's page sizes its list so).
  if (auto* list = static_cast<CContainerUI*>(frame->pm.FindControl("Follow_List"))) {
    // The height is 56 for each item, so six items would make 336. This comes after the
    // controller's notification, since the count is taken from the filled list.
    list->SetFixedHeight(list->GetCount() * 56);
  }
  whenShown(frame->GetHWND());
}

// The unit list of Unit 1 and Unit 2 texts: complete with score and stars, started, new, not
// practised.
void ShowList(const std::function<void(HWND)>& whenShown) {
  if (!PreparePracticeData()) return;
  AddUnitRows();
  // Moves three texts into Unit 1, which then has five: three finished, one begun at 40 percent
  // and one new. Only 7041 stays outside, in Unit 4.
  CBaseOpr::execSqlWithTexts("update ResourceDetail set UnitName=? where PaperPubNo in ('7021', '7022', '7031')",
                             {"Unit 1  My name's Gina."});
  // Opened by the number of one text, 7011, which belongs to the enlarged Unit 1.
  auto* list = new CFollowListFrame("7011", "0", JobServices(), WindowOpeners());
  list->Create(nullptr, CFollowListFrame::WindowTitle().GetString(), kOverlapped, 0, 60, 40, 800, 560);
  whenShown(list->GetHWND());
}

// The result page of the six-sentence text: four sentences scored 5, 4, 3 and 0, one word of the
// third read poorly, the standard score shown.
void ShowResult(const std::function<void(HWND)>& whenShown) {
  if (!PreparePracticeData()) return;
  // The setting is changed before the page is built, as the page is given this same configuration.
  SceneConfig().clientSettings.Update([](ClientSettingValues& v) { v.show_standard_score = true; });
  // PreparePracticeData does not name AvgPoint in its insert, so the text is given a definite 0
  // here.
  CBaseOpr::execSql("update ResourceDetail set AvgPoint=0 where PaperPubNo='7001'");
  const struct {
    int item;
    double engine, fluency, integrity, accuracy, standard;
    // Each entry is a word, \x01 and its score, with \x02 between entries. The literals are broken
    // after the escapes because a hex escape takes in every hex digit that follows: an unbroken
    // \x02 before "breakfast" would swallow its b.
    const char* words;
  } rows[] = {{101, 5, 4.8, 5, 4.9, 4.6, ""},
              {102, 4, 4.1, 4.4, 3.9, 4.0,
               "After\x01" "85\x02" "breakfast\x01" "90\x02" "I\x01" "88\x02" "walk\x01" "82\x02" "to\x01" "86\x02"
               "school\x01" "80\x02" "with\x01" "84\x02" "my\x01" "90\x02" "friend\x01" "81\x02" "Tom\x01" "88"},
              {103, 3, 3.2, 3.8, 2.9, 3.1,
               "Our\x01" "80\x02" "first\x01" "42\x02" "class\x01" "66\x02" "is\x01" "90\x02" "English\x01" "70"},
              {104, 0, 0, 0, 0, 0, ""}};
  // Only items 101 to 104 get a score row, so the last two sentences of the text stay unscored.
  for (const auto& r : rows) {
    HistoryScoreRow row;
    // PaperID 5 and SecID 9 are those of the Word rows. The three IDs together must name an
    // existing sentence.
    row.PaperID = 5;
    row.SecID = 9;
    row.ItemID = r.item;
    row.EngineScore = r.engine;
    // Turns the engine's value, at most 5, into points out of 100: 5 gives 100, 3 gives 60 and 0
    // stays 0.
    row.Score = r.engine * 20;
    row.Fluency = r.fluency;
    row.Integrity = r.integrity;
    row.Accuracy = r.accuracy;
    row.StandardScore = r.standard;
    row.WordList = r.words;
    row.RecordTime = "2024-05-06 19:42:10";
    CTblOpr::saveItemScore(row, "Follow", false, false);
  }
  // Asks for the same text the score rows were saved for, and names the list window's title as the
  // one to return to.
  FollowResultRequest request;
  request.textId = "7001";
  request.homeworkId = "0";
  request.returnTitle = CFollowListFrame::WindowTitle();
  auto* page = new CFollowResultWnd(request, SceneHomeworkTime(), WindowOpeners(), SceneRows(), JobServices::Tables(),
                                    SceneHomeworkPractice(), SceneConfig(), SceneServices().requests.Transfer());

  page->Create(nullptr, CFollowResultWnd::WindowTitle().GetString(), kOverlapped, 0, 60, 40, 1000, 680);
  whenShown(page->GetHWND());
}

}  // namespace

// True when a program folder could be set up; an empty folder name means failure.
bool PrepareSceneDatabase() {
  return !PrepareSceneProgramFolder("vekfollowscene").empty();
}

const std::vector<std::string>& FollowSceneNames() {
  static const std::vector<std::string> names = {"follow-essay", "follow-dialogue", "follow-countdown",
                                                 "follow-practice", "follow-practice-record",
                                                 "follow-study", "follow-study-each", "follow-study-dialogue",
                                                 "follow-tab", "follow-list", "follow-result"};
  return names;
}

bool ShowFollowScene(const std::string& scene, const std::function<void(HWND)>& whenShown) {
  bool known = false;
  // One match is enough: known is not reset by the names that follow.
  for (const std::string& name : FollowSceneNames()) known |= name == scene;
  if (!known) return false;
  CPaintManagerUI::SetResourcePath(VEK_STAGE_DIR "/Skin");
  // Called only for its effect, before any frame exists. The study page posts its delayed work
  // through this class.
  CMessageWindow::Instance();
  // The client's own controls (the practice rows' count-down ring).
  RegisterOwnControls();
  if (scene == "follow-practice" || scene == "follow-practice-record") {
    ShowPractice(scene, whenShown);
    return true;
  }
  // A prefix test that takes in all three study scenes. Unknown names starting the same way were
  // turned away above.
  if (scene.rfind("follow-study", 0) == 0) {
    ShowStudy(scene, whenShown);
    return true;
  }
  if (scene == "follow-tab") {
    ShowTab(whenShown);
    return true;
  }
  if (scene == "follow-list") {
    ShowList(whenShown);
    return true;
  }
  if (scene == "follow-result") {
    ShowResult(whenShown);
    return true;
  }
  // The remaining scenes share the plain frame. It is laid out before a handler is attached, so
  // the text area already has its size when it is filled.
  SceneFrame* frame = OpenFrame(scene.c_str());
  frame->pm.LayoutNow();
  // The last branch takes whatever is left, at present only the count-down. A new scene name needs
  // its own branch, or it would show the count-down.
  if (scene == "follow-essay") ShowEssay(frame);
  else if (scene == "follow-dialogue") ShowDialogue(frame);
  else ShowCountDown(frame);
  whenShown(frame->GetHWND());
  return true;
}
