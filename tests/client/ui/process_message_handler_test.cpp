// The page bridge end to end over the headless engine: a page's call is packed on the page side,
// carried to the UI thread and handed to the window that acts on it, found by title, class or
// the current module kind; windows stand in for the receivers with their titles.
#include "client/ui/process_message_handler.h"

#include <cstring>
#include <map>

#include "client/core/message_payload.h"
#include "client/core/product_texts.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "tests/client/ui/testutil/browser_fixture.h"
#include "platform/win/process.h"
#include "tests/platform/win/testutil/fn_window.h"

namespace {

std::string Title(const std::string& suffix) { return std::string(ProductTexts::Name().GetString()) + suffix; }

CefRefPtr<CefV8Value> Text(const char* s) { return CefV8Value::CreateString(s); }
CefRefPtr<CefV8Value> Number(double d) { return CefV8Value::CreateDouble(d); }

class BridgeTest : public browsertest::BrowserFixture {
 protected:
  void TearDown() override {
    mainWindow_.Set(nullptr);
    BrowserFixture::TearDown();
  }

  // A receiver window; every message of the bridge's range (and WM_CLOSE) is recorded as
  // "name|message|payload|lParam|post or send", and its payload taken over as the receivers do:
  // a text through the message table's payload type (the sanitizer reports a payload of another
  // type).
  HWND OpenReceiver(const std::string& name, const char* title, const char* className = nullptr) {
    handlers_.push_back(std::make_unique<wintest::Handler>([this, name](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m != WM_CLOSE && (m < WM_RECORD_COMMAND || m > WM_ADVERT_CLICK)) return DefWindowProc(h, m, w, l);
      std::string payload;
      if (msgpayload::IsText(PayloadOf(m))) {
        payload = msgpayload::TakeText(m, w).GetString();
        texts_.push_back({m, PayloadOf(m)});
      } else switch (m) {
        case WM_LOGIN_EDU_DATA: {
          auto* login = reinterpret_cast<EduExtLoginParam*>(w);
          payload = std::string(login->first.GetString()) + "," + login->second.GetString() + "," +
                    login->third.GetString() + "," + std::to_string(login->value);
          delete login;
          break;
        }
        default:
          payload = std::to_string(w);
      }
      seen_.push_back(name + "|" + (m == WM_CLOSE ? std::string("close") : std::to_string(m)) + "|" + payload + "|" +
                      std::to_string(l) + "|" + (IsPosted(h, m) ? "post" : "send"));
      return 1;
    }));
    const char* cls = wintest::FunctionClass();
    if (className) {
      WNDCLASS wc;
      wc.lpfnWndProc = wintest::FunctionProc;
      wc.lpszClassName = className;
      RegisterClass(&wc);
      cls = className;
    }
    HWND w = CreateWindowEx(0, cls, title, WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, handlers_.back().get());
    EXPECT_NE(w, nullptr) << name;
    windows_.push_back(w);
    return w;
  }
  void CloseReceivers() {
    for (HWND w : windows_)
      if (IsWindow(w)) DestroyWindow(w);
    windows_.clear();
  }

  // A browser control showing a local page of the common folder.
  int OpenPage(const std::string& url) {
    auto* web = WaitForBrowser(OpenFrame(R"(<VerticalLayout><Cef name="web"/></VerticalLayout>)"));
    if (!web) return 0;
    bool loaded = false;
    web->LoadUrl(url.c_str(), [&] { loaded = true; });
    EXPECT_TRUE(PumpUntil([&] { return loaded; }));
    return BrowserId(web);
  }

  // The page calls name(args), then help() as a marker; what the receivers saw before the marker.
  std::vector<std::string> Call(int id, const std::string& name, const CefV8ValueList& args) {
    seen_.clear();
    EXPECT_EQ(engine_->CallFunction(id, 0, name, args).outcome, cef::PageCall::kRan) << name;
    engine_->CallFunction(id, 0, "help", {});
    const std::string marker = "main|1243|0|0|post";
    EXPECT_TRUE(PumpUntil([&] { return !seen_.empty() && seen_.back() == marker; })) << name;
    std::vector<std::string> before(seen_.begin(), seen_.end() - (seen_.empty() ? 0 : 1));
    return before;
  }

  std::vector<std::unique_ptr<wintest::Handler>> handlers_;
  std::vector<HWND> windows_;
  std::vector<std::string> seen_;
  std::vector<std::pair<UINT, Payload>> texts_;  // the text payloads received, with their type
};

TEST_F(BridgeTest, CallsReachTheirWindowsWithTheirPayloads) {
  struct Case {
    const char* name;
    CefV8ValueList args;
    const char* kind;
    std::vector<std::string> seen;
    const char* front = nullptr;  // receiver put in front first
  };
  const std::vector<Case> cases = {
      {"PlayRecord", {}, "", {}},
      {"PlayRecord", {Number(42)}, "", {"main|1137||1|post"}},
      {"StopRecord", {Text("123_4"), Text("ignored")}, "", {"main|1137|123_4|3|post"}},
      {"PlayRecord", {Text("你好 \"x\"")}, "", {"main|1137|你好 \"x\"|1|post"}},
      {"PauseWord", {Text("w")}, "Practice", {"practice|1146|w|2|post"}},
      {"StopWord", {Text("w")}, "Practice", {"practice|1146|w|2|post"}},
      {"PlayWord", {Text("w")}, "", {}},
      {"ReturnChoose", {Text("A")}, "Examine", {"mock|1149|A|1|send"}},
      {"ck_ReturnChoose", {Text("B")}, "Practice", {"practice|1149|B|5|send"}},
      {"ReturnChoose", {Text("A")}, "Symbol", {"symbolitem|1149|A|1|send"}},
      {"SymbolPaperClicked", {Text("77")}, "", {"main|1185|77|0|post"}},
      {"OnClickRecord", {}, "Symbol", {"symbol|1191|2|0|send"}},
      {"OnClickRecord", {}, "Practice", {}},
      {"JumpToRank", {}, "", {"main|1244|3|0|post"}},
      {"classPen", {}, "", {"classroom|1278|0|0|post"}},
      {"classRecord", {}, "", {"classroom|1276||0|post"}},
      {"classStopRecord", {Text("first"), Text("second")}, "", {"classroom|1279|second|0|post"}},
      // The sign-in is taken only from the web login window's return page: not from this one.
      {"EduExtLogin", {Text("u"), Text("p")}, "", {}},
      {"EduExtLogin", {Text("u"), Text("p"), Text("t")}, "", {}},
      {"EduExtLogin", {Text("u")}, "", {}},
      {"PCreg", {Text("r")}, "", {}},
      {"CloseFrame", {}, "", {}, "main"},
      {"CloseFrame", {}, "", {"classroom|close|0|0|post"}, "classroom"},
      {"avBegin", {Text("x")}, "", {}},
      {"jkRequestMethod", {}, "", {}},
  };
  OnUi([&] {
    std::map<std::string, HWND> receivers;
    receivers["main"] = OpenReceiver("main", Title("").c_str());
    mainWindow_.Set(receivers["main"]);
    receivers["practice"] = OpenReceiver("practice", Title("-同步练习").c_str());
    receivers["mock"] = OpenReceiver("mock", Title("-模考模式").c_str());
    receivers["classroom"] = OpenReceiver("classroom", Title("-听说课堂").c_str());
    receivers["symbol"] = OpenReceiver("symbol", Title("-音标练习-学习页").c_str());
    receivers["symbolitem"] = OpenReceiver("symbolitem", Title("-音标练习-练习页").c_str());
    receivers["login"] = OpenReceiver("login", nullptr, "NorvLoginWnd");
    const int id = OpenPage(PageUrl("bridge.html"));
    ASSERT_NE(id, 0);
    for (const Case& c : cases) {
      itemWindowKind_.SetKind(c.kind);
      if (c.front) SetForegroundWindow(receivers[c.front]);
      std::string label = std::string(c.name) + "/" + std::to_string(c.args.size()) + "/" + c.kind;
      EXPECT_EQ(Call(id, c.name, c.args), c.seen) << label;
    }
    // The advert click reaches the main window 100 ms later.
    seen_.clear();
    engine_->CallFunction(id, 0, "UploadAdClickInfo", {Text("ad=1")});
    ASSERT_TRUE(PumpUntil([&] { return !seen_.empty(); }));
    EXPECT_EQ(seen_, (std::vector<std::string>{"main|1302|ad=1|0|post"}));
    CloseReceivers();
  });
}

// The calls for the main window go to the one the record of the controls' maker names, never to
// another open window; while the record names none they go nowhere (their texts freed).
TEST_F(BridgeTest, MainWindowCallsGoToTheWindowTheMakersRecordNames) {
  OnUi([&] {
    HWND main = OpenReceiver("main", Title("").c_str());
    OpenReceiver("stale", "stale");
    mainWindow_.Set(main);
    const int id = OpenPage(PageUrl("bridge.html"));
    ASSERT_NE(id, 0);
    EXPECT_EQ(Call(id, "JumpToForecast", {}), std::vector<std::string>{"main|1244|1|0|post"});
    EXPECT_EQ(Call(id, "PlayRecord", {Text("5_1")}), std::vector<std::string>{"main|1137|5_1|1|post"});
    seen_.clear();
    engine_->CallFunction(id, 0, "UploadAdClickInfo", {Text("ad=2")});
    ASSERT_TRUE(PumpUntil([&] { return !seen_.empty(); }));
    EXPECT_EQ(seen_, std::vector<std::string>{"main|1302|ad=2|0|post"});

    mainWindow_.Set(nullptr);
    seen_.clear();
    for (const char* name : {"PlayRecord", "SymbolPaperClicked", "help", "JoinClass", "JumpToStudy"})
      engine_->CallFunction(id, 0, name, {Text("7")});
    Settle();
    EXPECT_TRUE(seen_.empty());
    CloseReceivers();
  });
}

// Every page call that hands over a text: the message the bridge sends and the payload type the
// page-call table gives it, which is the type in the message table that every receiver of the
// message unpacks through (message_payload.h). Each bridge name is called with texts: a name
// without a row here hands over no text payload.
TEST_F(BridgeTest, EveryTextCallSendsThePayloadTypeItsReceiversRead) {
  struct Row {
    const char* call;
    const char* kind;  // the item window kind that gives the call its addressee
    UINT message;
    Payload type;
  };
  const std::vector<Row> rows = {
      {"PlayRecord", "", WM_RECORD_COMMAND, Payload::kTextCopy},
      {"PauseRecord", "", WM_RECORD_COMMAND, Payload::kTextCopy},
      {"StopRecord", "", WM_RECORD_COMMAND, Payload::kTextCopy},
      {"PlayWord", "Practice", WM_WORD_SOUND, Payload::kTextCopy},
      {"PauseWord", "Practice", WM_WORD_SOUND, Payload::kTextCopy},
      {"StopWord", "Practice", WM_WORD_SOUND, Payload::kTextCopy},
      {"ReturnChoose", "Examine", WM_CHOICE_ANSWER, Payload::kTextCopy},
      {"returnPcBlank", "Practice", WM_CHOICE_ANSWER, Payload::kTextCopy},
      {"kttb_ReturnChoose", "Special", WM_CHOICE_ANSWER, Payload::kTextCopy},
      {"kttb_returnPcBlank", "Practice", WM_CHOICE_ANSWER, Payload::kTextCopy},
      {"ck_ReturnChoose", "Practice", WM_CHOICE_ANSWER, Payload::kTextCopy},
      {"SymbolPaperClicked", "", WM_SYMBOL_PAPER, Payload::kTextCopy},
      {"PlayAnswerVideo", "Practice", WM_ANSWER_VIDEO, Payload::kTextCopy},
      {"PCreg", "", WM_PC_REG, Payload::kTextCopy},
      {"classRecord", "", WM_CLASS_RECORD, Payload::kTextObject},
      {"classPage", "", WM_CLASS_PAGE, Payload::kTextObject},
      {"classStopRecord", "", WM_CLASS_STOP_RECORD, Payload::kTextObject},
      {"UploadAdClickInfo", "", WM_ADVERT_CLICK, Payload::kTextObject},
  };
  for (const Row& row : rows) EXPECT_EQ(PayloadOf(row.message), row.type) << row.call;
  OnUi([&] {
    HWND main = OpenReceiver("main", Title("").c_str());
    mainWindow_.Set(main);
    OpenReceiver("practice", Title("-同步练习").c_str());
    OpenReceiver("special", Title("-专项训练").c_str());
    OpenReceiver("mock", Title("-模考模式").c_str());
    OpenReceiver("classroom", Title("-听说课堂").c_str());
    OpenReceiver("write", Title("-读写同步-练习页").c_str());
    const int id = OpenPage(PageUrl("bridge.html"));
    ASSERT_NE(id, 0);
    for (const std::string& name : BridgeNames()) {
      if (name == "CloseFrame") continue;  // hands over nothing; would close the front window
      const Row* row = nullptr;
      for (const Row& r : rows) row = name == r.call ? &r : row;
      for (const char* kind : {"", "Practice", "Special", "Examine", "Listen", "Symbol"}) {
        if (row && std::string(kind) != row->kind) continue;
        itemWindowKind_.SetKind(kind);
        texts_.clear();
        Call(id, name, {Text("t0"), Text("t1")});
        if (row && row->message == WM_ADVERT_CLICK) PumpUntil([&] { return !texts_.empty(); });
        if (row) {
          EXPECT_EQ(texts_, (std::vector<std::pair<UINT, Payload>>{{row->message, row->type}})) << name;
        } else {
          EXPECT_TRUE(texts_.empty()) << name << "/" << kind;
        }
      }
    }
    CloseReceivers();
  });
}

TEST_F(BridgeTest, EveryBridgeNameIsBoundAndAForeignPageReachesNothing) {
  OnUi([&] {
    HWND main = OpenReceiver("main", Title("").c_str());
    mainWindow_.Set(main);
    const int id = OpenPage("https://evil.example.org/page.html");
    ASSERT_NE(id, 0);
    for (const std::string& name : BridgeNames())
      EXPECT_EQ(engine_->CallFunction(id, 0, name, {Text("1")}).outcome, cef::PageCall::kRefused) << name;
    EXPECT_EQ(BridgeNames().size(), 42u);
    Settle();
    EXPECT_TRUE(seen_.empty());

    const int local = OpenPage(PageUrl("p.html"));
    for (const std::string& name : BridgeNames()) {
      cef::PageCall call = engine_->CallFunction(local, 0, name, {});
      EXPECT_EQ(call.outcome, cef::PageCall::kRan) << name;
      EXPECT_TRUE(call.retval && call.retval->IsUndefined()) << name;
    }
    Settle();
    CloseReceivers();
  });
}

// A frame titled like the classroom but owned by another program of the user is no target: the
// payload is freed and nothing is posted there.
TEST_F(BridgeTest, AnotherProcesssWindowGetsNothing) {
  testutil::ScratchDir records("/tmp/vek-bridge-dummy-XXXXXX");
  testutil::ScopedEnv recordDir("DUMMY_RECORD_DIR", records.path());
  testutil::ScopedEnv lifetime("DUMMY_LIFETIME_MS", "20000");
  testutil::ScopedEnv title("DUMMY_TITLE", Title("-听说课堂"));
  const DWORD dummy = win::StartProcess(VEK_TEST_BIN_DIR "/dummycompanion", {});
  ASSERT_NE(dummy, 0u);
  OnUi([&] {
    HWND main = OpenReceiver("main", Title("").c_str());
    mainWindow_.Set(main);
    HWND foreign = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (foreign = FindWindow(nullptr, Title("-听说课堂").c_str())) != nullptr; }, 10000));
    DWORD pid = 0;
    GetWindowThreadProcessId(foreign, &pid);
    EXPECT_NE(pid, GetCurrentProcessId());
    const int id = OpenPage(PageUrl("class.html"));
    EXPECT_TRUE(Call(id, "classRecord", {Text("r")}).empty());
    EXPECT_TRUE(Call(id, "classPen", {}).empty());
    PostMessage(foreign, WM_CLOSE, 0, 0);
    CloseReceivers();
  });
  EXPECT_TRUE(win::WaitForProcessExit(dummy, 10000));
}

}  // namespace
