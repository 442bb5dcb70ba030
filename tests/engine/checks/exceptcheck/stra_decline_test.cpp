// The decline strategies over hand-made audio-quality results.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/checks/exceptcheck/stra_decline.h"
#include "tests/engine/checks/exceptcheck/testutil/exceptcheck_world.h"

namespace {

// The strategy runs here without the abnormal-reading check around it, so the world supplies what
// that check's ready would: an exception object in the shared data. It is a plain member hung on
// no node, and the tests read it directly.
struct decline_world : exceptcheck_test::world {
  decline_world() {
    EXPECT_EQ(load_rc, 0);
    d.exception = &ex;
    s.set_submod_data(&d);
    // EXPECT is used because a constructor cannot contain the ASSERT macros, which return from the
    // function. A failure here is reported but the test body still runs.
    EXPECT_EQ(s.init(), 0);
  }
  // snr_value on the result node, or NaN when it was not written.
  float snr_value() {
    // NaN marks the absent value because 0 is a real result: a list without an snr item still
    // writes 0.
    float v = 0;
    return get_private_value("snr_value", t.node("NODE_RESULT"), &v) == 0 ? v
                                                                         : std::numeric_limits<float>::quiet_NaN();
  }
  TException ex;
  exceptcheck::stra_decline_base s;
};

TEST(StraDecline, ChecksOfTheAudioQualityResult) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Items are id, incoming code, energy and a value in hundredths. For id 4, 299 becomes 2.99 and
  // truncates to 2, which reaches the minimum cut rate of 2, while 199 truncates to 1 and does
  // not.
  struct row {
    const char* what;
    tonal_ns::tonal_list items;
    int code;
    std::vector<int> err_info;  // written back, in item order
    float snr;                  // NaN: not written
  } rows[] = {
      {"clipping 2.99 truncates to 2: raised", {{4, 0, 0, 299}}, 0x7012, {0x7012}, 0.0f},
      {"clipping 1.99 truncates to 1: nothing", {{4, 0, 0, 199}}, 0, {0}, 0.0f},
      {"snr equal to the minimum: raised", {{8, 0, 0, 1000}}, 0x7008, {0x7008}, 10.0f},
      {"snr above the minimum", {{8, 0, 0, 1250}}, 0, {0}, 12.5f},
      {"speech energy equal to the minimum: nothing", {{5, 0, 30, 410}}, 0, {0}, 0.0f},
      {"speech energy below the minimum", {{5, 0, 29, 410}}, 0x7001, {0x7001}, 0.0f},
      {"no speech samples (the library's limit as the value): no speech", {{5, 0, 30, 0}}, 0x7001, {0x7001}, 0.0f},
      {"other ids keep and merge their code", {{2, 0x7003, 0, 0}, {8, 0, 0, 2000}}, 0x7003, {0x7003, 0}, 20.0f},
      {"stale codes of the three checks are replaced", {{4, 0x7012, 0, 100}, {8, 0x7008, 0, 2000}}, 0, {0, 0}, 20.0f},
      {"no items: nothing written", {}, 0, {}, nan},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    decline_world w;
    // The pointer to the list in the tree is kept because the strategy writes its codes back into
    // those same items.
    tonal_ns::tonal_list* list = w.t.audio(r.items);
    ASSERT_EQ(w.s.ready(), 0);
    EXPECT_EQ(w.s.final_run(0), 0);
    EXPECT_EQ(w.ex.code(), r.code);
    std::vector<int> err;
    for (const auto& item : *list) err.push_back(item.err_info);
    EXPECT_EQ(err, r.err_info);
    // NaN is unequal to itself, so the unwritten case needs its own branch and cannot go through
    // the float comparison.
    if (std::isnan(r.snr))
      EXPECT_TRUE(std::isnan(w.snr_value()));
    else
      EXPECT_FLOAT_EQ(w.snr_value(), r.snr);
    EXPECT_EQ(w.t.text(w.t.node("NODE_RESULT"), "wav_exception"), "");  // is_output_str is off
  }
}

TEST(StraDecline, AnEarlierPassesClippingIsCleared) {
  decline_world w;
  w.ex.set_code(0x7012, true);
  // This is a second exception object, separate from w.ex, so the test shows that the strategy
  // clears its codes in both places. The values 0.50 and 15 raise nothing new that could hide a
  // stale code.
  TException* on_paper = w.t.hang_exception(w.t.rec_root(), 0x7008);
  w.t.audio({{4, 0, 0, 50}, {8, 0, 0, 1500}});
  ASSERT_EQ(w.s.ready(), 0);
  ASSERT_EQ(w.s.final_run(0), 0);
  EXPECT_EQ(w.ex.code(), 0);
  EXPECT_EQ(on_paper->code(), 0);
  // Codes that are not the strategy's stay.
  decline_world v;
  v.ex.set_code(0x7004, true);
  v.t.audio({{8, 0, 0, 1500}});
  ASSERT_EQ(v.s.ready(), 0);
  ASSERT_EQ(v.s.final_run(0), 0);
  EXPECT_EQ(v.ex.code(), 0x7004);
}

TEST(StraDecline, WavExceptionTextWhenConfigured) {
  decline_world w;
  // The world has already run init, so the switch takes effect only because the strategy reads it
  // from the shared configuration later.
  w.u.cfg.flow.is_output_str = true;
  w.t.audio({{8, 0, 0, 1250}});
  ASSERT_EQ(w.s.ready(), 0);
  ASSERT_EQ(w.s.final_run(0), 0);
  // 1250 appears as 12.5 with six decimals. The list has no other item, so the two remaining
  // figures are 0.
  EXPECT_EQ(w.t.text(w.t.node("NODE_RESULT"), "wav_exception"), "12.500000\t0.000000\t0.000000");
}

TEST(StraDecline, ReadyFindsTheNodes) {
  {
    pexapi_test::test_log log;
    decline_world w;  // no audio-quality node
    EXPECT_EQ(w.s.ready(), -1);
    EXPECT_NE(log.text().find("exceptcheck::sub_module_base::ready tonal_node is NULL!"), std::string::npos);
    // The return code is -1 in both cases, so only the log line tells a missing node from one that
    // is there but empty.
    w.t.make_node("NODE_AUDIO_INFO");  // a node without content
    EXPECT_EQ(w.s.ready(), -1);
    EXPECT_NE(log.text().find("exceptcheck::stra_decline_base::ready tonal_result_ is NULL!"), std::string::npos);
  }
  {  // A missing result node is made.
    decline_world w;
    w.t.drop_node("NODE_RESULT");
    w.t.audio({{8, 0, 0, 1500}});
    ASSERT_EQ(w.s.ready(), 0);
    ASSERT_EQ(w.s.final_run(0), 0);
    EXPECT_FLOAT_EQ(w.snr_value(), 15.0f);
  }
  {  // The study variant: only the ready, nothing raised or written.
    decline_world w;
    exceptcheck::stra_decline_en_study study;
    study.set_submod_data(&w.d);
    ASSERT_EQ(study.init(), 0);
    EXPECT_EQ(study.ready(), -1);
    // An snr of 1 would make the base strategy raise 0x7008 and write both the item and snr_value,
    // so the untouched values below show that this variant does neither.
    tonal_ns::tonal_list* list = w.t.audio({{8, 0, 0, 100}});
    ASSERT_EQ(study.ready(), 0);
    // The elements of a braced list are evaluated from left to right, so these calls run in the
    // order of a real evaluation, followed by fini and reset.
    for (int rc : {study.first_run(0), study.run(0), study.final_run(0), study.fini(), study.reset()}) EXPECT_EQ(rc, 0);
    EXPECT_EQ(w.ex.code(), 0);
    EXPECT_EQ((*list)[0].err_info, 0);
    EXPECT_TRUE(std::isnan(w.snr_value()));
  }
}

}  // namespace
