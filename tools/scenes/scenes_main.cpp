// Scenes for people to look at: kit frames (and a page in a browser control) shown on the
// desktop display, for scripts/screens.sh and for the display benchmark; and the client's
// message frames over a parent window; the start-up window and the main window ("startup",
// "main").
//
//   vek_scenes kit|browser|web|<message scene>|startup|main [--quit-after MS]
//
// "web" is the client's own browser control (layout tag "Cef") showing a local page, or the page
// VEK_SCENE_URL names with the script VEK_SCENE_SCRIPT run in it once loaded.
//
// Prints "painted <ms>" when the desktop first drew the frame and "loaded <ms>" when the
// browser's page has loaded (milliseconds since the process started), then runs until its
// windows are closed or the time is up.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "client/ui/bridge_render.h"
#include "client/ui/cef_browser_ui.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/main_message_loop.h"
#include "client/ui/own_controls.h"
#include "platform/cef/cef_app.h"
#include "platform/cef/cef_policy.h"
#include "platform/dui/dui.h"
#include "platform/win/display.h"
#include "platform/win/file.h"
#include "platform/gtk/gtk_display.h"
#include "tools/scenes/advert_scenes.h"
#include "tools/scenes/ccpaper_scenes.h"
#include "tools/scenes/dialog_scenes.h"
#include "tools/scenes/essay_scenes.h"
#include "tools/scenes/write_scenes.h"
#include "tools/scenes/exam_scenes.h"
#include "tools/scenes/listen_scenes.h"
#include "tools/scenes/symbol_scenes.h"
#include "tools/scenes/follow_scenes.h"
#include "tools/scenes/homework_scenes.h"
#include "tools/scenes/study_scenes.h"
#include "tools/scenes/updater_scenes.h"
#include "tools/scenes/login_scenes.h"
#include "tools/scenes/main_scenes.h"
#include "tools/scenes/message_scenes.h"
#include "tools/scenes/scene_frame.h"
#include "tools/scenes/word_scenes.h"

using namespace DuiLib;

namespace {

// Milliseconds since this process started (its start time from /proc, on the boot clock).
double SinceStart() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  unsigned long long startTicks = 0;
  for (int i = 3; i <= 22 && rest >> field; ++i)
    if (i == 22) startTicks = std::strtoull(field.c_str(), nullptr, 10);
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double startMs = 1000.0 * static_cast<double>(startTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
  return now.tv_sec * 1000.0 + now.tv_nsec / 1e6 - startMs;
}

const char kKitLayout[] = R"(<Window size="480,320" caption="0,0,0,44" roundcorner="12,12">
  <Font id="0" name="Noto Sans CJK SC" size="14"/>
  <Font id="1" name="Noto Sans CJK SC" size="18" bold="true"/>
  <VerticalLayout bkcolor="#FFF4F6FA">
    <HorizontalLayout height="44" bkcolor="#FF2F6FB5">
      <Label text="Vek 听说练习" font="1" textcolor="#FFFFFFFF" padding="16,0,0,0"/>
      <Button name="close" text="×" width="44" font="1" textcolor="#FFFFFFFF" hotbkcolor="#FFD04040"/>
    </HorizontalLayout>
    <Label text="请输入姓名 Please enter your name" height="48" padding="16,8,16,0" textcolor="#FF202020"/>
    <Edit name="name" height="36" padding="16,0,16,0" bkcolor="#FFFFFFFF" bordercolor="#FF8090A0" bordersize="1"
          textpadding="8,0,8,0" prompttext="姓名"/>
    <Control/>
    <HorizontalLayout height="60" padding="16,0,16,16">
      <Control/>
      <Button name="ok" text="开始 Start" width="140" bkcolor="#FF3C8D3C" hotbkcolor="#FF2E7A2E" textcolor="#FFFFFFFF"/>
    </HorizontalLayout>
  </VerticalLayout>
</Window>)";

const char kBrowserLayout[] = R"(<Window size="720,480" caption="0,0,0,44">
  <Font id="0" name="Noto Sans CJK SC" size="16" bold="true"/>
  <VerticalLayout bkcolor="#FFF4F6FA">
    <HorizontalLayout height="44" bkcolor="#FF2F6FB5">
      <Label name="caption" text="课堂 Classroom" font="0" textcolor="#FFFFFFFF" padding="16,0,0,0"/>
    </HorizontalLayout>
    <Control name="page" padding="12,12,12,12"/>
  </VerticalLayout>
</Window>)";

const char kPage[] = R"(<!doctype html><html><head><meta charset="utf-8"><title>Lesson</title>
<style>body{margin:0;font-family:'Noto Sans CJK SC',sans-serif;background:#fff;color:#223}
h1{background:#e8f0fa;margin:0;padding:16px;font-size:22px} p{padding:0 16px;font-size:16px}</style></head>
<body><h1>Unit 3 · 第三单元</h1><p>Listen and repeat: <b>How are you today?</b></p>
<p id="bridge">…</p>
<script>if (window.Hello) Hello('web page', 3, '你好').then(function (r) {
  document.getElementById('bridge').textContent = 'The application answered: ' + r; });</script></body></html>)";

// Answers the page's Hello(...) with the arguments joined.
class HelloHandler : public CefV8Handler {
 public:
  bool Execute(const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList& args, CefRefPtr<CefV8Value>& retval,
               CefString&) override {
    std::string out;
    for (const auto& a : args) {
      if (!out.empty()) out += ", ";
      out += a->IsString() ? a->GetStringValue().ToString() : std::to_string(a->GetIntValue());
    }
    retval = CefV8Value::CreateString(out);
    return true;
  }
  IMPLEMENT_REFCOUNTING(HelloHandler);
};

class SceneApp : public CefApp, public CefRenderProcessHandler {
 public:
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }
  void OnContextCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefV8Context> ctx) override {
    ctx->GetGlobal()->SetValue("Hello", CefV8Value::CreateFunction("Hello", new HelloHandler()),
                               V8_PROPERTY_ATTRIBUTE_NONE);
  }
  IMPLEMENT_REFCOUNTING(SceneApp);
};

class SceneClient : public CefClient, public CefLoadHandler {
 public:
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, int) override {
    if (frame->GetURL().ToString().rfind("file://", 0) != 0 || loaded) return;
    loaded = true;
    std::printf("loaded %.0f\n", SinceStart());
    std::fflush(stdout);
    // The page is shown: its file goes now, since scripts end the scene with a signal.
    std::remove((folder + "/lesson.html").c_str());
    rmdir(folder.c_str());
  }
  bool loaded = false;
  std::string folder;
  IMPLEMENT_REFCOUNTING(SceneClient);
};

// The browser scene's frame with the client's browser control in place of the page area.
std::string WebLayout() {
  std::string layout = kBrowserLayout;
  const std::string area = "<Control name=\"page\"";
  layout.replace(layout.find(area), area.size(), "<Cef name=\"web\"");
  return layout;
}

// Prints "painted" once the desktop drew the frame, then runs its afterFirstPaint.
void ReportFirstPaint(SceneFrame& frame) {
  GtkWidget* w = vekgtk::WindowWidget(frame.GetHWND());
  if (!w) return;
  g_signal_connect_after(w, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer data) -> gboolean {
    auto* f = static_cast<SceneFrame*>(data);
    if (!f->painted && win::IsWindowOnDisplay(f->GetHWND())) {
      f->painted = true;
      std::printf("painted %.0f\n", SinceStart());
      std::fflush(stdout);
      if (f->afterFirstPaint) ::PostMessage(f->GetHWND(), kAfterFirstPaint, 0, 0);
    }
    return FALSE;
  }), &frame);
}

// The page side as the client binds it: the page bridge's functions.
class BridgeApp : public CefApp, public CefRenderProcessHandler {
 public:
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }
  void OnContextCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefV8Context> ctx) override {
    BindBridgeFunctions(ctx);
  }
  IMPLEMENT_REFCOUNTING(BridgeApp);
};

// The client's browser control in a frame, loading a local page once the frame is shown.
int RunWebScene(int argc, char** argv, long quitAfter) {
  char tmpl[] = "/tmp/vekscenesXXXXXX";
  const std::string pageDir = mkdtemp(tmpl) ? tmpl : "";
  win::WriteFileBytes(pageDir + "/lesson.html", kPage);
  cef::SetBridgeOrigins({pageDir, {}});
  cef::SetPageSideApp(new BridgeApp());
  CMainMessageLoopWin loop;  // the browser's events come on this thread; its task window is not needed
  CefInitialize(CefMainArgs(argc, argv), CefSettings(), nullptr, nullptr);
  RegisterOwnControls();
  CDialogBuilderCallbackEx callback;
  const std::string layout = WebLayout();
  SceneFrame frame(layout.c_str());
  frame.callback = &callback;
  if (!frame.Create(nullptr, "Vek scene: web", WS_POPUP, 0, 80, 60, 10, 10)) return 1;
  frame.ShowWindow(true);
  ReportFirstPaint(frame);
  if (auto* web = static_cast<CCefBrowserUI*>(frame.pm.FindControl("web"))) {
    // VEK_SCENE_URL names another page (a page of the demo school, scripts/screens.sh), and
    // VEK_SCENE_SCRIPT what the client's window runs in it once it has loaded.
    const char* url = std::getenv("VEK_SCENE_URL");
    const char* script = std::getenv("VEK_SCENE_SCRIPT");
    const std::string address = url != nullptr && *url != '\0' ? std::string(url) : "file://" + pageDir + "/lesson.html";
    const std::string run = script != nullptr ? std::string(script) : std::string();
    web->LoadUrl(address.c_str(), [pageDir, web, run] {
      if (!run.empty()) web->ExecuteJavaScript(run);
      std::printf("loaded %.0f\n", SinceStart());
      std::fflush(stdout);
      std::remove((pageDir + "/lesson.html").c_str());
      rmdir(pageDir.c_str());
    });
  }
  if (quitAfter > 0) SetTimer(nullptr, 0, static_cast<UINT>(quitAfter), [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); });
  CPaintManagerUI::MessageLoop();
  if (::IsWindow(frame.GetHWND())) ::DestroyWindow(frame.GetHWND());
  CefShutdown();
  return 0;
}

// VEK_SCENE_DROPDOWN names a combo box of the scene's windows whose list opens, as a click opens
// it, once the box is shown with rows (the main window's pages fill theirs from the service);
// the scene looks for it every half second for ten seconds.
bool ShownWithRows(CComboUI* combo) {
  if (combo->GetCount() == 0) return false;
  for (CControlUI* c = combo; c != nullptr; c = c->GetParent())
    if (!c->IsVisible()) return false;
  return ::IsWindowVisible(combo->GetManager()->GetPaintWindow()) != FALSE;
}

void OpenDropDownLater() {
  static std::string name;
  static int tries = 0;
  const char* wanted = std::getenv("VEK_SCENE_DROPDOWN");
  if (wanted == nullptr || *wanted == '\0') return;
  name = wanted;
  SetTimer(nullptr, 0, 500, [](HWND, UINT, UINT_PTR id, DWORD) {
    for (CPaintManagerUI* pm : CPaintManagerUI::GetThreadManagers()) {
      CControlUI* c = pm->GetPaintWindow() != nullptr ? pm->FindControl(name.c_str()) : nullptr;
      auto* combo = c != nullptr ? static_cast<CComboUI*>(c->GetInterface("Combo")) : nullptr;
      if (combo != nullptr && ShownWithRows(combo)) {
        KillTimer(nullptr, id);
        combo->ShowDropDown();
        return;
      }
    }
    if (++tries < 20) return;
    KillTimer(nullptr, id);
    std::fprintf(stderr, "no combo box %s with rows\n", name.c_str());
  });
}

// A message frame over its parent, or the login window on one of its pages; "painted" once the
// frame's desktop window drew itself.
int RunMessageScene(const std::string& scene, long quitAfter, int argc, char** argv) {
  static bool painted = false;
  HWND last = nullptr;
  // The main window's pages hold browser controls: the browser runs as in the client.
  const std::vector<std::string>& mainScenes = MainSceneNames();
  // The listening window's item page is a browser control too (its item and its result view), and
  // so are the essay window's task and result pages and the word practice and detail windows'
  // pages, and the dubbing practice window's introduction; the word result window's answer card
  // is one of the own controls.
  const std::vector<std::string>& essayScenes = EssaySceneNames();
  const bool browsers = std::find(mainScenes.begin(), mainScenes.end(), scene) != mainScenes.end() ||
                        scene == "listen-item" || scene == "listen-result" || scene == "listen-mistake" || scene.rfind("symbol-", 0) == 0 || scene == "word-tip" ||
                        scene == "word-detail" || scene == "word-result" || scene == "write-item" || scene == "write-composition" ||
                        scene == "write-sheet" || scene == "write-report" || scene == "dub-intro" ||
                        scene == "dub-practice" || scene == "dub-video" || scene == "classroom" || scene == "classroom-result" ||
                        (scene.rfind("word-prac", 0) == 0 && scene != "word-prac-setting") ||
                        (scene != "essay-list" && std::find(essayScenes.begin(), essayScenes.end(), scene) != essayScenes.end());
  std::unique_ptr<CMainMessageLoopWin> loop;
  if (browsers) {
    loop = std::make_unique<CMainMessageLoopWin>();
    CefInitialize(CefMainArgs(argc, argv), CefSettings(), nullptr, nullptr);
    RegisterOwnControls();
  }
  if (!ShowLoginScene(scene, [&last](HWND hwnd) { last = hwnd; }) &&
      !ShowMessageScene(scene, [&last](HWND hwnd) { last = hwnd; }) &&
      !ShowDialogScene(scene, [&last](HWND hwnd) { last = hwnd; }) &&
      !ShowExamScene(scene, [&last](HWND hwnd) { last = hwnd; }) &&
      !ShowFollowScene(scene, [&last](HWND hwnd) { last = hwnd; }) &&
      !ShowListenScene(scene, [&last](HWND hwnd) { last = hwnd; }) &&
      !ShowSymbolScene(scene, [&last](HWND hwnd) { last = hwnd; }) &&
      !ShowEssayScene(scene, [&last](HWND hwnd) { last = hwnd; }) &&
      !ShowCcPaperScene(scene, [&last](HWND hwnd) { last = hwnd; }) &&
      !ShowWriteScene(scene, [&last](HWND hwnd) { last = hwnd; }) &&
      !ShowWordScene(scene, [&last](HWND hwnd) { last = hwnd; }) &&
      !ShowHomeworkScene(scene, [&last](HWND hwnd) { last = hwnd; }) &&
      !ShowStudyScene(scene, [&last](HWND hwnd) { last = hwnd; }) &&
      !ShowGuideScene(scene, [&last](HWND hwnd) { last = hwnd; }) &&
      !ShowUpdaterScene(scene, [&last](HWND hwnd) { last = hwnd; })) {
    ShowMainScene(scene, [&last](HWND hwnd) { last = hwnd; });
  }
  if (GtkWidget* w = vekgtk::WindowWidget(last)) {
    g_signal_connect_after(w, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer) -> gboolean {
      if (!painted) {
        painted = true;
        std::printf("painted %.0f\n", SinceStart());
        std::fflush(stdout);
      }
      return FALSE;
    }), nullptr);
  }
  OpenDropDownLater();
  if (quitAfter > 0) SetTimer(nullptr, 0, static_cast<UINT>(quitAfter), [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); });
  CPaintManagerUI::MessageLoop();
  if (browsers) CefShutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string scene = argc > 1 ? argv[1] : "kit";
  long quitAfter = 0;
  for (int i = 2; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--quit-after") == 0) quitAfter = std::atol(argv[i + 1]);
  std::vector<std::string> messageScenes = MessageSceneNames();
  for (const std::string& name : MainSceneNames()) messageScenes.push_back(name);
  for (const std::string& name : LoginSceneNames()) messageScenes.push_back(name);
  for (const std::string& name : DialogSceneNames()) messageScenes.push_back(name);
  for (const std::string& name : ExamSceneNames()) messageScenes.push_back(name);
  for (const std::string& name : FollowSceneNames()) messageScenes.push_back(name);
  for (const std::string& name : ListenSceneNames()) messageScenes.push_back(name);
  for (const std::string& name : SymbolSceneNames()) messageScenes.push_back(name);
  for (const std::string& name : EssaySceneNames()) messageScenes.push_back(name);
  for (const std::string& name : CcPaperSceneNames()) messageScenes.push_back(name);
  for (const std::string& name : WriteSceneNames()) messageScenes.push_back(name);
  for (const std::string& name : WordSceneNames()) messageScenes.push_back(name);
  for (const std::string& name : HomeworkSceneNames()) messageScenes.push_back(name);
  for (const std::string& name : StudySceneNames()) messageScenes.push_back(name);
  for (const std::string& name : GuideSceneNames()) messageScenes.push_back(name);
  for (const std::string& name : UpdaterSceneNames()) messageScenes.push_back(name);
  const bool messageScene = std::find(messageScenes.begin(), messageScenes.end(), scene) != messageScenes.end();
  if (scene != "kit" && scene != "browser" && scene != "web" && scene != "bannerly" && !messageScene) {
    std::string names;
    for (const std::string& name : messageScenes) names += "|" + name;
    std::fprintf(stderr, "usage: vek_scenes kit|browser|web|bannerly%s [--quit-after MS]\n", names.c_str());
    return 2;
  }
  if (!win::StartDisplay()) std::fprintf(stderr, "no desktop display: the scene runs headless\n");
  if (messageScene) return RunMessageScene(scene, quitAfter, argc, argv);
  if (scene == "web") return RunWebScene(argc, argv, quitAfter);
  if (scene == "bannerly") {
    return RunBannerlyScene(argc, argv, quitAfter, [] {
      std::printf("loaded %.0f\n", SinceStart());
      std::fflush(stdout);
    });
  }

  SceneFrame frame(scene == "kit" ? kKitLayout : kBrowserLayout);
  if (!frame.Create(nullptr, scene == "kit" ? "Vek scene: kit" : "Vek scene: browser", WS_POPUP, 0, 80, 60, 10, 10))
    return 1;
  frame.ShowWindow(true);
  ReportFirstPaint(frame);  // after the desktop window drew itself with what the frame painted

  CefRefPtr<SceneClient> client;
  std::string pageDir;
  if (scene == "browser") {
    char tmpl[] = "/tmp/vekscenesXXXXXX";
    pageDir = mkdtemp(tmpl) ? tmpl : "";
    win::WriteFileBytes(pageDir + "/lesson.html", kPage);
    cef::SetBridgeOrigins({pageDir, {}});
    cef::SetPageSideApp(new SceneApp());
    // As the client does, the frame shows first and its browser view is made afterwards.
    frame.afterFirstPaint = [&] {
      CefInitialize(CefMainArgs(argc, argv), CefSettings(), nullptr, nullptr);
      RECT rc = frame.pm.FindControl("page")->GetPos();
      CefWindowInfo info;
      info.SetAsChild(frame.GetHWND(), rc);
      client = new SceneClient();
      client->folder = pageDir;
      CefBrowserHost::CreateBrowser(info, client, "file://" + pageDir + "/lesson.html", CefBrowserSettings(), nullptr);
    };
    if (!vekgtk::WindowWidget(frame.GetHWND())) frame.afterFirstPaint();  // headless: nothing is drawn
  }
  if (quitAfter > 0) SetTimer(nullptr, 0, static_cast<UINT>(quitAfter), [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); });
  CPaintManagerUI::MessageLoop();
  if (scene == "browser") {
    CefShutdown();
    std::remove((pageDir + "/lesson.html").c_str());
    rmdir(pageDir.c_str());
  }
  if (::IsWindow(frame.GetHWND())) ::DestroyWindow(frame.GetHWND());
  return 0;
}
