/*
 * Puts one homework, classroom or notice window on screen by scene name, filled with made-up data.
 * ShowHomeworkScene checks the name, sets the skin folder and the control factories, prepares the
 * database and the service address, and then picks a builder. The builder stores its rows and
 * scripts the service's replies first, and only then creates the window, which is handed little
 * more than ids, and passes its handle to whenShown. Objects that windows receive by reference
 * live in function statics, because the windows stay open after the builder has returned.
 */
#include "tools/scenes/homework_scenes.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/core/forced_end.h"
#include "client/core/app_paths.h"
#include "client/core/client_settings.h"
#include "client/core/program_config.h"
#include "client/core/frame_state.h"
#include "client/core/homework_time.h"
#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "client/core/vek_global.h"
#include "client/db/base_opr.h"
#include "client/db/resource_tables.h"
#include "client/practice/Word/word_data.h"
#include "client/practice/homework/blackboard_frame.h"
#include "client/practice/homework/classroom_main_frame.h"
#include "client/practice/homework/listen_class_util.h"
#include "client/practice/homework/homework_fail_frame.h"
#include "client/practice/homework/homework_feedback_frame.h"
#include "client/practice/homework/homework_home_page.h"
#include "client/practice/homework/limit_time_tip_frame.h"
#include "client/practice/homework/web_result_wnd.h"
#include "client/server/homework_list_load.h"
#include "client/server/srv_interface.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/own_controls.h"
#include "platform/dui/dui.h"
#include "platform/dui/render.h"
#include "platform/win/clock.h"
#include "platform/win/file.h"
#include "tools/fakeservice/homework_routes.h"
#include "tools/fakeservice/rank_routes.h"
#include "tools/fakeservice/signed_service.h"
#include "tools/paperfixture/common_pages.h"
#include "tools/scenes/follow_scenes.h"
#include "tools/scenes/scene_account.h"
#include "tools/scenes/scene_frame.h"
#include "tools/scenes/scene_loading.h"
#include "tools/scenes/scene_service.h"

using namespace DuiLib;

namespace {

// The scenes' run's dubbing data (no dub open), kept for the pages the scenes leave open.
const DubData& SceneDubs() {
  // A reference to a heap object that is not deleted: no destructor runs at exit while an open
  // page may still refer to it. The other scene stores below follow the same pattern.
  static const DubData& dubs = *new DubData;
  return dubs;
}

// The scenes' word set (a word homework's page lists its parts), for the program's whole run.
WordStructStore& SceneWordSet() {
  // One store for all home pages: ShowWord fills it before its page is created, and the other home
  // pages are handed it without loading anything into it.
  static WordStructStore& words = *new WordStructStore;
  return words;
}

// The scene program's homework use-time keeper, for the program's whole run (nothing is timed).
CHomeworkTime& SceneHomeworkTime() {
  static CHomeworkTime& keeper = *new CHomeworkTime;
  return keeper;
}

// The visible bit is part of this style, so the home pages appear on Create and need no ShowWindow
// call.
constexpr DWORD kOverlapped = 0x10CF0000;   // the factory's visible overlapped window
// Without the visible bit a notice stays hidden after Create. The fail and limit-time scenes call
// ShowWindow themselves, while the feedback scene waits for the window to show.
constexpr DWORD kHiddenPopup = 0x86C80000;  // the factory's pop-up, not yet shown

// A practice window behind the notices.
const char kPracticeLayout[] = R"xml(<Window size="960,630">
  <Font id="0" name="Noto Sans CJK SC" size="16" default="true"/>
  <Font id="1" name="Noto Sans CJK SC" size="14"/>
  <VerticalLayout bkcolor="#FFF4F6FA">
    <HorizontalLayout height="56" bkcolor="#FF00CF69">
      <Label text="听说同步 · Unit 3 Section A" textcolor="#FFFFFFFF" padding="24,0,0,0"/>
    </HorizontalLayout>
    <VerticalLayout inset="40,30,40,30" bkcolor="#FFFFFFFF">
      <Text font="1" textcolor="#FF333333" text="Listen and repeat: I get up at six thirty every morning."/>
    </VerticalLayout>
  </VerticalLayout>
</Window>)xml";

// Deletes itself with its window, so it has to be made with new, and its pointer must not be used
// once the window is destroyed.
class PracticeFrame : public SceneFrame {
 public:
  using SceneFrame::SceneFrame;
  // The last call the window makes on its object; nothing may touch the members after it.
  void OnFinalMessage(HWND) override { delete this; }
};

// The scenes' fake service (and the point service's routes beside it).
fake::HttpServer& Server() { return SceneServer(); }
fake::SignedService& Service() { return SceneService(); }

// The pages and notices get a homework's id rather than the item, so the row has to be saved
// before the window is created.
void Store(const tag_HomeworkItem& h) { SaveHomeworkList({h}, true, CString()); }

// Common ground for the scenes' rows; each scene overwrites what it needs. The set id is derived
// from the id, so "w1" gets "Sw1", and a scene that spells the set id out has to match that or set
// SetID itself.
tag_HomeworkItem Homework(const char* id, const char* module) {
  tag_HomeworkItem h;
  h.HomeworkID = id;
  h.SetID = CString("S") + id;
  h.FirstColumnID = module;
  h.Type = 1;
  h.Operation = 2;
  h.End = 1767254400;  // 2026-01-01 16:00 UTC+8
  // Where a scene sets these two rates they are fractions (0.6 and 0.35 in ShowNormal), so -1
  // cannot be mistaken for a real one.
  h.PassLine = -1;
  h.DifficultyRate = -1;
  return h;
}

// The scenes' window factory: the loading window answers at once. The homework windows are handed
// openers over it; the helpers of other folders they call reach it installed.
SceneLoadingFrames& SceneFrames() {
  // The openers are given this object's address, so it is a static and stays valid after the scene
  // function has returned.
  static SceneLoadingFrames frames;
  return frames;
}
WindowOpeners SceneOpeners() { return WindowOpeners(&SceneFrames()); }

// The homework pages' services: no signed request is sent; the rank requests go to the scenes'
// service, the base of the scenes' configuration.
JobServices PageServices() {
  // Only the configuration is filled in; the other members keep their defaults.
  JobServices services;
  services.requests.config = &SceneConfig();
  return services;
}

// False means the scene's database could not be made; the configuration is then left as it was and
// no scene that needs data is built.
bool PrepareHomeworkData() {
  if (!PrepareSceneDatabase()) return false;
  CMessageWindow::Instance();
  // Has to be set before a page is created, since the page's requests take their base address from
  // this configuration.
  SceneConfig().requestBase.Set(Service().BaseUrl().c_str());
  return true;
}

// A handed-in listening test of two sections with its score, stars, rank and teacher's message.
void ShowNormal(const std::function<void(HWND)>& whenShown) {
  // Both settings are in place before the page exists, as are the two rank routes below.
  SceneConfig().clientSettings.Update([](ClientSettingValues& v) {
    v.homework_show_rank = 1;
    v.homework_rank_rate = 80;
  });
  fake::AddRankRoutes(Server(), R"({"code":0,"data":[]})");
  fake::AddSubmitRankRoute(Server(), R"({"code":0,"data":{"rank":3}})");
  // The publish number 'Sn1' is the set id Homework("n1", ...) derives, and the page is opened
  // with the same text. Change one and the other two have to follow.
  CBaseOpr::execSql("insert into Paper (PaperID, Publish_no, Paper_mc) values (81, 'Sn1', 'Unit 3')");
  // PaperID 81 ties the sections to the paper. Their maxima, 10 and 20, add up to the homework's
  // TotalPoint of 30; the titles are passed apart from the statement, one for each question mark.
  CBaseOpr::execSqlWithTexts("insert into Section (SecID, PaperID, Sec_mc, Score_max, Sec_order) values "
                             "(811, 81, ?, 10, 1), (812, 81, ?, 20, 2)",
                             {"第一部分  听对话选择", "第二部分  朗读短文"});
  // One item for each section, with the section's full maximum, so the item, section and homework
  // totals agree.
  CBaseOpr::execSql("insert into Item (ItemID, PaperID, SecID, PublishID, Item_mc, Category, Score_max) values "
                    "(8111, 81, 811, 'a1', 'subitem', 'choose', 10), (8121, 81, 812, 'b1', 'subitem', "
                    "'read_chapter', 20)");
  tag_HomeworkItem h = Homework("n1", "1");
  h.Name = "Unit 3 听说作业 A";
  h.FirstColumnName = "模拟考试";
  h.Remark = "先听两遍再作答, 朗读时注意语调。";
  h.PassLine = 0.6;
  h.DifficultyRate = 0.35;
  h.Status = 1;
  h.Complete = 100;
  // The figures belong together: 25.8 of 30 is 0.86, which is the AvgPoint of 86 and lies above
  // the pass line of 0.6.
  h.Point = 25.8;
  h.TotalPoint = 30;
  h.AvgPoint = 86;
  h.UseTime = 754;
  h.LastUseTime = 754;
  Store(h);
  auto* page = new CHomeworkHomePageFrame("n1", "Sn1", false, PageServices(), SceneDubs(), SceneWordSet(), SceneOpeners());
  page->Create(nullptr, ProductTexts::PageTitle("-作业-首页").GetString(), kOverlapped, 0, 60, 40, 960, 630);
  whenShown(page->GetHWND());
}

// A word homework: its parts are the kinds of questions of its word set, each with its number of
// words; the ring shows the completion of the pass under way.
void ShowWord(const std::function<void(HWND)>& whenShown) {
  tag_HomeworkItem h = Homework("w1", "127");
  h.Name = "Unit 1 单词作业";
  h.FirstColumnName = "单词";
  h.Complete = 0;
  Store(h);
  std::string words, questions;
  const char* const names[] = {"apple", "banana", "orange", "water"};
  const struct {
    int type;
    const char* name;
  } kinds[] = {{19, "英汉互译"}, {17, "单词跟读"}, {18, "听音拼写"}};
  // Words get the ids 101 to 104, and the questions below refer to them by the same 101 + w. The
  // comma goes before every word but the first.
  for (int w = 0; w < 4; ++w) {
    words += std::string(w ? "," : "") + "{\"id\":" + std::to_string(101 + w) + ",\"content\":\"" + names[w] + "\"}";
  }
  // Counts across all kinds, not within one: three kinds of four words give the ids 1 to 12, and
  // the second kind starts at 5.
  int id = 0;
  for (const auto& k : kinds) {
    for (int w = 0; w < 4; ++w) {
      // The test reads the old value and the increment makes the new id. On the first question id
      // is 0, so no comma is written and the id becomes 1; from then on a comma comes first.
      if (id++ > 0) questions += ",";
      questions += "{\"id\":" + std::to_string(id) + ",\"word_id\":" +
                   std::to_string(101 + w) + ",\"question_type\":" + std::to_string(k.type) + ",\"type_name\":\"" +
                   k.name + "\"}";
    }
  }
  WordStructStore& store = SceneWordSet();
  // Filed under "w1", the id of the homework stored above and of the page opened below.
  store.LoadHomeworkStruct(("{\"word\":[" + words + "],\"word_question\":[" + questions + "]}").c_str(), "w1");
  // Two passes are loaded: the first is three quarters complete, the second is an empty list with
  // its default values. The word structure goes in before the scores.
  auto first = std::make_shared<QuesScoreList>();
  first->complete_rate = 0.75;
  store.LoadHomeworkScores({first, std::make_shared<QuesScoreList>()});
  auto* page = new CHomeworkHomePageFrame("w1", h.SetID, false, PageServices(), SceneDubs(), SceneWordSet(), SceneOpeners());
  page->Create(nullptr, ProductTexts::PageTitle("-作业-首页").GetString(), kOverlapped, 0, 60, 40, 960, 630);
  whenShown(page->GetHWND());
}

// An essay homework as the homework list stores it (its essay's link unnamed): the row is named by
// the homework.
void ShowEssay(const std::function<void(HWND)>& whenShown) {
  tag_HomeworkItem h = Homework("e1", "12");
  h.Type = 2;
  h.Name = "作文作业 My Best Friend";
  h.FirstColumnName = "作文";
  // Only the essay's id is given here; the name on show comes from the homework's own Name.
  h.EssayID = "8101";
  h.TotalPoint = 100;
  Store(h);
  auto* page = new CHomeworkHomePageFrame("e1", h.SetID, false, PageServices(), SceneDubs(), SceneWordSet(), SceneOpeners());
  page->Create(nullptr, ProductTexts::PageTitle("-作业-首页").GetString(), kOverlapped, 0, 60, 40, 960, 630);
  whenShown(page->GetHWND());
}

// A holiday homework: week 1 with a handed-in child and one at 100 % not handed in, week 2 under
// way, week 3 locked (its plan start has not come and week 2 is unfinished).
void ShowHoliday(const std::function<void(HWND)>& whenShown) {
  // The service may be asked long after this function has returned, so the routes live for the
  // whole run.
  static auto* routes = new fake::HomeworkRoutes(Service());
  // The clock the plan starts are measured against: a start of 0 has passed at 1000, while week
  // 3's 99999 is still ahead.
  routes->SetServerTime(1000);
  // The holiday homework itself, added without a parent. Its 45 % is repeated in the row stored
  // below, so both sources tell the same.
  routes->Add({1, "data",
               R"({"id":"h1","set_id":"0","name":"寒假英语听说作业","first_column_id":"112","first_column_name":"假期作业",)"
               R"("status":0,"complete":45,"operation":2,"end":1767254400})"});
  // Week 1 has two children at 100 % that differ only in status, 1 for the one handed in and 0 for
  // the other.
  const struct {
    const char* id;
    int week;
    int status;
    double complete;
    const char* name;
    long long begin;
  } children[] = {
      {"c11", 1, 1, 100, "Unit 1 听对话", 0},      {"c12", 1, 0, 100, "Unit 1 朗读短文", 0},
      {"c21", 2, 0, 40, "Unit 2 情景问答", 0},
      {"c31", 3, 0, 0, "Unit 3 听对话", 99999},
  };
  // Runs on across the weeks instead of starting again in each: c11 gets 1, c21 gets 3 and c31
  // gets 4.
  int order = 0;
  for (const auto& c : children) {
    // snprintf cuts off what does not fit, which would leave broken JSON, so longer names or more
    // fields need a look at this size. A Chinese character takes three bytes here.
    char json[640];
    // The id is used twice, so "c11" also yields the set id "Sc11"; %g writes 100 without
    // decimals.
    std::snprintf(json, sizeof json,
                  R"({"id":"%s","set_id":"S%s","name":"%s","first_column_id":"1","status":%d,"complete":%g,)"
                  R"("week":%d,"order":%d,"plan_begin":%lld,"plan_type":"听说","avg_point":88,"point":26.4,)"
                  R"("total_point":30,"use_time":300,"operation":2,"end":1767254400})",
                  c.id, c.id, c.name, c.status, c.complete, c.week, ++order, c.begin);
    // The last value names the parent, which hangs the child under "h1".
    routes->Add({1, "data", json, "h1"});
  }
  tag_HomeworkItem h = Homework("h1", "112");
  h.Type = 0;
  h.Name = "寒假英语听说作业";
  h.FirstColumnName = "假期作业";
  h.Complete = 45;
  Store(h);
  auto* page = new CHomeworkHomePageFrame("h1", "0", false, PageServices(), SceneDubs(), SceneWordSet(), SceneOpeners());
  page->Create(nullptr, ProductTexts::PageTitle("-作业-首页").GetString(), kOverlapped, 0, 60, 40, 960, 630);
  whenShown(page->GetHWND());
}

// A wrong-question homework of three sets: one corrected with its score, two still to do.
void ShowWrongbook(const std::function<void(HWND)>& whenShown) {
  // The reply ties scores to sets by entity id. e1 has a score of 8 out of 10, e2 is listed
  // without a score, and e3 is not mentioned at all, so only the first set counts as corrected.
  Service().Script(
      "m/homework/info",
      {fake::ServiceReply::Ok(R"({"score":[{"entity_id":"e1","order":1,"timestamp":1,"client_time":1,"real_score":8,)"
                              R"("standard_score":0,"detail":"","audio":"","detail_file":""}],"entity_info":[)"
                              R"({"entity_foreign_id":"e1","total_point":10,"order_count":1},)"
                              R"({"entity_foreign_id":"e2","total_point":10,"order_count":2}]})")});
  tag_HomeworkItem h = Homework("m1", "103");
  h.Name = "第三单元错题订正";
  h.FirstColumnName = "错题订正";
  // Replaces the derived "Sm1"; the page below is opened with the same "W1".
  h.SetID = "W1";
  h.ResID = "R1";
  h.Complete = 30;
  // Each set holds a single question whose real_id is the entity id used in the reply above: ws1
  // has e1, ws2 has e2 and ws3 has e3.
  h.Structs =
      R"([{"set_id":"ws1","set_name":"Set 1","group_name":"听对话, 选择正确答案","zip_url":"http://cdn.example/ws1.zip",)"
      R"("contents":[{"real_id":"e1","entity_type":"5","read_type":1}]},)"
      R"({"set_id":"ws2","set_name":"Set 2","group_name":"朗读句子","zip_url":"http://cdn.example/ws2.zip",)"
      R"("contents":[{"real_id":"e2","entity_type":"5","read_type":2}]},)"
      R"({"set_id":"ws3","set_name":"Set 3","group_name":"情景问答","zip_url":"http://cdn.example/ws3.zip",)"
      R"("contents":[{"real_id":"e3","entity_type":"5","read_type":3}]}])";
  Store(h);
  auto* page = new CHomeworkHomePageFrame("m1", "W1", false, PageServices(), SceneDubs(), SceneWordSet(), SceneOpeners());
  page->Create(nullptr, ProductTexts::PageTitle("-作业-首页").GetString(), kOverlapped, 0, 60, 40, 960, 630);
  whenShown(page->GetHWND());
}

// Reports the practice window through whenShown as well as returning it. A notice scene therefore
// calls whenShown twice, first with this owner and then with the notice, and the callback has to
// cope with both.
HWND ShowPractice(const std::function<void(HWND)>& whenShown) {
  auto* practice = new PracticeFrame(kPracticeLayout);
  HWND owner = practice->Create(nullptr, ProductTexts::PageTitle("-听说同步").GetString(), WS_POPUP | WS_VISIBLE, 0,
                                80, 60, 960, 630);
  whenShown(owner);
  return owner;
}

// The blackboard over a lesson: the lesson's picture with a few pen strokes and the pen pop-up
// open above its button.
void ShowBlackboard(const std::function<void(HWND)>& whenShown) {
  // Built here rather than through ShowPractice because the frame's paint manager is needed for
  // the picture, and whenShown is to get the board alone.
  auto* practice = new PracticeFrame(kPracticeLayout);
  HWND owner = practice->Create(nullptr, ProductTexts::PageTitle("-听说课堂").GetString(), WS_POPUP | WS_VISIBLE, 0,
                                80, 60, 960, 630);
  // Static, so the delayed clean-up, which captures nothing, can still use the name after this
  // function has returned.
  static const std::string picture = "/tmp/vek-scene-blackboard.png";
  CCairoRenderer lesson;
  // Draws the lesson off screen into a file the board takes as its background. The frame has to be
  // created first, and the file written before the board is given its path.
  practice->pm.PaintTo(lesson);
  lesson.WritePng(picture);
  auto* board = new CBlackboardFrame(picture.c_str());
  HWND window = board->Create(owner, "黑板", WS_POPUP | WS_VISIBLE, 0, 80, 60, 960, 630);
  auto at = [](int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); };
  // Points in the board's client coordinates. The second stroke ends on its starting point,
  // 600,300, and so closes into a loop.
  const std::vector<std::vector<POINT>> strokes = {
      {{120, 200}, {180, 180}, {260, 176}, {340, 190}, {420, 210}},   // under the sentence
      {{600, 300}, {640, 260}, {700, 250}, {760, 270}, {790, 320}, {760, 370}, {700, 390}, {640, 380}, {600, 300}},
  };
  // Drives the board with the messages a real mouse would cause. SendMessage returns once the
  // message is handled, so each stroke is finished before the next begins.
  for (const auto& stroke : strokes) {
    ::SendMessage(window, WM_LBUTTONDOWN, 0, at(stroke.front().x, stroke.front().y));
    // The first point is sent again as a move, which changes nothing in the line and keeps the
    // loop simple.
    for (const POINT& p : stroke) ::SendMessage(window, WM_MOUSEMOVE, 0, at(p.x, p.y));
    ::SendMessage(window, WM_LBUTTONUP, 0, at(stroke.back().x, stroke.back().y));
  }
  board->ShowPenPopup();
  // The picture is read when the window first paints; removed once it was.
  CMessageWindow::PostDelayed(nullptr, 500, [] { std::remove(picture.c_str()); });
  whenShown(window);
}

// A lesson of the classroom resumed at its second section's first page: the page list with a
// section folded, pages shown before in grey.
void ShowClassroom(const std::function<void(HWND)>& whenShown) {
  // The publish number '8102' is also the number given to the lesson window and the folder its
  // page files are written to; the three have to agree.
  CBaseOpr::execSqlWithTexts(
      "insert into ResourceDetail (ResID, PaperPubNo, Type, [Column], PaperName, [Order], Hide, Lock, Show) "
      "values ('r1', '8102', '108', '八年级上', ?, 1, 0, 0, 1)",
      {"Unit 2  My Family"});
  // The window gets this record by reference and outlives the function, so the record must too.
  static ListenClassState& classroom = *new ListenClassState;  // the scene's classroom record: no page left
  auto* lesson = new CClassroomMainFrame(
      "8102", [] { ForcedEnd::ForceCloseProgram(); }, SceneConfigServices(), SceneOpeners(), classroom);
  struct Page {
    const char* id;
    const char* parent;
    const char* caption;
    bool complete;
  };
  // Listed in display order, with each section ahead of its pages, because a page is added by
  // naming its parent's id. An empty parent marks a section. Only s1 and its two pages are marked
  // complete.
  const Page pages[] = {{"s1", "", "Warm-up 热身", true},      {"s1p1", "s1", "Look and say", true},
               {"s1p2", "s1", "Listen and number", true}, {"s2", "", "Presentation 新授", false},
               {"s2p1", "s2", "Family words", false},       {"s2p2", "s2", "Dialogue: My family", false},
               {"s2p3", "s2", "Role play 角色扮演", false},  {"s3", "", "Practice 练习", false},
               {"s3p1", "s3", "Read aloud", false},         {"s4", "", "Summary 小结", false}};
  // Each page's file where the lesson window loads it: the lesson's folder of the content folder
  // (the folder's text joined to the lesson's number as the window joins them).
  const std::string chapter = std::string(SceneConfig().Get().dataFolder.GetString()) + "8102/html/pc-class/chapter_1/";
  // The path ends in a slash, so the file names below are appended as they are. The files are
  // written before ShowPage opens one of them.
  win::CreateDirectories(chapter);
  for (const Page& p : pages) {
    // The script defines its functions empty: a call to one of these names from outside the page
    // finds something to run, and it does nothing.
    win::WriteFileBytes(chapter + p.id + ".html",
                        std::string("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>body{margin:0;padding:36px 56px;"
                                    "background:#F4FBFA;font-family:\"DejaVu Sans\",\"Noto Sans CJK SC\",sans-serif}"
                                    "h1{color:#1F7F75}li{font-size:22px;line-height:2}</style></head><body><h1>") +
                            p.caption +
                            "</h1><ul><li>father  父亲</li><li>mother  母亲</li><li>sister  姐妹</li>"
                            "<li>This is my family.</li></ul><script>function buttonDisplay(n){}function classFull(){}"
                            "function classQuit(){}function setWin(){}function nextHide(){}</script></body></html>");
  }
  for (const auto& p : pages) {
    auto node = std::make_shared<ClassPageNode>();
    node->id = p.id;
    node->caption = p.caption;
    // The bare file name, matching what was written into the chapter folder above.
    node->html = CString(p.id) + ".html";
    node->complete = p.complete;
    lesson->AddPage(node, p.parent);
  }
  HWND window = lesson->Create(nullptr, ProductTexts::PageTitle("-听说课堂").GetString(), WS_POPUP | WS_VISIBLE, 0,
                               40, 30, 1200, 760);
  // The nodes have to be added and the window created before a section can be folded or a page
  // shown by id.
  lesson->ExpandPage("s1", false);
  lesson->ShowPage("s2p1");
  // Index 4 is s2p1, counted from 0 over all rows of the table above, the two folded pages of s1
  // included. If the table changes, this number has to change with it. Without the list control
  // nothing is selected.
  if (auto* list = static_cast<CListUI*>(lesson->PaintManager().FindControl("LstPages"))) list->SelectItem(4, false);
  whenShown(window);
}

// A read-aloud task's result page: the score with its four parts, the passage with each word in the
// colour of its score, the recording's name.
void ShowClassroomResult(const std::function<void(HWND)>& whenShown) {
  const std::string common = std::string(SceneConfig().Get().dataFolder.GetString()) + "/common";
  win::CreateDirectories(common);
  // Without its page file the result window has nothing to load, so the scene ends here: whenShown
  // is not called, although ShowHomeworkScene still returns true.
  if (!win::WriteFileBytes(common + "/pc-class-result-index.html", paperfix::kClassResultPage)) return;
  ClassSpeakingTask task;
  task.task.category = "read_chapter";
  task.task.wavPath = AppPaths::GetAppDirectory() + "\\userdata\\record\\t1_20261220093000.wav";
  task.audioName = "t1.mp3";
  // The words below follow this passage one by one, 13 in all. "I" occurs twice with scores of its
  // own, 4.8 and 4.7, so position matters and not just the word.
  task.content = "I get up at six o'clock. Then I have breakfast with my family.";
  const struct {
    const char* word;
    const char* score;
  } words[] = {{"I", "4.8"},  {"get", "4.5"},   {"up", "4.6"},       {"at", "3.2"}, {"six", "2.1"},
               {"o'clock", "3.9"}, {"Then", "4.4"}, {"I", "4.7"}, {"have", "4.2"}, {"breakfast", "2.6"},
               {"with", "4.1"}, {"my", "4.9"},    {"family", "3.5"}};
  std::string body;
  // The XML travels inside a JSON string, so its quotes need a backslash in the text itself: the
  // first entry reads <word content=\"I\" total_score=\"4.8\"/>. The raw strings below carry the
  // same backslashes as written.
  for (const auto& w : words) body += std::string("<word content=\\\"") + w.word + "\\\" total_score=\\\"" + w.score + "\\\"/>";
  const std::string reply =
      R"({"id":"","task":"resultmark","sender":"RidiruVI","content":{"msgcode":"0","msgstr":"","resultfs":"4.1",)"
      R"("resultxml":"<?xml version=\"1.0\"?><xml_result><read_chapter version=\"7.1\"><rec_paper>)"
      R"(<read_chapter total_score=\"4.1\" integrity_score=\"4.9\" accuracy_score=\"3.9\" fluency_score=\"4.2\")"
      R"( standard_score=\"3.8\"><sentence>)" +
      body + R"(</sentence></read_chapter></rec_paper></read_chapter></xml_result>"}})";
  // The reply goes through the lesson window's own judging, so the scripts shown are the ones it
  // derives from such a reply, not ones written by hand.
  const ClassTaskOutcome outcome =
      CClassroomMainFrame::JudgeResult(reply.c_str(), task, "8102", SceneConfigServices().scores);
  // Gets the same data folder under which the result page was written above.
  auto* result = new CWebResultWnd(outcome.scripts, SceneConfig().Get().dataFolder);
  HWND window = result->Create(nullptr, CWebResultWnd::Title().c_str(), Blackboard::kPopupStyle, 0, 80, 60, 760, 520);
  whenShown(window);
}

}  // namespace

// Serves both as the public list and as the check in ShowHomeworkScene. A name added here also
// needs a branch there, or it ends up in the last else and shows the limit-time tip.
const std::vector<std::string>& HomeworkSceneNames() {
  static const std::vector<std::string> names = {"homework-home", "homework-home-holiday", "homework-home-wrongbook",
                                                 "homework-home-word", "homework-home-essay",
                                                 "homework-fail", "homework-feedback", "limit-time-tip",
                                                 "blackboard", "classroom", "classroom-result"};
  return names;
}

// False means an unknown name and nothing else. True does not promise a window: it is also
// returned when the data could not be prepared.
bool ShowHomeworkScene(const std::string& scene, const std::function<void(HWND)>& whenShown) {
  bool known = false;
  for (const std::string& name : HomeworkSceneNames()) known |= name == scene;
  if (!known) return false;
  // Set before any window is built, since layouts and pictures are looked up under this folder.
  CPaintManagerUI::SetResourcePath(VEK_STAGE_DIR "/Skin");
  RegisterOwnControls();
  // Has to come after RegisterOwnControls, which would put the browser control back; the two
  // classroom scenes call it again for just that reason.
  SetOwnControlFactory("Cef", nullptr);  // the question pages' host is not reached from here
  // Handled before the data is prepared, as the board needs neither the database nor the service.
  if (scene == "blackboard") {
    ShowBlackboard(whenShown);
    return true;
  }
  if (!PrepareHomeworkData()) return true;
  if (scene == "classroom") {
    RegisterOwnControls();  // the lesson's page is a browser control
    ShowClassroom(whenShown);
    return true;
  }
  if (scene == "classroom-result") {
    RegisterOwnControls();  // the result page is a browser control
    ShowClassroomResult(whenShown);
    return true;
  }
  if (scene == "homework-home") {
    ShowNormal(whenShown);
  } else if (scene == "homework-home-holiday") {
    ShowHoliday(whenShown);
  } else if (scene == "homework-home-wrongbook") {
    ShowWrongbook(whenShown);
  } else if (scene == "homework-home-word") {
    ShowWord(whenShown);
  } else if (scene == "homework-home-essay") {
    ShowEssay(whenShown);
  } else if (scene == "homework-fail") {
    HWND owner = ShowPractice(whenShown);
    // Takes default services, not PageServices, so the scenes' configuration is not handed to this
    // notice.
    auto* notice = new CHomeworkFailFrame(0.6, JobServices(), SceneHomeworkTime(), SceneOpeners());
    notice->SetHomeworkId("f1");
    RECT rc{};
    ::GetWindowRect(owner, &rc);
    // Covers the owner exactly. The rectangle holds edges, not sizes: an owner at 80,60 of 960 by
    // 630 has its right edge at 1040, and 1040 - 80 gives the width back.
    notice->Create(owner, ProductTexts::ShortName().GetString(), kHiddenPopup, 0, rc.left, rc.top, rc.right - rc.left,
                   rc.bottom - rc.top);
    notice->ShowWindow(true, true);
    whenShown(notice->GetHWND());
  } else if (scene == "homework-feedback") {
    SceneConfig().clientSettings.Update([](ClientSettingValues& v) {
      v.homework_show_rank = 1;
      v.homework_rank_rate = 80;
    });
    tag_HomeworkItem h = Homework("g1", "5");
    h.Complete = 100;
    h.AvgPoint = 92;
    Store(h);
    // Opened right after the homework was: the handler asks the point service for the rank (3).
    fake::AddSubmitRankRoute(Server(), R"({"code":0,"data":{"rank":3}})");
    // Set before the feedback window is made, so that it finds the homework marked as just opened.
    FrameState::homeworkLaunched = true;
    HWND owner = ShowPractice(whenShown);
    auto* feedback = new CHomeworkFeedbackFrame(0, owner, SceneOpeners(), PageServices().requests);
    // The homework to report on is set before Create, and no ShowWindow follows: the window
    // appears by its own doing.
    feedback->SetPendingShow("g1", 3000);
    RECT rc{};
    ::GetWindowRect(owner, &rc);
    feedback->Create(owner, ProductTexts::ShortName().GetString(), kHiddenPopup, 0, rc.left, rc.top, rc.right - rc.left,
                     rc.bottom - rc.top);
    const HWND window = feedback->GetHWND();
    // Reported once it shows.
    static std::function<void()> waitShown;
    // Looks every 20 ms whether the window is visible and reports it once. It is a static because
    // the posted calls run after this function has returned and reach it by name; window and
    // whenShown are copied in for the same reason.
    waitShown = [window, whenShown] {
      if (::IsWindowVisible(window)) {
        whenShown(window);
      } else {
        CMessageWindow::PostDelayed(nullptr, 20, [] { waitShown(); });
      }
    };
    // Posted, not called, so the first look comes from the message loop, when the window has had a
    // chance to handle its own messages.
    CMessageWindow::Post(nullptr, [] { waitShown(); });
  } else {
    // The remaining name, "limit-time-tip". The tip is given only the id, so the limit reaches it
    // through the stored row.
    tag_HomeworkItem h = Homework("t1", "1");
    h.LimitTime = 1800;
    Store(h);
    HWND owner = ShowPractice(whenShown);
    auto* tip = new CLimitTimeTipFrame("t1");
    RECT rc{};
    ::GetWindowRect(owner, &rc);
    // The size is written out here and equals the one ShowPractice gives the owner; a change there
    // has to be repeated here.
    tip->Create(owner, ProductTexts::ShortName().GetString(), kHiddenPopup, 0, rc.left, rc.top, 960, 630);
    tip->ShowWindow(true, true);
    whenShown(tip->GetHWND());
  }
  return true;
}
