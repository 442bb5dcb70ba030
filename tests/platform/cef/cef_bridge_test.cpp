// Pages calling bound functions: argument kinds, origins, and the hop to the browser side.
#include <cmath>

#include "tests/platform/cef/testutil/cef_fixture.h"

namespace cef::test {
namespace {

using V = CefRefPtr<CefV8Value>;

// Calls bound functions the way a page would, through the headless engine, and checks how each
// call ends: it runs and is passed on as a message to the recording client, it is refused, the
// name is no function, or there is no context to call from. The outcome depends on the address of
// the calling frame, so the tests vary the page, the frame and the moment of the call. A message
// reaches the browser side after the call has returned, which is why the client is waited on
// before its messages are read. The origin rule is also tested alone, without a browser.
TEST_F(BrowserLayerTest, EachArgumentKindReachesTheBrowserSideWithItsType) {
  CefRefPtr<RecordingClient> client = new RecordingClient();
  int id = OpenBrowser(client, kLocalPage);
  ASSERT_NE(id, 0);

  // One row for each argument. The fields i, b and text hold what the getters must return even
  // where the stored value has another type, which is then zero, false or empty. The field d is
  // compared only in rows of type VTYPE_DOUBLE.
  struct Case {
    const char* what;
    V arg;
    CefValueType type;
    std::string text;
    int i;
    double d;
    bool b;
  };
  // A number arrives as VTYPE_INT only if an int can hold it exactly. -7 can, although it was
  // created as a double; 1.5 has a fraction, 3e9 is above 2147483647, and -0.0 would lose its
  // sign. Undefined, null and objects become empty strings, so the arguments after them keep their
  // positions.
  const Case cases[] = {
      {"text", CefV8Value::CreateString("rec-1"), VTYPE_STRING, "rec-1", 0, 0, false},
      {"Chinese text as UTF-8", CefV8Value::CreateString("听说课堂"), VTYPE_STRING, "听说课堂", 0, 0, false},
      {"whole number", CefV8Value::CreateInt(42), VTYPE_INT, "", 42, 42, false},
      {"negative whole number", CefV8Value::CreateDouble(-7), VTYPE_INT, "", -7, -7, false},
      {"fraction", CefV8Value::CreateDouble(1.5), VTYPE_DOUBLE, "", 0, 1.5, false},
      {"whole number past 32 bits", CefV8Value::CreateDouble(3e9), VTYPE_DOUBLE, "", 0, 3e9, false},
      {"negative zero", CefV8Value::CreateDouble(-0.0), VTYPE_DOUBLE, "", 0, 0, false},
      {"boolean", CefV8Value::CreateBool(true), VTYPE_BOOL, "", 0, 0, true},
      {"undefined", CefV8Value::CreateUndefined(), VTYPE_STRING, "", 0, 0, false},
      {"null", CefV8Value::CreateNull(), VTYPE_STRING, "", 0, 0, false},
      {"object", CefV8Value::CreateObject(), VTYPE_STRING, "", 0, 0, false},
  };
  CefV8ValueList args;
  for (const auto& c : cases) args.push_back(c.arg);

  PageCall call = engine_->CallFunction(id, 0, "PlayRecord", args);
  ASSERT_EQ(call.outcome, PageCall::kRan);
  EXPECT_TRUE(call.handled);
  EXPECT_TRUE(call.retval->IsUndefined());
  EXPECT_NE(app_->handler->executedOn, std::this_thread::get_id()) << "page code runs on the engine's thread";

  ASSERT_TRUE(client->WaitFor("message PlayRecord from page"));
  CefRefPtr<CefListValue> list = client->messages.back()->GetArgumentList();
  // Asserted before the loop, which pairs argument i with row i.
  ASSERT_EQ(list->GetSize(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    EXPECT_EQ(list->GetType(i), c.type);
    EXPECT_EQ(list->GetString(i).ToString(), c.text);
    EXPECT_EQ(list->GetInt(i), c.i);
    EXPECT_EQ(list->GetBool(i), c.b);
    // Negative zero compares equal to 0, so that row is told apart by its type and not by this
    // value.
    if (c.type == VTYPE_DOUBLE) EXPECT_EQ(list->GetDouble(i), c.d);
  }
}

TEST_F(BrowserLayerTest, BrowserSideGetsItsOwnCopyOfTheMessage) {
  CefRefPtr<RecordingClient> client = new RecordingClient();
  int id = OpenBrowser(client, kLocalPage);
  engine_->CallFunction(id, 0, "PlayRecord", {CefV8Value::CreateString("a")});
  ASSERT_TRUE(client->WaitFor("message PlayRecord from page"));
  CefRefPtr<CefProcessMessage> got = client->messages.back();
  CefRefPtr<CefProcessMessage> copy = got->Copy();
  // The write goes through the first message's list. The copy can still read "a" only if Copy
  // duplicated the arguments instead of sharing them.
  got->GetArgumentList()->SetString(0, "changed");
  EXPECT_EQ(copy->GetArgumentList()->GetString(0).ToString(), "a");
}

TEST_F(BrowserLayerTest, FunctionWithoutBrowserSideActionIsCallableAndHarmless) {
  CefRefPtr<RecordingClient> client = new RecordingClient();
  int id = OpenBrowser(client, kLocalPage);
  // A bound name with nothing behind it on the browser side still counts as run, while an unbound
  // name is not a function on the page at all. The two outcomes must stay distinct.
  EXPECT_EQ(engine_->CallFunction(id, 0, "avBegin", {}).outcome, PageCall::kRan);
  EXPECT_EQ(engine_->CallFunction(id, 0, "NotBound", {}).outcome, PageCall::kNotAFunction);
}

TEST_F(BrowserLayerTest, CallFromForeignPageIsRefusedAndLoggedWithoutItsQuery) {
  CefRefPtr<RecordingClient> client = new RecordingClient();
  const std::string foreign = "https://evil.example.net/x?token=abc123";
  int id = OpenBrowser(client, foreign);
  ASSERT_NE(id, 0);
  // Binding and permission are separate steps: the foreign page's context gets the functions too,
  // and the refusal comes at the call, before the handler runs.
  EXPECT_EQ(app_->contexts.load(), 1) << "functions are bound on every page";

  PageCall call = engine_->CallFunction(id, 0, "PlayRecord", {CefV8Value::CreateString("x")});
  EXPECT_EQ(call.outcome, PageCall::kRefused);
  EXPECT_EQ(app_->handler->calls.load(), 0);
  // Flush lets queued engine work finish, so a message sent in spite of the refusal would be among
  // the events by now.
  ASSERT_TRUE(engine_->Flush());
  for (const auto& e : client->Events()) EXPECT_EQ(e.rfind("message", 0), std::string::npos) << e;

  std::vector<std::string> log = Log();
  // The refused call leaves exactly one line. It names the function and the caller's origin, but
  // the token value from the query must not end up in the log.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("PlayRecord"), std::string::npos);
  EXPECT_NE(log[0].find("https://evil.example.net"), std::string::npos);
  EXPECT_EQ(log[0].find("abc123"), std::string::npos);
}

TEST_F(BrowserLayerTest, ForeignFrameInsideTrustedPageIsRefusedWhileTheMainFrameMayCall) {
  CefRefPtr<RecordingClient> client = new RecordingClient();
  int id = OpenBrowser(client, kServicePage);
  int64_t ad = engine_->LoadSubFrame(id, "ad", "https://ads.example.org/banner");
  ASSERT_NE(ad, 0);
  // The address of the calling frame decides, not that of the page around it. Frame 0 stands for
  // the main frame, which may call from the same browser.
  EXPECT_EQ(engine_->CallFunction(id, ad, "PlayRecord", {}).outcome, PageCall::kRefused);
  EXPECT_EQ(engine_->CallFunction(id, 0, "PlayRecord", {}).outcome, PageCall::kRan);
}

TEST_F(BrowserLayerTest, PageThatNavigatesAwayLosesTheRightToCall) {
  CefRefPtr<RecordingClient> client = new RecordingClient();
  int id = OpenBrowser(client, kLocalPage);
  // Taken before the navigation, to stand for page code that still holds its old context
  // afterwards.
  CefRefPtr<CefV8Context> before = client->Browser()->GetMainFrame()->GetV8Context();
  client->Browser()->GetMainFrame()->LoadURL("https://elsewhere.example.com/");
  ASSERT_TRUE(client->WaitFor("end https://elsewhere.example.com/ 200"));
  EXPECT_FALSE(before->IsValid());
  // The two calls fail for different reasons. The old context went with its page, while the new
  // page has a context of its own but an address that may not call.
  EXPECT_EQ(CallFromPage(before, "PlayRecord", {}).outcome, PageCall::kNoContext);
  EXPECT_EQ(engine_->CallFunction(id, 0, "PlayRecord", {}).outcome, PageCall::kRefused);
}

TEST_F(BrowserLayerTest, ForeignPageKeepsNoRightsWhenALoadOfATrustedAddressFails) {
  CefRefPtr<RecordingClient> client = new RecordingClient();
  int id = OpenBrowser(client, "https://evil.example.net/");
  CefRefPtr<CefV8Context> foreign = client->Browser()->GetMainFrame()->GetV8Context();
  engine_->SetLoadFailure(kServicePage, ERR_CONNECTION_REFUSED, "net::ERR_CONNECTION_REFUSED");
  client->Browser()->GetMainFrame()->LoadURL(kServicePage);
  // -102 is the value of ERR_CONNECTION_REFUSED set above.
  ASSERT_TRUE(client->WaitFor(std::string("error ") + kServicePage + " -102"));
  EXPECT_FALSE(foreign->IsValid());
  EXPECT_EQ(CallFromPage(foreign, "PlayRecord", {}).outcome, PageCall::kNoContext);
  // After a failed load there is no new context either, so the call ends in kNoContext and not in
  // kRefused. The foreign page's context must not live on under the address that was asked for.
  EXPECT_EQ(engine_->CallFunction(id, 0, "PlayRecord", {}).outcome, PageCall::kNoContext);
  EXPECT_EQ(app_->handler->calls.load(), 0);
}

TEST(BridgeOrigins, OnlyLocalContentAndConfiguredServiceHostsMayCall) {
  SetBridgeOrigins({"/opt/vek/web/", {"https://svc.example.com", "lms.example.com:8443"}});
  // Scheme and host are compared without regard to case, and port 443 equals no port for https.
  // Hosts match as a whole, so neither a longer name nor a subdomain passes. A file must lie in
  // the configured folder: /opt/vek/webshop only shares its first letters, and a dot-dot segment
  // leading out is refused both plain and as %2e%2e.
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"file:///opt/vek/web/practice/index.html", true},
      {"file://localhost/opt/vek/web/a.html", true},
      {"FILE:///opt/vek/web/a.html", true},
      {"file:///opt/vek/web", true},
      {"file:///opt/vek/webshop/a.html", false},  // a sibling sharing the prefix
      {"file:///opt/vek/web/../secret/a.html", false},
      {"file:///opt/vek/web/%2e%2e/secret/a.html", false},
      {"file:///etc/passwd", false},
      {"file://otherhost/opt/vek/web/a.html", false},
      {"https://svc.example.com/page", true},
      {"https://SVC.example.com:443/page", true},
      {"http://svc.example.com/page", false},  // configured for https only
      {"https://svc.example.com:8443/page", false},
      {"https://svc.example.com.evil.net/", false},
      {"https://evil.svc.example.com/", false},
      {"https://svc.example.com@evil.net/", false},  // user information is not the host
      {"https://evil.net\\@svc.example.com/", false},  // a backslash ends the host
      {"https://lms.example.com:8443/x", true},
      {"http://lms.example.com:8443/x", false},  // a host without a scheme: https only
      {"https://lms.example.com/x", false},
      {"about:blank", false},
      {"data:text/html,<b>x</b>", false},
      {"javascript:alert(1)", false},
      {"", false},
      {"not a url", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsBridgeOrigin(c.url), c.allowed) << c.url;
  // The origins are one setting for the whole process, so the test clears them at its end. With no
  // root configured, the empty root must not act as a prefix that fits every path.
  SetBridgeOrigins({});
  EXPECT_FALSE(IsBridgeOrigin("file:///opt/vek/web/a.html")) << "no local root configured";
  EXPECT_FALSE(IsBridgeOrigin("file:///a.html"));
}

}  // namespace
}  // namespace cef::test
