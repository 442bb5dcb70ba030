// The recording-end watcher: which notice each silence and phone state gives, one notice per run,
// the silence read in place, and an item without the silence counter.
#include "engine/speech/submodules/auto_record.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/control/named/heap_forms.h"
#include "tests/engine/speech/submodules/testutil/mfcc_world.h"
#include "engine/speech/submodules/tree_routines.h"

namespace auto_record_test {

struct notice {
  int a, b, c;
  void* context;
};

std::vector<notice>& notices() {
  static std::vector<notice> n;
  return n;
}

int on_step(int a, int b, int c, void* context) {
  notices().push_back({a, b, c, context});
  return 0;
}

struct record_rig {
  speech_test::mfcc_world m;
  speechproc::auto_record s;
  std::int32_t silence = 0;
  int context = 0;

  record_rig(int silence_time, bool with_counter = true) {
    notices().clear();
    m.set("auto_record", "silence_time", std::to_string(silence_time));
    EXPECT_EQ(m.load_cfg(), 0);
    m.data.callback = reinterpret_cast<void*>(&on_step);
    m.data.callback_context = &context;
    if (with_counter) speechproc::put_int_attr(&m.w.heap, m.w.item(), "ATTR_CUR_SIL_LEN", &silence);
    s.set_submod_data(&m.data);
    EXPECT_EQ(s.init(), 0);
    EXPECT_EQ(s.ready(), 0);
  }
  void mark(const char* name) { put_heap_value(&m.w.heap, name, m.w.item(), static_cast<std::int32_t>(1), 0); }
};

TEST(AutoRecord, TheNoticeOfEachSilenceAndPhoneState) {
  struct row {
    int silence_time, silence;
    bool begun, ended;
    std::optional<int> reason;
  } rows[] = {
      {3, 300, false, false, std::nullopt}, {3, 301, false, false, 3}, {3, 301, true, false, 4},
      {3, 300, true, false, std::nullopt},  {3, 1, false, true, 1},    {3, 1, true, true, 1},
      {3, 0, true, true, std::nullopt},     {3, 5000, false, true, 1}, {0, 1, false, false, 3},
      {0, 1, true, false, 4},               {0, 0, false, false, std::nullopt},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.silence_time << " " << r.silence << " " << r.begun << " " << r.ended);
    record_rig rig(r.silence_time);
    if (r.begun) rig.mark("ATTR_PHONE_BEGIN");
    if (r.ended) rig.mark("ATTR_PHONE_END");
    ASSERT_EQ(rig.s.first_run(0), 0);
    rig.silence = r.silence;
    EXPECT_EQ(rig.s.run(0), 0);
    if (!r.reason) {
      EXPECT_TRUE(notices().empty());
      continue;
    }
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0].a, 6);
    EXPECT_EQ(notices()[0].b, 2);
    EXPECT_EQ(notices()[0].c, *r.reason);
    EXPECT_EQ(notices()[0].context, &rig.context);
  }
}

TEST(AutoRecord, EveryRunWhileTheSilenceLastsSendsOneNoticeReadInPlace) {
  record_rig rig(3);
  ASSERT_EQ(rig.s.first_run(0), 0);
  for (int i = 0; i < 3; ++i) rig.s.run(0);
  EXPECT_TRUE(notices().empty());
  for (int i = 0; i < 3; ++i) {
    rig.silence = 301 + i;
    rig.s.run(0);
  }
  EXPECT_EQ(notices().size(), 3u);
}

TEST(AutoRecord, WithoutTheSilenceCounterTheFirstRunFailsAndRunSendsNothing) {
  pexapi_test::test_log log;
  record_rig rig(0, false);
  EXPECT_EQ(rig.s.first_run(0), 2055);
  EXPECT_NE(log.text().find("speechproc::auto_record::first_run update_worked_data failed!"), std::string::npos);
  rig.mark("ATTR_PHONE_END");
  EXPECT_EQ(rig.s.run(0), 0);
  EXPECT_TRUE(notices().empty());
}

}  // namespace auto_record_test
