/*
 * Shows the selection page or the practice page over a fake signed service running in this
 * process. Each scene first prepares the database and the service, then creates its page and
 * passes the window to whenShown. The practice scene also fills the unit and set store and feeds
 * the page a made-up scoring reply.
 */
#include "tools/scenes/ccpaper_scenes.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "client/core/cc_paper_items.h"
#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "client/db/resource_rows.h"
#include "client/db/resource_util.h"
#include "client/practice/ccpaper/ccpaper_frame.h"
#include "client/practice/ccpaper/ccpaper_prac_frame.h"
#include "client/server/catalogue.h"
#include "tests/client/server/testutil/signed_requests.h"
#include "client/server/srv_interface.h"
#include "client/ui/own_controls.h"
#include "platform/dui/dui.h"
#include "tools/fakeservice/ccpaper_routes.h"
#include "tools/fakeservice/http_server.h"
#include "tools/fakeservice/signed_service.h"
#include "tools/scenes/follow_scenes.h"
#include "tools/scenes/scene_account.h"
#include "tools/scenes/scene_loading.h"

using namespace DuiLib;

namespace {

constexpr DWORD kOverlapped = 0x10CF0000;  // WS_VISIBLE | WS_OVERLAPPEDWINDOW, as the openers use

// The scenes' window factory: installed, and handed to the pages.
SceneLoadingFrames& CcFrames() {
  // Never deleted, so the reference handed to the pages stays valid until the program ends.
  static auto* frames = new SceneLoadingFrames;
  return *frames;
}

bool ServeCatalogue() {
  // Server and service live on the heap for the whole run, because the pages go on sending
  // requests after this function has returned.
  static auto* server = new fake::HttpServer;
  if (!server->Start()) return false;
  static auto* service = new fake::SignedService(*server);
  fake::AddCcPaperRoutes(*service, fake::CcPaperFixture());
  // Points the client's requests at the fake service; this has to happen before any page or store
  // call asks for data.
  SceneConfig().requestBase.Set(service->BaseUrl().c_str());
  ResourceRow record;
  record.ResID = "R1";
  SceneRows().SetCurrentUserInfo(record);  // the catalogue requests' resource
  return true;
}

}  // namespace

const std::vector<std::string>& CcPaperSceneNames() {
  static const std::vector<std::string> names = {"ccpaper", "ccpaper-unit", "ccpaper-prac"};
  return names;
}

bool ShowCcPaperScene(const std::string& scene, const std::function<void(HWND)>& whenShown) {
  if (scene != "ccpaper" && scene != "ccpaper-unit" && scene != "ccpaper-prac") return false;
  CPaintManagerUI::SetResourcePath(VEK_STAGE_DIR "/Skin");
  CMessageWindow::Instance();
  RegisterOwnControls();
  // True only says that the name is known: if the setup fails, no window appears and whenShown is
  // not called.
  if (!PrepareSceneDatabase() || !ServeCatalogue()) return true;
  if (scene == "ccpaper-prac") {
    // The store as the selection page leaves it, then the page with its first answer scored (the
    // scoring reply of its task): the score and the way on to the next question.
    const JobServices::Requests& requests = SceneServices().requests;
    CResourceUtil::GetUnitList(requests, 1);
    CResourceUtil::GetSetList(requests, 301, "");
    // The set fetched here must be the one the page below is opened with, cc-1001.
    CResourceUtil::GetSetStruct(requests, "cc-1001", 1);
    JobServices::Scores scores;
    scores.requests.ccPaper = requests.ccPaper;  // the practice reads its set from the scene's store
    auto* page = new CCcPaperPracFrame("cc-1001", WindowOpeners(&CcFrames()), scores);
    page->Create(nullptr, ProductTexts::BareName().GetString(), kOverlapped, 0, 60, 40, 1000, 680);
    // The reply carries the id of the page's current task, so it can only be put together after
    // Create, and a task must exist by then.
    const CString reply = CString(R"({"id":")") + page->Handler().Task()->id +
                          R"(","sender":"EvalHost","task":"resultmark","content":{"msgcode":"0","msgstr":"",)"
                          R"("category":"read_sentence","resultxml":"","resultfs":"4.3","wav_url":"","xml_url":""}})";
    // Delivered before whenShown, so the callback already finds the page with its reply handled.
    page->OnReply(reply);
    whenShown(page->GetHWND());
    return true;
  }
  // The first argument picks the view: "3" for the grade view, empty for the unit view.
  auto* page = new CCcPaperFrame(scene == "ccpaper" ? "3" : "", SceneServices(), WindowOpeners(&CcFrames()));
  page->Create(nullptr, ProductTexts::BareName().GetString(), kOverlapped, 0, 60, 40, 1000, 680);
  whenShown(page->GetHWND());
  return true;
}
