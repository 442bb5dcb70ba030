// The audio-quality sub-module over an evaluation tree and the scripted library of
// tools/fake_tonal: half-second frames of the unprocessed audio while it arrives, the rest and
// the last record at the final run, the check items in NODE_AUDIO_INFO.
#include "engine/speech/submodules/tonal_invoking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/data/heap/element_heap.h"
#include "tests/engine/speech/bindings/testutil/tonal_home.h"
#include "engine/speech/bindings/tonal_lib.h"
#include "tests/engine/speech/module/testutil/speech_world.h"
#include "engine/speech/submodules/submod_data.h"
#include "engine/speech/submodules/submod_factory.h"

namespace {

using speech_test::tonal_home;

struct tonal_world {
  explicit tonal_world(const std::string& script = "", tonal_home::library kind = tonal_home::fake)
      : h(kind, script), lib(h.open()), s(lib.get()) {
    data.data_mgr = &w.tree;
    s.set_submod_data(&data);
    w.put_item_audio();
  }
  audio_buffer* ori() {
    audio_buffer* b = nullptr;
    get_slot_data(static_cast<eva_data_mgr_i*>(&w.tree), w.node("NODE_ORI_WAV"), &b);
    return b;
  }
  void write(std::size_t bytes) {
    const std::vector<char> audio(bytes, 3);
    if (bytes) ori()->write(audio.data(), static_cast<std::uint32_t>(bytes));
  }
  // The bytes the library was handed, and whether the last record (1 byte, status 2) ended them.
  std::size_t bytes_sent() const {
    std::size_t n = 0;
    for (const std::string& r : h.writes()) n += std::stoul(r.substr(0, r.find(' ')));
    return n;
  }
  std::string last_record() const { return h.writes().empty() ? "" : h.writes().back(); }
  tonal_ns::tonal_list* published() {
    DOMElement* node = w.node("NODE_AUDIO_INFO");
    tonal_ns::tonal_list* list = nullptr;
    if (node) get_slot_data(static_cast<eva_data_mgr_i*>(&w.tree), node, &list);
    return list;
  }

  tonal_home h;
  std::unique_ptr<tonal_ns::tonal_lib> lib;
  speech_test::world w;
  speechproc::submod_data data;
  speechproc::tonal_invoking s;
};

TEST(TonalInvoking, HalfSecondFramesWhileTheAudioArrivesAndTheRestAtTheEnd) {
  struct row {
    std::size_t bytes;
    std::size_t in_run;    // bytes sent by run
    std::size_t in_final;  // bytes sent by the final run, the last record included
  };
  for (const row& r : {row{40000, 32000, 8001}, row{32000, 32000, 1}, row{5000, 0, 5001}, row{0, 0, 1}}) {
    tonal_world t;
    ASSERT_EQ(t.s.init(), 0);
    ASSERT_EQ(t.s.ready(), 0);
    ASSERT_EQ(t.s.first_run(0), 0);
    t.write(r.bytes);
    ASSERT_EQ(t.s.run(0), 0);
    EXPECT_EQ(t.bytes_sent(), r.in_run) << r.bytes;
    ASSERT_EQ(t.s.final_run(0), 0);
    EXPECT_EQ(t.bytes_sent(), r.in_run + r.in_final) << r.bytes;
    EXPECT_EQ(t.last_record(), "1 2") << r.bytes;
    // A stream with audio starts with exactly one record of status 0.
    const auto writes = t.h.writes();
    EXPECT_EQ(std::count_if(writes.begin(), writes.end(), [](const std::string& w) { return w.back() == '0'; }),
              r.bytes > 0 ? 1 : 0)
        << r.bytes;
    ASSERT_NE(t.published(), nullptr);
    EXPECT_EQ(t.s.clear(), 0);
  }
}

TEST(TonalInvoking, TheLibrarysItemsArePublishedWithEngineCodes) {
  tonal_world t("item=1:1003:5:6\nitem=2:1000:70:0\n");
  ASSERT_EQ(t.s.init(), 0);
  ASSERT_EQ(t.s.ready(), 0);
  ASSERT_EQ(t.s.first_run(0), 0);
  t.write(20000);
  ASSERT_EQ(t.s.final_run(0), 0);
  tonal_ns::tonal_list* list = t.published();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list, &t.s.items());
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].err_info, 28689);
  EXPECT_EQ((*list)[0].val1, 5);
  EXPECT_EQ((*list)[1].err_info, 0);
  // reset empties the list and opens a new stream.
  EXPECT_EQ(t.s.reset(), 0);
  EXPECT_TRUE(t.s.items().empty());
  const auto calls = t.h.calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "TonalStart"), 2);
}

TEST(TonalInvoking, AFullLibraryBufferIsToleratedOnlyAtTheFinalRun) {
  {
    pexapi_test::test_log log;
    tonal_world t("write_fail=0:4\n");
    ASSERT_EQ(t.s.init(), 0);
    ASSERT_EQ(t.s.ready(), 0);
    ASSERT_EQ(t.s.first_run(0), 0);
    t.write(16000);
    EXPECT_EQ(t.s.run(0), static_cast<int>(0x80000000u));
    EXPECT_NE(log.text().find("tonal_invoking::run append_frame failed![0x4]"), std::string::npos);
  }
  // Code 4 on the final run's frames: the stream is closed and the items still published.
  tonal_world t("write_fail=0:4\nitem=3:1005:0:0\n");
  ASSERT_EQ(t.s.init(), 0);
  ASSERT_EQ(t.s.ready(), 0);
  ASSERT_EQ(t.s.first_run(0), 0);
  t.write(16000);
  ASSERT_EQ(t.s.final_run(0), 0);
  ASSERT_NE(t.published(), nullptr);
  ASSERT_EQ(t.published()->size(), 1u);
  EXPECT_EQ(t.published()->front().err_info, 28673);
  // Any other code fails the final run.
  pexapi_test::test_log log;
  tonal_world other("write_fail=0:3\n");
  ASSERT_EQ(other.s.init(), 0);
  ASSERT_EQ(other.s.ready(), 0);
  ASSERT_EQ(other.s.first_run(0), 0);
  other.write(100);
  EXPECT_EQ(other.s.final_run(0), static_cast<int>(0x80000000u));
  EXPECT_NE(log.text().find("tonal_invoking::append_frame append_audio failed"), std::string::npos);
}

TEST(TonalInvoking, StepsWithoutTheirPrerequisitesFailCleanly) {
  {
    // No audio content: ready fails, the stream never starts.
    tonal_world t;
    speech_test::world bare;
    t.data.data_mgr = &bare.tree;
    ASSERT_EQ(t.s.init(), 0);
    EXPECT_NE(t.s.ready(), 0);
    const auto calls = t.h.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "TonalStart"), 0);
  }
  {
    // After clear the wrapper is gone: first_run answers 17.
    pexapi_test::test_log log;
    tonal_world t;
    ASSERT_EQ(t.s.init(), 0);
    ASSERT_EQ(t.s.clear(), 0);
    EXPECT_EQ(t.s.wrapper(), nullptr);
    const auto calls = t.h.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "TonalDestoryInstance"), 1);
    ASSERT_EQ(t.s.ready(), 0);
    EXPECT_EQ(t.s.first_run(0), 17);
    EXPECT_NE(log.text().find("speechproc::tonal_invoking::first_run tonal_obj_ is NULL!"), std::string::npos);
  }
  {
    // Without the library init fails with the wrapper's loading line.
    pexapi_test::test_log log;
    tonal_world t("", tonal_home::none);
    EXPECT_EQ(t.s.init(), static_cast<int>(0x80000000u));
    EXPECT_NE(log.text().find("tonal::create loading \"Tonal.dll\" is failed!"), std::string::npos);
    EXPECT_NE(log.text().find("tonal_invoking::init tonal_obj_ create failed!"), std::string::npos);
  }
}

TEST(TonalInvoking, TheFactoryMakesIt) {
  speechproc::speechproc_submod_factory f;
  speechproc::sub_module_i* m = f.create("tonal_invoking");
  ASSERT_NE(m, nullptr);
  EXPECT_NE(dynamic_cast<speechproc::tonal_invoking*>(m), nullptr);
  delete m;
}

}  // namespace
