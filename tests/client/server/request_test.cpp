#include <cjson/cJSON.h>
#include <chrono>
#include <filesystem>
#include <thread>

#include "client/core/main_window_record.h"
#include "client/core/program_config.h"
#include "client/core/request_credentials.h"
#include "client/core/request_param.h"
#include "client/core/signed_in_session.h"
#include "client/core/window_messages.h"
#include "client/server/download_file.h"
#include "client/server/signed_requester.h"
#include "tests/client/core/testutil/recording_openers.h"
#include "platform/win/window.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "tools/fakeservice/file_host.h"

namespace {

// Records the messages a window is sent (the run's main window in the expiry cases).
std::vector<std::pair<UINT, LPARAM>> g_mainSeen;
LRESULT MainStandInProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg >= WM_USER) g_mainSeen.push_back({msg, lParam});
  return ::DefWindowProc(window, msg, wParam, lParam);
}

class RequestTest : public NetFixture {
 protected:
  struct Outcome {
    bool ok = false;
    CString body, msg;
    int code = 1234;
  };
  // The request through the fixture's requester, over its own session, configuration and openers.
  Outcome Send(const char* route, std::vector<CString> params = {}) {
    Outcome o;
    o.ok = requester_.Send(route, params, o.body, o.code, o.msg);
    return o;
  }
  fake::ServiceCall LastCall(const std::string& route) {
    auto calls = service_->Calls(route);
    return calls.empty() ? fake::ServiceCall{} : calls.back();
  }
  // The fixture's run configuration (its base address the fake service).
  ProgramConfigRecord& config_ = serviceConfig_;
  SignedInSessionRecord session_;
  MainWindowRecord mainWindow_;
  WindowOpeners openers_{nullptr, &mainWindow_};
  SignedRequester requester_{{&session_, &config_, openers_, &network_}};
};

TEST_F(RequestTest, DefaultsFollowTheCallersParametersInOrder) {
  config_.Update([](ProgramConfig& c) { c.version = "3.2.1"; });
  service_->Script("m/ping", {fake::ServiceReply::Ok("{}")});
  Outcome o = Send("m/ping");
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(o.code, 0);
  fake::ServiceCall call = LastCall("m/ping");
  EXPECT_EQ(call.ParamNames(), (std::vector<std::string>{"system", "global_client_version", "sn"}));
  EXPECT_EQ(call.Param("system"), "4");
  EXPECT_EQ(call.Param("global_client_version"), "3.2.1");
  EXPECT_EQ(call.Param("sn"), "test");
  EXPECT_EQ(call.innerText.rfind("[{\"r\":\"m/ping\",\"params\":{", 0), 0u) << call.innerText;
  EXPECT_EQ(call.pid, "qbnv");

  // A caller's own "SN" (any case) is kept and not added again.
  Send("m/ping", {"SN\x01mine"});
  call = LastCall("m/ping");
  EXPECT_EQ(call.ParamNames(), (std::vector<std::string>{"SN", "system", "global_client_version"}));
  EXPECT_EQ(call.Param("SN"), "mine");
}

TEST_F(RequestTest, ParameterItemsByType) {
  service_->Script("m/p", {fake::ServiceReply::Ok("{}")});
  std::vector<CString> params;
  AddRequestParam(params, "n35", 3.5);
  AddRequestParam(params, "n7", 7);
  AddRequestParam(params, "obj", CString("{\"k\":[1,2]}"), kParamJson);
  params.push_back("arr\x01[1,\"a\"]\x01" "32");
  params.push_back("txt\x01" "abc\x01" "16");
  params.push_back("plain\x01value");
  params.push_back("alone");
  params.push_back("trail\x01");
  params.push_back("t4\x01x\x01" "4");
  params.push_back("four\x01" "a\x01" "8\x01z");
  params.push_back("bad\x01{oops\x01" "64");
  Send("m/p", params);
  fake::ServiceCall call = LastCall("m/p");
  struct Case {
    const char* name;
    const char* value;  // as the service reads it; nullptr: not sent
  } cases[] = {{"n35", "3.5"},  {"n7", "7"},         {"obj", "{\"k\":[1,2]}"}, {"arr", "[1,\"a\"]"},
               {"txt", "abc"},  {"plain", "value"},  {"alone", ""},            {"trail", ""},
               {"t4", nullptr}, {"four", nullptr},   {"bad", nullptr}};
  for (const Case& c : cases) {
    EXPECT_EQ(call.HasParam(c.name), c.value != nullptr) << c.name;
    if (c.value) EXPECT_EQ(call.Param(c.name), c.value) << c.name;
  }
  std::string log = Log();
  EXPECT_NE(log.find("Error in split item:four"), std::string::npos);
  EXPECT_EQ(log.find("Error in split item:t4"), std::string::npos);
}

TEST_F(RequestTest, TheServiceRejectsAChangedByte) {
  service_->Script("m/p", {fake::ServiceReply::Ok("1")});
  ASSERT_TRUE(Send("m/p").ok);
  std::vector<fake::Request> posts = server_.Requests("POST", "/m/p");
  ASSERT_EQ(posts.size(), 1u);
  std::string document = posts[0].body;
  size_t at = document.find("\"body\":\"") + 9;
  document[at] = document[at] == 'A' ? 'B' : 'A';
  CCurlEx curl;
  CString reply;
  EXPECT_FALSE(curl.Post_curl(server_.Url("/m/p").c_str(), document.c_str(), reply));
  EXPECT_EQ(service_->RejectedCount(), 1);
  EXPECT_EQ(service_->CallCount("m/p"), 1);
}

TEST_F(RequestTest, ReplyEnvelopes) {
  const std::string nested511 = std::string(511, '[') + std::string(511, ']');
  struct Case {
    const char* name;
    fake::ServiceReply reply;
    bool ok;
    int code;
    const char* body;
    const char* msg;
  } cases[] = {
      {"string body", fake::ServiceReply::Ok("\"text\""), true, 0, "\"text\"", "keep"},
      {"code only", [] { fake::ServiceReply r; return r; }(), true, 0, "", "keep"},
      {"object body", fake::ServiceReply::Ok("{ \"a\" : 1 }"), true, 0, "{\"a\":1}", "keep"},
      {"empty msg", fake::ServiceReply::Error(5, ""), true, 5, "", "errCode: 5"},
      {"msg", fake::ServiceReply::Error(7, "失败"), true, 7, "", "失败"},
      {"no msg", [] { fake::ServiceReply r; r.code = 8; return r; }(), true, 8, "", "keep"},
      {"empty reply", fake::ServiceReply::Raw(200, ""), false, -9999, "", "网络异常, 请重试"},
      {"not json", fake::ServiceReply::Raw(200, "[garbage]"), false, -9999, "", "网络异常, 请重试"},
      {"no code", fake::ServiceReply::Raw(200, "[{\"body\":1}]"), false, -9999, "", "网络异常, 请重试"},
      {"http 500", fake::ServiceReply::Raw(500, "[{\"code\":0}]"), false, -9999, "", "网络异常, 请重试"},
      {"code past the int range", fake::ServiceReply::Raw(200, "[{\"code\":3000000000}]"), false, -9999, "",
       "网络异常, 请重试"},
      {"code of -1e300", fake::ServiceReply::Raw(200, "[{\"code\":-1e300}]"), false, -9999, "", "网络异常, 请重试"},
      {"fractional code", fake::ServiceReply::Raw(200, "[{\"code\":7.5}]"), true, 7, "", "keep"},
      {"body nested 100000 deep",
       fake::ServiceReply::Raw(200, "[{\"code\":0,\"body\":" + std::string(100000, '[') + std::string(100000, ']') + "}]"),
       false, -9999, "", "网络异常, 请重试"},
      {"body nested to the limit",
       fake::ServiceReply::Raw(200, "[{\"code\":0,\"body\":" + nested511 + "}]"), true, 0, nested511.c_str(), "keep"},
  };
  for (Case& c : cases) {
    service_->Script("m/r", {c.reply});
    Outcome o;
    o.msg = "keep";
    o.ok = requester_.Send("m/r", {}, o.body, o.code, o.msg);
    EXPECT_EQ(o.ok, c.ok) << c.name;
    EXPECT_EQ(o.code, c.code) << c.name;
    EXPECT_EQ(o.body, c.body) << c.name;
    EXPECT_EQ(o.msg, c.msg) << c.name;
  }
}

// The request services over the run's requester (as the start-up fills them) raise 91007 only
// when the caller asks, after the outputs are set; a failed send raises nothing.
TEST_F(RequestTest, Code91007IsRaisedOnlyWithTheFlag) {
  JobServices::Requests requests;
  requests.sendRequest = [this](const CString& route, std::vector<CString> params, CString& body, int& code,
                                CString& msg) { return requester_.Send(route, std::move(params), body, code, msg); };
  service_->Script("m/score/sync", {fake::ServiceReply::Error(91007, "expired paper"),
                                    fake::ServiceReply::Error(91007, "expired paper")});
  CString body, msg;
  int code = 0;
  EXPECT_TRUE(requests.Send("m/score/sync", {}, body, code, msg));
  EXPECT_EQ(code, 91007);
  int raised = 0;
  code = 0;
  msg = "";
  try {
    requests.Send("m/score/sync", {}, body, code, msg, true);
  } catch (int value) {
    raised = value;
  }
  EXPECT_EQ(raised, 91007);
  EXPECT_EQ(code, 91007);
  EXPECT_EQ(msg, "expired paper");

  // The closed service: no reply envelope, nothing raised.
  config_.requestBase.Set("http://127.0.0.1:9");
  EXPECT_NO_THROW(EXPECT_FALSE(requests.Send("m/score/sync", {}, body, code, msg, true)));
  EXPECT_EQ(code, -9999);
}

TEST_F(RequestTest, EnvironmentTypeChoosesTheScheme) {
  // The service address of the settings file, or the built-in one (https in every environment);
  // a service on this machine keeps its scheme in every environment, and the test environment
  // keeps the address its settings file names.
  struct Case {
    const char* env;
    const char* address;  // nullptr: no settings file (the built-in address)
    const char* expected;
  } cases[] = {{"1", nullptr, "https://api."},
               {"1", "http://api-test.example:8080", "http://api-test.example:8080"},
               {"2", nullptr, "https://api."},
               {"3", nullptr, "https://api."},
               {"3", "http://127.0.0.1:9", "http://127.0.0.1:9"},
               {"2", "http://localhost:8080", "http://localhost:8080"},
               {"3", "http://127.0.0.1.example.cn", "https://127.0.0.1.example.cn"},
               {"3", "http://10.0.0.1:9", "https://10.0.0.1:9"}};
  ProgramConfig closed = config_.Get();
  closed.PostToServer_Flag = "0";  // no traffic: only the address is of interest
  config_.Set(closed);
  const std::string settings = dir_ + "/config/apprt.cfg";
  for (const Case& c : cases) {
    std::filesystem::remove(settings);
    if (c.address != nullptr) {
      testutil::WriteText(settings, std::string("{\"servername\":\"") + c.address + "\",\"configname\":\"x\"}");
    }
    CConfigTable::SetValueNow("System", "EnvType", c.env);
    config_.requestBase.Set("");
    CString body, msg;
    int code = 0;
    requester_.Send("m/x", {}, body, code, msg);
    EXPECT_EQ(config_.requestBase.Get().Left(static_cast<int>(strlen(c.expected))), c.expected)
        << c.env << " " << (c.address != nullptr ? c.address : "built-in");
  }
  std::filesystem::remove(settings);
}

TEST(ApplyTestPort, OnlyTestHostsOfATestVersion) {
  struct Case {
    bool testVersion;
    const char* port;
    const char* in;
    const char* out;
  } cases[] = {
      {false, "8080", "http://api-test.norvanevek.cn/x", "http://api-test.norvanevek.cn/x"},
      {true, "8080", "http://api-test.norvanevek.cn/x", "http://api-test.norvanevek.cn:8080/x"},
      {true, "8080", "http://web-test.norvanevek.cn/p?a=1", "http://web-test.norvanevek.cn:8080/p?a=1"},
      {true, "8080", "http://api.norvanevek.cn/x", "http://api.norvanevek.cn/x"},
      {true, "", "http://api-test.norvanevek.cn/x", "http://api-test.norvanevek.cn/x"},
  };
  for (const Case& c : cases) {
    ProgramConfig config;
    config.testVersion = c.testVersion;
    config.testPort = c.port;
    EXPECT_EQ(RequestCredentials::ApplyTestPort(c.in, config), c.out) << c.in;
  }
}

TEST_F(RequestTest, NoTokenOrPasswordInTheLog) {
  session_.SetToken("tok-5c1e7a");
  service_->Script("user/login", {fake::ServiceReply::Ok("{\"token\":\"tok-5c1e7a\"}")});
  Send("user/login", {"token\x01tok-5c1e7a", "password\x01pw-93x1", "account\x01stud1"});
  std::string log = Log();
  EXPECT_NE(log.find("send request start:user/login"), std::string::npos);
  EXPECT_NE(log.find("stud1"), std::string::npos);
  EXPECT_EQ(log.find("tok-5c1e7a"), std::string::npos);
  EXPECT_EQ(log.find("pw-93x1"), std::string::npos);
  // The token is the request's (it reaches the service) and only the log loses it.
  EXPECT_EQ(LastCall("user/login").Param("token"), "tok-5c1e7a");
}

TEST_F(RequestTest, TheRequesterCarriesItsOwnVersionAndCutsItsOwnToken) {
  // The request reads the requester's records only: their version is sent and their token is cut
  // from the log; another value that looks like a token is left.
  config_.Update([](ProgramConfig& c) { c.version = "4.5.6"; });
  session_.SetToken("tok-run-33");
  service_->Script("m/who", {fake::ServiceReply::Ok("{}")});
  const std::vector<CString> params = {"token\x01tok-run-33", "other\x01tok-copy-77"};
  ASSERT_TRUE(Send("m/who", params).ok);
  EXPECT_EQ(LastCall("m/who").Param("global_client_version"), "4.5.6");
  std::string log = Log();
  EXPECT_EQ(log.find("tok-run-33"), std::string::npos) << log;
  EXPECT_NE(log.find("tok-copy-77"), std::string::npos) << "only the requester's own token is cut";

  // A requester over no records sends an empty version and cuts nothing, to the service of the
  // address file (it keeps no base address of its own).
  CString body, msg;
  int code = -1;
  const SignedRequester bare;
  ASSERT_TRUE(bare.Send("m/who", {}, body, code, msg));
  EXPECT_EQ(LastCall("m/who").Param("global_client_version"), "");
}

TEST_F(RequestTest, TransportSwitchesRetriesAndLoginExpiry) {
  WNDCLASS wc{};
  wc.lpfnWndProc = &MainStandInProc;
  wc.lpszClassName = "RequestTestMain";
  ::RegisterClass(&wc);
  HWND main = ::CreateWindowEx(0, "RequestTestMain", "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                               nullptr);
  ASSERT_NE(main, nullptr);
  mainWindow_.Set(main);
  g_mainSeen.clear();
  cJSON* doc = cJSON_CreateObject();
  std::string url = server_.Url("/t");
  const CString base = service_->BaseUrl().c_str();  // what the transfer's log lines leave out
  // Switched off or no network: nothing is sent.
  ProgramConfigRecord closed;
  ProgramConfig closedValues;
  closedValues.PostToServer_Flag = "0";
  closed.Set(closedValues);
  EXPECT_EQ(CSrvInterface::PostToServer(url.c_str(), doc, openers_, base, &network_, &closed), "");
  const NetworkTest offline([] { return false; });
  EXPECT_EQ(CSrvInterface::PostToServer(url.c_str(), doc, openers_, base, &offline, &config_), "");
  EXPECT_EQ(server_.CallCount("POST", "/t"), 0);
  EXPECT_NE(Log().find("Network Connect Missed "), std::string::npos);

  // Three failed posts, then the request is skipped.
  server_.Script("POST", "/t", {fake::Reply::Text(500, "")});
  EXPECT_EQ(CSrvInterface::PostToServer(url.c_str(), doc, openers_, base, &network_, &config_), "");
  EXPECT_EQ(server_.CallCount("POST", "/t"), 3);
  std::string log = Log();
  EXPECT_NE(log.find("curlEx.Post_curl fail, retry=3"), std::string::npos);
  EXPECT_NE(log.find("curlEx.Post_curl fail, skin this request"), std::string::npos);

  // The reply loses its brackets; one or two characters become empty.
  server_.Script("POST", "/t", {fake::Reply::Text(200, "[{\"code\":0}]"), fake::Reply::Text(200, "[]")});
  EXPECT_EQ(CSrvInterface::PostToServer(url.c_str(), doc, openers_, base, &network_, &config_), "{\"code\":0}");
  EXPECT_EQ(CSrvInterface::PostToServer(url.c_str(), doc, openers_, base, &network_, &config_), "");

  // 20004 passes through before the start-up window exists and while the account closes.
  server_.Script("POST", "/t", {fake::Reply::Text(200, "[{\"code\":20004}]")});
  EXPECT_EQ(CSrvInterface::PostToServer(url.c_str(), doc, openers_, base, &network_, &config_), "{\"code\":20004}");
  CSrvInterface::startupWndCreated = true;
  CSrvInterface::accountClosed = true;
  EXPECT_EQ(CSrvInterface::PostToServer(url.c_str(), doc, openers_, base, &network_, &config_), "{\"code\":20004}");
  CSrvInterface::accountClosed = false;
  EXPECT_EQ(g_mainSeen.size(), 0u) << "a passed-through 20004 tells the main window nothing";
  EXPECT_EQ(CSrvInterface::PostToServer(url.c_str(), doc, openers_, base, &network_, &config_), "");
  // The expired login goes to the main window of the openers' record.
  ASSERT_EQ(g_mainSeen.size(), 1u);
  EXPECT_EQ(g_mainSeen[0].first, WM_LOGIN_EXPIRED);
  EXPECT_EQ(g_mainSeen[0].second, 20004);
  EXPECT_TRUE(CSrvInterface::shuttingDown.load());
  int posts = server_.CallCount("POST", "/t");
  EXPECT_EQ(CSrvInterface::PostToServer(url.c_str(), doc, openers_, base, &network_, &config_), "");
  EXPECT_EQ(server_.CallCount("POST", "/t"), posts);

  // Openers over no main window: the latch alone.
  CSrvInterface::shuttingDown = false;
  EXPECT_EQ(CSrvInterface::PostToServer(url.c_str(), doc, WindowOpeners(), base, &network_, &config_), "");
  EXPECT_TRUE(CSrvInterface::shuttingDown.load());
  EXPECT_EQ(g_mainSeen.size(), 1u);
  ::DestroyWindow(main);
  cJSON_Delete(doc);
}

TEST_F(RequestTest, HostResolutionThroughTheService) {
  service_->Script("system/hostname", {fake::ServiceReply::Ok("{\"ip\":[\"10.1.1.1\",\"10.1.1.2\"]}"),
                                       fake::ServiceReply::Error(3, "no")});
  EXPECT_EQ(CNetCheck::ResolveHostByService(requests_, "cdn.x"), (std::vector<CString>{"10.1.1.1", "10.1.1.2"}));
  fake::ServiceCall call = LastCall("system/hostname");
  EXPECT_EQ(call.Param("hostname"), "cdn.x");
  EXPECT_EQ(call.Param("sn"), "test");
  EXPECT_TRUE(CNetCheck::ResolveHostByService(requests_, "cdn.x").empty());

  struct Case {
    const char* url;
    const char* host;
  } cases[] = {{"http://a.b/c", "a.b"}, {"https://h:81/x/y", "h:81"}, {"no-slashes", ""}, {"http://host", ""}};
  for (const Case& c : cases) EXPECT_EQ(CNetCheck::GetHostFromUrl(c.url), c.host) << c.url;
}

TEST_F(RequestTest, DownloadsFallBackFromCdnToFileHost) {
  fake::FileHost host(server_);
  host.AddFile("/pkg.zip", "pkg");
  // The cdn host resolves nowhere; the file host is resolved by the service.
  UseResolver([](const std::string&) -> std::string { return ""; });
  service_->AddRoute("system/hostname", [](const fake::ServiceCall& call) {
    return fake::ServiceReply::Ok(call.Param("hostname").rfind("file.", 0) == 0 ? "{\"ip\":[\"127.0.0.1\"]}"
                                                                              : "{\"ip\":[]}");
  });
  std::string url = "http://cdn.vek.invalid:" + std::to_string(server_.Port()) + "/pkg.zip";
  std::string dest = TempPath("pkg.zip");
  EXPECT_TRUE(CDownLoadFile::DownloadFile(url.c_str(), dest.c_str(), "", 0, false, requests_.Transfer()));
  EXPECT_EQ(host.DownloadCount("/pkg.zip"), 1);
  std::vector<std::string> asked;
  for (const auto& call : service_->Calls("system/hostname")) asked.push_back(call.Param("hostname"));
  EXPECT_EQ(asked, (std::vector<std::string>{"cdn.vek.invalid", "cdn.vek.invalid", "file.vek.invalid"}));
  // Without the run's look-up the service is not asked and the unresolved host is not reached.
  const TransferLookups resolverOnly([](const std::string&) -> std::string { return ""; }, {});
  const std::size_t lookups = service_->Calls("system/hostname").size();
  EXPECT_FALSE(CDownLoadFile::DownloadFile(url.c_str(), TempPath("pkg2.zip").c_str(), "", 0, false,
                                           TransferInputs::Of(&network_, &serviceConfig_, &resolverOnly)));
  EXPECT_EQ(service_->Calls("system/hostname").size(), lookups);
  EXPECT_EQ(host.DownloadCount("/pkg.zip"), 1);

  EXPECT_FALSE(CDownLoadFile::DownloadFile("", dest.c_str(), "", 0, false, requests_.Transfer()));
  EXPECT_FALSE(CDownLoadFile::DownloadFile(url.c_str(), "", "", 0, false, requests_.Transfer()));
  std::string log = Log();
  EXPECT_NE(log.find("srcFileName Load FilePath Is NULL"), std::string::npos);
  EXPECT_NE(log.find("destFileName Save FilePath Is NULL"), std::string::npos);
}


// The recorder's loading window: a window handed to the waiting request, whose modal loop runs
// until the request closes it.
class LoadingRecorder : public RecordingOpeners {
 public:
  int ShowLoadingFor(HWND owner, const std::function<void(HWND)>& created) override {
    Record({"ShowLoadingFor", "", owner != nullptr ? 1 : 0});
    HWND window = ::CreateWindowEx(0, "RequestTestLoading", "loading", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                   nullptr, nullptr);
    created(window);
    MSG msg;
    while (::IsWindow(window) && ::GetMessage(&msg, nullptr, 0, 0) > 0) {
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
    return 0;
  }
};

TEST_F(RequestTest, OnTheUiThreadTheRequestWaitsInItsOpenersLoadingWindow) {
  WNDCLASS wc{};
  wc.lpfnWndProc = &::DefWindowProc;
  wc.lpszClassName = "RequestTestLoading";
  ::RegisterClass(&wc);
  LoadingRecorder loading;
  const SignedRequester requester({&session_, &config_, WindowOpeners(&loading, &mainWindow_), &network_});
  fake::ServiceReply slow = fake::ServiceReply::Ok("\"late\"");
  slow.delayMs = 300;
  service_->Script("m/slow", {slow, fake::ServiceReply::Ok("\"direct\"")});
  struct Case {
    const char* name;
    bool uiStarted;
    const char* body;
    size_t windows;  // loading windows shown so far
  } cases[] = {{"the UI runs", true, "\"late\"", 1}, {"before the UI", false, "\"direct\"", 1}};
  for (const Case& c : cases) {
    CSrvInterface::uiStarted = c.uiStarted;
    CString body, msg;
    int code = -1;
    EXPECT_TRUE(requester.Send("m/slow", {}, body, code, msg)) << c.name;
    EXPECT_EQ(body, c.body) << c.name;
    EXPECT_EQ(loading.Snapshot().size(), c.windows) << c.name;
  }
  CSrvInterface::uiStarted = false;
  ASSERT_FALSE(loading.calls.empty());
  EXPECT_EQ(loading.calls[0].name, "ShowLoadingFor");
}

TEST_F(RequestTest, AUiThreadRequestWhoseLoadingWindowNeverOpensLeavesItsJobAWholeDocument) {
  // Openers over no factory make no loading window: the request answers at once, and its job
  // posts later (the network check is slow), after the request has freed its own document.
  const NetworkTest slow([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return true;
  });
  service_->Script("m/late", {fake::ServiceReply::Ok("\"late\"")});
  const SignedRequester requester({&session_, &config_, WindowOpeners(nullptr, &mainWindow_), &slow});
  CSrvInterface::uiStarted = true;
  CString body, msg;
  int code = 0;
  EXPECT_FALSE(requester.Send("m/late", {"who\x01me"}, body, code, msg));
  CSrvInterface::uiStarted = false;
  EXPECT_EQ(code, -9999);
  for (int i = 0; i < 500 && service_->CallCount("m/late") == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(service_->CallCount("m/late"), 1) << "the job posts the whole request it was given";
  EXPECT_EQ(LastCall("m/late").Param("who"), "me");
  EXPECT_EQ(service_->RejectedCount(), 0);
}

}  // namespace
