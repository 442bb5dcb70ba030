/*
 * Drives CCurlEx through transfers to local fake servers, over plain HTTP and TLS, and calls some
 * of its static callbacks and helpers directly. The fake servers script replies, cut connections,
 * redirects and slow bodies. Results are read from several sides: the return value and curl code,
 * the destination file, the requests the server counted, the log, posted window messages and
 * reported events. Progress and cancelling go through DownloadState, and the trusted CA file
 * through HttpClient; both are shared by the whole process and not held by one CCurlEx, so the
 * order in which a test sets them matters.
 */
#include "client/server/curl_ex.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "client/core/paper_downloads.h"
#include "client/core/window_messages.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "platform/http/http_client.h"
#include "tests/platform/win/testutil/fn_window.h"
#include "tools/fakeservice/file_host.h"
#include "tools/fakeservice/object_store.h"

namespace {

using Clock = std::chrono::steady_clock;

class CurlExTest : public NetFixture {
 protected:
  bool Exists(const std::string& path) { return win::PathExists(path); }
  std::string Read(const std::string& path) {
    std::string bytes;
    win::ReadFileBytes(path, &bytes);
    return bytes;
  }
  // Names under ".invalid" resolve only through the service's "system/hostname" (the test's
  // look-ups, which it hands the transfer).
  void ResolveInvalidThroughService(std::vector<std::string> ips) {
    // An empty answer stands for a failed local look-up; other names resolve to the loopback
    // address.
    UseResolver([](const std::string& host) -> std::string {
      return host.find(".invalid") != std::string::npos ? "" : "127.0.0.1";
    });
    std::string body = "{\"ip\":[";
    for (size_t i = 0; i < ips.size(); ++i) body += (i ? ",\"" : "\"") + ips[i] + "\"";
    body += "]}";
    service_->Script("system/hostname", {fake::ServiceReply::Ok(body)});
  }
};

TEST_F(CurlExTest, GetRetriesFailedTransfersAndIgnoresTheStatus) {
  fake::Reply cut = fake::Reply::Text(200, std::string(100, 'x'));
  // The reply breaks off before any of its 100 body bytes, so the transfer itself fails although
  // the status is 200.
  cut.breakAfter = 0;
  server_.Script("GET", "/flaky", {cut, cut, fake::Reply::Text(200, "third")});
  server_.Script("GET", "/error", {fake::Reply::Text(500, "error page")});

  CCurlEx curl;
  CString body;
  int code = -1;
  EXPECT_TRUE(curl.Get_curl(server_.Url("/flaky").c_str(), body, code));
  EXPECT_EQ(body, "third");
  // The code is curl's result, not the HTTP status: 0 is CURLE_OK.
  EXPECT_EQ(code, 0);
  std::string log = Log();
  // Three attempts in all: the first two fail and are followed by retry=1 and retry=2, and the
  // third succeeds, so retry=3 never appears.
  EXPECT_EQ(Count(log, "Get_curl() failed"), 2);
  EXPECT_EQ(Count(log, "Get_curl() retry=1"), 1);
  EXPECT_EQ(Count(log, "Get_curl() retry=2"), 1);
  EXPECT_EQ(Count(log, "Get_curl() retry=3"), 0);

  // A 500 is still a completed transfer, so Get_curl reports success and hands over the error
  // page; callers have to judge the body themselves.
  EXPECT_TRUE(curl.Get_curl(server_.Url("/error").c_str(), body, code));
  EXPECT_EQ(body, "error page");

  // One scripted reply serves all three attempts. If a retry got any complete answer, even an
  // error page, Get_curl would succeed. After the last failure the caller's body is unchanged and
  // the code is not 0.
  server_.Script("GET", "/dead", {cut});
  body = "kept";
  EXPECT_FALSE(curl.Get_curl(server_.Url("/dead").c_str(), body, code));
  EXPECT_EQ(body, "kept");
  EXPECT_NE(code, 0);
  EXPECT_EQ(server_.CallCount("GET", "/dead"), 3);
}

TEST_F(CurlExTest, PostSucceedsOnlyFor2xx) {
  fake::Reply redirect = fake::Reply::Text(302, "");
  redirect.headers = {{"Location", "/landing"}};
  server_.Script("POST", "/p204", {fake::Reply::Text(204, "")});
  server_.Script("POST", "/p302", {redirect});
  // The landing page is scripted for GET only, so the 302 row also shows that the redirected POST
  // goes on as a GET, as curl does by default.
  server_.Script("GET", "/landing", {fake::Reply::Text(200, "landed")});
  server_.Script("POST", "/p400", {fake::Reply::Text(400, "bad")});
  struct Case {
    const char* path;
    bool ok;
    const char* reply;
  } cases[] = {{"/p204", true, ""}, {"/p302", true, "landed"}, {"/p400", false, ""}};
  for (const Case& c : cases) {
    CCurlEx curl;
    curl.SetServiceBase(server_.BaseUrl().c_str());  // as the signed requests' transport hands it
    // The old text must vanish in every row. Post_curl empties the reply even on failure, whereas
    // Get_curl leaves the body as it was.
    CString reply = "stale";
    EXPECT_EQ(curl.Post_curl(server_.Url(c.path).c_str(), "{\"a\":1}", reply), c.ok) << c.path;
    EXPECT_EQ(reply, c.reply) << c.path;
  }
  // Exactly one request arrived, and the assertion also guards the index used on the next line.
  ASSERT_EQ(server_.Requests("POST", "/p204").size(), 1u);
  EXPECT_EQ(server_.Requests("POST", "/p204")[0].body, "{\"a\":1}");
  std::string log = Log();
  // The log shows the route, not the service's base address.
  EXPECT_NE(log.find("Post_curl(/p400) (cost:"), std::string::npos);
  EXPECT_NE(log.find("respCode:400"), std::string::npos);
  EXPECT_EQ(log.find(server_.BaseUrl()), std::string::npos);
}

TEST_F(CurlExTest, UploadSendsTheFormInOrderAndNeeds200) {
  fake::ObjectStore store(server_);
  std::string file = TempPath("rec.wav");
  std::string content(300000, 'w');
  ASSERT_TRUE(win::WriteFileBytes(file, content));
  std::vector<double> progress;
  CCurlEx curl;
  CString reply;
  store.Script({fake::Reply::Text(200, "{\"Status\":\"OK\"}")});
  EXPECT_TRUE(curl.UploadFile_curl("sig", "cb", "AKID", "pol", file.c_str(), "dir/rec.wav", store.UploadUrl().c_str(),
                                   reply, [&](double p) { progress.push_back(p); }));
  EXPECT_EQ(reply, "{\"Status\":\"OK\"}");
  auto object = store.Object("dir/rec.wav");
  ASSERT_TRUE(object.has_value());
  EXPECT_EQ(object->content, content);
  std::vector<fake::Request> posts = server_.Requests("POST", "/oss");
  ASSERT_EQ(posts.size(), 1u);
  std::vector<std::string> names;
  for (const auto& f : posts[0].form) names.push_back(f.name);
  // The order is compared, not just the set of names: the key, policy and signature stand before
  // the file they apply to, and the submit field comes last.
  EXPECT_EQ(names, (std::vector<std::string>{"key", "OSSAccessKeyId", "policy", "signature", "callback",
                                             "success_action_status", "file", "submit"}));
  // curl can add an Expect header to larger POSTs and then wait for an interim answer; the upload
  // has to go out without it.
  EXPECT_FALSE(posts[0].HasHeader("Expect"));
  ASSERT_FALSE(progress.empty());
  // Percents stay within 0 to 100 and never fall, though a value may repeat. The last one has to
  // be 100, so a caller can take it as the end.
  for (size_t i = 0; i < progress.size(); ++i) {
    EXPECT_GE(progress[i], 0.0);
    EXPECT_LE(progress[i], 100.0);
    if (i > 0) EXPECT_GE(progress[i], progress[i - 1]);
  }
  EXPECT_DOUBLE_EQ(progress.back(), 100.0);

  store.Script({fake::Reply::Text(403, "denied")});
  // Emptied by the test, so the check below shows that the "denied" body is not handed over. This
  // call also passes no progress function, which UploadFile_curl accepts.
  reply = "";
  EXPECT_FALSE(curl.UploadFile_curl("sig", "cb", "AKID", "pol", file.c_str(), "dir/x.wav", store.UploadUrl().c_str(),
                                    reply, nullptr));
  EXPECT_EQ(reply, "");
  EXPECT_NE(Log().find("responseCode=403"), std::string::npos);
}

// A listener that answers like an FTP server refusing service and counts the connections it
// got: a transfer that follows a redirect to it shows up there.
class FtpLikeListener {
 public:
  // The address is zeroed, so bind sees port 0 and the system picks a free one; getsockname then
  // writes the chosen port back into the same structure for port() to report.
  FtpLikeListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof at;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&at), len) != 0 || ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &len) != 0) {
      ADD_FAILURE() << "no listener";
    }
    port_ = ntohs(at.sin_port);
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        // The 50 ms limit lets the loop look at stop_ again when nobody connects. With a blocking
        // accept, the join in the destructor could wait forever.
        if (::poll(&p, 1, 50) <= 0) continue;
        int client = ::accept(fd_, nullptr, nullptr);
        if (client < 0) continue;
        ++connections_;
        // The length passed to write is one less than the array's size, which leaves out the
        // terminating zero.
        const char greeting[] = "421 no service\r\n";
        (void)!::write(client, greeting, sizeof greeting - 1);
        ::close(client);
      }
    });
  }
  // The order matters: the thread polls fd_ until it sees stop_, so the descriptor may be closed
  // only after the join.
  ~FtpLikeListener() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  int port() const { return port_; }
  int connections() const { return connections_.load(); }

 private:
  int fd_ = -1;
  int port_ = 0;
  // Both are atomic because the test's thread and the listener's thread use them at the same time.
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

// Redirects are followed only to http and https: one to another protocol (ftp:, file:) is
// refused before anything is fetched from it.
TEST_F(CurlExTest, RedirectsLeadOnlyToHttpOrHttps) {
  FtpLikeListener ftp;
  const std::string secret = TempPath("secret.txt");
  // The file exists and can be read, so a redirect to it that was followed would succeed and hand
  // over its text.
  ASSERT_TRUE(win::WriteFileBytes(secret, "local secret"));
  fake::Reply toFtp = fake::Reply::Text(302, "");
  toFtp.headers = {{"Location", "ftp://127.0.0.1:" + std::to_string(ftp.port()) + "/x.zip"}};
  fake::Reply toFile = fake::Reply::Text(302, "");
  toFile.headers = {{"Location", "file://" + secret}};
  fake::Reply toWeb = fake::Reply::Text(302, "");
  toWeb.headers = {{"Location", "/landing"}};
  server_.Script("GET", "/to-ftp", {toFtp, toFtp, toFtp, toFtp});
  server_.Script("GET", "/to-file", {toFile, toFile, toFile, toFile});
  server_.Script("GET", "/to-web", {toWeb});
  server_.Script("GET", "/landing", {fake::Reply::Text(200, "landed")});

  CCurlEx curl;
  CString body;
  int code = -1;
  EXPECT_FALSE(curl.Get_curl(server_.Url("/to-ftp").c_str(), body, code));
  // The code tells a refused protocol from a failed connection or an FTP error, either of which
  // would mean that the redirect had been followed.
  EXPECT_EQ(code, CURLE_UNSUPPORTED_PROTOCOL);
  EXPECT_FALSE(curl.Get_curl(server_.Url("/to-file").c_str(), body, code));
  EXPECT_EQ(code, CURLE_UNSUPPORTED_PROTOCOL);
  std::string dest = TempPath("x.zip");
  EXPECT_FALSE(curl.DownloadFile(server_.Url("/to-ftp").c_str(), dest.c_str(), "", false));
  EXPECT_FALSE(Exists(dest));
  // Counted after both Get_curl and DownloadFile, so neither of them reached the listener.
  EXPECT_EQ(ftp.connections(), 0);

  // The counterpart: a redirect that stays on http is followed, so the failures above are due to
  // the protocol.
  EXPECT_TRUE(curl.Get_curl(server_.Url("/to-web").c_str(), body, code));
  EXPECT_EQ(body, "landed");
}

// A request that began on https never follows a redirect to plain http (its answer, or the
// body it posts, would travel unprotected); one that began on http still may.
TEST_F(CurlExTest, RedirectsOfAnHttpsRequestStayOnHttps) {
  fake::HttpServer tlsServer;
  tlsServer.UseTls({"127.0.0.1"});
  ASSERT_TRUE(tlsServer.Start());
  // The certificate is trusted from the start, so the failures below come from the redirect and
  // not from the TLS check.
  HttpClient::SetCaFile(tlsServer.CertificateFile());
  fake::Reply down = fake::Reply::Text(302, "");
  down.headers = {{"Location", server_.Url("/plain")}};
  // A route answers every request alike, so however often a call is retried it meets the same
  // redirect.
  tlsServer.AddRoute("GET", "/down", [down](const fake::Request&) { return down; });
  tlsServer.AddRoute("POST", "/down", [down](const fake::Request&) { return down; });
  fake::Reply across = fake::Reply::Text(302, "");
  across.headers = {{"Location", tlsServer.Url("/secure")}};
  tlsServer.AddRoute("GET", "/across", [across](const fake::Request&) { return across; });
  tlsServer.AddRoute("GET", "/secure", [](const fake::Request&) { return fake::Reply::Text(200, "secure"); });
  server_.AddRoute("GET", "/plain", [](const fake::Request&) { return fake::Reply::Text(200, "plain"); });
  server_.AddRoute("POST", "/plain", [](const fake::Request&) { return fake::Reply::Text(200, "plain"); });

  CCurlEx curl;
  CString body;
  int code = -1;
  EXPECT_FALSE(curl.Get_curl(tlsServer.Url("/down").c_str(), body, code));
  EXPECT_EQ(code, CURLE_UNSUPPORTED_PROTOCOL);
  CString reply;
  EXPECT_FALSE(curl.Post_curl(tlsServer.Url("/down").c_str(), "token=secret", reply));
  const std::string dest = TempPath("down.bin");
  EXPECT_FALSE(curl.DownloadFile(tlsServer.Url("/down").c_str(), dest.c_str(), "", false));
  EXPECT_FALSE(Exists(dest));
  // Both methods are counted because a redirected POST may arrive as a GET.
  EXPECT_EQ(server_.CallCount("GET", "/plain") + server_.CallCount("POST", "/plain"), 0);

  // From https to https the redirect is followed, so the rule concerns the scheme and not
  // redirects as such.
  EXPECT_TRUE(curl.Get_curl(tlsServer.Url("/across").c_str(), body, code));
  EXPECT_EQ(body, "secure");
  // The CA setting belongs to HttpClient as a whole, so it is cleared here and not left for the
  // tests that follow.
  HttpClient::SetCaFile("");
  tlsServer.Stop();
}

// The downloader and the network check trust the CA bundle of the settings as the requests do.
TEST_F(CurlExTest, DownloaderAndNetworkCheckTrustTheConfiguredCaFile) {
  fake::HttpServer tlsServer;
  tlsServer.UseTls({"127.0.0.1"});
  ASSERT_TRUE(tlsServer.Start());
  fake::FileHost host(tlsServer);
  const std::string url = host.AddFile("/a.bin", "secure");
  const std::string dest = TempPath("a.bin");
  // The client is made before the CA file is set and is used on both sides of that step, so the
  // setting has to take effect at the transfer and not at construction.
  HttpClient downloader;
  EXPECT_FALSE(downloader.DownloadFile(url, dest, false)) << "an unknown CA is refused";

  HttpClient::SetCaFile(tlsServer.CertificateFile());
  EXPECT_TRUE(downloader.DownloadFile(url, dest, false));
  EXPECT_EQ(Read(dest), "secure");
  EXPECT_EQ(downloader.Get(url), "secure");
  ServiceHosts hosts;
  // The probe is given the address of a file the host really serves, so that only the certificate
  // decides the outcome.
  hosts.cdnBaseUrl = tlsServer.Url("/a.bin").c_str();
  EXPECT_TRUE(CNetCheck::ProbeCdn(hosts));
  tlsServer.Stop();
}

TEST(CurlExProgress, UploadProgressNeverCalledForAnEmptyTotal) {
  int calls = 0;
  // An unnamed local type can be handed over only as an untyped pointer, so its layout, with the
  // function first, has to match what the callback reads.
  struct {
    CCurlEx::ProgressFunction function;
  } data{[&](double) { ++calls; }};
  EXPECT_EQ(CCurlEx::UploadProgressCallback(&data, 0, 0, 0.0, 0.0), 0);
  // In curl's argument order the fourth value is the upload total, so 0.05 counts as empty just as
  // 0.0 does. No percent is worked out from it, and the result 0 lets the transfer go on.
  EXPECT_EQ(CCurlEx::UploadProgressCallback(&data, 0, 0, 0.05, 0.0), 0);
  EXPECT_EQ(calls, 0);
}

// Unlike Get_curl, DownloadFile treats the status as part of the result: the host has content to
// send, but 404 and 500 fail and no file stays behind.
TEST_F(CurlExTest, DownloadOutside2xxFailsAndLeavesNoFile) {
  fake::FileHost host(server_);
  for (int status : {404, 500}) {
    std::string path = "/f" + std::to_string(status);
    std::string url = host.AddFile(path, "content", {status});
    std::string dest = TempPath("dl" + std::to_string(status));
    CCurlEx curl(&reports_);
    EXPECT_FALSE(curl.DownloadFile(url.c_str(), dest.c_str(), "77", false)) << status;
    EXPECT_FALSE(Exists(dest)) << status;
  }
  EXPECT_NE(Log().find("DownloadFile() failed:"), std::string::npos);
  // A publish number and a report target were given, so a success would have been reported; a
  // failure is not.
  EXPECT_TRUE(events_.empty());
}

// The destination names an existing folder in another letter case ("temp" for "Temp"): the
// file goes into that folder, and a failed download removes it from there.
TEST_F(CurlExTest, DownloadIntoAFolderOfAnotherCaseUsesTheExistingOne) {
  fake::FileHost host(server_);
  const std::string good = host.AddFile("/paper.zip", "zipbytes");
  const std::string missing = host.AddFile("/gone.zip", "error page", {404});
  std::filesystem::create_directories(TempPath("Temp"));
  CCurlEx curl;
  // The destination differs from the folder on disk in letter case and uses a backslash, so both
  // have to be resolved before the file is opened.
  ASSERT_TRUE(curl.DownloadFile(good.c_str(), (TempPath("") + "temp\\paper.zip").c_str(), "", false)) << Log();
  EXPECT_TRUE(std::filesystem::exists(TempPath("Temp/paper.zip")));
  EXPECT_FALSE(std::filesystem::exists(TempPath("temp")));
  EXPECT_EQ(Read(TempPath("Temp/paper.zip")), "zipbytes");

  EXPECT_FALSE(curl.DownloadFile(missing.c_str(), (TempPath("") + "TEMP\\gone.zip").c_str(), "", false));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(TempPath(""))) names.push_back(e.path().filename());
  // Lists the directory itself: exactly one "Temp", and no second folder that differs from it only
  // in case, which the failed download might have created.
  EXPECT_EQ(std::count(names.begin(), names.end(), "Temp"), 1);
  EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n != "Temp" && strcasecmp(n.c_str(), "temp") == 0; }), 0);
  EXPECT_FALSE(std::filesystem::exists(TempPath("Temp/gone.zip")));
}

// A paper download's percents go to the window its caller gives while no download window is
// open (the run's main window; no process-wide one is read).
TEST_F(CurlExTest, PaperDownloadPercentsGoToTheCallersWindow) {
  fake::FileHost host(server_);
  host.AddFile("/paper.zip", std::string(64 * 1024, 'z'));
  std::vector<std::pair<WPARAM, LPARAM>> atMain;
  wintest::Handler mainFn = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_PAPER_PROGRESS) atMain.emplace_back(w, l);
    return DefWindowProc(h, m, w, l);
  };
  HWND main = wintest::MakeWindow(&mainFn);
  // With no download window set, the percents go to the window passed as the last argument.
  DownloadState::downloadWindow = nullptr;
  ASSERT_TRUE(CCurlEx().DownloadFile(server_.Url("/paper.zip").c_str(), TempPath("paper.zip").c_str(), "4712", false,
                                     main));
  // The messages wait in the queue until it is pumped, so the handler has seen nothing before
  // this.
  wintest::Pump();
  ASSERT_FALSE(atMain.empty());
  // The publish number travels as the message's first parameter, turned from the text "4712" into
  // a number; the percent is the second.
  for (const auto& [paper, percent] : atMain) EXPECT_EQ(paper, 4712u);
  EXPECT_EQ(atMain.back().second, 100);
  DestroyWindow(main);
}

TEST_F(CurlExTest, DownloadReportsItsLinkKind) {
  fake::FileHost host(server_);
  host.AddFile("/paper.zip", "zipbytes");
  ResolveInvalidThroughService({"127.0.0.1"});
  std::string port = std::to_string(server_.Port());
  struct Case {
    std::string url;
    const char* label;
  } cases[] = {{"http://cdn.vek.invalid:" + port + "/paper.zip", "cdn"},
               {"http://file.vek.invalid:" + port + "/paper.zip", "oss"},
               {"http://127.0.0.1:" + port + "/paper.zip", ""}};
  PaperDownloads downloads;  // the running downloads the transfers record their percents in
  for (const Case& c : cases) {
    events_.clear();
    std::string dest = TempPath("paper.zip");
    CCurlEx curl(&reports_, &downloads, &lookups_);
    ASSERT_TRUE(curl.DownloadFile(c.url.c_str(), dest.c_str(), "1234", false)) << c.url;
    EXPECT_EQ(Read(dest), "zipbytes");
    EXPECT_FALSE(downloads.IsPaperDownloading("1234")) << "the ended transfer no longer counts";
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].type, "Event_Download_Paper_Success");
    EXPECT_EQ(events_[0].setId, "1234");
    EXPECT_EQ(events_[0].linkType, c.label) << c.url;
  }
  // A download without a publish number reports nothing.
  events_.clear();
  CCurlEx curl(&reports_);
  EXPECT_TRUE(curl.DownloadFile(server_.Url("/paper.zip").c_str(), TempPath("p2").c_str(), "", false));
  EXPECT_TRUE(events_.empty());
}

TEST(CurlExConnectTo, EntriesPinTheUrlsOwnPort) {
  std::vector<CString> two = {"10.0.0.1", "10.0.0.2"};
  struct Case {
    const char* url;
    std::vector<std::string> entries;
  } cases[] = {
      {"http://cdn.example.com/a.zip", {"::10.0.0.1:80", "::10.0.0.2:80"}},
      {"https://cdn.example.com/a.zip", {"::10.0.0.1:443", "::10.0.0.2:443"}},
      {"https://cdn.example.com:8443/a.zip", {"::10.0.0.1:8443", "::10.0.0.2:8443"}},
      {"HTTPS://cdn.example.com?x=1", {"::10.0.0.1:443", "::10.0.0.2:443"}},
  };
  for (const Case& c : cases) EXPECT_EQ(CCurlEx::ConnectToEntries(c.url, two), c.entries) << c.url;
}

// The host fallback over both schemes: the name is unknown locally, the service resolves it,
// and the transfer reaches the URL's own port (with the certificate checked for https).
TEST_F(CurlExTest, HostFallbackWorksForHttpAndHttps) {
  ResolveInvalidThroughService({"127.0.0.1", "127.0.0.2"});
  fake::HttpServer tlsServer;
  // The certificate is made out to the URL's name, while the connection goes to an address the
  // service returned. The check therefore has to use the name, or the trusted transfer below would
  // fail too.
  tlsServer.UseTls({"cdn.vek.invalid"});
  ASSERT_TRUE(tlsServer.Start());
  fake::FileHost tlsHost(tlsServer);
  tlsHost.AddFile("/a.bin", "secure");
  fake::FileHost plainHost(server_);
  plainHost.AddFile("/a.bin", "plain");

  std::string dest = TempPath("a.bin");
  CCurlEx curl(nullptr, nullptr, &lookups_);
  EXPECT_TRUE(curl.DownloadFile(("http://cdn.vek.invalid:" + std::to_string(server_.Port()) + "/a.bin").c_str(),
                                dest.c_str(), "", false));
  EXPECT_EQ(Read(dest), "plain");
  std::string httpsUrl = "https://cdn.vek.invalid:" + std::to_string(tlsServer.Port()) + "/a.bin";
  // Without trusting the fake's certificate the transfer is refused.
  EXPECT_FALSE(curl.DownloadFile(httpsUrl.c_str(), dest.c_str(), "", false));
  // The destination still held "plain" from the first transfer; a refused one leaves no older file
  // behind either.
  EXPECT_FALSE(Exists(dest));
  HttpClient::SetCaFile(tlsServer.CertificateFile());
  EXPECT_TRUE(curl.DownloadFile(httpsUrl.c_str(), dest.c_str(), "", false));
  EXPECT_EQ(Read(dest), "secure");
  EXPECT_NE(Log().find("Fail to parse DNS in local, use ip to download"), std::string::npos);
  tlsServer.Stop();
}

TEST_F(CurlExTest, CancelledSlowDownloadEndsLongBeforeItsEnd) {
  fake::FileHost host(server_);
  fake::FileOptions slow;
  slow.bytesPerSecond = 2000;
  std::string url = host.AddFile("/slow.zip", std::string(200000, 'z'), slow);
  std::string dest = TempPath("slow.zip");
  Clock::time_point abortedAt;
  std::thread canceller([&] {
    // Waits up to two seconds (200 times 10 ms) for the download to publish its handle, since
    // there is nothing to abort before that. The pause that follows lets the transfer get under
    // way.
    for (int i = 0; i < 200 && DownloadState::currentHandle.load() == nullptr; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    abortedAt = Clock::now();
    CCurlEx::AbortTransfer(DownloadState::currentHandle.load());
  });
  CCurlEx curl;
  // The last argument makes the download cancellable, which is what puts its handle into
  // DownloadState.
  bool ok = curl.DownloadFile(url.c_str(), dest.c_str(), "9", true);
  Clock::time_point endedAt = Clock::now();
  // The join comes before abortedAt is read, so the canceller's write to it is complete and
  // visible here.
  canceller.join();
  EXPECT_FALSE(ok);
  EXPECT_FALSE(Exists(dest));
  // The whole file takes 100 s; the cancel ends it at the next progress call (about a second,
  // more on a loaded machine).
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(endedAt - abortedAt).count(), 20000);
  // A cancelled DownloadFile takes its handle back but leaves inProgress set.
  EXPECT_TRUE(DownloadState::inProgress.load());
  EXPECT_EQ(DownloadState::currentHandle.load(), nullptr);
}

// The download window cancels the current paper download only: a download that is not
// cancellable runs on beside it, while the cancel flag stays set and after.
TEST_F(CurlExTest, CancelEndsOnlyTheCurrentCancellableDownload) {
  fake::FileHost host(server_);
  fake::FileOptions slow;
  slow.bytesPerSecond = 2000;
  const std::string paperUrl = host.AddFile("/paper.zip", std::string(200000, 'p'), slow);
  fake::FileOptions steady;
  // 8000 bytes at 4000 a second take about two seconds, so a cancel some 0.3 s after the paper
  // download starts falls while the audio is still running. The paper alone would need 100 s.
  steady.bytesPerSecond = 4000;
  const std::string audio(8000, 'a');
  const std::string audioUrl = host.AddFile("/audio.mp3", audio, steady);
  const std::string paperDest = TempPath("paper.zip");
  const std::string audioDest = TempPath("audio.mp3");

  bool audioOk = false;
  // Passing false keeps this download out of currentHandle, so the canceller below can pick up
  // only the paper's handle.
  std::thread plain([&] { audioOk = CCurlEx().DownloadFile(audioUrl.c_str(), audioDest.c_str(), "", false); });
  std::thread canceller([&] {
    for (int i = 0; i < 500 && DownloadState::currentHandle.load() == nullptr; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    CCurlEx::AbortTransfer(DownloadState::currentHandle.load());
  });
  const bool paperOk = CCurlEx().DownloadFile(paperUrl.c_str(), paperDest.c_str(), "12", true);
  canceller.join();
  plain.join();
  EXPECT_FALSE(paperOk);
  EXPECT_FALSE(Exists(paperDest));
  EXPECT_TRUE(audioOk) << "the audio download ran while the paper download was cancelled";
  // Compared inside EXPECT_TRUE so that a mismatch prints the two sizes and not thousands of
  // characters.
  EXPECT_TRUE(Read(audioDest) == audio) << Read(audioDest).size() << " of " << audio.size() << " bytes";

  // The flag stays set until the paper job clears it; other downloads are not stopped by it.
  ASSERT_TRUE(DownloadState::cancel.load());
  // A download started while the flag is still set must finish too, not only one that was already
  // running.
  const std::string dumpUrl = host.AddFile("/dump.bin", "dump bytes");
  const std::string dumpDest = TempPath("dump.bin");
  EXPECT_TRUE(CCurlEx().DownloadFile(dumpUrl.c_str(), dumpDest.c_str(), "", false));
  EXPECT_EQ(Read(dumpDest), "dump bytes");
}

// Progress of paper downloads: to the download window only when the percent grows, else to the
// caller's main window (the record's target) every time; nothing without a publish number or a
// total, and nothing while no download window is open for a caller that gave no target.
TEST(CurlExProgress, PaperProgressPosts) {
  std::vector<std::pair<WPARAM, LPARAM>> atDownload, atMain;
  wintest::Handler downloadFn = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_PAPER_PROGRESS) atDownload.emplace_back(w, l);
    return DefWindowProc(h, m, w, l);
  };
  wintest::Handler mainFn = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_PAPER_PROGRESS) atMain.emplace_back(w, l);
    return DefWindowProc(h, m, w, l);
  };
  HWND download = wintest::MakeWindow(&downloadFn);
  HWND main = wintest::MakeWindow(&mainFn);
  std::pair<CString, CString> tag("PaperPubNo", "4711");
  PaperDownloads downloads;  // the running downloads the records' percents go into
  // The record holds only a pointer to the tag, so the tag has to outlive every callback that uses
  // the record.
  DownloadProgressRecord record{nullptr, &tag};
  record.progressTarget = main;
  record.downloads = &downloads;

  DownloadState::downloadWindow = download;
  // The last percent is shared state; starting it at 0 makes the first 10 count as growth.
  DownloadState::lastPercent = 0;
  // Of 10, 10, 30, 20, 30, 100 only 10, 30 and 100 exceed the highest percent so far, so three
  // messages reach the download window and the fall to 20 posts nothing.
  for (long long now : {10, 10, 30, 20, 30, 100}) CCurlEx::ProgressCallback(&record, 100, now, 0, 0);
  DownloadState::downloadWindow = nullptr;
  // With the download window gone there is no such filter: the same 10 is posted to the main
  // window twice.
  for (long long now : {10, 10}) CCurlEx::ProgressCallback(&record, 100, now, 0, 0);
  // A total of 0 gives no percent, so nothing is posted.
  CCurlEx::ProgressCallback(&record, 0, 0, 0, 0);
  std::pair<CString, CString> none("", "");
  DownloadProgressRecord plain{nullptr, &none};
  plain.downloads = &downloads;
  CCurlEx::ProgressCallback(&plain, 100, 50, 0, 0);
  DownloadProgressRecord untargeted{nullptr, &tag};
  untargeted.downloads = &downloads;
  // No window receives this 70, yet it is the percent found among the running downloads below:
  // recording does not depend on posting.
  CCurlEx::ProgressCallback(&untargeted, 100, 70, 0, 0);
  wintest::Pump();
  EXPECT_EQ(atDownload, (std::vector<std::pair<WPARAM, LPARAM>>{{4711, 10}, {4711, 30}, {4711, 100}}));
  EXPECT_EQ(atMain, (std::vector<std::pair<WPARAM, LPARAM>>{{4711, 10}, {4711, 10}}));
  // The last percent is recorded among the running downloads; an untagged transfer records nothing.
  int percent = -1;
  EXPECT_TRUE(downloads.IsPaperDownloading("4711", &percent));
  EXPECT_EQ(percent, 70);
  DestroyWindow(download);
  DestroyWindow(main);
}

// Spaces between tokens are dropped while numbers keep their form, and a string written on its own
// keeps its quotes, so the result is still valid JSON.
TEST(CurlExJson, ValuesAreWrittenCompactly) {
  rapidjson::Document doc;
  doc.Parse("{ \"a\" : [1, 2.5, \"x\"], \"b\" : { } }");
  EXPECT_EQ(JsonValueToString(doc), "{\"a\":[1,2.5,\"x\"],\"b\":{}}");
  EXPECT_EQ(JsonValueToString(doc["a"][2]), "\"x\"");
}

}  // namespace
