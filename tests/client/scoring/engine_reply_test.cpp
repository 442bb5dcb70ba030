// The "resultmark" writer and the readers of replies, result documents and online replies.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "client/scoring/engine_util.h"
#include "tests/client/scoring/testutil/scoring_fixture.h"
#include "tests/evalhost/testutil/peer.h"
#include "platform/win/file.h"
#include "tools/fakeservice/file_host.h"
#include "tools/fakeservice/http_server.h"

namespace {

using scoring_test::ScoringTest;

// A sentence result document whose scoring element carries the given attributes.
std::string Result(const std::string& attributes) {
  // The attributes land three levels under the root, on the first child at each level, which is
  // the path the score reader has to follow. The text is pasted in as it stands, so a caller must
  // pass well-formed pairs such as total_score="5".
  return "<?xml version=\"1.0\"?><xml_result><read_sentence version=\"7.1\"><rec_paper><read_chapter " + attributes +
         "></read_chapter></rec_paper></read_sentence></xml_result>";
}

class ReplyTest : public ScoringTest {
 protected:
  // Sends one reply through the writer and waits for it at the target.
  evalhost_test::Received Send(const std::string& resultxml, const char* msgcode, const char* msgstr) {
    // Counted before sending, so that a test calling this in a loop waits for its own reply and is
    // not satisfied by an earlier one.
    const size_t before = target_.received.size();
    EXPECT_EQ(EngineUtil::SendResultToWindow(target_.hwnd(), "T1", "resultmark", "RidiruVI", "", resultxml.c_str(),
                                             msgcode, msgstr, "3.50", "read_sentence", "xu", "wu", "xf", "wf"),
              1);
    // An EXPECT, because the ASSERT macros return without a value and cannot stand in a function
    // that returns one. The line below therefore has to cope with an empty list itself, where
    // back() would be undefined.
    EXPECT_TRUE(PumpUntil([&] { return target_.received.size() > before; }));
    return target_.received.empty() ? evalhost_test::Received{} : target_.received.back();
  }
  evalhost_test::Peer target_{"Vek-模考模式"};
};

TEST_F(ReplyTest, MessageCodesAreNormalised) {
  // Code and text follow different rules. The text is dropped when the result is empty or not
  // rejected. The code survives only beside a rejected result and only if it is a rejection code:
  // 28676 stays, 17 becomes 0 though its text is kept. 100010114 is the exception, passing with
  // its text even though the result is empty.
  struct Case {
    const char* name;
    std::string resultxml;
    const char* msgcode;
    const char* code;
    const char* msgstr;
  } cases[] = {
      {"final cloud failure passes untouched", "", "100010114", "100010114", "failed"},
      {"rejection kept with a rejected result", Result(R"(total_score="1" is_rejected="true")"), "28676", "28676",
       "failed"},
      {"not rejected: 0 and no text", Result(R"(total_score="1" is_rejected="false")"), "28676", "0", ""},
      {"other code with a rejected result", Result(R"(total_score="1" is_rejected="true")"), "17", "0", "failed"},
      {"empty result", "", "28673", "0", ""},
      {"leading number is read", Result(R"(is_rejected="true")"), "28678abc", "28678", "failed"},
  };
  for (const Case& c : cases) {
    // Every case sends the same text, so an empty msgstr in the reply shows that the writer
    // cleared it.
    const evalhost_test::Received r = Send(c.resultxml, c.msgcode, "failed");
    EXPECT_EQ(r.c("msgcode"), c.code) << c.name;
    EXPECT_EQ(r.c("msgstr"), c.msgstr) << c.name;
    EXPECT_EQ(r.c("resultxml"), c.resultxml) << c.name;
  }
}

TEST_F(ReplyTest, ReplyHasTheEnvelopeAndContentInOrder) {
  const evalhost_test::Received r = Send("", "0", "");
  EXPECT_EQ(r["id"], "T1");
  EXPECT_EQ(r["task"], "resultmark");
  EXPECT_EQ(r["sender"], "RidiruVI");
  EXPECT_EQ(r["receiver"], "");
  // The writer is given no argument for this member or for the region below, yet both have to be
  // present in the reply.
  EXPECT_EQ(r["cancancel"], "0");
  EXPECT_EQ(r.c("region"), "");
  EXPECT_EQ(r.c("resultfs"), "3.50");
  EXPECT_EQ(r.c("wav_file_id"), "wf");
  const std::vector<const char*> order = {"\"resultxml\"", "\"resultfs\"", "\"category\"", "\"region\"",
                                          "\"msgcode\"", "\"msgstr\"", "\"xml_url\"", "\"wav_url\"",
                                          "\"xml_file_id\"", "\"wav_file_id\""};
  // Starting at the content skips the envelope. Each search then begins where the last name was
  // found, so a name that is present but too early is not found and fails the test. The quotes are
  // part of the name, which keeps a longer name from matching.
  size_t at = r.text.find("\"content\"");
  for (const char* name : order) {
    const size_t next = r.text.find(name, at);
    ASSERT_NE(next, std::string::npos) << name;
    at = next;
  }
  // The size that came with the message is pinned to twice the text length plus one: a text of 300
  // bytes has to arrive with size 601.
  EXPECT_EQ(r.size, 2 * r.text.size() + 1);

  EngineReply parsed;
  // The writer's own output goes back through the reader, so a change to one side alone fails
  // here. The null watch means that no outstanding task is forgotten by this read.
  EXPECT_EQ(EngineUtil::ParseEngineReply(r.text.c_str(), parsed, nullptr), 0);
  EXPECT_EQ(std::string(parsed.id.GetString()), "T1");
  EXPECT_DOUBLE_EQ(parsed.resultfs, 3.5);
}

TEST_F(ReplyTest, GoneTargetGetsNothing) {
  // The inner block destroys the window while its handle lives on, so both senders below are
  // handed a handle that no longer names a window.
  HWND gone;
  {
    evalhost_test::Peer peer("gone");
    gone = peer.hwnd();
  }
  // The result is 1 here too, as for a delivered reply, so callers cannot take it as proof that
  // the reply arrived.
  EXPECT_EQ(EngineUtil::SendResultToWindow(gone, "T", "resultmark", "RidiruVI", "", "", "0", "", "0", "c", "", "", "",
                                           ""),
            1);
  EXPECT_EQ(EngineUtil::PostResultMark(gone, "T", "c", 5), 1);
  // Handles whatever is queued, so that a reply gone astray to the other window would be seen by
  // the check that follows.
  wintest::Pump();
  EXPECT_TRUE(target_.received.empty());
}

TEST_F(ReplyTest, CloudReplyCarriesItsErrorNumber) {
  EXPECT_EQ(EngineUtil::PostResultMark(target_.hwnd(), "C1", "read_word", 28673), 1);
  ASSERT_TRUE(PumpUntil([&] { return target_.received.size() == 1; }));
  // An empty result is never a rejection: the code becomes 0.
  EXPECT_EQ(target_.received[0].c("msgcode"), "0");
  // This sender takes an error number but no score, so the score in its reply is a plain 0.
  EXPECT_EQ(target_.received[0].c("resultfs"), "0");
  EXPECT_EQ(target_.received[0].c("category"), "read_word");
}

TEST_F(ReplyTest, RepliesFromThreeThreadsKeepEachThreadsOrder) {
  constexpr int kPerThread = 20;
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < kPerThread; ++i) {
        CString id;
        // The id carries the thread and its running number, so the eighth reply of the second
        // thread is "1_7".
        id.Format("%d_%d", t, i);
        EngineUtil::PostResultMark(target_.hwnd(), id, "read_word", 0);
      }
    });
  }
  // This thread handles no messages while it joins, so posting has to finish without waiting for
  // the window to read. A sender that blocked until its reply was handled would hang the test
  // here.
  for (std::thread& th : threads) th.join();
  ASSERT_TRUE(PumpUntil([&] { return target_.received.size() == 3 * kPerThread; }));
  // Holds the number expected next from each thread. Replies of different threads may interleave
  // freely, but a gap, a repeat or a swap within one thread breaks its count.
  int next[3] = {0, 0, 0};
  for (const evalhost_test::Received& r : target_.received) {
    // One character is read as the thread number, which holds only while there are at most ten
    // threads.
    const int t = std::stoi(r["id"].substr(0, 1));
    EXPECT_EQ(std::stoi(r["id"].substr(2)), next[t]) << r["id"];
    ++next[t];
  }
}

TEST(ParseEngineReplyTest, Table) {
  // Only a "resultmark" whose content is an object with a resultxml member is accepted. The host's
  // other messages are sound JSON and still give -1, which is how a window tells them from a
  // result.
  struct Case {
    const char* name;
    const char* text;
    int result;
  } cases[] = {
      {"resultmark", R"({"id":"T","sender":"RidiruVI","task":"resultmark","content":{"resultxml":"<x/>",
        "resultfs":"4.5","category":"read_word","region":"","msgcode":"0","msgstr":"ok"}})",
       0},
      {"callback", R"({"id":"T","sender":"RidiruVI","task":"callback","content":{"msgcode":"0","msgstr":""}})", -1},
      {"taskparse", R"({"id":"T","sender":"RidiruVI","task":"taskparse","content":{"msgcode":"0","msgstr":""}})", -1},
      {"not json", "resultmark?", -1},
      {"no resultxml", R"({"id":"T","sender":"S","task":"resultmark","content":{"category":"c","msgstr":""}})", -1},
      {"content not an object", R"({"id":"T","sender":"S","task":"resultmark","content":"x"})", -1},
      {"id a number", R"({"id":1,"sender":"S","task":"resultmark","content":{}})", -1},
      {"an array", "[1,2]", -1},
  };
  for (const Case& c : cases) {
    EngineReply r;
    EXPECT_EQ(EngineUtil::ParseEngineReply(c.text, r, nullptr), c.result) << c.name;
  }
}

TEST(ParseEngineReplyTest, NumberMembersBecomeTextsAndMissingOnesEmpty) {
  EngineReply r;
  // Here msgcode and xml_file_id are JSON numbers where the writer sends texts, and both forms
  // must be read. The members left out have to end as empty texts, not as a failed parse.
  ASSERT_EQ(EngineUtil::ParseEngineReply(
                R"({"id":"T9","sender":"S","task":"resultmark","content":{"resultxml":"","resultfs":"2.25",
                "category":"read_word","msgcode":28676,"msgstr":"m","xml_file_id":12,"wav_url":"w"}})",
                r, nullptr),
            0);
  EXPECT_EQ(r.msgcode, 28676);
  EXPECT_DOUBLE_EQ(r.resultfs, 2.25);
  EXPECT_EQ(std::string(r.xml_file_id.GetString()), "12");
  EXPECT_EQ(std::string(r.wav_url.GetString()), "w");
  EXPECT_TRUE(r.xml_url.IsEmpty());
  EXPECT_TRUE(r.wav_file_id.IsEmpty());
  EngineReply text;
  ASSERT_EQ(EngineUtil::ParseEngineReply(
                R"({"id":"T","sender":"S","task":"resultmark","content":{"resultxml":"","category":"c",
                "msgcode":"17x","msgstr":""}})",
                text, nullptr),
            0);
  // Only the leading digits of "17x" count. The score is absent from this reply and reads as 0.
  EXPECT_EQ(text.msgcode, 17);
  EXPECT_DOUBLE_EQ(text.resultfs, 0);
}

TEST_F(ScoringTest, ResultXmlScore) {
  // The search begins below the root and does not turn to later siblings: a score on the root
  // itself, or on a second child after an empty first one, is not found and gives -1.
  struct Case {
    const char* name;
    std::string xml;
    int result;
    double score;
    int except;
    bool rejected;
  } cases[] = {
      {"found below the root", Result(R"(total_score="3.25" except_info="4" is_rejected="true")"), 0, 3.25, 4, true},
      {"absent members unchanged", Result(R"(total_score="1.5")"), 0, 1.5, 77, true},
      {"rejected false", Result(R"(total_score="2" is_rejected="false")"), 0, 2, 77, false},
      {"root only", R"(<r total_score="5"/>)", -1, -9, 77, true},
      {"only later children", R"(<r><a/><b total_score="5"/></r>)", -1, -9, 77, true},
      {"not xml", "<<<", -1, -9, 77, true},
      {"empty", "", -1, -9, 77, true},
  };
  for (const Case& c : cases) {
    // Start values that differ from the scores and numbers in the table, so an output the reader
    // left alone can be told from one it wrote. A failed read must leave all three as they were,
    // and an attribute missing from a good document leaves its own output alone.
    int except = 77;
    bool rejected = true;
    double score = -9;
    EXPECT_EQ(EngineUtil::ParseResultXmlScore(c.xml.c_str(), "", except, rejected, score), c.result) << c.name;
    EXPECT_DOUBLE_EQ(score, c.score) << c.name;
    EXPECT_EQ(except, c.except) << c.name;
    EXPECT_EQ(rejected, c.rejected) << c.name;
  }
  // An existing file wins over the text.
  const std::string file = app_.path() + "/result.xml";
  testutil::WriteText(file, Result(R"(total_score="4.5")"));
  int except = 0;
  bool rejected = false;
  double score = 0;
  // The text alone would give -1, as in the table above, so success and 4.5 can only come from the
  // file.
  EXPECT_EQ(EngineUtil::ParseResultXmlScore("<<<", file.c_str(), except, rejected, score), 0);
  EXPECT_DOUBLE_EQ(score, 4.5);
}

class OnlineMarkTest : public ReplyTest {
 protected:
  void SetUp() override {
    ReplyTest::SetUp();
    ASSERT_TRUE(server_.Start());
  }
  // The data member is a string that itself holds JSON, so its quotes are escaped on printing:
  // {"score":1} becomes "{\"score\":1}". The reader has to parse twice, once for the reply and
  // once for this string.
  CString Reply(int code, const std::string& data) {
    cJSON* root = cJSON_CreateObject();
    cJSON_AddNumberToObject(root, "code", code);
    cJSON_AddStringToObject(root, "data", data.c_str());
    char* p = cJSON_PrintUnformatted(root);
    CString s(p);
    // The printed text is a separate allocation from the tree, so each is freed on its own, after
    // the string has taken its copy.
    cJSON_free(p);
    cJSON_Delete(root);
    return s;
  }
  // The order of these members matters, as they are built in the order declared: the file host
  // takes the server and the transfer inputs take the address of the network test.
  fake::HttpServer server_;
  fake::FileHost files_{server_};
  // The transfer inputs the replies are handed: the test's network test, up.
  NetworkTest network_{[] { return true; }};
  TransferInputs transfer_ = TransferInputs::Of(&network_, nullptr, nullptr);
};

TEST_F(OnlineMarkTest, ScoreAndDownloadedResultBecomeTheReply) {
  const std::string xml = Result(R"(total_score="4" is_rejected="true")");
  const std::string url = files_.AddFile("/r/x.xml", xml);
  const std::string data =
      R"({"score_code":28676,"score_code_msg":"rejected","score":87.456,"xml":")" + url + R"("})";
  EXPECT_EQ(EngineUtil::HandleOnlineMarkResult(target_.hwnd(), Reply(0, data), "SCORE_1", "read_sentence", "wid",
                                               "wurl", transfer_),
            0);
  ASSERT_TRUE(PumpUntil([&] { return target_.received.size() == 1; }));
  const evalhost_test::Received& r = target_.received[0];
  // The score is taken from the online reply, 87.456 rounded to two decimals, and not from the
  // total_score of 4 in the document.
  EXPECT_EQ(r.c("resultfs"), "87.46");
  // The code survives because the downloaded document says it is rejected, so the download has to
  // be complete before the reply is written.
  EXPECT_EQ(r.c("msgcode"), "28676");
  EXPECT_EQ(r.c("msgstr"), "rejected");
  EXPECT_EQ(r.c("resultxml"), xml);
  EXPECT_EQ(r.c("xml_url"), url);
  EXPECT_EQ(r.c("wav_url"), "wurl");
  EXPECT_EQ(r.c("wav_file_id"), "wid");
  EXPECT_EQ(r.c("xml_file_id"), "");
  EXPECT_EQ(files_.DownloadCount("/r/x.xml"), 1);
  // The downloaded file is gone again.
  std::vector<std::string> left;
  // The iterator throws if the folder is missing, so this also needs the folder to exist after the
  // call.
  for (const auto& e : std::filesystem::directory_iterator(app_.path() + "/userdata/XML")) left.push_back(e.path());
  EXPECT_TRUE(left.empty());
}

TEST_F(OnlineMarkTest, FailuresSendNoReply) {
  // The cases fail at successive stages: the reply itself, its code, then the data string inside
  // it. Each must return -1 before a reply is sent to the window.
  struct Case {
    const char* name;
    CString reply;
  } cases[] = {
      {"not json", "oops"},
      {"code not 0", Reply(5, R"({"score":1})")},
      {"empty data", Reply(0, "")},
      {"data not json", Reply(0, "{bad")},
      {"no data", R"({"code":0})"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EngineUtil::HandleOnlineMarkResult(target_.hwnd(), c.reply, "S", "read_word", "", "", transfer_), -1)
        << c.name;
  wintest::Pump();
  EXPECT_TRUE(target_.received.empty());
}

TEST_F(OnlineMarkTest, OnlyWebAddressesAreFetched) {
  const std::string local = app_.path() + "/secret.xml";
  // The file exists and holds a rejected result, so reading it would show in the reply as a filled
  // resultxml and the code 28676.
  testutil::WriteText(local, Result(R"(total_score="4" is_rejected="true")"));
  const std::string data = R"({"score_code":28676,"score_code_msg":"m","score":1,"xml":"file://)" + local + R"("})";
  EXPECT_EQ(EngineUtil::HandleOnlineMarkResult(target_.hwnd(), Reply(0, data), "S", "read_sentence", "", "", transfer_),
            0);
  ASSERT_TRUE(PumpUntil([&] { return target_.received.size() == 1; }));
  EXPECT_EQ(target_.received[0].c("resultxml"), "");
  EXPECT_EQ(target_.received[0].c("msgcode"), "0");  // a failed download: no result, no rejection
  EXPECT_EQ(target_.received[0].c("resultfs"), "1.00");
}

// The result document is fetched with the transfer inputs handed: with their network test down,
// or their post switch off, nothing is fetched and the reply carries no result document.
TEST_F(OnlineMarkTest, TheResultDocumentFollowsTheHandedTransferInputs) {
  const std::string url = files_.AddFile("/r/y.xml", Result(R"(total_score="4" is_rejected="true")"));
  const std::string data = R"({"score_code":28676,"score_code_msg":"m","score":2,"xml":")" + url + R"("})";
  const NetworkTest down([] { return false; });
  ProgramConfigRecord switchedOff;
  ProgramConfig values;
  values.PostToServer_Flag = "0";
  switchedOff.Set(values);
  struct Case {
    const char* name;
    TransferInputs transfer;
  } cases[] = {
      {"network down", TransferInputs::Of(&down, nullptr, nullptr)},
      {"post switch \"0\"", TransferInputs::Of(&network_, &switchedOff, nullptr)},
  };
  for (const Case& c : cases) {
    // Both cases send to the same window, so each waits for one reply more than there was before
    // it.
    const size_t before = target_.received.size();
    // A document that is not fetched is no failure: the call still returns 0 and the window gets
    // its reply.
    EXPECT_EQ(EngineUtil::HandleOnlineMarkResult(target_.hwnd(), Reply(0, data), "S", "read_sentence", "", "",
                                                 c.transfer),
              0)
        << c.name;
    ASSERT_TRUE(PumpUntil([&] { return target_.received.size() == before + 1; })) << c.name;
    EXPECT_EQ(target_.received.back().c("resultxml"), "") << c.name;
  }
  // Counted at the server, which does offer the file, so the empty results above come from
  // requests never made and not from a missing document.
  EXPECT_EQ(files_.DownloadCount("/r/y.xml"), 0);
}

}  // namespace
