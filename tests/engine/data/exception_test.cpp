// The speech-exception object: which code survives a sequence of set_code calls.
#include "engine/data/exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/framework/ret_code.h"

namespace {

// Drives a TException through sequences of set_code calls and compares the code, level and detail
// that are left after the last one. Each row of the table is one run: its steps are applied in
// order to a new object, so the same two codes in opposite order make two separate rows. The
// closing test looks at which texts have been recorded once an outside code has been set.
struct step {
  int code;
  bool force;
};

struct exception_case {
  // Also becomes the generated test name, so it has to be unique among the rows and made of
  // letters, digits and underscores.
  const char* what;
  std::vector<step> steps;
  int code, level, detail;
};

class ExceptionRank : public testing::TestWithParam<exception_case> {};

TEST_P(ExceptionRank, HoldsTheBestRankedCode) {
  const exception_case& c = GetParam();
  TException e;
  for (const step& s : c.steps) e.set_code(s.code, s.force);
  EXPECT_EQ(e.code(), c.code);
  EXPECT_EQ(e.level(), c.level);
  EXPECT_EQ(e.detail(), c.detail);
}

// 28680 and 28676 end as 28676 in either order, so rank decides and not arrival; 28706 followed by
// 28707 ends as 28707, so between equals the later one wins. A forced code replaces the code
// alone: 28689 leaves level 100 and detail 3, and a forced 0 keeps both.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExceptionRank,
    testing::Values(
        exception_case{"new", {}, 0, 100, 0},
        exception_case{"snr_then_nonsense", {{28680, false}, {28676, false}}, 28676, 0, 5},
        exception_case{"nonsense_then_snr", {{28676, false}, {28680, false}}, 28676, 0, 5},
        exception_case{"no_input_stays", {{28689, false}, {28673, false}}, 28689, 100, 3},
        exception_case{"no_speech_after_nonsense", {{28676, false}, {28673, false}}, 28673, 100, 3},
        exception_case{"keywords_over_snr", {{28707, false}, {28680, false}}, 28707, 0, 5},
        exception_case{"same_rank_replaces", {{28706, false}, {28707, false}}, 28707, 0, 5},
        exception_case{"outside_code", {{12345, false}}, 12345, 50, 12},
        exception_case{"outside_then_untrusted", {{12345, false}, {28705, false}}, 28705, 0, 5},
        exception_case{"untrusted_then_outside", {{28705, false}, {12345, false}}, 28705, 0, 5},
        exception_case{"outside_replaces_outside", {{12345, false}, {-7, false}}, -7, 50, 12},
        exception_case{"zero_changes_nothing", {{28690, false}, {0, false}}, 28690, 0, 5},
        exception_case{"forced_zero_keeps_level", {{28689, false}, {0, true}}, 0, 100, 3},
        exception_case{"forced_over_better_rank", {{28689, false}, {28690, true}}, 28690, 100, 3},
        exception_case{"forced_on_new_object", {{28676, true}}, 28676, 100, 0},
        exception_case{"itself_resets_level", {{28689, false}, {28690, true}, {28690, false}}, 28690, 0, 5}),
    [](const testing::TestParamInfo<exception_case>& i) { return std::string(i.param.what); });

TEST(Exception, RegistersTheTextsItLooksAt) {
  TException e;
  std::string text;
  ASSERT_TRUE(scom::recorded_text(0, &text));
  EXPECT_EQ(text, "OK");
  // An outside code is compared with every row of the table.
  e.set_code(99, false);
  // The same codes as above in hexadecimal: 0x7011 is 28689 and 0x7004 is 28676.
  for (int code : {0x7011, 0x7003, 0x7001, 0x7004, 0x7022, 0x7023, 0x7008, 0x7012, 0x7006, 0x7021}) {
    ASSERT_TRUE(scom::recorded_text(code, &text)) << code;
    EXPECT_STREQ(text.c_str(), scom::standard_text(code));
  }
  EXPECT_FALSE(scom::recorded_text(99, &text));
}

}  // namespace
