// The flush against the statistics endpoint fake: the request, the offline file's lines after
// each kind of failure, its bound, and the codings.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "tests/telemetry/tlm/testutil/tlm_fixture.h"

namespace {

using tlm_test::kStart;
using tlm_test::TlmFixture;

// Logs events, flushes them to the fake and checks the status, the requests made and the offline
// file left behind. A flush first sends the stored lines in file order and then the new document,
// so the list given to ScriptStatus is used up in that order. The status tells what became of the
// new document: 2 when it was sent, 1 when it was stored, and unchanged when no event was held.
// SetUp starts a session and then clears the fake, so the boot document is not counted.
class FlushTest : public TlmFixture {
 protected:
  void SetUp() override {
    TlmFixture::SetUp();
    ASSERT_EQ(OnStart(kStart), 0);
    stats_.Clear();
  }
  // A stored document line whose one event has that id.
  std::string StoredLine(const std::string& id) {
    // Works on a copy, so the live session's events stay as they are while the line carries its
    // sid and header.
    tlm::SessionState s = StateNow();
    s.events.clear();
    tlm::RecordEvent(s, id, "stored", "{}");
    return tlm::BuildDocument(s, {false, true, false}, 1);
  }
  // Returns the flush's own code; what happened to the document is told through status.
  int Flush(const std::string& id, std::int32_t* status) {
    LogEvent(id.c_str(), "new", "{}");
    return OnFlush(status);
  }
};

TEST_F(FlushTest, TheRequestCarriesTheMaskedGzipDocumentAndItsUncompressedSize) {
  // The value is not ASCII, so a size counted in characters would differ from one counted in
  // bytes.
  LogEvent("e1", "L", "{\"k\":\"值\"}");
  std::int32_t status = 0;
  ASSERT_EQ(OnFlush(&status), 0);
  EXPECT_EQ(status, 2);
  const auto posts = stats_.Posts();
  ASSERT_EQ(posts.size(), 1u);
  ASSERT_FALSE(posts[0].document.empty()) << "the fake could unmask and inflate the body";
  // This size is that of the document before compression, while Content-length below is that of
  // the compressed body.
  EXPECT_EQ(posts[0].size, std::to_string(posts[0].document.size()));
  EXPECT_EQ(posts[0].document.back(), '\n');
  const auto request = stats_.Server().Requests("POST", "/scs")[0];
  EXPECT_EQ(request.Query("cmd"), "statsdklog");
  EXPECT_EQ(request.Query("logver"), "1.0.1");
  EXPECT_EQ(request.Header("Content-Type"), "application/x-gzip");
  EXPECT_EQ(request.Header("Content-length"), std::to_string(request.body.size()));
  EXPECT_EQ(StateNow().lastReply, "{\"code\":0}");
  EXPECT_FALSE(OfflineExists());
}

TEST_F(FlushTest, ALargeDocumentGoesOut) {
  std::string big = "{\"blob\":\"";
  // 7919 leaves 15 when divided by 26, which shares no factor with 26, so the text runs through
  // all the letters: a, p, e, t and so on.
  for (int i = 0; i < 50000; ++i) big += static_cast<char>('a' + (i * 7919) % 26);
  big += "\"}";
  LogEvent("big", "L", big.c_str());
  std::int32_t status = 0;
  ASSERT_EQ(OnFlush(&status), 0);
  EXPECT_EQ(status, 2);
  ASSERT_EQ(stats_.Accepted().size(), 1u);
  EXPECT_GT(stats_.Accepted()[0].size(), 50000u);
}

TEST_F(FlushTest, OnlyA2xxAnswerCountsAsSent) {
  struct Case {
    int status;
    std::int32_t flushStatus;
  } cases[] = {{200, 2}, {204, 2}, {500, 1}, {404, 1}, {302, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // A line stored by the case before would be sent first and use up the status scripted for this
    // one.
    std::filesystem::remove(settings_.offlinePath);
    stats_.ScriptStatus({c.status});
    std::int32_t status = 0;
    ASSERT_EQ(Flush("e", &status), 0);
    EXPECT_EQ(status, c.flushStatus);
    // The file exists exactly when the new document could not be sent. A redirect counts as a
    // failure like 404 and 500.
    EXPECT_EQ(OfflineExists(), c.flushStatus == 1);
    EXPECT_TRUE(StateNow().events.empty()) << "sent or stored: the events are no longer held";
  }
}

TEST_F(FlushTest, StoredLinesThatFailAgainAreAllThatRemain) {
  const std::string a = StoredLine("a"), b = StoredLine("b"), c = StoredLine("c");
  testutil::WriteText(settings_.offlinePath, a + b + c);
  // In order: a is sent, b fails, c is sent and the new document is sent. One refused line does
  // not stop those after it.
  stats_.ScriptStatus({200, 500, 200, 200});
  std::int32_t status = 0;
  ASSERT_EQ(Flush("new", &status), 0);
  // The status speaks for the new document alone, although b is still stored.
  EXPECT_EQ(status, 2);
  EXPECT_EQ(Offline(), b);
  EXPECT_EQ(AcceptedEventIds(), (std::vector<std::string>{"a", "c", "new"}));
}

TEST_F(FlushTest, AFailedNewDocumentIsAppendedAndEveryLineGoesOutOnceLater) {
  const std::string a = StoredLine("a"), b = StoredLine("b"), c = StoredLine("c");
  testutil::WriteText(settings_.offlinePath, a + b + c);
  // The first four answer a, b, c and d; the fifth answers d when the second flush sends it again,
  // before e.
  stats_.ScriptStatus({200, 200, 200, 500, 200});
  std::int32_t status = 0;
  ASSERT_EQ(Flush("d", &status), 0);
  EXPECT_EQ(status, 1);
  const std::vector<std::string> lines = tlm::SplitOfflineLines(Offline());
  ASSERT_EQ(lines.size(), 1u) << "the three sent lines are gone, the new document kept";
  status = 0;
  ASSERT_EQ(Flush("e", &status), 0);
  EXPECT_EQ(status, 2);
  EXPECT_FALSE(OfflineExists());
  EXPECT_EQ(AcceptedEventIds(), (std::vector<std::string>{"a", "b", "c", "d", "e"})) << "none twice";
}

TEST_F(FlushTest, AnUnreachableEndpointKeepsEverythingInOrderAndStopsTheRetries) {
  // Two lines are stored beforehand, so with the new document three have to remain, the oldest
  // first.
  testutil::WriteText(settings_.offlinePath, StoredLine("a") + StoredLine("b"));
  stats_.Stop();
  std::int32_t status = 0;
  ASSERT_EQ(Flush("c", &status), 0);
  EXPECT_EQ(status, 1);
  const std::vector<std::string> lines = tlm::SplitOfflineLines(Offline());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], StoredLine("a"));
}

TEST_F(FlushTest, ACutConnectionStoresTheDocument) {
  // No complete answer arrives, which is treated like a refusal: the document is stored.
  stats_.SetCutOff(true);
  std::int32_t status = 0;
  ASSERT_EQ(Flush("e", &status), 0);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(tlm::SplitOfflineLines(Offline()).size(), 1u);
}

TEST_F(FlushTest, AnEmptyOrTornFileIsNotSentAndGoesWhenTheNewDocumentIsSent) {
  // None of the three contents ends in a line feed, so none holds a whole line. The last is the
  // start of a real document.
  for (const std::string& content : {std::string(), std::string("{\"torn"), StoredLine("a").substr(0, 30)}) {
    testutil::WriteText(settings_.offlinePath, content);
    stats_.Clear();
    std::int32_t status = 0;
    ASSERT_EQ(Flush("e", &status), 0);
    EXPECT_EQ(status, 2);
    // The one request is the new document; the torn text was never posted.
    EXPECT_EQ(stats_.Posts().size(), 1u);
    EXPECT_FALSE(OfflineExists());
  }
}

TEST_F(FlushTest, NothingToSendTouchesNothing) {
  const std::string stored = StoredLine("a");
  testutil::WriteText(settings_.offlinePath, stored);
  struct stat before {};
  ::stat(settings_.offlinePath.c_str(), &before);
  // 7 is a marker that has to survive, since no event is held and the flush does nothing.
  std::int32_t status = 7;
  ASSERT_EQ(OnFlush(&status), 0);
  EXPECT_EQ(status, 7);
  EXPECT_TRUE(stats_.Posts().empty());
  struct stat after {};
  ::stat(settings_.offlinePath.c_str(), &after);
  // The same inode shows that the file was not replaced by an equal copy, which comparing the
  // content would miss.
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(Offline(), stored);
}

TEST_F(FlushTest, AFullFileDropsTheOldestDocumentsAndSaysSoInTheNextDocument) {
  tlm::UploadSettings small = settings_;
  const std::string a = StoredLine("a"), b = StoredLine("b");
  // There is room for a and b plus 600 bytes. The new document needs more than that, so one line
  // has to go, and without a the other two fit.
  small.offlineLimit = a.size() + b.size() + 600;
  UseSettings(small);
  testutil::WriteText(settings_.offlinePath, a + b);
  stats_.ScriptStatus({500});
  std::int32_t status = 0;
  ASSERT_EQ(Flush("c", &status), 0);
  EXPECT_EQ(status, 1);
  const std::vector<std::string> lines = tlm::SplitOfflineLines(Offline());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], b) << "the oldest went first";
  // The flushed event is no longer held. What is held is a new one that reports the loss and will
  // go out with the next document.
  ASSERT_EQ(StateNow().events.size(), 1u);
  EXPECT_EQ(StateNow().events[0].id, "tlm_offline_dropped");
  EXPECT_EQ(StateNow().events[0].udmap, "{\"documents\":1}");
}

TEST_F(FlushTest, AnUnwritableOfflineFileKeepsTheEventsHeld) {
  tlm::UploadSettings bad = settings_;
  // The folder does not exist and is not made, so the document can be neither sent nor stored.
  bad.offlinePath = dir_.path() + "/missing/tlm.log";
  UseSettings(bad);
  stats_.ScriptStatus({500});
  std::int32_t status = 0;
  // With the document neither sent nor stored the flush returns an error, leaves the status alone
  // and keeps the event for a later try.
  EXPECT_EQ(Flush("e", &status), 20035);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(StateNow().events.size(), 1u);
}

// The built-in endpoint goes over TLS, and so does every endpoint tlm.ini names off this machine:
// plain http is kept only for a statistics service on this machine (the demo's, the tests' fake),
// where nothing sent leaves the machine.
TEST(UploadSettings, EndpointsOffThisMachineGoOverTls) {
  testutil::ScratchDir folder("/tmp/vek-tlm-settings-XXXXXX");
  // There is no settings file yet, so this is the built-in endpoint.
  EXPECT_EQ(tlm::LoadSettings(folder.path()).endpoint, "https://stats.norvanevek.cn");
  std::filesystem::create_directories(folder.path() + "/config");
  // A trailing slash is dropped, and the scheme is matched without regard to case while the host
  // keeps its own. A host that merely begins like a loopback address is treated as remote, and so
  // is any address with a user part before the host. A port is kept when http becomes https.
  const struct {
    const char* named;
    const char* used;
  } cases[] = {
      {"http://127.0.0.1:41234/", "http://127.0.0.1:41234"},
      {"http://localhost:8080", "http://localhost:8080"},
      {"http://[::1]:8080", "http://[::1]:8080"},
      {"https://stats.example.cn", "https://stats.example.cn"},
      {"http://stats.example.cn", "https://stats.example.cn"},
      {"HTTP://Stats.Example.cn:8080/", "https://Stats.Example.cn:8080"},
      {"http://127.0.0.1.example.cn", "https://127.0.0.1.example.cn"},
      {"http://user@127.0.0.1:41234", "https://user@127.0.0.1:41234"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    testutil::WriteText(folder.path() + "/config/tlm.ini", std::string("[Upload]\nEndpoint=") + c.named + "\n");
    EXPECT_EQ(tlm::LoadSettings(folder.path()).endpoint, c.used);
  }
}

TEST(OfflineLines, WholeLinesOnlyAndTheBoundKeepsTheNewest) {
  // Lines keep their line feed. The empty line is skipped, and "c" is left out because no line
  // feed ends it.
  EXPECT_EQ(tlm::SplitOfflineLines("a\nb\n\nc"), (std::vector<std::string>{"a\n", "b\n"}));
  std::vector<std::string> lines{"111\n", "22\n", "3\n"};
  // The lines take 4 + 3 + 2 = 9 bytes. Dropping the first leaves exactly 5, which is within the
  // bound. The list is changed in place, and the result is the number of lines dropped.
  EXPECT_EQ(tlm::BoundOfflineLines(lines, 5), 1u);
  EXPECT_EQ(lines, (std::vector<std::string>{"22\n", "3\n"}));
}

TEST(Codings, GzipRoundTripsAndABadReplyGivesNothing) {
  std::string packed;
  ASSERT_EQ(tlm::GzipCompress(std::string(100000, 'x'), &packed), 0);
  std::string text;
  ASSERT_TRUE(tlm::GzipDecompress(packed, 1 << 20, &text));
  EXPECT_EQ(text, std::string(100000, 'x'));
  // Reaching the limit is not a failure: the text is cut to 10 bytes and replaces what the string
  // held before.
  ASSERT_TRUE(tlm::GzipDecompress(packed, 10, &text));
  EXPECT_EQ(text.size(), 10u) << "bounded";
  EXPECT_FALSE(tlm::GzipDecompress("not gzip", 100, &text));
}

}  // namespace
