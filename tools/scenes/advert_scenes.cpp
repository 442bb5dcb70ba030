/*
 * Runs the advert window against a loopback server and shows the splash window, each as a scene to
 * look at. The advert scene sets up routes and upload settings first, then the browser and the
 * window, hands the window its record as a WM_COPYDATA message, and stays in the message loop
 * until it is told to quit. A polling timer reports when the advert is ready.
 */
#include "tools/scenes/advert_scenes.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "advert/bannerly/advert_form.h"
#include "advert/guide/splash.h"
#include "platform/cef/cef_app.h"
#include "platform/win/codepage.h"
#include "telemetry/tlm/upload.h"
#include "tools/fakeservice/stats_endpoint.h"
#include "tools/scenes/scene_service.h"

namespace {

constexpr char kAdvertPage[] = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><style>
body{margin:0;font-family:sans-serif;background:linear-gradient(#e9fff3,#ffffff);color:#134;}
h1{font-size:20px;margin:18px 14px 6px;color:#00a854;}
p{font-size:13px;margin:4px 14px;line-height:1.5;}
.go{display:inline-block;margin:12px 14px;padding:6px 14px;border-radius:14px;background:#00cf69;color:#fff;font-size:13px;}
</style></head><body><h1>暑期口语训练营</h1><p>每天 15 分钟，跟读、配音、模拟考试，口语成绩稳步提升。</p>
<p>新学期报名立减 50 元。</p><span class="go">立即了解 &gt;</span></body></html>)";

}  // namespace

int RunBannerlyScene(int argc, char** argv, long quitAfter, const std::function<void()>& loaded) {
  fake::HttpServer& server = SceneServer();
  server.AddRoute("GET", "/scene/ad.html", [](const fake::Request&) {
    fake::Reply reply = fake::Reply::Text(200, kAdvertPage);
    reply.contentType = "text/html; charset=utf-8";
    return reply;
  });
  server.AddRoute("GET", "/scene/link", [](const fake::Request&) { return fake::Reply::Text(200, "landing"); });
  static fake::StatsEndpoint stats(server);
  char tmpl[] = "/tmp/vekscenes-tlm-XXXXXX";
  const std::string folder = mkdtemp(tmpl) ? tmpl : "/tmp";
  tlm::UploadSettings settings;
  settings.endpoint = server.BaseUrl();
  settings.mask = 0x5A;
  settings.offlinePath = folder + "/tlm.log";
  settings.cookiePath = folder + "/post.cookie";
  tlm::SetSettingsForTest(settings);

  InstallAdvertPageSide();
  CefInitialize(CefMainArgs(argc, argv), CefSettings(), nullptr, nullptr);
  static CAdvertForm* form = new CAdvertForm();
  // Replaces the opening of links, so a click on the advert starts nothing outside the scene.
  form->openLink = [](const std::string&) { return true; };
  if (!form->Create()) return 1;
  // Fields are separated by semicolons and known by position: the page's address first, the link's
  // second. Adding or dropping one shifts all that follow.
  const std::string record = server.Url("/scene/ad.html") + ";" + server.Url("/scene/link") +
                             ";42;app1;x;res1;5.2.1;x;chan1;x;x;ser1;x;Vek;x;stu001;x;machine-1;x;x;x";
  const std::u16string wide = win::Utf8ToUtf16(record) + u'\0';
  COPYDATASTRUCT cds{};
  cds.lpData = const_cast<char16_t*>(wide.data());
  // The size is in bytes and includes the terminator added above: a record of 10 units is sent as
  // 11, so 22 bytes.
  cds.cbData = static_cast<DWORD>(wide.size() * 2);
  // SendMessage returns only after the window has handled the message, so the local buffer lives
  // long enough.
  SendMessage(form->GetHWND(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
  // A timer callback is a plain function pointer and cannot capture, hence the static copy; form
  // is static for the same reason.
  static std::function<void()> onLoaded = loaded;
  SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR id, DWORD) {
    // Looks again every 100 ms until the exposure is counted and the window has rolled in. The
    // timer is then stopped, so the callback runs once.
    if (form->Exposures() == 0 || !form->RolledIn()) return;
    KillTimer(nullptr, id);
    // The window system's work area is 1920 x 1040 whatever the screen: the screens' X server is
    // smaller, so the scene brings the rolled-in window into its sight (its own place is a
    // test's matter).
    SetWindowPos(form->GetHWND(), nullptr, 1280 - CAdvertForm::kWidth - 20, 800 - CAdvertForm::kHeight - 40, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    if (onLoaded) onLoaded();
  });
  if (quitAfter > 0) SetTimer(nullptr, 0, static_cast<UINT>(quitAfter), [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); });
  DuiLib::CPaintManagerUI::MessageLoop();
  // The window may already have been closed during the loop.
  if (::IsWindow(form->GetHWND())) ::DestroyWindow(form->GetHWND());
  CefShutdown();
  std::filesystem::remove_all(folder);
  return 0;
}

const std::vector<std::string>& GuideSceneNames() {
  static const std::vector<std::string> names = {"guide-splash"};
  return names;
}

bool ShowGuideScene(const std::string& scene, const std::function<void(HWND)>& whenShown) {
  if (scene != "guide-splash") return false;
  static auto* splash = new CGuideSplash;  // lives as long as the scene
  HWND hwnd = splash->Create();
  // Also called when Create gave null, so the callback has to cope with a null window. False thus
  // means an unknown name or no window.
  whenShown(hwnd);
  return hwnd != nullptr;
}
