// The abnormal-reading check: its strategies in list order, the evaluation's exception object and
// what the check writes on the result node and the recognised paper's root.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/checks/exceptcheck/abnormal_reading.h"
#include "engine/checks/exceptcheck/stra_decline.h"
#include "engine/checks/exceptcheck/stra_nonsense.h"
#include "tests/engine/checks/exceptcheck/testutil/exceptcheck_world.h"

namespace {

using exceptcheck_test::linear_svm;

// The check over the test world with a strategy list; the models rej_svm and rej_svm_2 score the
// feature "f" (a negative value is an off-topic answer).
struct check_world : exceptcheck_test::world {
  explicit check_world(const char* strategies) {
    u.put("abnormal_reading", "strategy", strategies);
    EXPECT_EQ(u.load(), 0);
    m.svm("rej_svm", linear_svm({{"f", 1}}));
    m.svm("rej_svm_2", linear_svm({{"f", 1}}));
    ar.set_submod_data(&d);
  }
  // One evaluation: ready, first_run, final_run; the first failing code.
  int evaluate() {
    if (const int rc = ar.ready()) return rc;
    if (const int rc = ar.first_run(0)) return rc;
    return ar.final_run(0);
  }
  int result_code() {
    TException* ex = t.exception_on(t.node("NODE_RESULT"));
    return ex ? ex->code() : -1;
  }
  std::int32_t except_info() {
    std::int32_t v = -1;
    return get_private_value("except_info", t.rec_root(), &v) == 0 ? v : -1;
  }
  exceptcheck::abnormal_reading ar;
};

TEST(AbnormalReading, StrategiesRunInListOrderOnOneExceptionObject) {
  check_world w("stra_decline_base | stra_nonsense_2_svm|");
  ASSERT_EQ(w.ar.init(), 0);
  ASSERT_EQ(w.ar.strategies().size(), 2u);
  EXPECT_NE(dynamic_cast<exceptcheck::stra_decline_base*>(w.ar.strategies()[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<exceptcheck::stra_nonsense_2_svm*>(w.ar.strategies()[1].get()), nullptr);
  w.t.audio({{8, 0, 0, 500}});  // snr 5: 0x7008
  w.feature("f", -1.0f);          // off-topic: 0x7004 ranks above it
  ASSERT_EQ(w.evaluate(), 0);
  EXPECT_EQ(w.result_code(), 0x7004);
  EXPECT_EQ(w.t.exception_on(w.t.rec_root()), w.t.exception_on(w.t.node("NODE_RESULT")));
  EXPECT_EQ(w.except_info(), 0x7004);
  EXPECT_EQ((*w.t.tonal[0])[0].err_info, 0x7008);  // the decline strategy ran too
}

TEST(AbnormalReading, ExceptionsThatArriveWithTheEvaluation) {
  {  // No input, attached to the result node before the check: a later nonsense finding leaves it,
     // and the answer is not reported rejected as off-topic (silence is no other text; the client
     // shows the no-input code).
    check_world w("stra_nonsense_base");
    ASSERT_EQ(w.ar.init(), 0);
    TException* arrived = w.t.hang_exception(w.t.node("NODE_RESULT"), 0x7011);
    w.feature("f", -1.0f);
    ASSERT_EQ(w.evaluate(), 0);
    EXPECT_EQ(w.d.exception, arrived);
    EXPECT_EQ(w.result_code(), 0x7011);
    EXPECT_EQ(w.except_info(), 28689);
    EXPECT_EQ(w.t.text(w.t.rec_root(), "is_rejected"), "false");
  }
  {  // Abnormal data on the recognised paper's root, nothing found by the strategies.
    check_world w("stra_nonsense_base");
    ASSERT_EQ(w.ar.init(), 0);
    w.t.hang_exception(w.t.rec_root(), 0x7003);
    w.feature("f", 1.0f);
    ASSERT_EQ(w.evaluate(), 0);
    EXPECT_EQ(w.result_code(), 0x7003);
    EXPECT_EQ(w.t.exception_on(w.t.rec_root())->code(), 0x7003);
    EXPECT_EQ(w.except_info(), 0x7003);
  }
}

TEST(AbnormalReading, InitFailures) {
  struct row {
    const char* list;
    std::size_t made;
    const char* line;
  } rows[] = {
      {" | |", 0, "abnormal_reading::init | abnormal_reading().strategy() is not config"},
      {"stra_decline_base|stra_nonsense", 1, "exceptcheck::abnormal_reading::init get_exceptcheck_strategy failed!"},
      {"Stra_decline_base", 0, "exceptcheck::abnormal_reading::init get_exceptcheck_strategy failed!"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.list);
    pexapi_test::test_log log;
    check_world w(r.list);
    EXPECT_EQ(w.ar.init(), 23);
    EXPECT_EQ(w.ar.strategies().size(), r.made);
    EXPECT_NE(log.text().find(r.line), std::string::npos) << log.text();
  }
  // A name listed twice makes two strategies.
  check_world w("stra_decline_base|stra_decline_base");
  ASSERT_EQ(w.ar.init(), 0);
  EXPECT_EQ(w.ar.strategies().size(), 2u);
  // A strategy whose init fails ends the init: the base nonsense strategy without its model.
  pexapi_test::test_log log;
  check_world v("stra_nonsense_base");
  v.u.cfg.nonsense_base.svm_res = "no_such_model";
  EXPECT_EQ(v.ar.init(), 1281);
  EXPECT_NE(log.text().find("exceptcheck::abnormal_reading::init stra_nss_ init failed!"), std::string::npos);
}

TEST(AbnormalReading, NodesMissingFromTheTree) {
  {  // No result node at ready: -1 and nothing made.
    pexapi_test::test_log log;
    check_world w("stra_decline_en_study");
    ASSERT_EQ(w.ar.init(), 0);
    w.t.drop_node("NODE_RESULT");
    EXPECT_EQ(w.ar.ready(), -1);
    EXPECT_EQ(w.d.exception, nullptr);
    EXPECT_NE(log.text().find("exceptcheck::abnormal_reading::ready result_node is NULL!"), std::string::npos);
  }
  {  // No recognised paper: the result node still gets the exception object.
    pexapi_test::test_log log;
    check_world w("stra_decline_base");
    ASSERT_EQ(w.ar.init(), 0);
    w.t.audio({{5, 0, 10, 0}});  // speech energy 10: 0x7001
    w.t.drop_node("rec_paper");
    ASSERT_EQ(w.evaluate(), 0);
    EXPECT_EQ(w.result_code(), 0x7001);
    EXPECT_NE(log.text().find("exceptcheck::abnormal_reading::update_recpaper_except rec_node is NULL!"),
              std::string::npos);
  }
  {  // The result node gone before the end: the paper is updated, final_run answers -1.
    check_world w("stra_decline_en_study");
    ASSERT_EQ(w.ar.init(), 0);
    w.t.audio({});
    ASSERT_EQ(w.ar.ready(), 0);
    w.t.drop_node("NODE_RESULT");
    EXPECT_EQ(w.ar.final_run(0), -1);
    EXPECT_EQ(w.except_info(), 0);
    EXPECT_NE(w.t.exception_on(w.t.rec_root()), nullptr);
  }
}

}  // namespace
