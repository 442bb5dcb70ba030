#include "tools/scenes/main_scenes.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "client/core/app_paths.h"
#include "client/core/program_config.h"
#include "client/core/homework_time.h"
#include "client/core/log.h"
#include "client/core/paper_downloads.h"
#include "client/core/product_texts.h"
#include "client/core/reference_lists.h"
#include "client/core/run_state.h"
#include "client/core/study_context.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/base_opr.h"
#include "client/db/user_tables.h"
#include "client/db/resource_rows.h"
#include "client/db/vek_global_db.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/mainframe/page_controllers.h"
#include "client/mainframe/startup_frame_wnd.h"
#include "client/ui/frame_makers.h"
#include "client/practice/Write/write_shared_data_holder.h"
#include "client/practice/Word/word_data.h"
#include "client/practice/homework/listen_class_util.h"
#include "client/practice/homework/listen_class_wnd_controller.h"
#include "client/practice/listen/listen_wnd_controller.h"
#include "client/practice/study/item_select_frame.h"
#include "client/practice/study/skill_advance_controller.h"
#include "client/practice/study/study_center_controller.h"
#include "client/practice/study/study_center_handler.h"
#include "client/practice/study/study_info_frames.h"
#include "client/practice/wrongbook/wrongbook_wnd_controller.h"
#include "tests/client/server/testutil/signed_requests.h"
#include "client/server/curl_ex.h"
#include "client/server/srv_interface.h"
#include "client/server/user_account.h"
#include "client/ui/common_control_ui.h"
#include "client/ui/float_layout_ui.h"
#include "client/wordbook/new_notebook_wnd_controller.h"
#include "platform/dui/dui.h"
#include "platform/http/http_client.h"
#include "platform/win/file.h"
#include "tools/fakeservice/http_server.h"
#include "tools/fakeservice/mistake_routes.h"
#include "tools/fakeservice/signed_service.h"
#include "tools/fakeservice/word_routes.h"
#include "tools/scenes/scene_account.h"
#include "tools/scenes/scene_loading.h"
#include "tools/scenes/scene_service.h"

using namespace DuiLib;

namespace {

// The scene program's feeds of the main window, for the program's whole run.
MainFrameFeeds& SceneFeeds() {
  static MainFrameFeeds& feeds = []() -> MainFrameFeeds& {
    auto* made = new MainFrameFeeds;
    return *made;
  }();
  return feeds;
}

// The scene program's reference lists (the identity page's periods and grades), read from the
// scene's program folder, for the program's whole run.
ReferenceLists& SceneReferenceLists() {
  static ReferenceLists& lists = *new ReferenceLists;
  return lists;
}

// The scene program's running paper downloads (the classroom tab's lesson in progress), for the
// program's whole run.
PaperDownloads& SceneDownloads() {
  static PaperDownloads& downloads = *new PaperDownloads;
  return downloads;
}

// The scene program's registry of frame makers, which its main window and pages make their
// frames from, for the program's whole run.
FrameMakers& SceneMakers() {
  static FrameMakers& makers = *new FrameMakers;
  return makers;
}

// The scene program's registry of page controller makers, which its main window makes and
// recognises its pages' controllers from, for the program's whole run; the main window's own pages
// are registered in it as the client's start-up does.
ControllerMakers& SceneControllerMakers() {
  static ControllerMakers& makers = *[] {
    auto* made = new ControllerMakers;
    RegisterMainWindowControllers(*made);
    return made;
  }();
  return makers;
}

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
  win::CreateDirectories(dir + "/Log");
  SetLogFolder(dir + "/Log");
  CBaseOpr::SetAppDirectoryForTest(dir);
  AppPaths::SetAppDirectoryForTest(dir.c_str());
  VekGlobal::InitCore();
  SceneReferenceLists().GetPeriodInfo();
  return true;
}

// What a student of a textbook resource has on the home page: the recommended modules, a few
// papers of the resource and the study news. The service is a loopback fake that lives as long as
// the scene; the rows go into the scene's own database copy.
constexpr char kResId[] = "R1";

// Stand-ins of the service's web package that the home page shows: the banner (its slides come
// from the client's script; with none it shows its own), the forecast ranking and the study
// growth summary.
const char kBannerPage[] = R"(<!doctype html><html><head><meta charset="utf-8"><style>
html,body{margin:0;height:100%;overflow:hidden;font-family:'Noto Sans CJK SC',sans-serif}
.slide{height:100%;box-sizing:border-box;padding:36px 48px;color:#fff;border-radius:8px;
background:linear-gradient(120deg,#00b860,#3cc9a0 60%,#7fd8f0)}
h1{margin:0 0 12px;font-size:30px} p{margin:0;font-size:16px;opacity:.9}
img{width:100%;height:100%;object-fit:cover;border-radius:8px}</style></head>
<body><div id="box" style="height:100%"><div class="slide"><h1>期中听说冲刺</h1><p>每天 15 分钟，跟读、听力、口语表达同步练习</p></div></div>
<script>function cppSetBanner(ms, slides) { if (!slides.length) return;
  var box = document.getElementById('box'), i = 0;
  function show() { box.innerHTML = '<img src="' + slides[i][0] + '">'; i = (i + 1) % slides.length; }
  show(); setInterval(show, ms); }</script></body></html>)";

const char kForecastPage[] = R"(<!doctype html><html><head><meta charset="utf-8"><style>
html,body{margin:0;font-family:'Noto Sans CJK SC',sans-serif;color:#333;background:#fff}
h2{font-size:15px;margin:0;padding:12px 16px 8px} ol{margin:0;padding:0 16px;list-style:none}
li{display:flex;justify-content:space-between;font-size:13px;padding:7px 0;border-bottom:1px solid #f0f0f0}
b{color:#00b860}</style></head><body><h2>本班听说排行</h2><ol>
<li><span>1 王小雨</span><b>96.5</b></li><li><span>2 陈思远</span><b>94.0</b></li>
<li><span>3 李小明</span><b>92.0</b></li><li><span>4 赵一鸣</span><b>89.5</b></li></ol></body></html>)";

const char kGrowthPage[] = R"(<!doctype html><html><head><meta charset="utf-8"><style>
html,body{margin:0;font-family:'Noto Sans CJK SC',sans-serif;color:#333;background:#fff}
h2{font-size:15px;margin:0;padding:12px 16px 8px} .row{display:flex;padding:4px 16px;gap:12px}
.cell{flex:1;background:#f3f5f8;border-radius:6px;padding:10px 12px;font-size:12px;color:#666}
.cell b{display:block;font-size:22px;color:#00b860;margin-top:4px}</style></head><body><h2>本周学习</h2>
<div class="row"><div class="cell">练习次数<b>12</b></div><div class="cell">练习时长<b>95 分钟</b></div>
<div class="cell">平均得分<b>88.5</b></div></div></body></html>)";

void WriteWebPages() {
  const std::string data = std::string(AppPaths::GetAppDirectory().GetString()) + "/data";
  win::CreateDirectories(data + "/common");
  win::WriteFileBytes(data + "/common/pc-banner.html", kBannerPage);
  win::WriteFileBytes(data + "/common/pc-index-forecast-rank.html", kForecastPage);
  win::WriteFileBytes(data + "/common/pc-index-study.html", kGrowthPage);
  SceneConfig().Update([&data](ProgramConfig& c) { c.dataFolder = data.c_str(); });
}

// The study centre's catalogue: two volumes of one series, the chosen one's units and modules,
// the grades with their mock-test and special-training columns.
void ScriptStudyCentre(fake::SignedService& service) {
  using fake::ServiceReply;
  service.Script("g/set/unit-list",
                 {ServiceReply::Ok(R"({"data":[{"unit_id":41,"unit_name":"Unit 1  Where did you go on vacation?",)"
                                   R"("unit_set_complete":100,"unit_score_average":88},)"
                                   R"({"unit_id":42,"unit_name":"Unit 2  How often do you exercise?","unit_set_complete":45},)"
                                   R"({"unit_id":43,"unit_name":"Unit 3  I'm more outgoing than my sister.",)"
                                   R"("unit_set_complete":0}]})")});
  service.Script("g/set/unit-info",
                 {ServiceReply::Ok(R"({"data":{"unit_id":42,"unit_name":"Unit 2  How often do you exercise?",)"
                                   R"("unit_set_complete":45}})")});
  service.Script("g/set/module-list",
                 {ServiceReply::Ok(R"({"data":[{"module_id":127,"module_name":"单词","module_set_complete":100,)"
                                   R"("module_score_average":92,"module_set_infos":[{"set_ids":["w42"]}]},)"
                                   R"({"module_id":159,"module_name":"课文","module_set_complete":60,)"
                                   R"("module_set_infos":[{"set_ids":["t42"]}]},)"
                                   R"({"module_id":5,"module_name":"听说","module_tag":"新","module_set_complete":0,)"
                                   R"("module_set_infos":[{"set_ids":["l42"]}]},)"
                                   R"({"module_id":8,"module_name":"作文","module_set_complete":20,)"
                                   R"("module_set_infos":[{"set_ids":["e42"]}]}]})")});
  service.Script("g/set/column-v2",
                 {ServiceReply::Ok(R"({"data":[{"column_id":1,"column_name":"听说模拟考试","column_set_complete_count":3,)"
                                   R"("column_set_count":12,"column_score_average":76},)"
                                   R"({"column_id":88,"column_name":"听力专项模拟","column_set_complete_count":1,)"
                                   R"("column_set_count":8,"column_score_average":64},)"
                                   R"({"column_id":5,"column_name":"听力训练","column_set_complete_count":2,)"
                                   R"("column_set_count":10,"column_score_average":58}]})")});
  service.Script("m/set/column", {ServiceReply::Ok(R"({"column":[]})")});
  CStudyContext* context = &SceneFeeds().study;
  for (int id : {21, 22}) {
    BookItem book;
    book.id = id;
    book.name = "人教版";
    book.display_name = id == 21 ? "八年级上册" : "八年级下册";
    book.resource_id = id == 21 ? "B21" : "B22";
    context->AddOrReplaceBook(book);
  }
  for (int id : {8, 9}) {
    GradeItem grade;
    grade.id = id;
    grade.name = id == 8 ? "八年级" : "九年级";
    grade.resource_id = id == 8 ? "G8" : "G9";
    grade.is_graduate = id == 9 ? 1 : 0;
    context->AddGrade(grade);
  }
  const std::string student = "20001";  // the scenes' session's account, whose settings these are
  CUserUtil::SetCurrentBook(21, student);
  CUserUtil::SetCurrentUnit(21, 42, student);
  CStudyInfoItemFrame::RegisterMaker(SceneMakers());
  static WordListStore& words = *new WordListStore;  // the scenes' unit word list
  static WriteSharedData& shared = *new WriteSharedData;  // the scenes' shared read-write record
  static ListenClassState& classroom = *new ListenClassState;  // the scenes' classroom record: no lesson begun
  RegisterStudyCenterController(SceneControllerMakers(), SceneFeeds(), words, shared, classroom);
  CItemSelectFrame::RegisterMaker(SceneMakers());
}

// The student's wrongbook: four listening and speaking mistakes to correct (one corrected), two
// reading-writing ones; each item's question page from the teacher site on loopback.
void ScriptWrongbook(fake::SignedService& service) {
  static auto* mistakes = new fake::MistakeRoutes(service);
  const struct {
    const char* id;
    const char* type;
    int status;
    int readType;
    const char* date;
  } items[] = {{"501", "朗读短文", 0, 3, "2026-12-18"},
               {"502", "听后选择", 0, 1, "2026-12-16"},
               {"503", "情景问答", 0, 2, "2026-12-11"},
               {"504", "听后回答", 1, 2, "2026-12-02"}};
  for (const auto& m : items) {
    mistakes->Add({1, m.status,
                   std::string(R"({"id":)") + m.id + R"(,"update_time":")" + m.date +
                       R"( 19:20:00","entity_type":"5","question_type":")" + m.type +
                       R"(","read_type":)" + std::to_string(m.readType) + R"(,"struct":{"set_id":"S)" + m.id +
                       R"(","set_name":"八年级上 Unit 4","contents":[{"real_id":"E)" + m.id + R"(","min_unit":1}]}})"});
  }
  mistakes->Add({2, 0, R"({"id":601,"type":2,"is_chapter":1,"update_time":"2026-12-15 08:00:00","question_type":"阅读理解"})"});
  mistakes->Add({4, 0, R"({"id":602,"type":4,"update_time":"2026-12-12 08:00:00","question_type":"书面表达"})"});
  fake::HttpServer& pages = SceneServer();
  auto page = [](const fake::Request& r) {
    const std::string id = r.Query("id") + r.Query("question_id") + r.Query("composition_id");
    const char* text = id == "E501"   ? "Read the passage aloud: Last Sunday, my family and I went to the park."
                       : id == "E502" ? "1. What is the weather like today?  A. Sunny  B. Rainy  C. Windy"
                       : id == "E503" ? "Question: Where will Tom meet his friends this afternoon?"
                                      : "Listen and answer: How does Lucy go to school every day?";
    fake::Reply reply = fake::Reply::Text(200, std::string(R"(<!doctype html><html><head><meta charset="utf-8"><style>)"
                                              R"(body{font-family:'Noto Sans CJK SC',sans-serif;margin:10px 16px;)"
                                              R"(color:#333;font-size:15px;background:#F9FAFB}</style></head><body>)") +
                                      text + "</body></html>");
    reply.contentType = "text/html; charset=utf-8";
    return reply;
  };
  pages.AddRoute("GET", "/dist/pc-entity.html", page);
  pages.AddRoute("GET", "/src/pc-entity.html", page);
  const CString pagesBase = pages.BaseUrl().c_str();
  SceneConfig().Update([&pagesBase](ProgramConfig& c) {
    c.hosts.teacherTestHost = pagesBase;
    c.hosts.teacherHost = pagesBase;
  });
}

// The scene's loopback service (made by FillHomeData).
fake::SignedService* g_homeService = nullptr;
fake::SignedService* HomeService() { return g_homeService; }

void FillHomeData() {
  static auto* server = new fake::HttpServer;
  server->UseTls();  // the client reaches the service over TLS: it trusts the fake's certificate
  if (!server->Start()) return;
  HttpClient::SetCaFile(server->CertificateFile());
  static auto* service = new fake::SignedService(*server);
  g_homeService = service;
  service->Script("m/resource/home",
                  {fake::ServiceReply::Ok(R"({"advertisement":[],"recommend_column":[{"id":"127"},{"id":"159"},)"
                                          R"({"id":"5"},{"id":"104"},{"id":"8"}],"predict_available":1})")});
  service->Script("m/info/list",
                  {fake::ServiceReply::Ok(R"({"total_count":4,"info":[)"
                                          R"({"id":"1","title":"期中听说考试备考指南","description":"考前两周的跟读、听力和口语安排",)"
                                          R"("create":"2026-03-02","wechat_url":"https://vek.cn/i/1"},)"
                                          R"({"id":"2","title":"朗读短文：如何读出连读和弱读","wechat_url":"https://vek.cn/i/2"},)"
                                          R"({"id":"3","title":"本周听力练习安排","wechat_url":"https://vek.cn/i/3"},)"
                                          R"({"id":"4","title":"口语表达：看图说话的三个步骤","wechat_url":"https://vek.cn/i/4"}]})")});
  ScriptStudyCentre(*service);
  ScriptWrongbook(*service);
  service->Script("m/dub/list",
                  {fake::ServiceReply::Ok(R"({"total_count":3,"dub":[{"id":701,"name":"Zootopia: Try Everything","duration":65000,)"
                                          R"("score":{"complete_rate":100,"avg_point":92}},)"
                                          R"({"id":702,"name":"Coco: Remember Me","duration":48000},)"
                                          R"({"id":703,"name":"Frozen: Let It Go","duration":72000}]})")});
  const CString predict = service->BaseUrl().c_str();  // the run's predicted score's hosts
  SceneConfig().Update(
      [&predict](ProgramConfig& c) { c.hosts.predictScoreTestHost = c.hosts.predictScoreHost = predict; });
  SceneConfig().requestBase.Set(service->BaseUrl().c_str());
  WriteWebPages();

  const struct {
    const char* id;
    const char* name;
    int order;
  } modules[] = {{"127", "单词", 1}, {"159", "课文", 2}, {"5", "听说", 3}, {"104", "听力", 4}, {"8", "作文", 5}};
  for (const auto& m : modules) {
    CBaseOpr::execSqlWithTexts(
        "insert into setcolumn (L1_id, L1_name, L2_id, L2_name, [Order], Text, ResID) values ('1', '同步', ?, ?, ?, '', ?)",
        {m.id, m.name, std::to_string(m.order), kResId});
  }
  const struct {
    const char* no;
    const char* name;
    const char* point;
    const char* rate;
    const char* isNew;
  } papers[] = {{"9108", "八年级上 Unit 4 听说练习", "0", "0", "1"},
                {"9107", "八年级上 Unit 3 听说练习", "0", "60", "0"},
                {"9106", "八年级上 Unit 2 听说练习", "86", "100", "0"},
                {"9105", "八年级上 Unit 1 听说练习", "92", "100", "0"},
                {"9104", "期中模拟 听说考试（一）", "0", "0", "0"}};
  for (const auto& p : papers) {
    CBaseOpr::execSqlWithTexts(
        "insert into ResourceDetail (ResID, PaperPubNo, Type, [Column], PaperName, Point, TotalPoint, AvgPoint, "
        "CompleteRate, IsPaperNew, [Order], Hide, Lock, Show) values (?, ?, '1', '1', ?, ?, 100, ?, ?, ?, 0, 0, 0, 1)",
        {kResId, p.no, p.name, p.point, p.point, p.rate, p.isNew});
  }
}

// A module tab as the home page's module entry opens it, 900 ms after the main window: its
// controller and page, two column tabs, the first chosen 300 ms later; then the number of the
// module's rows is reported.
struct ModuleTab {
  const char* module;
  const char* title;
  const char* type;
  const char* report;
  void (*registerController)();
};

void OpenModuleTab(CMainFrameWnd* frame, const ModuleTab& tab) {
  static CMainFrameWnd* tabFrame = nullptr;
  static ModuleTab shown{};
  tabFrame = frame;
  shown = tab;
  ::SetTimer(nullptr, 0, 900, [](HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    shown.registerController();
    tabFrame->Pages().CreateController(shown.module, "");
    CPaintManagerUI& pm = tabFrame->PaintManager();
    auto* container = static_cast<CContainerUI*>(pm.FindControl("SortOption"));
    if (container == nullptr) return;
    container->RemoveAll();
    container->Add(new CCommonControlUI(shown.module));
    if (CControlUI* title = pm.FindControl("Content_Title")) title->SetText(shown.title);
    CControlUI* items = pm.FindControl("FloatSortItems");
    auto* bar = items != nullptr ? static_cast<CFloatLayoutUI*>(items->GetInterface("FloatLayout")) : nullptr;
    if (bar == nullptr) return;
    const std::string prefix = std::string(shown.module) + "_Tab_L0";
    bar->AddItem(false, "八年级上", (prefix + "0").c_str(), shown.module);
    bar->AddItem(false, "八年级下", (prefix + "1").c_str(), shown.module);
    // The first column chosen once the page is built.
    ::SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR later, DWORD) {
      ::KillTimer(nullptr, later);
      const std::string first = std::string(shown.module) + "_Tab_L00";
      auto* option = static_cast<COptionUI*>(tabFrame->PaintManager().FindControl(first.c_str()));
      CWndController* controller = tabFrame->Pages().Current();
      if (option == nullptr || controller == nullptr) return;
      option->Selected(true, false);
      TNotifyUI select;
      select.sType = DUI_MSGTYPE_SELECTCHANGED;
      select.pSender = option;
      controller->OnListItemSelect(CString(option->GetText().c_str()), 0, select);
      const std::string count = std::string("select count(*) from ResourceDetail where Type = '") + shown.type + "'";
      std::printf("%s %d\n", shown.report, CBaseOpr::getFirstFieldAsInt(count.c_str()));
      std::fflush(stdout);
    });
  });
}

}  // namespace

const std::vector<std::string>& MainSceneNames() {
  static const std::vector<std::string> names = {"main",     "startup",          "me",           "teacher",
                                                 "identity", "listen-tab",       "listen-class-tab",
                                                 "study-center", "item-select", "study-info-list",
                                                 "study-info-item", "wrongbook-tab", "wrongbook-count", "skill-advance-tab",
                                                 "notebook"};
  return names;
}

bool ShowMainScene(const std::string& scene, const std::function<void(HWND)>& whenShown) {
  const std::vector<std::string>& names = MainSceneNames();
  if (std::find(names.begin(), names.end(), scene) == names.end()) return false;
  CPaintManagerUI::SetResourcePath(VEK_STAGE_DIR "/Skin");
  PrepareProgramFolder();
  if (scene == "startup") {
    auto* frame = new CStartupFrameWnd(nullptr, WindowOpeners(), "");  // the scenes have no window factory
    HWND hwnd = frame->Create(nullptr, ProductTexts::PageTitle("-启动").GetString(),
                              WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 80, 60, 620, 369);
    whenShown(hwnd);
    return hwnd != nullptr;
  }
  // The scene's signed-in session, whose account the main window reads, and its resource rows
  // over it, which the window's services carry.
  static SignedInSessionRecord& session = *new SignedInSessionRecord;  // an ordinary account
  static ResourceRows& rows = *new ResourceRows(&session);
  UserRow user;
  user.Account = "20001";
  user.Name = "李小明";
  session.SetAccount(user);
  FillHomeData();
  ResourceRow record;
  record.ClassName = "3";
  record.ResID = kResId;
  if (scene == "me") {
    // The Me page with a class: the profile and the class block.
    user.Account = "13800000021";
    user.Mail = "xiaoming@vek.cn";
    session.SetAccount(user);
    record.ID = "7001";
    record.ClassID = "C12";
    record.ClassName = "三年二班";
    record.TeacherFirstName = "王";
    record.TeacherGivenName = "芳";
    record.SchoolName = "实验中学";
    record.SchoolLevel = 1;
    record.Grade = "初二";
  }
  rows.SetCurrentUserInfo(record);
  SceneFeeds().homeworkNewCount.store(2);
  // The scenes' window sends its requests, as the start-up's would, to the scene's service with
  // the scene's session.
  static JobServices& services = *new JobServices;
  services.requests.sendRequest = servertest::SignedSendOf(services.requests);
  services.requests.session = &session;
  services.requests.config = &SceneConfig();
  services.requests.network = &SceneNetwork();  // the scenes' network test, up
  services.requests.rows = &rows;
  services.accounts.rows = &rows;
  services.accounts.referenceLists = &SceneReferenceLists();
  services.papers.downloads = &SceneDownloads();
  static const ProgramConfigRecord& config = SceneConfig();  // the defaults
  static CHomeworkTime& homeworkTime = *new CHomeworkTime;  // the scenes' run: nothing is timed
  static RunState& run = *new RunState;  // the scenes' run's flags
  static const TimerConfigRecord& timers = *new TimerConfigRecord;  // the built-in periods
  // No window factory; the openers carry the scene's main window's record, which the window notes
  // itself in, as the run's do.
  static MainWindowRecord& mainRecord = *new MainWindowRecord;
  auto* frame = new CMainFrameWnd(SceneFeeds(), services, WindowOpeners(nullptr, &mainRecord), config, homeworkTime, run,
                                  timers, session, SceneMakers(), SceneControllerMakers());
  HWND hwnd = frame->Create(nullptr, ProductTexts::Name().GetString(),
                            WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 80, 60, 960, 630);
  if (hwnd == nullptr) return false;
  // What the other parts tell it soon after: the homework badge, the message entry, the upload
  // indicator.
  ::PostMessage(hwnd, WM_HOMEWORK_BADGE, 0, 0);
  ::PostMessage(hwnd, WM_MESSAGE_LAYOUT, 0, 1);
  ::PostMessage(hwnd, WM_UPLOAD_STATUS, reinterpret_cast<WPARAM>(new int(2)), 0);
  // The Me and class pages open as a student opens them: after the start-up opened the home tab.
  static HWND mainWindow = nullptr;
  mainWindow = hwnd;
  if (scene == "me" || scene == "teacher") {
    static UINT message = 0;
    static LPARAM argument = 0;
    message = scene == "me" ? WM_OPEN_ME_PAGE : WM_OPEN_TEACHER_PAGE;
    argument = scene == "me" ? 2 : 0;
    ::SetTimer(nullptr, 0, 800, [](HWND, UINT, UINT_PTR id, DWORD) {
      ::KillTimer(nullptr, id);
      ::PostMessage(mainWindow, message, 0, argument);
    });
  }
  if (scene == "identity") frame->Identity().ShowIdentityLayout();  // the school period and grade chooser
  if (scene == "study-info-list" || scene == "study-info-item") {
    // The skill-advance page's article list over the hidden main window, or one article's page
    // (served on loopback: the article window loads only http(s) addresses).
    static std::function<void(HWND)> shown;
    static bool list = false;
    shown = whenShown;
    list = scene == "study-info-list";
    ::SetTimer(nullptr, 0, 900, [](HWND, UINT, UINT_PTR id, DWORD) {
      ::KillTimer(nullptr, id);
      HWND window = nullptr;
      if (list) {
        ::ShowWindow(mainWindow, SW_HIDE);
        auto* frame = new CStudyInfoListFrame(WindowOpeners(), services.requests);
        window = frame->Create(nullptr, ProductTexts::Name().GetString(), 0x10CF0000, 0, 120, 80, 800, 600);
      } else {
        static auto* pages = new fake::HttpServer;
        pages->AddRoute("GET", "/i/1", [](const fake::Request&) {
          fake::Reply page = fake::Reply::Text(200, R"(<!doctype html><html><head><meta charset="utf-8"><style>)"
                                        R"(body{font-family:'Noto Sans CJK SC',sans-serif;margin:32px 64px;color:#333})"
                                        R"(h1{font-size:26px}p{font-size:17px;line-height:1.8}</style></head><body>)"
                                        R"(<h1>期中听说考试备考指南</h1><p>考前两周, 每天安排二十分钟跟读课文, )"
                                        R"(注意连读和弱读; 听力部分先读题再听录音, 抓住关键词。</p></body></html>)");
          page.contentType = "text/html; charset=utf-8";
          return page;
        });
        if (!pages->Start()) return;
        auto* frame = new CStudyInfoItemFrame("期中听说考试备考指南", (pages->BaseUrl() + "/i/1").c_str());
        window = frame->Create(nullptr, ProductTexts::Name().GetString(), 0x10CF0000, 0, 0, 0, 1280, 1024);
      }
      ::SetTimer(nullptr, 0, 1500, [](HWND, UINT, UINT_PTR later, DWORD) {
        ::KillTimer(nullptr, later);
        if (HWND w = ::FindWindow(list ? "StudyInfoListFrame" : "CStudyInfoItemFrame", nullptr)) shown(w);
      });
      (void)window;
    });
    return true;
  }
  if (scene == "item-select") {
    // The selector as "BtnTbBook" opens it, on the unit page of the current volume.
    static std::function<void(HWND)> shown;
    shown = whenShown;
    ::SetTimer(nullptr, 0, 1200, [](HWND, UINT, UINT_PTR id, DWORD) {
      ::KillTimer(nullptr, id);
      auto handler = std::make_shared<CStudyCenterHandler>(mainWindow, SceneFeeds().controllers, SceneFeeds().study,
                                                           WindowOpeners(), JobServices::Requests(), &session);
      handler->SetOwnerName(CStudyCenterController::kName);
      static std::shared_ptr<CStudyCenterHandler> kept;
      kept = handler;
      auto* select = new CItemSelectFrame(handler);
      HWND window = select->Create(mainWindow, ProductTexts::Name().GetString(), 0x10CF0000, 0, 240, 140, 640, 460);
      CControlUI* next = select->PaintManager().FindControl("BtnNext");
      if (next != nullptr) select->PaintManager().SendNotify(next, DUI_MSGTYPE_CLICK);
      ::SetTimer(nullptr, 0, 800, [](HWND, UINT, UINT_PTR later, DWORD) {
        ::KillTimer(nullptr, later);
        if (HWND w = ::FindWindow("ItemSelectFrame", nullptr)) shown(w);
      });
      (void)window;
    });
    return true;
  }
  if (scene == "wrongbook-tab") {
    // The wrongbook tab as its main option opens it, after the start-up opened the home tab.
    // The summary comes back under the loading window: a fresh one, that no close of the home
    // page's jobs reaches, handed to the tab in place of the scene main window's openers (none).
    static SceneLoadingFrames frames;
    static WriteSharedData& shared = *new WriteSharedData;  // the scenes' shared read-write record
    CWrongbookWndController::RegisterMaker(SceneControllerMakers(), SceneFeeds(), shared);
    SceneControllerMakers().Register<CWrongbookWndController>("CWrongbookWndController", [](const ControllerInputs& in) -> CWndController* {
      if (in.run == nullptr) return nullptr;
      return new CWrongbookWndController(in.paintManager, in.typeText == "1",
                                         in.services != nullptr ? *in.services : JobServices(), in.run->mistakesToCorrect,
                                         WindowOpeners(&frames), shared);
    });
    ::SetTimer(nullptr, 0, 800, [](HWND, UINT, UINT_PTR id, DWORD) {
      ::KillTimer(nullptr, id);
      ::PostMessage(mainWindow, WM_MAIN_WRONGBOOK, 0, 0);
    });
  }
  if (scene == "wrongbook-count") {
    // The title bar's wrongbook tab with two mistakes to correct, its "new" marker seen before:
    // the count on its red point.
    CConfigTable::SetValueNow("UIConfig", "WrongbookNew", "1");
    ::SetTimer(nullptr, 0, 800, [](HWND, UINT, UINT_PTR id, DWORD) {
      ::KillTimer(nullptr, id);
      run.mistakesToCorrect.store(2);
      ::PostMessage(mainWindow, WM_WRONGBOOK_BADGES, 0, 0);
    });
  }
  if (scene == "skill-advance-tab") {
    // The skill-advance page with every area switched on: three dubbing works (one complete), the
    // articles of the home data, two of five symbol sets complete.
    ExpandModule modules;
    modules.banner = 0;
    modules.study_plan = 1;
    modules.level_read = 1;
    modules.fun_dub = 1;
    SceneFeeds().study.SetExpandModule(modules);
    for (int i = 1; i <= 5; ++i) {
      CBaseOpr::execSqlWithTexts("insert into ResourceDetail (ResID, PaperPubNo, Type, CompleteRate) values (?, ?, '6', ?)",
                                 {kResId, "Y" + std::to_string(i), i <= 2 ? "100" : "30"});
    }
    RegisterSkillAdvanceController(SceneControllerMakers());
    static CMainFrameWnd* target = nullptr;
    target = frame;
    ::SetTimer(nullptr, 0, 800, [](HWND, UINT, UINT_PTR id, DWORD) {
      ::KillTimer(nullptr, id);
      CControlUI* option = target->PaintManager().FindControl("OpSkillAdvance");
      if (auto* op = option != nullptr ? static_cast<COptionUI*>(option->GetInterface("Option")) : nullptr) {
        op->Selected(true);
      }
    });
  }
  if (scene == "notebook") {
    // The word notebook tab with 13 words of the fake word service (four added a day).
    if (HomeService() == nullptr) return false;
    static auto* words = new fake::WordRoutes(*HomeService());
    for (int unit = 1; unit <= 2; ++unit)
      for (int n = 1; n <= (unit == 1 ? 12 : 1); ++n)
        WordUtil::AddToNotebook(services.requests, 5000 + unit * 100 + n, 1);
    (void)words;
    RegisterNotebookController(SceneControllerMakers());
    static CMainFrameWnd* notebookFrame = nullptr;
    notebookFrame = frame;
    ::SetTimer(nullptr, 0, 900, [](HWND, UINT, UINT_PTR id, DWORD) {
      ::KillTimer(nullptr, id);
      // The tab chosen as a student chooses it.
      if (auto* option = static_cast<COptionUI*>(notebookFrame->PaintManager().FindControl("NewNotebook"))) {
        option->Selected(true);
      }
    });
  }
  if (scene == "listen-tab") {
    // The listening tab with the units of its first column.
    const struct {
      const char* no;
      const char* unit;
      const char* rate;
      const char* point;
    } units[] = {{"7311", "Unit 1  My Day", "100", "92"},
                 {"7321", "Unit 2  Weekend Plans", "60", "0"},
                 {"7331", "Unit 3  School Trip", "0", "0"}};
    int order = 0;
    for (const auto& u : units) {
      CBaseOpr::execSqlWithTexts(
          "insert into ResourceDetail (ResID, PaperPubNo, Type, [Column], PaperName, UnitName, Point, TotalPoint, "
          "AvgPoint, CompleteRate, IsPaperNew, [Order], Hide, Lock, Show) values (?, ?, '5', '八年级上', ?, ?, ?, 100, ?, "
          "?, 0, ?, 0, 0, 1)",
          {kResId, u.no, u.unit, u.unit, u.point, u.point, u.rate, std::to_string(++order)});
    }
    OpenModuleTab(frame, {"Listen", "听说", "5", "listen units", [] { CListenWndController::RegisterMaker(SceneControllerMakers()); }});
  }
  if (scene == "listen-class-tab") {
    // The classroom tab with the lessons of its first column: one being downloaded, one new, one
    // used last, the others with their completion.
    static ListenClassState& classroom = *new ListenClassState;  // the scene's classroom record
    const struct {
      const char* no;
      const char* name;
      const char* isNew;
      const char* paperNew;
      double rate;
    } lessons[] = {{"8101", "Unit 1  Greetings", "0", "0", 100},     {"8102", "Unit 2  My Family", "0", "0", 62.5},
                   {"8103", "Unit 3  At School", "0", "0", 20},      {"8104", "Unit 4  Weekend Fun", "1", "1", 0},
                   {"8105", "Unit 5  Food and Drinks", "0", "0", 0}, {"8106", "Unit 6  A Long Journey Home", "0", "1", 0},
                   {"8107", "Unit 7  Festivals", "1", "1", 0}};
    int order = 0;
    std::filesystem::create_directories(std::string(AppPaths::GetAppDirectory().GetString()) + "/load");
    for (const auto& l : lessons) {
      CBaseOpr::execSqlWithTexts(
          "insert into ResourceDetail (ResID, PaperPubNo, Type, [Column], PaperName, UnitName, CompleteRate, "
          "IsPaperNew, IsNew, [Order], Hide, Lock, Show) values (?, ?, '108', '八年级上', ?, '', 0, ?, ?, ?, 0, 0, 1)",
          {kResId, l.no, l.name, l.paperNew, l.isNew, std::to_string(order++)});
      if (std::string(l.paperNew) == "0") {
        std::ofstream(std::string(AppPaths::GetAppDirectory().GetString()) + "/load/" + l.no + ".zip") << "zip";
      }
      if (l.rate > 0) {
        ClassProgress progress;
        progress.pptId = l.no;
        progress.complete = l.rate;
        classroom.progress[l.no] = progress;
      }
    }
    classroom.lastUsedClass = "8102";
    SceneDownloads().SetPaperDownloadPercent("8105", 42);
    OpenModuleTab(frame, {"ListenClass", "听说课堂", "108", "class lessons",
                          [] { CListenClassWndController::RegisterMaker(SceneControllerMakers(), SceneFeeds(), classroom); }});
  }
  whenShown(hwnd);
  return true;
}
