// Downloads against the file host (the cdn-to-file fallback in the host only, a cancel after a
// good attempt, the download folder's names, the local copy), the single-file upload against the
// object store over HTTPS (its key, the policy rules, the log), and the network checks (the
// listener told by both failing tests, the content-network probe on the manual clock).
#include <arpa/inet.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include "client/core/program_config.h"
#include "client/core/md5.h"
#include "client/core/service_hosts.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/server/download_file.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "tests/client/server/testutil/tls_store.h"
#include "client/server/upload_policy.h"
#include "platform/win/clock.h"
#include "platform/win/window.h"
#include "tools/fakeservice/file_host.h"
#include "tools/fakeservice/object_store.h"

namespace {

// Fixture that lets invented host names reach the local server. The plain resolver answers
// nothing, so a name gets its address from the service's "system/hostname" route, which gives
// 127.0.0.1. The request still carries the invented name in its Host header, and HostsAsked reads
// it back there.
class DownloadTest : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    serviceConfig_.Update([this](ProgramConfig& c) { c.dataFolder = dir_.c_str(); });
    // Names of the content hosts resolve only through the service, to this machine.
    UseResolver([](const std::string&) -> std::string { return ""; });
    service_->AddRoute("system/hostname", [](const fake::ServiceCall&) {
      return fake::ServiceReply::Ok("{\"ip\":[\"127.0.0.1\"]}");
    });
  }
  std::string Url(const std::string& host, const std::string& path) {
    return "http://" + host + ":" + std::to_string(server_.Port()) + path;
  }
  // Reads the Host header of each recorded GET for the path and cuts it at the colon, so
  // "cdn.vek.invalid:8080" gives "cdn.vek.invalid". Without a port, find returns npos and substr
  // keeps the whole name. Repeated hosts stay in the list, because the caller compares one entry
  // per attempt.
  std::vector<std::string> HostsAsked(const std::string& path) {
    std::vector<std::string> hosts;
    for (const fake::Request& r : server_.Requests("GET", path)) {
      std::string host = r.Header("Host");
      hosts.push_back(host.substr(0, host.find(':')));
    }
    return hosts;
  }
};

TEST_F(DownloadTest, OnlyTheHostOfTheLastTwoAttemptsChangesFromCdnToFile) {
  fake::FileHost files(server_);
  // The 404 makes each attempt fail, so the download goes through its whole series. The path
  // itself holds "cdn." so that a replacement reaching beyond the host would ask for another path,
  // and HostsAsked would not find those requests.
  files.AddFile("/cdn.x/pkg.zip", "", fake::FileOptions{404});
  const std::string path = "/cdn.x/pkg.zip";
  EXPECT_FALSE(CDownLoadFile::DownloadFile(Url("cdn.vek.invalid", path).c_str(), TempPath("a").c_str(), "", 0, false,
                                           requests_.Transfer()));
  EXPECT_EQ(HostsAsked(path),
            (std::vector<std::string>{"cdn.vek.invalid", "cdn.vek.invalid", "file.vek.invalid", "file.vek.invalid"}));

  struct Case {
    const char* url;
    const char* fileHost;
  } cases[] = {
      {"http://cdn.a.b/x", "http://file.a.b/x"},
      {"HTTPS://CDN.a.b/cdn.y", "HTTPS://file.a.b/cdn.y"},
      {"http://img.cdn.a.b/x", "http://img.cdn.a.b/x"},
      {"http://a.b/cdn.x/y", "http://a.b/cdn.x/y"},
      {"cdn.a.b/x", "file.a.b/x"},
  };
  for (const Case& c : cases) EXPECT_EQ(CDownLoadFile::FileHostUrl(c.url), c.fileHost) << c.url;
}

TEST_F(DownloadTest, CancelAfterAGoodFirstAttemptFailsAPaperDownload) {
  fake::FileHost files(server_);
  files.AddFile("/p.zip", "paper");
  std::vector<std::pair<int, bool>> attempts;
  // The observer runs after an attempt with its index and outcome, so the cancel arrives when the
  // bytes are already there but DownloadFile has not yet returned.
  const auto observe = [&](int attempt, bool ok) {
    attempts.emplace_back(attempt, ok);
    DownloadState::cancel = true;  // the user cancels as the transfer ends
  };
  EXPECT_FALSE(CDownLoadFile::DownloadFile(Url("127.0.0.1", "/p.zip").c_str(), TempPath("p.zip").c_str(), "77", 0, true,
                                           requests_.Transfer(), nullptr, nullptr, nullptr, observe));
  // Attempts count from 0. The single pair shows that the transfer itself succeeded and that the
  // cancel led to no second attempt, so the false result comes from the cancel alone.
  EXPECT_EQ(attempts, (std::vector<std::pair<int, bool>>{{0, true}}));
  EXPECT_EQ(files.DownloadCount("/p.zip"), 1);
}

TEST_F(DownloadTest, DownloadFolderNamesAndTheLocalCopy) {
  // The last path segment without its extension names the copy, as "photo.jpg" gives "photo". A
  // segment that is empty, holds a query or a backslash, or consists of dots falls back to the MD5
  // of the whole URL. Dropping the extension of "..." would leave "..", the parent folder, and a
  // backslash would act as a folder separator.
  struct Case {
    const char* url;
    std::string name;
  } cases[] = {
      {"http://h/a/b/photo.jpg", "photo"},
      {"http://h/get?id=1.5", Cmd5Util::MD5("http://h/get?id=1.5")},
      {"http://h/dir/", Cmd5Util::MD5("http://h/dir/")},
      {"http://h/x/..", Cmd5Util::MD5("http://h/x/..")},
      {"http://h/x/...", Cmd5Util::MD5("http://h/x/...")},
      {"http://h/a.b\\c.mp3", Cmd5Util::MD5("http://h/a.b\\c.mp3")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CDownLoadFile::GetLocalPath(c.url, dir_.c_str()), CString((dir_ + "\\download\\" + c.name).c_str()))
        << c.url;
  }
  // Only GetLocalPath has been called so far in this test, so asking for a path is expected to
  // leave the download folder in place, ready for the file written below.
  EXPECT_TRUE(win::IsDirectory(dir_ + "/download"));

  fake::FileHost files(server_);
  files.AddFile("/m/song.mp3", "tune");
  const CString url = Url("127.0.0.1", "/m/song.mp3").c_str();
  // This is the path EnsureLocalCopy works out by itself when its second argument is empty: the
  // data folder from SetUp, then "download", then "song.mp3" without its extension.
  const std::string local = dir_ + "/download/song";
  testutil::WriteText(local, "");  // an empty earlier copy is fetched again
  EXPECT_TRUE(CDownLoadFile::EnsureLocalCopy(url, "", requests_.Transfer()));
  EXPECT_EQ(files.DownloadCount("/m/song.mp3"), 1);
  EXPECT_EQ(testutil::ReadText(local), "tune");
  EXPECT_TRUE(CDownLoadFile::EnsureLocalCopy(url, "", requests_.Transfer()));
  EXPECT_EQ(files.DownloadCount("/m/song.mp3"), 1) << "a copy with bytes is kept";
  EXPECT_TRUE(CDownLoadFile::EnsureLocalCopy(url, TempPath("given").c_str(), requests_.Transfer()));
  EXPECT_EQ(files.DownloadCount("/m/song.mp3"), 2) << "a given path is always fetched";
}

// Fixture with two servers. The plain one hands out the upload policy at /oss/config, and the TLS
// object store receives the file. UploadFile starts from ossName_, reads the policy there, and
// posts to the host which that policy names.
class UploadTest : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    tls_.emplace();
    // A failed assertion leaves SetUp at once, with store_ still null. Google Test then skips the
    // test body but still runs TearDown, where resetting the optional works whether or not it
    // holds a store.
    ASSERT_TRUE(tls_->Started());
    store_ = &tls_->Store();
    tls_->FillConfig(serviceConfig_);
    store_->RequireCredentials("id-1", "store-secret");
    ossName_ = server_.Url("/oss/config").c_str();
    uploadUrl_ = tls_->UploadUrl();
  }
  void TearDown() override {
    // The store goes before the base fixture is torn down, the reverse of SetUp. From here on
    // store_ points at nothing valid.
    tls_.reset();
    NetFixture::TearDown();
  }
  // The route outlives this call, so the lambda keeps its own copy of the JSON. Tests call this
  // again to change the policy served at the same address.
  void ServePolicy(const std::string& json) {
    server_.AddRoute("GET", "/oss/config", [json](const fake::Request&) { return fake::Reply::Json(200, json); });
  }
  // The post switch of the test's run configuration (config.ini [Debug] "PostToServer_Flag").
  void SetPostSwitch(const char* value) {
    // Edits a local copy of the configuration, so the switch changes for the transfers only once
    // Set stores the copy back.
    ProgramConfig config = serviceConfig_.Get();
    config.PostToServer_Flag = value;
    serviceConfig_.Set(config);
  }

  std::optional<testutil::TlsObjectStore> tls_;
  // Points into tls_ and is valid only while that optional holds a value.
  fake::ObjectStore* store_ = nullptr;
  std::string uploadUrl_;
  CString ossName_;  // the run's configuration's object-store address (the fake's policy route)
};

TEST_F(UploadTest, FileGoesUnderItsDigestAndLowerCaseExtension) {
  const std::string content = "picture bytes";
  testutil::WriteText(TempPath("Pic.PNG"), content);
  ServePolicy(store_->PolicyJson("head/", uploadUrl_));
  // A non-empty start value shows that UploadFile overwrites the response even when the store
  // replies with nothing.
  CString response = "before";
  ASSERT_TRUE(CDownLoadFile::UploadFile(TempPath("Pic.PNG").c_str(), response, ossName_, &serviceConfig_)) << Log();
  // The object key is the policy's folder, the digest of the content and the extension in lower
  // case. The local name "Pic" plays no part, so equal content with the same extension gets the
  // same key.
  const std::string key = "head/" + Md5Digest(content).toString() + ".png";
  std::optional<fake::StoredObject> stored = store_->Object(key);
  ASSERT_TRUE(stored.has_value()) << key;
  EXPECT_EQ(stored->content, content);
  // The comparison fixes the order of the form fields as well as their names. The file part is not
  // in this list; its bytes are checked through the stored content.
  std::vector<std::string> names;
  for (const fake::FormField& f : stored->fields) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"key", "OSSAccessKeyId", "policy", "signature", "callback",
                                             "success_action_status", "submit"}));
  EXPECT_EQ(response, "") << "the store's (empty) callback reply";

  // Neither the signature nor the policy reaches the log; the address and the folder do.
  cJSON* policy = cJSON_Parse(store_->PolicyJson("head/").c_str());
  // Copied into a std::string because valuestring belongs to the cJSON tree and is freed by
  // cJSON_Delete below.
  const std::string signature = cJSON_GetObjectItem(policy, "signature")->valuestring;
  const std::string policyText = cJSON_GetObjectItem(policy, "policy")->valuestring;
  cJSON_Delete(policy);
  std::string log = Log();
  EXPECT_EQ(log.find(signature), std::string::npos);
  EXPECT_EQ(log.find(policyText), std::string::npos);
  EXPECT_NE(log.find("ConfigName = " + server_.Url("/oss/config")), std::string::npos);
  EXPECT_NE(log.find("\"dir\":\"head/\""), std::string::npos);
}

TEST_F(UploadTest, PolicyOfAnotherHostOrIncompleteSendsNothing) {
  testutil::WriteText(TempPath("a.wav"), "wave");
  // The refused addresses on this machine use the store's real port, so the scheme, the host name
  // or the user part is what sets each of them apart from the accepted address.
  const std::string port = std::to_string(tls_->Server().Port());
  struct Case {
    const char* name;
    std::string policy;
    const char* line;
  } cases[] = {
      {"another domain", store_->PolicyJson("d/", "https://upload.example.net/oss"), "Upload host refused"},
      {"plain http", store_->PolicyJson("d/", "http://localhost:" + port + "/oss"), "Upload host refused"},
      {"look-alike", store_->PolicyJson("d/", "https://localhost.example.net:" + port + "/oss"), "Upload host refused"},
      {"credentials", store_->PolicyJson("d/", "https://x@localhost:" + port + "/oss"), "Upload host refused"},
      {"no signature", R"({"accessid":"a","host":")" + uploadUrl_ + R"(","policy":"p","dir":"d/"})",
       "Upload Config lacks signature"},
      {"no dir", R"({"accessid":"a","host":")" + uploadUrl_ + R"(","policy":"p","signature":"s"})",
       "Upload Config lacks dir"},
      {"not an object", "[1]", "Upload Config Json NULL"},
  };
  // The service of these cases is not on this machine, so neither may the store be.
  serviceConfig_.requestBase.Set("https://api.norvanevek.cn");
  for (const Case& c : cases) {
    ServePolicy(c.policy);
    CString response;
    EXPECT_FALSE(CDownLoadFile::UploadFile(TempPath("a.wav").c_str(), response, ossName_, &serviceConfig_)) << c.name;
    EXPECT_NE(Log().find(c.line), std::string::npos) << c.name;
  }
  EXPECT_EQ(store_->UploadCount(), 0);

  // A subdomain of the object-store domain is the store's.
  struct Host {
    const char* host;
    bool trusted;
  } hosts[] = {{"https://localhost", true},      {"https://b.localhost:8443/x", true},
               {"HTTPS://LOCALHOST/", true},      {"https://localhost:/x", false},
               {"https://localhost:80a", false},  {"https://xlocalhost", false},
               {"ftp://localhost", false},        {"", false}};
  for (const Host& h : hosts) EXPECT_EQ(CUploadPolicy::IsTrustedHost(h.host, &serviceConfig_), h.trusted) << h.host;
}

// A service on this machine (the demo's, a test's) may have its store on this machine too, over
// http; a store elsewhere still needs https on the object-store domain, and a store on this
// machine is refused while the service is elsewhere.
TEST_F(UploadTest, AServiceOnThisMachineKeepsItsStoreThere) {
  struct Case {
    const char* service;
    const char* host;
    bool trusted;
  } cases[] = {{"http://127.0.0.1:9", "http://127.0.0.1:8123/oss", true},
               {"http://localhost:9", "http://localhost:8123/oss", true},
               {"http://127.0.0.1:9", "http://upload.example.net/oss", false},
               {"http://127.0.0.1:9", "http://user@127.0.0.1:8123/oss", false},
               {"https://api.norvanevek.cn", "http://127.0.0.1:8123/oss", false},
               {"https://api.norvanevek.cn", "https://127.0.0.1:8123/oss", false}};
  for (const Case& c : cases) {
    serviceConfig_.requestBase.Set(c.service);
    EXPECT_EQ(CUploadPolicy::IsTrustedHost(c.host, &serviceConfig_), c.trusted) << c.service << " " << c.host;
  }
  // The demo's road: its own store over http takes the file.
  fake::HttpServer plain;
  ASSERT_TRUE(plain.Start());
  fake::ObjectStore local(plain);
  // The loop above left the service address elsewhere, which would make the http store below
  // refused. It has to be back on this machine before the upload.
  serviceConfig_.requestBase.Set(service_->BaseUrl().c_str());
  ServePolicy(local.PolicyJson("d/"));
  testutil::WriteText(TempPath("c.wav"), "recording");
  CString response;
  EXPECT_TRUE(CDownLoadFile::UploadFile(TempPath("c.wav").c_str(), response, ossName_, &serviceConfig_)) << Log();
  EXPECT_EQ(local.UploadCount(), 1);
}

TEST_F(UploadTest, MissingFileOrSwitchedOffSendsNothing) {
  ServePolicy(store_->PolicyJson("d/", uploadUrl_));
  CString response;
  EXPECT_FALSE(CDownLoadFile::UploadFile("", response, ossName_, &serviceConfig_));
  EXPECT_FALSE(CDownLoadFile::UploadFile(TempPath("none.wav").c_str(), response, ossName_, &serviceConfig_));
  testutil::WriteText(TempPath("b.wav"), "b");
  SetPostSwitch("0");
  EXPECT_FALSE(CDownLoadFile::UploadFile(TempPath("b.wav").c_str(), response, ossName_, &serviceConfig_));
  // Switched on again so that the empty store address is the one thing left to stop the next call.
  SetPostSwitch("1");
  EXPECT_FALSE(CDownLoadFile::UploadFile(TempPath("b.wav").c_str(), response, "", &serviceConfig_)) << "no store address configured";
  // Not even the policy was requested, so all four refusals come before any traffic to the policy
  // address.
  EXPECT_EQ(server_.CallCount("GET", "/oss/config"), 0);
  std::string log = Log();
  EXPECT_NE(log.find("Upload.FileName is Null"), std::string::npos);
  EXPECT_NE(log.find("Upload.File is not Exists"), std::string::npos);
}

// A post switch other than "1" in the configuration a transfer is handed (directly, or in the
// transfer inputs of the request services) starts none: no download, local copy, upload or policy
// post asks anything of the file host or the object store.
TEST_F(UploadTest, APostSwitchOtherThanOneStartsNoTransfer) {
  ServePolicy(store_->PolicyJson("d/", uploadUrl_));
  fake::FileHost files(server_);
  const std::string fileUrl = files.AddFile("/f/song.mp3", "tune");
  testutil::WriteText(TempPath("b.wav"), "b");
  // Each closure captures by reference and builds its transfer inputs when it is called. The same
  // five entries can therefore run again after every change of the switch and see its current
  // value.
  struct Transfer {
    const char* name;
    std::function<bool()> start;
  } transfers[] = {
      {"download",
       [&] { return CDownLoadFile::DownloadFile(fileUrl.c_str(), TempPath("a").c_str(), "", 0, false, requests_.Transfer()); }},
      {"paper download",
       [&] {
         return CDownLoadFile::DownloadFile(fileUrl.c_str(), TempPath("p").c_str(), "77", 0, true, requests_.Transfer());
       }},
      {"local copy", [&] { return CDownLoadFile::EnsureLocalCopy(fileUrl.c_str(), TempPath("c").c_str(), requests_.Transfer()); }},
      {"upload",
       [&] {
         CString response;
         return CDownLoadFile::UploadFile(TempPath("b.wav").c_str(), response, ossName_, &serviceConfig_);
       }},
      {"policy post",
       [&] {
         CString response;
         return CDownLoadFile::PostByPolicy(ossName_, TempPath("b.wav").c_str(), "x.wav", response, nullptr,
                                            &serviceConfig_);
       }},
  };
  for (const char* value : {"0", "", "2"}) {
    SetPostSwitch(value);
    for (const Transfer& t : transfers) EXPECT_FALSE(t.start()) << t.name << " with the switch \"" << value << "\"";
  }
  // The zero counts cover fifteen starts: five transfers under each of three switch values. The
  // empty string counts as off, just like "0" and "2".
  EXPECT_EQ(files.DownloadCount("/f/song.mp3"), 0);
  EXPECT_EQ(server_.CallCount("GET", "/oss/config"), 0);
  EXPECT_EQ(store_->UploadCount(), 0);
  // Switched on again, the same transfers go.
  SetPostSwitch("1");
  // The counterpart to the loop above: the same closures now succeed, so the earlier failures came
  // from the switch and not from a bad address or a missing file.
  for (const Transfer& t : transfers) EXPECT_TRUE(t.start()) << t.name << " with the switch \"1\"" << Log();
}

// The network listener: a window of its class, counting message 1160.
class ListenerTest : public NetFixture {
 protected:
  // Counts the messages since the last call, because PM_REMOVE empties the queue of them. Using
  // the same message as lower and upper bound leaves other messages queued. PeekMessage returns
  // only posted messages, so a notification delivered by SendMessage would not be counted.
  static int Lost(HWND window) {
    int count = 0;
    MSG msg;
    while (::PeekMessage(&msg, window, WM_NETWORK_LOST, WM_NETWORK_LOST, PM_REMOVE)) ++count;
    return count;
  }
};

TEST_F(ListenerTest, BothFailingTestsLogAndTellAShownListenerEach) {
  WNDCLASS wc{};
  wc.lpfnWndProc = &::DefWindowProc;
  wc.lpszClassName = kNetworkListenerClass;
  ::RegisterClass(&wc);
  // Without WS_VISIBLE the window starts hidden, which the first half of the test depends on.
  HWND listener = ::CreateWindowEx(0, kNetworkListenerClass, "提示", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                   nullptr, nullptr);
  ASSERT_NE(listener, nullptr);
  const NetworkTest offline([] { return false; });

  // Hidden: only the log lines.
  EXPECT_FALSE(CNetCheck::IsNetworkAvailable(&offline));
  EXPECT_EQ(Lost(listener), 0);
  EXPECT_FALSE(CNetCheck::listenerNetworkLost.load());

  ::ShowWindow(listener, SW_SHOWNORMAL);
  EXPECT_FALSE(CNetCheck::IsNetworkAvailable(&offline));
  // One message for each of the two failing tests, not one for each call.
  EXPECT_EQ(Lost(listener), 2);
  EXPECT_TRUE(CNetCheck::listenerNetworkLost.load());
  // The log does not depend on the listener being visible: two calls with two failing tests each
  // give four lines, the hidden round included.
  EXPECT_EQ(Count(Log(), "offline"), 4);

  // One test up: no notification at all.
  CNetCheck::listenerNetworkLost = false;
  EXPECT_TRUE(CNetCheck::IsNetworkAvailable(&network_));
  EXPECT_EQ(Lost(listener), 0);
  ::DestroyWindow(listener);
}

TEST_F(ListenerTest, ContentProbeAnswersOnAnyStatusAndWaitsBetweenFailures) {
  fake::FileHost files(server_);
  // Even a 404 proves that the host can be reached, so the probe takes it as an answer and stops
  // after one request.
  files.AddFile("/", "", fake::FileOptions{404});
  ServiceHosts hosts;
  hosts.cdnBaseUrl = server_.Url("/").c_str();
  EXPECT_TRUE(CNetCheck::ProbeCdn(hosts));
  EXPECT_EQ(files.DownloadCount("/"), 1);

  // A connection that breaks off: three attempts, 1000 ms of the platform clock after each.
  files.AddFile("/", "0123456789", fake::FileOptions{200, 0, 0, 2});
  win::ManualClock clock;
  // The clock is replaced for the whole process, so this happens before the probe thread starts
  // and reads it.
  win::SetClock(&clock);
  std::atomic<bool> done{false};
  bool answered = true;
  std::uint64_t waited = 0;
  // The probe blocks on the manual clock, which moves only when this thread advances it, so it
  // needs a thread of its own. The atomic done ends the loop below; answered and waited are plain
  // variables and are read only after join.
  std::thread probe([&] {
    std::uint64_t start = clock.NowMs();
    answered = CNetCheck::ProbeCdn(hosts);
    waited = clock.NowMs() - start;
    done = true;
  });
  // Each round moves the platform clock by 100 ms and sleeps 5 ms of real time so that the probe
  // can run. The three waits of 1000 ms take at least thirty rounds.
  for (int i = 0; i < 4000 && !done.load(); ++i) {
    clock.Advance(100);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  probe.join();
  // The manual clock is a local variable, so it is taken out before it goes out of scope, and only
  // after join, when the probe no longer reads it.
  win::SetClock(nullptr);
  EXPECT_FALSE(answered);
  // The counter runs on from the first probe: one answered request and three broken ones.
  EXPECT_EQ(files.DownloadCount("/"), 4);
  // A lower bound only, since the clock also advances while the attempts themselves are running.
  EXPECT_GE(waited, 3000u);
}

TEST(LocalIpTest, DottedIpv4OrNothing) {
  CString ip = CNetCheck::GetLocalIp();
  // An empty result is accepted, since a machine may have no address to report. Any other text
  // must parse as dotted IPv4, for which inet_pton returns 1.
  if (!ip.IsEmpty()) {
    in_addr address{};
    EXPECT_EQ(::inet_pton(AF_INET, ip.GetString(), &address), 1) << ip.GetString();
  }
  EXPECT_EQ(CNetCheck::LocalIpText(), CNetCheck::LocalIpText());
}

}  // namespace
