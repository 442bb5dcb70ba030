// End to end: a frame built from a layout whose browser shows a local page of the data folder's
// common folder; the page's record command travels the bridge to the main window, which relays
// it to the practice window of the paper.
//
// The main window of the client is not part of this library yet: a window titled as the main
// window stands in for it here and relays message 1137 as the main window does (paper id, item
// part and whole text to the practice window of a "Practice" paper). The main window replaces
// the stand-in once it exists.
#include <map>

#include "client/core/product_texts.h"
#include "client/core/script_literal.h"
#include "client/core/vek_global.h"
#include "client/ui/testutil/browser_fixture.h"
#include "platform/win/testutil/fn_window.h"

namespace {

constexpr UINT kRecordCommand = 1137;

std::string Title(const std::string& suffix) { return std::string(ProductTexts::Name().GetString()) + suffix; }

class BrowserEndToEndTest : public browsertest::BrowserFixture {
 protected:
  void TearDown() override {
    VekGlobal::mainWindow.store(nullptr);
    BrowserFixture::TearDown();
  }
};

TEST_F(BrowserEndToEndTest, APagesRecordCommandReachesThePracticeWindowOfThePaper) {
  testutil::WriteText(commonDir() + "/page.html",
                      "<html><head><title>练习</title></head><body>"
                      "<button onclick=\"PlayRecord('123_4')\">录音</button></body></html>");
  const std::map<std::string, std::string> paperModules = {{"123", "Practice"}};
  std::vector<std::vector<std::string>> relayed;  // what the practice window got
  std::vector<LPARAM> commands;

  // The practice window of the module: takes the relayed record (a heap vector of three texts).
  wintest::Handler practice = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m != kRecordCommand) return DefWindowProc(h, m, w, l);
    auto* texts = reinterpret_cast<std::vector<CString>*>(w);
    std::vector<std::string> row;
    for (const CString& t : *texts) row.push_back(t.GetString());
    delete texts;
    relayed.push_back(row);
    commands.push_back(l);
    return 1;
  };
  // Stand-in of the main window's relay of 1137.
  wintest::Handler main = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m != kRecordCommand) return DefWindowProc(h, m, w, l);
    char* copy = reinterpret_cast<char*>(w);
    std::string whole = copy;
    delete[] copy;
    const size_t cut = whole.find('_');
    std::string paper = whole.substr(0, cut);
    std::string item = cut == std::string::npos ? std::string() : whole.substr(cut + 1);
    auto module = paperModules.find(paper);
    if (module == paperModules.end() || module->second != "Practice") return 1;
    HWND target = FindWindow(nullptr, Title("-同步练习").c_str());
    auto* texts = new std::vector<CString>{CString(paper), CString(item), CString(whole)};
    if (!target || !PostMessage(target, kRecordCommand, reinterpret_cast<WPARAM>(texts), l)) delete texts;
    return 1;
  };

  OnUi([&] {
    HWND mainWnd = wintest::MakeWindow(&main, Title("").c_str(), nullptr);
    HWND practiceWnd = wintest::MakeWindow(&practice, Title("-同步练习").c_str(), nullptr);
    ASSERT_NE(mainWnd, nullptr);
    ASSERT_NE(practiceWnd, nullptr);
    VekGlobal::mainWindow.store(mainWnd);
    VekGlobal::SetItemWindowKind("Practice");

    engine_->SetManualLoads(true);
    const std::string page = PageUrl("page.html");
    auto* frame = OpenFrame("<VerticalLayout><Cef name=\"web\" homepage=\"" + page + "\"/></VerticalLayout>");
    auto* web = static_cast<CCefBrowserUI*>(frame->pm.FindControl("web"));
    ASSERT_NE(web, nullptr);
    web->ExecuteJavaScriptFormat("start(%s)", ScriptStringLiteral(std::string("第1题")).c_str());
    ASSERT_TRUE(PumpUntil([&] { return !engine_->BrowserIds().empty(); }));
    const int id = engine_->BrowserIds().front();
    ASSERT_TRUE(engine_->FinishLoad(id));  // about:blank
    ASSERT_TRUE(PumpUntil([&] { return web->LoadNumber() == 1; }));
    Settle();
    EXPECT_TRUE(engine_->State(id).scripts.empty()) << "the script waits for the page";
    ASSERT_TRUE(engine_->FinishLoad(id));  // the page
    ASSERT_TRUE(PumpUntil([&] { return !engine_->State(id).scripts.empty(); }));
    EXPECT_EQ(engine_->State(id).scripts[0].code, "start(\"第1题\")");
    EXPECT_EQ(engine_->State(id).url, page);

    EXPECT_EQ(engine_->CallFunction(id, 0, "PlayRecord", {CefV8Value::CreateString("123_4")}).outcome,
              cef::PageCall::kRan);
    ASSERT_TRUE(PumpUntil([&] { return !relayed.empty(); }));
    EXPECT_EQ(relayed[0], (std::vector<std::string>{"123", "4", "123_4"}));
    EXPECT_EQ(commands[0], 1);
    CloseFrames();
    DestroyWindow(mainWnd);
    DestroyWindow(practiceWnd);
  });
}

}  // namespace
