// The library's exported functions against the fake stream server, on a manual tick count
// that starts just before the 32-bit wrap.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "livegrade/livegrade.h"
#include "livegrade/stream_settings.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/streamserver/fake_stream_server.h"

namespace {

using streamserver::FakeStreamServer;
using streamserver::Frame;
using streamserver::Reply;

// Written by the test thread, and in the racing test by a helper thread, while the library's
// threads read it through the tick source set in SetUp, hence atomic. It moves only when a test
// moves it, so a limit such as 10000 ms passes without any real waiting.
std::atomic<std::uint32_t> g_tick{0};

// Polls a condition, letting both loops of the library run a pass each time.
bool Eventually(const std::function<bool()>& pred, int ms = 5000) {
  // The deadline runs on the real steady clock because g_tick may stand still for a whole test.
  // The condition is tried before the deadline is looked at, so one that already holds returns at
  // once with no wake-up, and Never costs its full time whenever it succeeds.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    livegrade::WakeStreamLoops();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  return true;
}

// Lets the loops run for a while; true when the condition never held meanwhile.
bool Never(const std::function<bool()>& pred, int ms = 200) { return !Eventually(pred, ms); }

// The new tick is stored before the wake-up, so the pass it starts already sees the new time. In
// the other order a loop could run on the old tick and go back to waiting.
void SetTick(std::uint32_t t) {
  g_tick = t;
  livegrade::WakeStreamLoops();
}

// What one listener call looked like from inside: the busy flag is read during the callback, and
// startInside stays -1 unless the listener was told to try a start of its own.
struct Call {
  int code;
  std::shared_ptr<AudioStreamResult> result;
  std::thread::id thread;
  int busyInside;
  int startInside;
};

// Calls arrive on a library thread for results and time-outs, and on the caller's thread for a
// suspension, so the list is guarded by mu_. startPaper and throwInside are not guarded and have
// to be set before the scoring starts.
class Listener final : public IEngineStreamListener {
 public:
  void OnStreamScoreResult(int code, std::shared_ptr<AudioStreamResult> result) override {
    // Both calls back into the library are made before mu_ is taken, so the listener never holds
    // its own lock while the library may be taking one of its locks.
    Call c{code, result, std::this_thread::get_id(), lgr::IsStreamScoreBusy(), -1};
    if (!startPaper.empty()) c.startInside = lgr::StartStreamScore("t", startPaper, "", "", "", "", nullptr);
    std::lock_guard<std::mutex> lk(mu_);
    calls_.push_back(c);
    // The call is recorded before the throw, so a test can still count it; the lock guard releases
    // mu_ as the exception leaves.
    if (throwInside) throw std::runtime_error("listener failure");
  }
  std::vector<Call> Calls() {
    std::lock_guard<std::mutex> lk(mu_);
    return calls_;
  }
  size_t Count() { return Calls().size(); }
  std::string startPaper;
  bool throwInside = false;

 private:
  std::mutex mu_;
  std::vector<Call> calls_;
};

// The library keeps its login, scoring, settings, tick source and log sink for the whole process,
// so each test sets them anew here and TearDown has to undo them, or the next test's login would
// return 0 and its start 257.
class EngineTest : public ::testing::Test {
 protected:
  // Adding to it wraps in unsigned arithmetic: kT0 + 3001 is still below the wrap, while kT0 +
  // 10001 is 1809. Code comparing raw counts would see time run backwards there; an unsigned
  // difference, 1809 - kT0, still gives 10001.
  static constexpr std::uint32_t kT0 = 0xFFFFE000u;  // 8192 ms before the wrap

  void SetUp() override {
    ASSERT_TRUE(server.Start());
    // The server must be started first, since its port is known only then. The second host ends in
    // .invalid, a reserved name that does not resolve, so a connection made with the wrong flag
    // cannot reach the fake server.
    livegrade::StreamSettings s;
    s.test_host_1 = "127.0.0.1";
    s.test_host_2 = "second-test-server.invalid";
    s.port_override = server.port();
    livegrade::SetStreamSettings(s);
    g_tick = kT0;
    livegrade::SetTickSource([] { return g_tick.load(); });
    // The sink is called from the library's threads as well as from the test's, so log is shared
    // and needs logMu. It captures the fixture, which is why TearDown takes it out before the
    // fixture is destroyed.
    livegrade::SetLogSink([this](const std::string& line) {
      std::lock_guard<std::mutex> lk(logMu);
      log.push_back(line);
    });
    ASSERT_FALSE(dir.empty());
    paper = dir + "/item.ppr";
    // The temporary stream is closed at the end of this statement, so the paper is complete on
    // disk before any start reads it.
    std::ofstream(paper, std::ios::binary) << paperText;
    listener = std::make_shared<Listener>();
  }

  // Order matters: the suspension ends a scoring the test left running and calls its listener, the
  // logout then drops the connection, and only afterwards are the tick source and sink removed and
  // the server stopped. With no scoring running the suspension just returns 0. A logout alone
  // would not do, because it keeps a running scoring for the next login.
  void TearDown() override {
    lgr::SuspendStreamScore();
    lgr::LogoutStreamScore();
    livegrade::SetTickSource(nullptr);
    livegrade::SetLogSink(nullptr);
    server.Stop();
  }

  // Counts lines, not occurrences: a line that holds the text twice adds one.
  int LogCount(const std::string& needle) {
    std::lock_guard<std::mutex> lk(logMu);
    int n = 0;
    for (auto& l : log)
      if (l.find(needle) != std::string::npos) ++n;
    return n;
  }

  int StartScoring(std::shared_ptr<IEngineStreamListener> l = nullptr) {
    return lgr::StartStreamScore("read", paper, "", "set-1", "entity-1", "17", l ? l : listener);
  }

  // The exported call takes a non-const pointer, so the bytes go in through a copy. A failed
  // ASSERT leaves only this helper, not the test, and skips the last line; audio therefore holds
  // just the accepted bytes, in order, and is what the received parts are compared with.
  void Append(const std::string& bytes, bool last = false) {
    std::string copy = bytes;
    ASSERT_EQ(0, lgr::AppendStreamScore(last, reinterpret_cast<unsigned char*>(copy.data()), static_cast<int>(copy.size())));
    audio += bytes;
  }

  // EXPECT is used because ASSERT needs a function returning void. A body that fails to parse is
  // still added, so the indexes keep matching those of the frames.
  static std::vector<vekfake::AudioStream> Parts(const std::vector<Frame>& frames) {
    std::vector<vekfake::AudioStream> parts;
    for (auto& f : frames) {
      vekfake::AudioStream m;
      EXPECT_TRUE(m.ParseFromString(f.body));
      parts.push_back(m);
    }
    return parts;
  }

  size_t Count(std::uint32_t command) { return server.FramesOf(command).size(); }

  FakeStreamServer server;
  std::shared_ptr<Listener> listener;
  testutil::ScratchDir scratch{"/tmp/lgr_engine_XXXXXX"};
  // Initialised from scratch, so it has to be declared after it: members are built in declaration
  // order.
  std::string dir = scratch.path();
  std::string paper;
  // The explicit length keeps the zero byte: 7 characters of the opening tag, the zero, 0xff, 16
  // of text and 8 of the closing tag make 33. Built from the literal alone the string would end
  // after 7 characters, and a library that cut the paper at a zero would go unnoticed.
  const std::string paperText = std::string("<paper>\0\xff bytes as stored</paper>", 33);
  std::string audio;
  std::mutex logMu;
  std::vector<std::string> log;
};

// Repeatable bytes whose start depends on the seed: seed 0 gives 0, 31, 62 and seed 1 gives 7, 38,
// 69. Chunks with neighbouring seeds therefore differ, and a lost or swapped chunk shows in a
// plain string comparison.
std::string Noise(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + seed * 7) & 0xff);
  return s;
}

TEST_F(EngineTest, ScoresARecordingEndToEnd) {
  server.SetFinalResult({88.5f, "<result/>", 4, "http://store/x.xml", "http://store/x.wav"});
  // Makes the listener try a start from inside its callback; the 257 expected further down shows
  // that the ending scoring still counts as running at that moment.
  listener->startPaper = paper;
  ASSERT_EQ(1, lgr::LoginStreamScore(true, "u1", "6.5", "mac", false));
  // A login while one is in force returns 0 and changes nothing: the frames checked below still
  // carry u1, and the connection still goes to the first host although this call asks for the
  // second.
  EXPECT_EQ(0, lgr::LoginStreamScore(true, "other", "6.5", "mac", true));
  EXPECT_TRUE(Never([&] { return server.Connections() > 0; }));  // no connection before a scoring

  ASSERT_EQ(0, StartScoring());
  EXPECT_EQ(1, lgr::IsStreamScoreBusy());
  for (int i = 0; i < 10; ++i) Append(Noise(2000, i));
  ASSERT_TRUE(Eventually([&] { return Count(5) == 1; }));
  // One byte more than the largest part of 0x80000 bytes, so this single append cannot leave in
  // one part and the library has to split it.
  Append(Noise(0x80001, 99));
  ASSERT_EQ(0, lgr::StopStreamScore());
  ASSERT_TRUE(Eventually([&] { return listener->Count() == 1; }));

  // The login: test client type "100" and the login's texts; golden bytes.
  auto logins = server.FramesOf(1);
  ASSERT_EQ(1u, logins.size());
  const unsigned char loginFrame[] = {0, 0, 0, 0x25, 0, 0, 0, 1, 0x0a, 0x06, 0x08, 0x01, 0x12, 0x02, 'u', '1',
                                      0x12, 0x13, 0x0a, 0x03, '1', '0', '0', 0x12, 0x03, '6', '.', '5', 0x1a, 0x03,
                                      'm', 'a', 'c', 0x22, 0x02, 'u', '1'};
  // The length is passed because the frame holds zero bytes. Its first word, 0x25, is 37, the size
  // of the whole array, so the length on the wire includes the 8 header bytes, just as the tests
  // below build theirs with 8 + payload size.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(loginFrame), sizeof loginFrame), logins[0].raw);

  // The start: the paper whole, fixed stream id and system, the user as account.
  vekfake::AudioStreamScore start;
  ASSERT_TRUE(start.ParseFromString(server.FramesOf(5)[0].body));
  EXPECT_EQ("0", start.stream_id());
  EXPECT_EQ("read", start.type());
  EXPECT_EQ(paperText, start.text());
  // Presence and value are checked apart: an empty region must still be sent as a field, which
  // comparing with an empty string alone would not show.
  EXPECT_TRUE(start.has_region());
  EXPECT_EQ("", start.region());
  EXPECT_EQ("set-1", start.set_id());
  EXPECT_EQ("entity-1", start.entity_id());
  EXPECT_EQ("4", start.system());
  EXPECT_EQ("17", start.other());
  EXPECT_EQ("u1", start.account_id());

  // The parts: ids 2, 4, 6, ..., none over 512 KiB, the audio plus one space, the last one ends.
  auto parts = Parts(server.FramesOf(6));
  ASSERT_GE(parts.size(), 3u);
  std::string received;
  for (size_t i = 0; i < parts.size(); ++i) {
    EXPECT_EQ(2 * (i + 1), parts[i].sequence_id());
    EXPECT_EQ("stream-1", parts[i].stream_id());
    EXPECT_LE(parts[i].stream_part().size(), 0x80000u);
    EXPECT_EQ(i + 1 == parts.size(), parts[i].end());
    received += parts[i].stream_part();
  }
  EXPECT_EQ(audio + " ", received);

  // Every head names the user and none carries an error code.
  for (auto& f : server.Frames()) {
    EXPECT_EQ("u1", f.user_id);
    EXPECT_FALSE(f.has_error_code);
  }

  auto calls = listener->Calls();
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(0, calls[0].code);
  ASSERT_TRUE(calls[0].result);
  EXPECT_FLOAT_EQ(88.5f, calls[0].result->score);
  EXPECT_EQ(4, calls[0].result->extra_code);
  EXPECT_EQ(0, calls[0].result->error_code);
  EXPECT_EQ("<result/>", calls[0].result->xml);
  EXPECT_EQ("http://store/x.xml", calls[0].result->xml_url);
  EXPECT_EQ("http://store/x.wav", calls[0].result->wav_url);
  EXPECT_NE(std::this_thread::get_id(), calls[0].thread);
  EXPECT_EQ(1, calls[0].busyInside);
  EXPECT_EQ(257, calls[0].startInside);
  // The count reaches 1 while the callback is still running, when the library is still busy.
  // Without this wait the start at the end of the test could meet the old scoring and get 257.
  ASSERT_TRUE(Eventually([] { return lgr::IsStreamScoreBusy() == 0; }));
  EXPECT_EQ(1, LogCount("[开始评分]..."));
  EXPECT_EQ(1, LogCount("[评分结束]"));
  EXPECT_EQ(1, server.Connections());
  EXPECT_EQ(0, StartScoring());  // right after the call a new scoring starts
}

TEST_F(EngineTest, PingsOnlyWhenNoneIsOutstandingAndAfterTheInterval) {
  // An unanswered ping stays outstanding, which separates the two conditions: first time passes
  // with a ping open, later the ping is answered and only the interval decides.
  server.SetPing(Reply::Silent);
  ASSERT_EQ(1, lgr::LoginStreamScore(true, "u1", "6.5", "mac", false));
  ASSERT_EQ(0, StartScoring());
  ASSERT_TRUE(Eventually([&] { return Count(5) == 1; }));
  // The last ping may be one of an earlier connection of the process, sent at kT0.
  SetTick(kT0 + 3001);
  ASSERT_TRUE(Eventually([&] { return Count(3) == 1; }));
  SetTick(kT0 + 10000);  // long past the interval, but the first ping is unanswered
  EXPECT_TRUE(Never([&] { return Count(3) > 1; }));

  // Answer it: the next ping waits for more than 3000 ms after the last was sent.
  server.SendFrame(server.LastConnection(), 10003, [] {
    vekfake::PingResponse m;
    m.set_user_id("u1");
    m.set_error_code(0);
    return m.SerializeAsString();
  }());
  server.SetPing(Reply::Answer);
  ASSERT_TRUE(Eventually([&] { return Count(3) == 2; }));  // 10000 ms after the first
  // Exactly 3000 ms after the ping sent at kT0 + 10000, which is not enough yet; one millisecond
  // more, below, is the first moment the next ping is due.
  SetTick(kT0 + 13000);
  EXPECT_TRUE(Never([&] { return Count(3) > 2; }));
  SetTick(kT0 + 13001);  // across the wrap
  EXPECT_TRUE(Eventually([&] { return Count(3) == 3; }));
}

TEST_F(EngineTest, SilenceAfterTheEndGivesCodeOneJustAfterTenSeconds) {
  server.SetFinal(Reply::Silent);
  ASSERT_EQ(1, lgr::LoginStreamScore(true, "u1", "6.5", "mac", false));
  ASSERT_EQ(0, StartScoring());
  Append(Noise(3000, 1));
  ASSERT_EQ(0, lgr::StopStreamScore());
  // The tick stays at kT0 until the end part has reached the server, so the limit is measured from
  // kT0. Were the tick moved earlier, the part could go out at the later time and the two checks
  // below would no longer sit on either side of the limit.
  ASSERT_TRUE(Eventually([&] {
    auto parts = Parts(server.FramesOf(6));
    return !parts.empty() && parts.back().end();
  }));
  SetTick(kT0 + 10000);
  EXPECT_TRUE(Never([&] { return listener->Count() > 0; }));
  SetTick(kT0 + 10001);  // past the wrap
  ASSERT_TRUE(Eventually([&] { return listener->Count() == 1; }));
  auto c = listener->Calls()[0];
  EXPECT_EQ(1, c.code);
  EXPECT_FALSE(c.result);
  EXPECT_NE(std::this_thread::get_id(), c.thread);
  EXPECT_EQ(1, LogCount("[评分异常]"));
  // An ended scoring must not time out a second time, although the tick remains past the limit on
  // every later pass.
  EXPECT_TRUE(Never([&] { return listener->Count() > 1; }));
}

TEST_F(EngineTest, RefusedStartsCountOnlyAfterTheEndOfTheAudio) {
  // Starts are refused, held (unanswered) or refused again as the test says.
  std::atomic<int> mode{0};  // 0 refuse, 1 hold
  std::atomic<int> refusalsAfterStop{0};
  std::atomic<bool> stopped{false};
  // Sends one refusal. The counter is raised before the frame leaves, so it is already right when
  // the listener is called because of it.
  auto refuse = [&](FakeStreamServer& s, int conn) {
    vekfake::AudioStreamScoreResponse m;
    m.set_stream_id("");
    m.set_error_code(405);
    if (stopped) ++refusalsAfterStop;
    s.SendFrame(conn, 10005, m.SerializeAsString(), 0);
  };
  std::atomic<int> heldConn{0};
  server.SetHook([&](FakeStreamServer& s, const Frame& f) {
    if (f.command != 5) return false;
    if (mode == 1) {
      heldConn = f.connection;
      return true;
    }
    refuse(s, f.connection);
    return true;
  });
  ASSERT_EQ(1, lgr::LoginStreamScore(true, "u1", "6.5", "mac", false));
  ASSERT_EQ(0, StartScoring());
  Append(Noise(1000, 2));
  ASSERT_TRUE(Eventually([&] { return Count(5) >= 8; }));  // more than five refusals while speaking
  EXPECT_EQ(0u, listener->Count());
  // Holding one start unanswered stops the exchange at a known point: no refusal is under way when
  // the audio ends, so those that count can be numbered exactly.
  mode = 1;
  ASSERT_TRUE(Eventually([&] { return heldConn != 0; }));
  ASSERT_EQ(0, lgr::StopStreamScore());
  stopped = true;
  // Both flags change before the held start is refused. The client answers a refusal with a new
  // start, which would otherwise be held again or go uncounted.
  mode = 0;
  refuse(server, heldConn);
  ASSERT_TRUE(Eventually([&] { return listener->Count() == 1; }));
  EXPECT_EQ(2, listener->Calls()[0].code);
  // The held start's refusal is the first and the hook refuses five more: five are put up with,
  // the sixth ends the scoring with code 2. Those from before the stop are not added in.
  EXPECT_EQ(6, refusalsAfterStop.load());
  EXPECT_NE(std::this_thread::get_id(), listener->Calls()[0].thread);
}

TEST_F(EngineTest, AlreadyLoggedInLeavesTheLoginPendingUntilItIsCut) {
  server.SetLogin(Reply::AlreadyLoggedIn);
  ASSERT_EQ(1, lgr::LoginStreamScore(true, "u1", "6.5", "mac", false));
  ASSERT_EQ(0, StartScoring());
  ASSERT_TRUE(Eventually([&] { return Count(1) == 1; }));
  SetTick(kT0 + 10000);
  EXPECT_TRUE(Never([&] { return Count(1) > 1 || server.Connections() > 1; }));
  EXPECT_EQ(0u, Count(5));
  // Set before the tick moves, so the login on the second connection is already answered normally.
  // At 10000 ms the pending login is left alone; at 10001 the connection is cut and made anew.
  server.SetLogin(Reply::Answer);
  SetTick(kT0 + 10001);
  ASSERT_TRUE(Eventually([&] { return server.Connections() == 2 && Count(1) == 2 && Count(5) == 1; }));
  EXPECT_EQ(2, server.FramesOf(1)[1].connection);
}

TEST_F(EngineTest, RefusedLoginIsSentAgain) {
  server.SetLogin(Reply::Refuse);
  ASSERT_EQ(1, lgr::LoginStreamScore(true, "u1", "6.5", "mac", false));
  ASSERT_EQ(0, StartScoring());
  ASSERT_TRUE(Eventually([&] { return Count(1) >= 3; }));
  EXPECT_EQ(1, server.Connections());  // on the same connection, no time needed
  server.SetLogin(Reply::Answer);
  ASSERT_TRUE(Eventually([&] { return Count(5) == 1; }));
}

TEST_F(EngineTest, MalformedFrameDropsTheConnectionAndTheStreamStartsAgain) {
  // Each header case breaks one rule. In the first the length 20 is right for 8 header bytes and
  // 12 of body, so only the second word is wrong; 7 is shorter than the header itself; 0x400001 is
  // one byte over 4 MiB.
  struct Case {
    const char* name;
    std::string bytes;
    const char* log;
  } cases[] = {
      {"second word 2", FakeStreamServer::Header(20, 2) + std::string(12, 'x'), "bad frame header"},
      {"length 0", FakeStreamServer::Header(0, 1) + "x", "bad frame header"},
      {"length 7", FakeStreamServer::Header(7, 1) + "x", "bad frame header"},
      {"length over 4 MiB", FakeStreamServer::Header(0x400001, 1) + std::string(64, 'x'), "bad frame header"},
      // An answer to the part whose body does not parse (here: no required field at all).
      {"answer without its fields", FakeStreamServer::FrameOf(10006, ""), "bad frame body"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case has its own server, so connection numbers and frame lists start afresh. The
    // fixture's server keeps running, but the new settings point the library away from it.
    FakeStreamServer srv;
    ASSERT_TRUE(srv.Start());
    livegrade::StreamSettings s;
    s.test_host_1 = "127.0.0.1";
    s.port_override = srv.port();
    livegrade::SetStreamSettings(s);
    std::atomic<bool> broke{false};
    // The first part of the first connection is answered with the malformed frame.
    srv.SetHook([&](FakeStreamServer& sv, const Frame& f) {
      // Acts once, on the first connection only; returning false leaves the frame to the server's
      // normal script, so the second connection runs undisturbed.
      if (f.command != 6 || f.connection != 1 || broke) return false;
      broke = true;
      sv.SendRaw(f.connection, c.bytes);
      return true;
    });
    auto l = std::make_shared<Listener>();
    ASSERT_EQ(1, lgr::LoginStreamScore(true, "u1", "6.5", "mac", false));
    ASSERT_EQ(0, StartScoring(l));
    std::string sent = Noise(5000, 3);
    std::string copy = sent;
    ASSERT_EQ(0, lgr::AppendStreamScore(false, reinterpret_cast<unsigned char*>(copy.data()), 5000));
    ASSERT_TRUE(Eventually([&] { return broke.load(); }));
    ASSERT_TRUE(Eventually([&] { return srv.Connections() == 2 && srv.FramesOf(6).size() >= 2; }));
    ASSERT_EQ(0, lgr::StopStreamScore());
    ASSERT_TRUE(Eventually([&] { return l->Count() == 1; }));
    EXPECT_EQ(0, l->Calls()[0].code);
    std::string second;
    std::vector<std::uint32_t> ids;
    for (auto& f : srv.FramesOf(6)) {
      vekfake::AudioStream m;
      m.ParseFromString(f.body);
      ids.push_back(m.sequence_id());
      // Only the second connection's parts are joined, as the first one's were lost with it.
      // Sequence numbers belong to the scoring, not the connection: if 2 went out before the
      // break, the repeated audio starts at 4.
      if (f.connection == 2) second += m.stream_part();
    }
    EXPECT_EQ(sent + " ", second);  // all the audio again on the new connection
    EXPECT_EQ(2u, ids.front());
    for (size_t i = 1; i < ids.size(); ++i) EXPECT_EQ(ids[i - 1] + 2, ids[i]);  // ids go on
    EXPECT_EQ(2u, srv.FramesOf(5).size());
    EXPECT_GE(LogCount(c.log), 1);
    // Needed before the next round, whose login would return 0 while this one is in force; it also
    // keeps the client from reconnecting to a server that is about to stop.
    lgr::LogoutStreamScore();
    srv.Stop();
  }
}

TEST_F(EngineTest, ConnectionLostAtAnyStepIsMadeAgain) {
  // The server closes the connection once, at the first frame of one command; the tick count
  // stands still, so only the loss itself can make the client go on.
  struct Case {
    const char* name;
    std::uint32_t command;
  } cases[] = {{"at the login", 1}, {"at the start", 5}, {"at a part", 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeStreamServer srv;
    ASSERT_TRUE(srv.Start());
    livegrade::StreamSettings s;
    s.test_host_1 = "127.0.0.1";
    s.port_override = srv.port();
    livegrade::SetStreamSettings(s);
    std::atomic<bool> closed{false};
    srv.SetHook([&](FakeStreamServer& sv, const Frame& f) {
      if (f.command != c.command || closed) return false;
      closed = true;
      sv.CloseConnection(f.connection);
      return true;
    });
    auto l = std::make_shared<Listener>();
    ASSERT_EQ(1, lgr::LoginStreamScore(true, "u1", "6.5", "mac", false));
    ASSERT_EQ(0, StartScoring(l));
    std::string sent = Noise(3000, 4), copy = sent;
    ASSERT_EQ(0, lgr::AppendStreamScore(false, reinterpret_cast<unsigned char*>(copy.data()), 3000));
    // The stop waits until the connection has really been closed, so the loss always falls into a
    // scoring whose audio is still open.
    ASSERT_TRUE(Eventually([&] { return closed.load(); }));
    ASSERT_EQ(0, lgr::StopStreamScore());
    ASSERT_TRUE(Eventually([&] { return l->Count() == 1; }));
    EXPECT_EQ(0, l->Calls()[0].code);
    EXPECT_EQ(2, srv.Connections());
    std::string second;
    for (auto& f : srv.FramesOf(6)) {
      vekfake::AudioStream m;
      m.ParseFromString(f.body);
      if (f.connection == 2) second += m.stream_part();
    }
    EXPECT_EQ(sent + " ", second);
    lgr::LogoutStreamScore();
    srv.Stop();
  }
}

TEST_F(EngineTest, FramesWithoutMeaningDoNotDisturbAScoring) {
  // Before each answer to a part the server sends frames the client has no use for.
  server.SetHook([&](FakeStreamServer& sv, const Frame& f) {
    if (f.command != 6) return false;
    sv.SendFrame(f.connection, 10004, "");
    sv.SendFrame(f.connection, 7, "x");
    // The header is correct, 8 + 4 bytes, and only the payload is unreadable. Unlike a bad header,
    // which costs the connection in the test above, such a frame is skipped: one connection and
    // one start are expected at the end.
    sv.SendRaw(f.connection, FakeStreamServer::Header(8 + 4, 1) + "\xff\xff\xff\xff");  // garbage Content
    vekfake::Content noHead;
    noHead.set_body("b");
    // The partial form is used because the message lacks its required head, which the ordinary
    // serialising call does not accept.
    std::string payload = noHead.SerializePartialAsString();
    sv.SendRaw(f.connection, FakeStreamServer::Header(8 + payload.size(), 1) + payload);
    return false;  // then the script answers
  });
  server.SetFinalResult({50.0f, "<x/>", 0, "", ""});
  ASSERT_EQ(1, lgr::LoginStreamScore(true, "u1", "6.5", "mac", false));
  ASSERT_EQ(0, StartScoring());
  Append(Noise(3000, 8));
  ASSERT_TRUE(Eventually([&] { return Count(6) == 1; }));
  ASSERT_EQ(0, lgr::StopStreamScore());
  ASSERT_TRUE(Eventually([&] { return listener->Count() == 1; }));
  EXPECT_EQ(0, listener->Calls()[0].code);
  EXPECT_EQ(1, server.Connections());
  EXPECT_EQ(1u, Count(5));
}

TEST_F(EngineTest, ServerAndClientTypeFollowTheTwoFlags) {
  const std::string production = "0123456789abcdef0123456789abcdef";
  struct Case {
    bool test, second;
    // A pointer to the settings field that this pair of flags has to select. All four hosts are
    // first made unreachable and then this one is set, so choosing any other field ends in no
    // login at all.
    std::string livegrade::StreamSettings::*host;
    std::string clientType;
  } cases[] = {
      {true, false, &livegrade::StreamSettings::test_host_1, "100"},
      {true, true, &livegrade::StreamSettings::test_host_2, "100"},
      {false, false, &livegrade::StreamSettings::production_host_1, production},
      {false, true, &livegrade::StreamSettings::production_host_2, production},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clientType + (c.second ? " second" : " first"));
    FakeStreamServer srv;
    ASSERT_TRUE(srv.Start());
    livegrade::StreamSettings s;
    s.test_host_1 = s.test_host_2 = s.production_host_1 = s.production_host_2 = "not-this-one.invalid";
    s.*c.host = "127.0.0.1";  // only the chosen server can be reached
    s.production_client_type = production;
    s.port_override = srv.port();
    livegrade::SetStreamSettings(s);
    ASSERT_EQ(1, lgr::LoginStreamScore(c.test, "u1", "6.5", "mac", c.second));
    ASSERT_EQ(0, StartScoring());
    ASSERT_TRUE(Eventually([&] { return srv.FramesOf(1).size() == 1; }));
    vekfake::Login login;
    ASSERT_TRUE(login.ParseFromString(srv.FramesOf(1)[0].body));
    EXPECT_EQ(c.clientType, login.client_type());
    // The logout would keep the scoring, and the next round's start would then return 257, so it
    // is ended here first. The return value 1 says that one was running.
    EXPECT_EQ(1, lgr::SuspendStreamScore());
    lgr::LogoutStreamScore();
    srv.Stop();
  }
  EXPECT_EQ(0, LogCount(production));  // the client type is never logged
}

TEST_F(EngineTest, LogoutKeepsARunningScoringForTheNextLogin) {
  server.SetFinalResult({61.0f, "<kept/>", 0, "", ""});
  ASSERT_EQ(1, lgr::LoginStreamScore(true, "u1", "6.5", "mac", false));
  ASSERT_EQ(0, StartScoring());
  Append(Noise(2500, 9));
  // The first part must have gone out on the first connection, otherwise the repeat of the whole
  // audio on the second would prove nothing.
  ASSERT_TRUE(Eventually([&] { return Count(6) == 1; }));
  lgr::LogoutStreamScore();
  ASSERT_TRUE(Eventually([&] { return server.OpenConnections() == 0; }));
  EXPECT_EQ(1, lgr::IsStreamScoreBusy());
  // The end of the audio is accepted while logged out and kept with the scoring; the next login
  // alone then brings the result, without another stop.
  EXPECT_EQ(0, lgr::StopStreamScore());
  EXPECT_TRUE(Never([&] { return listener->Count() > 0 || server.Connections() > 1; }));

  ASSERT_EQ(1, lgr::LoginStreamScore(true, "u1", "6.5", "mac", false));
  ASSERT_TRUE(Eventually([&] { return listener->Count() == 1; }));
  EXPECT_EQ(0, listener->Calls()[0].code);
  EXPECT_EQ("<kept/>", listener->Calls()[0].result->xml);
  std::string second;
  for (auto& f : server.FramesOf(6)) {
    vekfake::AudioStream m;
    m.ParseFromString(f.body);
    if (f.connection == 2) second += m.stream_part();
  }
  EXPECT_EQ(audio + " ", second);
}

TEST_F(EngineTest, IdleConnectionIsClosedAfterFiveMinutes) {
  ASSERT_EQ(1, lgr::LoginStreamScore(true, "u1", "6.5", "mac", false));
  ASSERT_EQ(0, StartScoring());
  // No audio is appended, yet the scoring ends with a result, which leaves an idle connection
  // behind.
  ASSERT_EQ(0, lgr::StopStreamScore());
  ASSERT_TRUE(Eventually([&] { return listener->Count() == 1; }));
  // The last activity was the last part, sent at kT0.
  SetTick(kT0 + 300000);
  EXPECT_TRUE(Never([&] { return server.OpenConnections() == 0; }));
  // At most one ping is allowed, since one may have gone out at kT0 while the scoring ran; a
  // second would mean pinging goes on while idle.
  EXPECT_EQ(0u, Count(3) > 1 ? 1u : 0u);  // no pings while idle
  SetTick(kT0 + 300001);
  ASSERT_TRUE(Eventually([&] { return server.OpenConnections() == 0; }));
  SetTick(kT0 + 600000);
  EXPECT_TRUE(Never([&] { return server.Connections() > 1; }));  // nor connecting
  // The tick has moved another 300000 ms and the line still appears once, so going idle is logged
  // when it happens and not on each pass.
  EXPECT_EQ(1, LogCount("当前无评分任务，进入休眠"));
}

TEST_F(EngineTest, ResultCodesOfTheCalls) {
  std::ofstream(dir + "/empty.ppr").close();
  // A missing file, an empty file, an empty path and a directory all give the same code, 258, and
  // leave nothing running: the calls after the loop still return 513 for want of a scoring.
  struct PaperCase {
    std::string path;
  } papers[] = {{dir + "/missing.ppr"}, {dir + "/empty.ppr"}, {""}, {dir}};
  for (const auto& p : papers) {
    SCOPED_TRACE(p.path);
    EXPECT_EQ(258, lgr::StartStreamScore("t", p.path, "", "", "", "", listener));
  }
  unsigned char byte = 1;
  EXPECT_EQ(513, lgr::AppendStreamScore(false, &byte, 1));
  EXPECT_EQ(513, lgr::StopStreamScore());
  EXPECT_EQ(0, lgr::SuspendStreamScore());
  EXPECT_EQ(0, lgr::IsStreamScoreBusy());

  // Before any login a scoring starts and queues audio, and nothing is sent.
  ASSERT_EQ(0, StartScoring());
  EXPECT_EQ(257, StartScoring(std::make_shared<Listener>()));
  // A scoring is running here, yet the answer is 258 and not 257, so the paper is checked before
  // the busy state.
  EXPECT_EQ(258, lgr::StartStreamScore("t", dir + "/missing.ppr", "", "", "", "", listener));
  EXPECT_EQ(0, lgr::AppendStreamScore(false, &byte, 1));
  EXPECT_EQ(0, lgr::AppendStreamScore(false, nullptr, 0));
  EXPECT_TRUE(Never([&] { return server.Connections() > 0; }));
  // The suspension calls the listener on this thread before it returns, so the calls can be read
  // straight away without polling.
  EXPECT_EQ(1, lgr::SuspendStreamScore());
  auto calls = listener->Calls();
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(3, calls[0].code);
  EXPECT_FALSE(calls[0].result);
  EXPECT_EQ(std::this_thread::get_id(), calls[0].thread);
  EXPECT_EQ(0, lgr::SuspendStreamScore());
  EXPECT_EQ(0, lgr::IsStreamScoreBusy());
}

TEST_F(EngineTest, ThrowingListenerStillEndsTheScoring) {
  listener->throwInside = true;
  ASSERT_EQ(0, StartScoring());
  EXPECT_EQ(1, lgr::SuspendStreamScore());
  EXPECT_EQ(1u, listener->Count());
  EXPECT_EQ(1, LogCount("listener threw"));
  EXPECT_EQ(0, lgr::IsStreamScoreBusy());
  // A fresh listener, because the fixture's would throw again when TearDown suspends this scoring.
  EXPECT_EQ(0, StartScoring(std::make_shared<Listener>()));
}

TEST_F(EngineTest, LateFinalResultOfAnEndedScoringIsDropped) {
  // The end part of the first scoring is held unanswered.
  std::mutex mu;
  std::vector<Frame> held;
  std::atomic<bool> holdEnds{true};
  server.SetHook([&](FakeStreamServer&, const Frame& f) {
    if (f.command != 6 || !holdEnds) return false;
    vekfake::AudioStream m;
    m.ParseFromString(f.body);
    // Parts before the end are left to the script, so the first scoring runs normally up to its
    // last answer.
    if (!m.end()) return false;
    std::lock_guard<std::mutex> lk(mu);
    held.push_back(f);
    return true;
  });
  ASSERT_EQ(1, lgr::LoginStreamScore(true, "u1", "6.5", "mac", false));
  ASSERT_EQ(0, StartScoring());
  Append(Noise(4000, 5));
  ASSERT_EQ(0, lgr::StopStreamScore());
  ASSERT_TRUE(Eventually([&] {
    std::lock_guard<std::mutex> lk(mu);
    return held.size() == 1;
  }));
  EXPECT_EQ(1, lgr::SuspendStreamScore());

  auto second = std::make_shared<Listener>();
  // Released before the second scoring starts, so that its own end part is answered by the script
  // with the result set on the next line.
  holdEnds = false;
  server.SetFinalResult({70.0f, "<second/>", 0, "", ""});
  ASSERT_EQ(0, StartScoring(second));
  ASSERT_TRUE(Eventually([&] { return Count(5) == 2; }));
  Append(Noise(2000, 6));
  ASSERT_TRUE(Eventually([&] { return Count(6) == 2; }));  // the new stream's first part went out

  // Now the first scoring's final result arrives.
  vekfake::AudioStream old;
  old.ParseFromString(held[0].body);
  // The late answer carries the stream and sequence numbers of the held part. It arrives on the
  // same connection as the running scoring, so those numbers are what tells it apart.
  server.SendFrame(held[0].connection, 10006,
                   FakeStreamServer::FinalBody(old.stream_id(), old.sequence_id(), {10.0f, "<first/>", 0, "", ""}), 0);
  EXPECT_TRUE(Never([&] { return second->Count() > 0; }));
  EXPECT_EQ(1, LogCount("dropped a response of another scoring"));
  EXPECT_EQ(1u, listener->Count());

  ASSERT_EQ(0, lgr::StopStreamScore());
  ASSERT_TRUE(Eventually([&] { return second->Count() == 1; }));
  EXPECT_EQ(0, second->Calls()[0].code);
  EXPECT_EQ("<second/>", second->Calls()[0].result->xml);
}

TEST_F(EngineTest, LateStartAnswerOfAnEndedScoringIsDropped) {
  // Every start is held; the test answers them itself, the older one first.
  std::mutex mu;
  std::vector<Frame> held;
  server.SetHook([&](FakeStreamServer&, const Frame& f) {
    if (f.command != 5) return false;
    std::lock_guard<std::mutex> lk(mu);
    held.push_back(f);
    return true;
  });
  auto heldCount = [&] {
    std::lock_guard<std::mutex> lk(mu);
    return held.size();
  };
  // The answer names a new stream and nothing of the scoring that asked. With two starts open on
  // one connection, the first answer therefore has to be taken as the older start's, which is why
  // the test sends them in that order.
  auto accept = [&](const std::string& streamId) {
    vekfake::AudioStreamScoreResponse m;
    m.set_stream_id(streamId);
    m.set_error_code(0);
    server.SendFrame(server.LastConnection(), 10005, m.SerializeAsString(), 0);
  };
  ASSERT_EQ(1, lgr::LoginStreamScore(true, "u1", "6.5", "mac", false));
  ASSERT_EQ(0, StartScoring());
  ASSERT_TRUE(Eventually([&] { return heldCount() == 1; }));
  EXPECT_EQ(1, lgr::SuspendStreamScore());
  auto second = std::make_shared<Listener>();
  ASSERT_EQ(0, StartScoring(second));
  ASSERT_TRUE(Eventually([&] { return heldCount() == 2; }));
  // Audio is waiting, so a wrongly accepted first answer would send a part at once and be seen in
  // the check that follows.
  Append(Noise(1000, 10));
  accept("stream-of-the-first");
  EXPECT_TRUE(Never([&] { return Count(6) > 0; }));
  EXPECT_EQ(1, LogCount("dropped a start response"));
  accept("stream-of-the-second");
  ASSERT_TRUE(Eventually([&] { return Count(6) == 1; }));
  vekfake::AudioStream part;
  ASSERT_TRUE(part.ParseFromString(server.FramesOf(6)[0].body));
  EXPECT_EQ("stream-of-the-second", part.stream_id());
  EXPECT_EQ(1, server.Connections());
}

// Whichever of the three endings comes first must win and the others must do nothing. Repeating
// the race many times gives different interleavings a chance to occur.
TEST_F(EngineTest, RacingEndingsCallTheListenerExactlyOnce) {
  // Every end part is held; the test then races the final result, the keeper's time-out and
  // a suspension. The late final result of a round that ended otherwise reaches the server's
  // client during the next round and must not end it.
  std::mutex mu;
  std::vector<Frame> held;
  server.SetHook([&](FakeStreamServer&, const Frame& f) {
    if (f.command != 6) return false;
    vekfake::AudioStream m;
    m.ParseFromString(f.body);
    if (!m.end()) return false;
    std::lock_guard<std::mutex> lk(mu);
    held.push_back(f);
    return true;
  });
  ASSERT_EQ(1, lgr::LoginStreamScore(true, "u1", "6.5", "mac", false));
  std::vector<int> codes(4, 0);
  const int kRounds = 200;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    auto l = std::make_shared<Listener>();
    ASSERT_EQ(0, StartScoring(l));
    ASSERT_EQ(0, lgr::StopStreamScore());
    // The helper thread of the last round has been joined, so the tick is at rest and this is the
    // time of the audio's end. In round 0 that is kT0 and the time-out tick becomes 1809; each
    // round moves it on by 10001.
    std::uint32_t end = g_tick.load();
    ASSERT_TRUE(Eventually([&] {
      std::lock_guard<std::mutex> lk(mu);
      return held.size() == static_cast<size_t>(round + 1);
    }));
    Frame f;
    {
      std::lock_guard<std::mutex> lk(mu);
      f = held.back();
    }
    vekfake::AudioStream m;
    m.ParseFromString(f.body);
    // The threads spin on this flag instead of starting their work when created, so that the three
    // endings fall as close together as possible.
    std::atomic<bool> go{false};
    std::thread a([&] {
      while (!go) {
      }
      server.SendFrame(f.connection, 10006, FakeStreamServer::FinalBody(m.stream_id(), m.sequence_id(), {}), 0);
    });
    std::thread b([&] {
      while (!go) {
      }
      SetTick(end + 10001);
    });
    std::thread c([&] {
      while (!go) {
      }
      // Odd rounds leave the suspension out, so the final result and the time-out also race each
      // other alone.
      if (round % 2 == 0) lgr::SuspendStreamScore();
    });
    go = true;
    a.join();
    b.join();
    c.join();
    ASSERT_TRUE(Eventually([&] { return l->Count() >= 1 && lgr::IsStreamScoreBusy() == 0; }));
    ASSERT_TRUE(Never([&] { return l->Count() > 1; }, 5));
    ASSERT_EQ(1u, l->Count());
    codes[l->Calls()[0].code]++;
  }
  // Code 2 belongs to refused starts, and none is refused here. The other three must add up to the
  // number of rounds; which of them won is left open.
  EXPECT_EQ(0, codes[2]);
  EXPECT_EQ(kRounds, codes[0] + codes[1] + codes[3]);
}

TEST_F(EngineTest, AWorkerThatReadAnEndedScoringLeavesTheNextOneAlone) {
  // No server can be reached: every pass of the keeper writes its connect line and fails at once.
  livegrade::StreamSettings s;
  s.test_host_1 = "";
  s.port_override = server.port();
  livegrade::SetStreamSettings(s);
  // The keeper is held at its connect line (where a slow name lookup would keep it) while the
  // test ends one scoring and starts the next.
  struct Hold {
    std::mutex mu;
    std::condition_variable cv;
    bool on = false;
    int arrivals = 0, released = 0;
    void Stop() {
      std::lock_guard<std::mutex> lk(mu);
      on = false;
      cv.notify_all();
    }
    bool WaitArrivals(int n) {
      std::unique_lock<std::mutex> lk(mu);
      // The time limit turns a keeper that never arrives into a failed test instead of a hanging
      // one.
      return cv.wait_for(lk, std::chrono::seconds(20), [&] { return arrivals >= n; });
    }
    void Release(int n) {
      std::lock_guard<std::mutex> lk(mu);
      released = n;
      cv.notify_all();
    }
    ~Hold() { Stop(); }
  };
  // Shared with the sink, which outlives the test body and is replaced only in TearDown.
  auto hold = std::make_shared<Hold>();
  livegrade::SetLogSink([this, hold](const std::string& line) {
    {
      std::lock_guard<std::mutex> lk(logMu);
      log.push_back(line);
    }
    if (line.find("connecting to") == std::string::npos) return;
    // logMu is already released here; a keeper waiting with it held would block every other log
    // line and LogCount.
    std::unique_lock<std::mutex> lk(hold->mu);
    if (!hold->on) return;
    const int me = ++hold->arrivals;
    hold->cv.notify_all();
    hold->cv.wait(lk, [&] { return hold->released >= me || !hold->on; });
  });
  // A failing ASSERT leaves the test early. The sink still owns the gate then, so the gate's own
  // destructor would not run, and the keeper would stay held while TearDown suspends and logs out;
  // this guard opens it on every way out.
  struct StopHold {
    std::shared_ptr<Hold> h;
    ~StopHold() { h->Stop(); }
  } stopHold{hold};

  auto first = std::make_shared<Listener>(), second = std::make_shared<Listener>();
  ASSERT_EQ(1, lgr::LoginStreamScore(true, "u1", "6.5", "mac", false));
  ASSERT_EQ(0, StartScoring(first));
  Append(Noise(3000, 8));
  ASSERT_EQ(0, lgr::StopStreamScore());  // the end of the audio, at kT0
  {
    // Switched on only now, so that all earlier passes went through freely and the arrival numbers
    // begin with the passes this test is about.
    std::lock_guard<std::mutex> lk(hold->mu);
    hold->on = true;
  }
  // A pass that read the old tick; the tick moves past the final-result limit meanwhile (no
  // wake-up: the next pass comes by itself) and that next pass reads the first scoring's end.
  ASSERT_TRUE(hold->WaitArrivals(1));
  g_tick = kT0 + 11000;  // the final result is 10000 ms late
  hold->Release(1);
  ASSERT_TRUE(hold->WaitArrivals(2));
  // The keeper is held in a pass that has seen the first scoring as overdue, 11000 ms against
  // 10000. When it goes on, the second scoring is the current one, and it must notice the change
  // rather than end that one with code 1.
  EXPECT_EQ(1, lgr::SuspendStreamScore());
  ASSERT_EQ(0, StartScoring(second));
  hold->Stop();
  EXPECT_TRUE(Never([&] { return second->Count() > 0; }, 500));
  ASSERT_EQ(1u, first->Count());
  // The first scoring ended by the suspension alone; a code 1 or a second call would mean the held
  // pass had still acted on it.
  EXPECT_EQ(3, first->Calls()[0].code);
  EXPECT_EQ(1, lgr::IsStreamScoreBusy());
}

}  // namespace
