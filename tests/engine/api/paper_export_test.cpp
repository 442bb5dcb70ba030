// pxeParsePaper in this program over the stub controller and instance: the order of its checks,
// the hand-over of the paper module manager and its log lines.
#include <gtest/gtest.h>

#include <string>

#include "engine/api/exports.h"
#include "engine/api/frame.h"
#include "tests/engine/api/testutil/stub_engine.h"
#include "tests/engine/framework/testutil/test_log.h"

namespace {

// Calls pxe::parse_paper directly, first with no engine and then against a stub instance that
// answers the code the test sets. Refused calls must leave the stub's call list empty, accepted
// ones must carry length, manager and answer through, and the captured log is searched at the end.
std::size_t at(const std::string& text, const std::string& part) { return text.find(part); }

TEST(PaperExport, ChecksInOrderAndHandsTheModuleManagerOn) {
  pexapi_test::test_log log;
  char b1[16], b2[16];
  int n1 = 16, n2 = 16, zero = 0;
  // Has to run before engine_stub is constructed below, because the stub is what brings the engine
  // up.
  EXPECT_EQ(pxe::parse_paper(1, "paper", 5, b1, &n1, b2, &n2), 17);  // engine down
  pexapi_test::engine_stub engine;
  pexapi_test::stub_instance& inst = engine.controller.instance;
  // Only the pointer's value is compared, so the address of a local int can serve as the manager.
  auto* manager = reinterpret_cast<pexa::module_mngr_i*>(&n1);
  pxe::state().paper_mngr.store(manager);
  // Building the array makes the six calls, in list order; the loop below only compares. Codes are
  // decimal here and hexadecimal in the log: 516 is 0x204 and 521 is 0x209.
  const struct {
    const char* what;
    int got, code;
  } cases[] = {
      {"no handle", pxe::parse_paper(0, "paper", 5, b1, &n1, b2, &n2), 259},
      {"length 0 before the buffers", pxe::parse_paper(1, nullptr, 0, nullptr, nullptr, nullptr, nullptr), 7},
      {"no size", pxe::parse_paper(1, "paper", 5, b1, &n1, b2, nullptr), 516},
      {"size 0", pxe::parse_paper(1, "paper", 5, b1, &zero, b2, &n2), 521},
      {"no second buffer", pxe::parse_paper(1, "paper", 5, b1, &n1, nullptr, &n2), 516},
      {"no instance", pxe::parse_paper(2, "paper", 5, b1, &n1, b2, &n2), 259},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.code) << c.what;
  EXPECT_TRUE(inst.calls.empty());
  inst.paper_answer = 0x7024;
  EXPECT_EQ(pxe::parse_paper(1, "paper", 5, b1, &n1, b2, &n2), 0x7024);
  EXPECT_EQ(inst.calls, std::vector<std::string>{"parse_paper 5"});
  EXPECT_EQ(inst.paper_manager, manager);
  inst.paper_answer = 0;
  EXPECT_EQ(pxe::parse_paper(1, "paper", 5, b1, &n1, b2, &n2), 0);
  // The state outlives this test while manager points at a local, so the pointer is cleared.
  pxe::state().paper_mngr.store(nullptr);
  const std::string text = log.text();
  EXPECT_NE(at(text, "pxeParsePaper-->hPXEInst is NULL!"), std::string::npos);
  EXPECT_NE(at(text, "::pxeParsePaper::parse_paper Length is invalid. ERR[0x7]"), std::string::npos);
  EXPECT_NE(at(text, "::pxeParsePaper::parse_paper The output buffer is empty! ERR[0x209]"), std::string::npos);
  EXPECT_NE(at(text, "::pxeParsePaper::parse_paper Pointer is Invalid. ERR[0x204]"), std::string::npos);
  // The success line is searched from this position on, which shows that it was logged after the
  // failure.
  const std::size_t failed = at(text, "ORVOEngine | \"::pxeParsePaper\"-->0x7024");
  ASSERT_NE(failed, std::string::npos);
  EXPECT_NE(text.find("pxeParsePaper is OK!(Inst:0x1)", failed), std::string::npos);
}

}  // namespace
