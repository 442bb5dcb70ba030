// The result, user-model, score and information exports in this program, over a stub controller
// and instance: the order of their checks, which of them consult the instance's recorded
// failure, what they hand on and what they give back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/api/about.h"
#include "engine/api/exports.h"
#include "tests/engine/api/testutil/stub_engine.h"
#include "tests/engine/framework/testutil/test_log.h"
#include "engine/framework/text.h"

namespace {

using pexapi_test::engine_stub;
using pexapi_test::test_log;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Googletest builds a new fixture for each test, so the stub's recorded calls and set answers
// start afresh. Members are made in the order they stand: the log exists before the stub engine
// and outlives it. The tests use handle 1 for the stub's instance, 9 for a handle the engine does
// not know and 0 for no handle.
struct Results : ::testing::Test {
  test_log log;
  engine_stub engine;
  // A reference into the stub controller, so what a test sets here is what an export finds when it
  // looks up handle 1.
  pexapi_test::stub_instance& inst = engine.controller.instance;
  PXE_SUB_LEVEL whole{-1, -1, -1, -1, -1};
  // The outputs start at values the tests do not expect back, so an output that was not written
  // can be told from one set to 0.
  float score = 7.0f;
  int pron = -5, exception = -5, begin = -5, end = -5;
  char name[3200] = {};
};

// The rows hand over one more valid argument at a time. In a row such as "no score" all the later
// pointers are null too, so its code and log line prove that the score is checked before them. The
// row "unknown handle" has only null pointers and still gives 259: the lookup comes before the
// pointer checks.
TEST_F(Results, GetResultChecksItsArgumentsInOrder) {
  struct arg_case {
    // The flags tell which arguments are given; a false one becomes a null pointer in the call
    // below.
    const char* what;
    HPXEINST h;
    bool name, level, score, pron, exception, begin, end;
    int code;
    const char* line;
  };
  const arg_case cases[] = {
      {"no handle", 0, false, false, false, false, false, false, false, 259, "pxeGetResult-->hPXEInst is NULL!"},
      {"unknown handle", 9, false, false, false, false, false, false, false, 259, "\"::pxeGetResult\"-->0x103"},
      {"no unit name", 1, false, false, false, false, false, false, false, 516, "pxeGetResult-->pUnitName is NULL!"},
      {"no sub-level", 1, true, false, false, false, false, false, false, 516, "pxeGetResult-->pSubLevel is NULL!"},
      {"no score", 1, true, true, false, false, false, false, false, 516, "pxeGetResult-->pScore is NULL!"},
      {"no error count", 1, true, true, true, false, false, false, false, 516, "pxeGetResult-->pnPronError is NULL!"},
      {"no exception", 1, true, true, true, true, false, false, false, 516, "pxeGetResult-->pnSpeechException is NULL!"},
      {"no begin", 1, true, true, true, true, true, false, false, 516, "pxeGetResult-->npTimeBegin is NULL!"},
      {"no end", 1, true, true, true, true, true, true, false, 516, "pxeGetResult-->npTimeEnd is NULL!"},
  };
  for (const arg_case& c : cases) {
    // The log grows over the rows. Searching only what was added after this size keeps a line of
    // an earlier row from satisfying a later one.
    const std::size_t before = log.text().size();
    EXPECT_EQ(pxe::get_result(c.h, c.level ? &whole : nullptr, c.score ? &score : nullptr, c.pron ? &pron : nullptr,
                              c.exception ? &exception : nullptr, c.name ? name : nullptr, c.begin ? &begin : nullptr,
                              c.end ? &end : nullptr),
              c.code)
        << c.what;
    EXPECT_TRUE(has(log.text().substr(before), c.line)) << c.what << "\n" << log.text().substr(before);
  }
  // Every refusal came from the export itself; the instance was not asked once.
  EXPECT_TRUE(inst.calls.empty());
}

TEST_F(Results, WithoutAParsedPaperOnlyTheWholePaperHasAResult) {
  inst.parsed = false;
  EXPECT_EQ(pxe::get_result(1, &whole, &score, &pron, &exception, name, &begin, &end), 0);
  EXPECT_EQ(score, 0.0f);
  // Set back to 7, so the 0 after the next call can only come from that call: the score is cleared
  // even when the answer is 19.
  score = 7.0f;
  const PXE_SUB_LEVEL sentence{-1, 0, -1, -1, -1};
  EXPECT_EQ(pxe::get_result(1, &sentence, &score, &pron, &exception, name, &begin, &end), 19);
  EXPECT_EQ(score, 0.0f);
  EXPECT_TRUE(inst.calls.empty());
  // Of the outputs checked here only the score is written; the pronunciation count keeps its
  // starting value.
  EXPECT_EQ(pron, -5);
}

TEST_F(Results, GetResultGivesTheTotalOfTheScoreRecordAndRoomForTheUnitName) {
  // The caller's score is one float: the instance's whole record stays inside the export.
  const PXE_SUB_LEVEL word{0, 1, 2, -1, -1};
  ASSERT_EQ(pxe::get_result(1, &word, &score, &pron, &exception, name, &begin, &end), 0);
  EXPECT_EQ(score, 4.5f);
  // The caller passes no size for the name, so the export itself tells the instance how much room
  // there is. A host's name buffer must therefore hold 3200 bytes.
  EXPECT_EQ(inst.last_capacity, 3200);
  EXPECT_EQ(inst.last_level.item, 0);
  EXPECT_EQ(inst.last_level.sentence, 1);
  EXPECT_EQ(inst.last_level.word, 2);
  // The level is handed on as it came, with -1 for the parts the caller left open.
  EXPECT_EQ(inst.last_level.syllable, -1);
  EXPECT_STREQ(name, "unit");
  EXPECT_EQ(pron, 2);
  EXPECT_EQ(exception, 0x7001);
  EXPECT_EQ(begin, 100);
  EXPECT_EQ(end, 250);
  // A unit text that does not fit the host's 3200 bytes is refused, not written past them.
  std::memset(name, 'n', sizeof name);
  // 3200 characters need 3201 bytes with the terminator, one more than the buffer has: the
  // smallest text that must be refused.
  inst.unit_text = std::string(3200, 'u');
  score = 1.0f;
  EXPECT_EQ(pxe::get_result(1, &word, &score, &pron, &exception, name, &begin, &end), 36);
  EXPECT_EQ(name[0], 'n');
  EXPECT_EQ(score, 1.0f);  // nothing reached: the caller's value stays
}

TEST_F(Results, OnlyTheXmlAndUserModelExportsConsultTheRecordedFailure) {
  // The failure stays set for the whole test, so each export below either returns it or shows by
  // its own result that it did not look at it.
  inst.exception = 0x7003;
  int size = 0;
  char buf[16];
  const PXE_SUB_LEVEL level{-1, -1, -1, -1, -1};
  struct call_case {
    const char* what;
    int got, code;
  };
  // The calls run while the table is filled, and a braced list is evaluated from left to right, so
  // the order of the recorded calls below is fixed.
  const call_case cases[] = {
      {"xml size", pxe::get_result_xml_size(1, &size), 0x7003},
      {"xml", pxe::get_result_xml(1, buf, 16, nullptr), 0x7003},
      {"bind", pxe::bind_user_model(1, 5, 0), 0x7003},
      {"save", pxe::save_user_model(1, "a.irp", "id"), 0x7003},
      {"result", pxe::get_result(1, &level, &score, &pron, &exception, name, &begin, &end), 0},
      {"result ex", pxe::get_result_ex(1, &level, "pitch", buf, 16), 0},
      {"bin size", pxe::get_result_bin_size(1, &size), 0},
      {"bin", pxe::get_result_bin(1, buf, 16, 0), 0},
  };
  for (const call_case& c : cases) EXPECT_EQ(c.got, c.code) << c.what;
  // Just the four exports that ignore the failure reached the instance; the other four stopped
  // before it.
  EXPECT_EQ(inst.calls, (std::vector<std::string>{"get_result", "get_result_ex 1", "get_result_bin_size",
                                                  "get_result_bin"}));
  EXPECT_TRUE(has(log.text(), "\"::pxeGetResultXMLSize\" --> 0x7003"));
  EXPECT_TRUE(has(log.text(), "\"::pxeSaveUserModel\" --> 0x7003"));
}

TEST_F(Results, ResultXmlChecks) {
  char buf[16];
  void* reserved = buf;
  // The first call has everything wrong at once: no parsed paper, a recorded failure, a null
  // buffer, length 0 and a reserved pointer. Each later step takes one cause away, and the next
  // code in the order shows.
  inst.parsed = false;
  inst.exception = 0x7003;
  EXPECT_EQ(pxe::get_result_xml(1, nullptr, 0, reserved), 19);  // before the failure and the arguments
  inst.parsed = true;
  EXPECT_EQ(pxe::get_result_xml(1, nullptr, 0, reserved), 0x7003);
  inst.exception = 0;
  EXPECT_EQ(pxe::get_result_xml(1, nullptr, 16, nullptr), 516);
  EXPECT_EQ(pxe::get_result_xml(1, buf, 16, reserved), 516);  // not 6, as for the input exports
  EXPECT_EQ(pxe::get_result_xml(1, buf, 0, nullptr), 7);
  EXPECT_EQ(pxe::get_result_xml(1, buf, -3, nullptr), 7);
  EXPECT_EQ(pxe::get_result_xml(0, buf, 16, nullptr), 259);
  EXPECT_EQ(pxe::get_result_xml(9, buf, 16, nullptr), 259);
  // With all checks passed, the instance's own code comes back unchanged.
  inst.answer = 36;
  EXPECT_EQ(pxe::get_result_xml(1, buf, 16, nullptr), 36);  // the instance's code
  EXPECT_EQ(inst.last_length, 16);
  const std::string text = log.text();
  EXPECT_TRUE(has(text, "pxeGetResultXML-->szXmlData is NULL!"));
  EXPECT_TRUE(has(text, "pxeGetResultXML-->pvReserved is't NULL!"));
  EXPECT_TRUE(has(text, "::pxeGetResultXML nDataLen is invalid: [-3]."));
}

TEST_F(Results, ExtendedAndBinaryResultChecks) {
  char buf[16];
  int size = 0;
  EXPECT_EQ(pxe::get_result_ex(0, &whole, "t", buf, 16), 259);
  EXPECT_EQ(pxe::get_result_ex(1, nullptr, "t", buf, 16), 516);
  EXPECT_EQ(pxe::get_result_ex(1, &whole, nullptr, buf, 16), 516);
  EXPECT_EQ(pxe::get_result_ex(1, &whole, "t", nullptr, 16), 516);
  EXPECT_EQ(pxe::get_result_ex(9, &whole, "t", buf, 0), 7);  // the size before the instance
  EXPECT_EQ(pxe::get_result_ex(9, &whole, "t", buf, 16), 259);
  // The other way round from the extended result above, where a size of 0 is reported even for an
  // unknown handle.
  EXPECT_EQ(pxe::get_result_bin_size(9, nullptr), 259);  // the instance before the pointer
  EXPECT_EQ(pxe::get_result_bin_size(1, nullptr), 516);
  EXPECT_EQ(pxe::get_result_bin_size(1, &size), 0);
  EXPECT_EQ(size, 12);
  EXPECT_EQ(pxe::get_result_bin(1, nullptr, 16, 0), 516);
  // A length of 0 gives 516 here, while the XML and extended results answer 7 for it.
  EXPECT_EQ(pxe::get_result_bin(1, buf, 0, 0), 516);
  EXPECT_EQ(pxe::get_result_bin(0, buf, 16, 0), 259);
  const std::string text = log.text();
  EXPECT_TRUE(has(text, "pxeGetResultEx-->nSize is NULL!"));
  EXPECT_TRUE(has(text, "pxeGetResultBin-->nDataLen is NULL!"));
  EXPECT_TRUE(has(text, "pxeGetResultBinSize-->pnSize is NULL!"));
}

TEST_F(Results, UserModelsAndScores) {
  int handle = 0;
  int reserved = 0;
  auto& ctl = engine.controller;
  EXPECT_EQ(pxe::load_user_model(nullptr, &handle, "id", nullptr), 516);
  EXPECT_EQ(pxe::load_user_model("m.irp", nullptr, "id", nullptr), 516);
  EXPECT_EQ(pxe::load_user_model("m.irp", &handle, nullptr, nullptr), 516);
  EXPECT_EQ(pxe::load_user_model("m.irp", &handle, "id", &reserved), 516);
  EXPECT_EQ(pxe::load_user_model("m.irp", &handle, "id", nullptr), 0);
  EXPECT_EQ(handle, 5);
  // This answer holds for the controller until it is set again. The bind and save calls below
  // still give 0, since they go to the instance.
  ctl.answer = 259;
  EXPECT_EQ(pxe::unload_user_model(77), 259);
  // Only two calls arrived: the four refused loads did not reach the controller.
  EXPECT_EQ(ctl.calls, (std::vector<std::string>{"load_usermodel m.irp", "unload_usermodel 77"}));

  EXPECT_EQ(pxe::bind_user_model(0, 5, 0), 259);
  EXPECT_EQ(pxe::bind_user_model(1, 5, 0), 0);
  // A name is checked before the handle; an extension alone names no file and is not logged.
  EXPECT_EQ(pxe::save_user_model(0, nullptr, "id"), 516);
  EXPECT_EQ(pxe::save_user_model(0, "a.irp", nullptr), 516);
  // Marks the log so that only the lines of the next two calls are searched.
  const std::size_t before = log.text().size();
  EXPECT_EQ(pxe::save_user_model(1, "", "id"), 516);
  EXPECT_EQ(pxe::save_user_model(1, ".irp", "id"), 516);
  EXPECT_FALSE(has(log.text().substr(before), "-->")) << log.text().substr(before);  // only the frame's trace
  EXPECT_EQ(pxe::save_user_model(0, "a.irp", "id"), 259);
  EXPECT_EQ(pxe::save_user_model(1, "a.irp", "id"), 0);
  // Only the bare extension is refused. A name that merely begins with it, such as ".irpx", goes
  // to the instance whole.
  EXPECT_EQ(pxe::save_user_model(1, ".irpx", "id"), 0);
  EXPECT_EQ(inst.calls,
            (std::vector<std::string>{"bind_usermodel 5", "save_usermodel a.irp", "save_usermodel .irpx"}));

  const float in[2] = {1, 2};
  float out[2] = {};
  // Without this the 259 set for the unload would still be the controller's answer to the score
  // update.
  ctl.answer = 0;
  EXPECT_EQ(pxe::update_score(nullptr, 3, in, out, 2), 516);
  EXPECT_EQ(pxe::update_score("abc", 3, nullptr, out, 2), 516);
  EXPECT_EQ(pxe::update_score("abc", 3, in, nullptr, 2), 516);
  EXPECT_EQ(pxe::update_score("abc", 3, in, out, 2), 0);
  EXPECT_EQ(ctl.calls.back(), "update_score 3 2");
  const std::string text = log.text();
  EXPECT_TRUE(has(text, "pxeLoadUserModel-->pvReserved is't NULL!"));
  EXPECT_TRUE(has(text, "pxeSaveUserModel-->szFileName is NULL!"));
  EXPECT_TRUE(has(text, "pxeUpdateScore-->pOutScore is NULL!"));
}

TEST_F(Results, AboutFoldsTheKeyAndNeedsRoomForTheTerminator) {
  pxe::build_about_table(PEXAPI_PATH);
  // The expected value is read from the table itself, so the test does not depend on a particular
  // version text.
  const std::string version = pxe::about().at("version");
  ASSERT_FALSE(version.empty());
  char buf[300];
  int len = sizeof buf;
  ASSERT_EQ(pxe::about("VERSION", buf, &len), 0);
  EXPECT_EQ(std::string(buf), version);
  EXPECT_EQ(len, static_cast<int>(version.size()));
  // The length goes in as the buffer's size and comes back as the value's length. Left as it is,
  // it would offer no room for the terminator and the next call would give 521.
  len = sizeof buf;
  ASSERT_EQ(pxe::about("Version", buf, &len), 0);
  EXPECT_EQ(std::string(buf), version);
  EXPECT_EQ(pxe::about("developer", buf, &(len = sizeof buf)), 0);
  EXPECT_STREQ(buf, "Norvane Lab.");
  // Full-width capitals become full-width small letters, which no key is.
  const std::string wide_caps = scom::w2a(u"ＶＥＲＳＩＯＮ");
  EXPECT_EQ(pxe::about_key(wide_caps.c_str()), scom::w2a(u"ｖｅｒｓｉｏｎ"));
  // Folding changes the full-width letter and leaves the characters before it alone.
  EXPECT_EQ(pxe::about_key(scom::w2a(u"版本Ａ").c_str()), scom::w2a(u"版本ａ"));
  EXPECT_EQ(pxe::about(wide_caps.c_str(), buf, &(len = sizeof buf)), 3);
  EXPECT_EQ(pxe::about("nothing", buf, &(len = sizeof buf)), 3);
  // Buffer sizes: the value and its terminator must fit.
  std::memset(buf, 'x', sizeof buf);
  // One byte short: the value would fit, its terminator would not. The code is 521, where the
  // parameter export gives 36, and the buffer stays untouched.
  len = static_cast<int>(version.size());
  EXPECT_EQ(pxe::about("version", buf, &len), 521);
  EXPECT_EQ(buf[0], 'x');
  len = static_cast<int>(version.size()) + 1;
  EXPECT_EQ(pxe::about("version", buf, &len), 0);
  EXPECT_EQ(buf[version.size()], '\0');
  // Keys of 257 bytes and more.
  const std::string long_key(257, 'k');
  EXPECT_EQ(pxe::about(long_key.c_str(), buf, &(len = sizeof buf)), 6);
  // Dropping one character leaves 256, the longest key accepted. It reaches the lookup and is
  // merely not found (3), while 257 is refused as an argument (6).
  EXPECT_EQ(pxe::about(long_key.substr(1).c_str(), buf, &(len = sizeof buf)), 3);
  EXPECT_EQ(pxe::about(nullptr, buf, &len), 516);
  EXPECT_EQ(pxe::about("version", nullptr, &len), 516);
  EXPECT_EQ(pxe::about("version", buf, nullptr), 516);
  EXPECT_TRUE(has(log.text(), "pxeAbout-->pnBufLen is NULL!"));
}

// No fixture here, because its stub engine would count as a running one. The log alone is set up.
TEST(ResultsDown, EveryOneAnswers17WhileTheEngineIsDown) {
  test_log log;
  int n = 0;
  char buf[8];
  float f = 0;
  const float in[1] = {0};
  PXE_SUB_LEVEL l{-1, -1, -1, -1, -1};
  // The handle, pointers and sizes are ones that pass the argument checks, so 17 can only come
  // from the engine's state.
  const int codes[] = {pxe::get_result(1, &l, &f, &n, &n, buf, &n, &n),
                       pxe::get_result_ex(1, &l, "t", buf, 8),
                       pxe::get_result_xml_size(1, &n),
                       pxe::get_result_xml(1, buf, 8, nullptr),
                       pxe::get_result_bin_size(1, &n),
                       pxe::get_result_bin(1, buf, 8, 0),
                       pxe::load_user_model("m", &n, "i", nullptr),
                       pxe::unload_user_model(1),
                       pxe::bind_user_model(1, 1, 0),
                       pxe::save_user_model(1, "a.irp", "i"),
                       pxe::update_score("p", 1, in, &f, 1),
                       pxe::about("version", buf, &n)};
  for (int code : codes) EXPECT_EQ(code, 17);
  EXPECT_TRUE(has(log.text(), "\"::pxeAbout\"-->0x11"));
}

}  // namespace
