// The host window and its task protocol: the start reply, the immediate replies to requests of
// every kind, the formatted JSON text and the size it travels with, and a caller that is gone.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/evalhost/testutil/host_fixture.h"

namespace {

using namespace evalhost_test;

using Protocol = HostFixture;

// Compares the reply as raw text, which pins the member order, the tab indentation and the numbers
// written as strings ("-1", "0"); a parsed comparison would let a change of the printed form pass.
TEST_F(Protocol, StartReplyGoesToTheCallerOnce) {
  StartHost();
  ASSERT_EQ(caller_->received.size(), 1u);
  const Received& r = caller_->received[0];
  EXPECT_EQ(r.text,
            "{\n\t\"id\":\t\"-1\",\n\t\"task\":\t\"callback\",\n\t\"sender\":\t\"RidiruVI\",\n\t\"receiver\":\t"
            "\"TestEngine\",\n\t\"cancancel\":\t\"0\",\n\t\"content\":\t{\n\t\t\"msgcode\":\t\"0\",\n\t\t\"msgstr\":\t"
            "\"Engine Started Success\"\n\t}\n}");
  // cbData is twice the text's length plus one, zeros after the text.
  EXPECT_EQ(r.size, 2 * r.text.size() + 1);
  // With a text of 10 bytes the payload is 21: substr(10) leaves the last 11, which must be zeros.
  // The extra one keeps a terminator there even for an empty text.
  EXPECT_EQ(r.bytes.substr(r.text.size()), std::string(r.text.size() + 1, '\0'));
  EXPECT_TRUE(sender_->received.empty());
  EXPECT_EQ(GetWindowTextString(host()), "RidiruVI");
  // The title doubles as the host's address: a client looks the window up by it, so it has to
  // match the "sender" of the replies.
  EXPECT_EQ(FindWindow(nullptr, "RidiruVI"), host());
  const std::string log = Log();
  for (const char* line : {"EngineFunc LoadLibrary finished ", "debug->before SingletonStatic::getInstance()->m_gEngineFunc ",
                           "[BN]pxeInitialize success", "debug->final SingletonStatic::getInstance()->m_gEngineFunc "})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  // Compares the whole call list, so a second initialise or another recorded engine call during
  // the start fails here too.
  EXPECT_EQ(engine_->calls(), std::vector<std::string>{"pxeInitialize 0"});
}

// An engine that lacks its speech model or its sentence-meaning model says so through pxeAbout
// ("speech_model", "meaning_model"): the start reply carries the notes once, joined as "notice"
// after the two members the client reads, and the log has each.
TEST_F(Protocol, StartReplyCarriesTheEnginesNoticeOnce) {
  // Both texts are set before StartHost because the reply goes out during the start. Their inner
  // double quotes also test that the notice survives JSON escaping.
  engine_->about("the speech model \"hub org/name main\" is not installed: fetch it with: python3 -c \"x\"");
  engine_->about_of("meaning_model", "the sentence-meaning model \"hub org/mean main\" is not installed: fetch it with: y");
  StartHost();
  ASSERT_EQ(caller_->received.size(), 1u);
  const Received& r = caller_->received[0];
  EXPECT_EQ(r["task"], "callback");
  EXPECT_EQ(r.c("msgcode"), "0");
  EXPECT_EQ(r.c("msgstr"), "Engine Started Success");
  EXPECT_EQ(r.c("notice"), "the speech model \"hub org/name main\" is not installed: fetch it with: python3 -c \"x\"; "
                           "the sentence-meaning model \"hub org/mean main\" is not installed: fetch it with: y");
  // Searches the raw text, since looking members up by name would not show their order. A missing
  // "notice" would give npos and pass this line; the comparison of its value above catches that.
  EXPECT_LT(r.text.find("\"msgstr\""), r.text.find("\"notice\""));
  EXPECT_NE(Log().find("engine notice: the speech model"), std::string::npos);
  EXPECT_NE(Log().find("engine notice: the sentence-meaning model"), std::string::npos);
  // A request's immediate reply carries none.
  caller_->received.clear();
  Send(Request("7", "docancel"));
  ASSERT_EQ(caller_->received.size(), 1u);
  EXPECT_EQ(caller_->received[0].text.find("notice"), std::string::npos);
}

TEST_F(Protocol, RequestsAreAnsweredAtOnceByKind) {
  StartHost();
  // One row is a payload with the id, code and message expected back. Code 0 is an accepted
  // request, -1 text that is not JSON, -2 JSON with a required member missing or not a string, -3
  // an unknown task name.
  struct Case {
    const char* what;
    std::string payload;
    const char* id;
    const char* code;
    std::string message;
  };
  // The reply repeats the request's id once the details have parsed, so the -3 rows keep "11" and
  // "12". On a -2 the id falls back to "-1" even where it was readable: the row with cancancel 1
  // sends "5" and gets "-1". A missing receiver is accepted, and task names are case-sensitive.
  const Case cases[] = {
      {"cancel", Request("7", "docancel"), "7", "0", "task parse success"},
      {"terminate", Request("8", "doterminal"), "8", "0", "task parse success"},
      {"any receiver", R"({"id":"9","task":"docancel","sender":"s","receiver":"Nobody","cancancel":"0","content":{}})",
       "9", "0", "task parse success"},
      {"content of any kind", R"({"id":"10","task":"docancel","sender":"s","cancancel":"0","content":3})", "10", "0",
       "task parse success"},
      {"task name in another case", Request("11", "DoMark"), "11", "-3", "Task:[DoMark],unsupport task type"},
      {"unknown task", Request("12", "dolog"), "12", "-3", "Task:[dolog],unsupport task type"},
      {"not JSON", "domark please", "-1", "-1", "Task Json parse error"},
      {"empty payload", "", "-1", "-1", "Task Json parse error"},
      {"missing id", R"({"task":"domark","sender":"s","cancancel":"0","content":{}})", "-1", "-2",
       "Task json parse details error"},
      {"id not a string", R"({"id":5,"task":"domark","sender":"s","cancancel":"0","content":{}})", "-1", "-2",
       "Task json parse details error"},
      {"cancancel not a string", R"({"id":"5","task":"domark","sender":"s","cancancel":1,"content":{}})", "-1", "-2",
       "Task json parse details error"},
      {"no content", R"({"id":"5","task":"domark","sender":"s","cancancel":"0"})", "-1", "-2",
       "Task json parse details error"},
      {"an array", "[1,2]", "-1", "-2", "Task json parse details error"},
  };
  // One host serves the whole table, so a rejected payload must not disturb the answer to the
  // next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    caller_->received.clear();
    Send(c.payload);
    ASSERT_EQ(caller_->received.size(), 1u);
    const Received& r = caller_->received[0];
    EXPECT_EQ(r["id"], c.id);
    // Failures come back as "taskparse" as well; a client tells them apart by msgcode.
    EXPECT_EQ(r["task"], "taskparse");
    EXPECT_EQ(r["sender"], "RidiruVI");
    // The reply is addressed to the caller the host was started for, not to the "s" that several
    // payloads name as sender.
    EXPECT_EQ(r["receiver"], "TestEngine");
    EXPECT_EQ(r["cancancel"], "0");
    EXPECT_EQ(r.c("msgcode"), c.code);
    EXPECT_EQ(r.c("msgstr"), c.message);
    EXPECT_EQ(r.size, 2 * r.text.size() + 1);
  }
  EXPECT_TRUE(sender_->received.empty());
  // Neither accepted cancels and terminates nor rejected requests may leave an entry in the task
  // list.
  EXPECT_TRUE(dlg_->Tasks().Empty());
  const std::string log = Log();
  EXPECT_NE(log.find(" [DBG_ERROR] "), std::string::npos);
  EXPECT_NE(log.find("\t\tTask Parse raise exception: unsupport task type\n"), std::string::npos);
  EXPECT_NE(log.find("\t\tjson parse details raise exception\n"), std::string::npos);
  EXPECT_NE(log.find("\t\toncopydata sender-> s\n"), std::string::npos);
  // Logged although no task 7 or 8 was ever queued: cancelling an unknown id is accepted, not an
  // error.
  EXPECT_NE(log.find("\t\tTask: 7 Has been Canceled by Caller\n"), std::string::npos);
  EXPECT_NE(log.find("\t\tTask: 8 Has been Terminated by Caller\n"), std::string::npos);
}

TEST_F(Protocol, APayloadEndsAtItsNulWithinTheSize) {
  StartHost();
  const std::string json = Request("3", "docancel");
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The strings are built with explicit lengths, so the NULs count towards size() and reach the
  // host inside cbData.
  const Case cases[] = {
      {"shorter than its size", json + std::string(40, '\0')},
      {"bytes after the NUL", json + '\0' + "garbage that is not JSON"},
      {"no NUL at all", json},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    caller_->received.clear();
    // Filled by hand so that the test decides cbData. SendMessage returns after the host has
    // handled the message, so the bytes need to live no longer than the call.
    COPYDATASTRUCT cds;
    cds.cbData = static_cast<DWORD>(c.bytes.size());
    cds.lpData = const_cast<char*>(c.bytes.data());
    EXPECT_EQ(SendMessage(host(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 0);
    ASSERT_EQ(caller_->received.size(), 1u);
    EXPECT_EQ(caller_->received[0].c("msgcode"), "0");
  }
  // A size that cuts the text makes it no JSON.
  caller_->received.clear();
  // The last byte still lies in memory just past the stated size. Code -1 therefore shows that the
  // host stops at cbData and does not read on to the NUL.
  COPYDATASTRUCT cut;
  cut.cbData = static_cast<DWORD>(json.size() - 1);
  cut.lpData = const_cast<char*>(json.data());
  SendMessage(host(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cut));
  ASSERT_EQ(caller_->received.size(), 1u);
  EXPECT_EQ(caller_->received[0].c("msgcode"), "-1");
}

TEST_F(Protocol, TwoMarksAreEachAnsweredBeforeAnyResult) {
  engine_->finish(-1);  // no result while the test looks
  StartHost();
  Send(Domark("1"));
  Send(Domark("2"));
  const std::vector<Received> parsed = caller_->of("taskparse");
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed[0]["id"], "1");
  EXPECT_EQ(parsed[1]["id"], "2");
  EXPECT_TRUE(sender_->received.empty());
  // A task stays in the list until it has its result, so both are still counted.
  EXPECT_EQ(dlg_->Tasks().Size(), 2u);
}

// The caller's window is destroyed before the start, so neither the start reply nor the parse
// reply has a target; the result must still reach the sender.
TEST_F(Protocol, WithoutTheCallersWindowNothingIsSentAndTheTaskRuns) {
  caller_.reset();
  StartHost();
  Send(Domark("1"));
  NextResult();
  ASSERT_EQ(Results().size(), 1u);
  EXPECT_EQ(Results()[0].c("msgcode"), "0");
  EXPECT_EQ(Log().find("\"taskparse\""), std::string::npos);
}

TEST_F(Protocol, PaintAndIconDrawNothing) {
  StartHost();
  EXPECT_EQ(SendMessage(host(), WM_PAINT, 0, 0), 0);
  EXPECT_EQ(SendMessage(host(), 0x0037 /* WM_QUERYDRAGICON */, 0, 0), 0);
}

class NoEngine : public HostFixture {
 protected:
  NoEngine() : HostFixture(EngineLib::None) {}
};

// The start message reads the same without an engine library; the failed initialise shows in the
// log, as return code -1.
TEST_F(NoEngine, TheHostRunsAndStartsAlike) {
  StartHost();
  ASSERT_EQ(caller_->received.size(), 1u);
  EXPECT_EQ(caller_->received[0].c("msgstr"), "Engine Started Success");
  const std::string log = Log();
  EXPECT_EQ(log.find("EngineFunc LoadLibrary finished"), std::string::npos);
  EXPECT_NE(log.find("\t\tdebug->6\n"), std::string::npos);
  EXPECT_NE(log.find("EngineFunc pxeInitializeEx raise exception, return code = -1 "), std::string::npos);
}

// Here the library is present but has no initialise export, so the start gets further than with no
// library at all.
class PartialEngine : public HostFixture {
 protected:
  PartialEngine() : HostFixture(EngineLib::Partial) {}
};

TEST_F(PartialEngine, NoInitialiseExportLeavesTheHostUp) {
  StartHost();
  ASSERT_EQ(caller_->received.size(), 1u);
  EXPECT_TRUE(IsWindow(host()));
  const std::string log = Log();
  // Positions in the log stand for order in time: step 5 has to be logged before the failed
  // initialise.
  const std::size_t five = log.find("\t\tdebug->5\n");
  const std::size_t line = log.find("EngineFunc pxeInitializeEx raise exception, return code = -1 ");
  ASSERT_NE(five, std::string::npos);
  ASSERT_NE(line, std::string::npos);
  EXPECT_LT(five, line);
  EXPECT_LT(log.find("\t\tdebug->2\n"), log.find("\t\tdebug->3\n"));
  // Requests are answered as usual.
  Send(Request("4", "docancel"));
  // The start reply is still in the received list; filtering by task name leaves it out of the
  // count.
  EXPECT_EQ(caller_->of("taskparse").size(), 1u);
}

}  // namespace
