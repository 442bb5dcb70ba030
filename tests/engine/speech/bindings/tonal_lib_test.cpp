// The audio-quality library's binding and wrapper: over the scripted library of tools/fake_tonal
// (calls logged beside it) in a scratch engine home, and over the engine home's libTonal.so.
#include "engine/speech/bindings/tonal_lib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/framework/codes.h"
#include "engine/framework/ret_code.h"
#include "tests/engine/quality/testutil/image_record.h"
#include "tests/engine/quality/testutil/network_record.h"
#include "tests/engine/speech/bindings/testutil/tonal_home.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

namespace fs = std::filesystem;
using tonal_ns::tonal;
using tonal_ns::tonal_item;
using tonal_ns::tonal_lib;
using home = speech_test::tonal_home;

// Follows the library from opening to release through the fake's call log, with the home's default
// model files.
TEST(TonalBinding, ReadsTheFourModelsAndInitialisesTheLibrary) {
  home h;
  {
    auto lib = h.open();
    ASSERT_TRUE(lib->loaded());
    EXPECT_TRUE(lib->complete());
    EXPECT_TRUE(lib->initialised());
  }
  // Read after the block above, since the release call is logged only when lib is destroyed.
  const auto calls = h.calls();
  ASSERT_FALSE(calls.empty());
  // The number of models, then their record lengths in the order of k_model_files.
  EXPECT_EQ(calls.front(), "TonalInitialize 4 100 200 300 400");
  EXPECT_EQ(calls.back(), "TonalUninitialize");
}

// Loading and initialising are separate states: the library file is there and loads, but one model
// that cannot be read keeps it from being initialised, and create then answers 48.
TEST(TonalBinding, AModelThatCannotBeTakenLeavesTheLibraryUninitialised) {
  struct row {
    const char* what;
    int model;
    bool empty;  // else missing
    bool line;
  };
  for (const row& r : {row{"empty svm model", 2, true, true}, row{"missing network", 3, false, false}}) {
    pexapi_test::test_log log;
    home h;
    if (r.empty) h.model(r.model, "");
    else fs::remove(h.model_path(r.model));
    {
      // lib lives in its own block so that its destructor has run before the call log is checked
      // below.
      auto lib = h.open();
      EXPECT_TRUE(lib->loaded()) << r.what;
      EXPECT_FALSE(lib->initialised()) << r.what;
      tonal t(lib.get());
      EXPECT_EQ(t.create(), 48) << r.what;
    }
    // The engine logs the path with backslashes, hence engine_path and not model_path.
    const std::string line = "get_tonal_res read file \"" + h.engine_path(r.model) + "\" is empty.";
    // Checked both ways: the empty file must give this line and the missing one must not.
    EXPECT_EQ(log.text().find(line) != std::string::npos, r.line) << r.what << "\n" << log.text();
    // The library is never initialised, so nothing is released at the end either.
    EXPECT_TRUE(h.calls().empty()) << r.what;
  }
}

TEST(TonalBinding, AModelOverTheCapIsRefusedByName) {
  pexapi_test::test_log log;
  home h;
  // One byte over the cap. Growing the file fills it with zeros, so no buffer of that size is
  // needed here.
  fs::resize_file(h.model_path(1), tonal_lib::k_model_cap + 1);
  auto lib = h.open();
  EXPECT_FALSE(lib->initialised());
  EXPECT_NE(log.text().find(h.engine_path(1)), std::string::npos) << log.text();
}

TEST(TonalBinding, WithoutTheLibraryEveryOperationAnswers48) {
  pexapi_test::test_log log;
  home h(home::none);
  auto lib = h.open();
  EXPECT_FALSE(lib->loaded());
  tonal t(lib.get());
  std::vector<tonal_item> items;
  const char x = 0;
  // The braced list is evaluated from left to right, so all six operations have run and logged
  // before the loop looks at the first result.
  const std::pair<const char*, int> ops[] = {{"create", t.create()},
                                             {"start", t.start()},
                                             {"append_audio", t.append_audio(&x, 1, true)},
                                             {"get_result", t.get_result(&items)},
                                             {"stop", t.stop()},
                                             {"destory", t.destory()}};
  for (const auto& [op, rc] : ops) {
    EXPECT_EQ(rc, 48) << op;
    // The names in the list must match the logged ones letter for letter, "destory" included. The
    // message names Tonal.dll although the file the home holds is libTonal.so.
    EXPECT_NE(log.text().find(std::string("tonal::") + op + " loading \"Tonal.dll\" is failed!"), std::string::npos)
        << op;
  }
}

// Splits one call into records of 1024 bytes and a rest: 3000 = 1024 + 1024 + 952. Without last,
// the first record after start has status 0 and the following ones 1. With last, the final record
// has 2 and those before it 1, even right after start, as the 2000-byte row shows. No bytes means
// no record and still a return of 0.
TEST(TonalWrapper, AudioGoesInRecordsOfAtMost1024Bytes) {
  struct row {
    std::uint32_t bytes;
    bool last;
    std::vector<std::string> records;  // "<length> <status>"
  };
  const row rows[] = {
      {3000, false, {"1024 0", "1024 1", "952 1"}},
      {1500, false, {"1024 0", "476 1"}},
      {1, true, {"1 2"}},
      {2000, true, {"1024 1", "976 2"}},
      {0, false, {}},
  };
  for (const row& r : rows) {
    // A fresh home for each row, because the fake's log lies in the home and would otherwise carry
    // the records of earlier rows.
    home h;
    auto lib = h.open();
    tonal t(lib.get());
    ASSERT_EQ(t.create(), 0);
    ASSERT_EQ(t.start(), 0);
    // One byte more than is sent, so that the row with 0 bytes still passes a valid pointer.
    const std::vector<char> audio(r.bytes + 1, 5);
    EXPECT_EQ(t.append_audio(audio.data(), r.bytes, r.last), 0) << r.bytes;
    EXPECT_EQ(h.writes(), r.records) << r.bytes;
  }
  // A stream goes on with status 1 and starts again with 0 after start.
  home h;
  auto lib = h.open();
  tonal t(lib.get());
  ASSERT_EQ(t.create(), 0);
  ASSERT_EQ(t.start(), 0);
  const std::vector<char> audio(2048, 1);
  t.append_audio(audio.data(), 100, false);
  t.append_audio(audio.data(), 100, false);
  t.append_audio(audio.data(), 1, true);
  ASSERT_EQ(t.start(), 0);
  t.append_audio(audio.data(), 100, false);
  // Four calls, four records: short pieces are passed on as they come, not gathered up to 1024
  // bytes.
  EXPECT_EQ(h.writes(), (std::vector<std::string>{"100 0", "100 1", "1 2", "100 0"}));
}

// 4000 bytes would take four records. The script lets the second write answer 4, so the loop ends
// there: two writes are logged, the failing one among them, and the code reaches the caller
// unchanged.
TEST(TonalWrapper, AFailingWriteStopsWithTheLibrarysCode) {
  home h(home::fake, "write_fail=1:4\n");
  auto lib = h.open();
  tonal t(lib.get());
  ASSERT_EQ(t.create(), 0);
  ASSERT_EQ(t.start(), 0);
  const std::vector<char> audio(4000, 1);
  EXPECT_EQ(t.append_audio(audio.data(), 4000, false), 4);
  EXPECT_EQ(h.writes().size(), 2u);
}

TEST(TonalWrapper, ResultItemsCarryTheEngineCodes) {
  // Each item line reads id, library code and two values. Item 2 with 1003:5:6 comes out as id 2,
  // err_info 28689, val1 5 and val2 6.
  home h(home::fake, "item=1:1000:70:0\nitem=2:1003:5:6\nitem=3:1009:1:2\nitem=4:1004:9:9\nitem=5:1005:0:0\n"
                     "item=6:1008:3:4\nresult=4\n");
  auto lib = h.open();
  tonal t(lib.get());
  ASSERT_EQ(t.create(), 0);
  std::vector<tonal_item> items;
  ASSERT_EQ(t.get_result(&items), 0) << "code 4 is tolerated";
  ASSERT_EQ(items.size(), 6u);
  // The library's codes 1003, 1004, 1005 and 1008 become 28689, 28690, 28673 and 28680; 1000 and
  // 1009 both become 0.
  const std::int32_t want[] = {0, 28689, 0, 28690, 28673, 28680};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(items[i].id, static_cast<std::int32_t>(i + 1));
    EXPECT_EQ(items[i].err_info, want[i]) << i;
  }
  EXPECT_EQ(items[1].val1, 5);
  EXPECT_EQ(items[1].val2, 6);
  // A second call appends the items again.
  ASSERT_EQ(t.get_result(&items), 0);
  // get_result does not clear the vector, so a caller that reuses it must do so to see only new
  // items.
  EXPECT_EQ(items.size(), 12u);
  // The codes' texts are the engine's.
  std::string text;
  ASSERT_TRUE(scom::recorded_text(28689, &text));
  EXPECT_EQ(text, scom::ec::ex_no_input.text);
}

// Here the library's own number does not reach the caller as it does from append_audio: the result
// is the engine's general failure code, and 7 or 3 appears only in the log line.
TEST(TonalWrapper, LibraryRefusalsAreFailures) {
  struct row {
    const char* script;
    const char* line;
  };
  for (const row& r : {row{"create=7\n", "tonal::create TonalCreateInstance create instance failed, ERR[7]"},
                       row{"result=3\n", "tonal::get_result TonalGetResult failed, ERR[3]"}}) {
    pexapi_test::test_log log;
    home h(home::fake, r.script);
    auto lib = h.open();
    tonal t(lib.get());
    std::vector<tonal_item> items;
    // Without an instance there is nothing to ask for results, so the create row stops at the
    // nonzero return, and its log line below tells which step failed.
    const int rc = t.create() != 0 ? scom::ec::fail.code : t.get_result(&items);
    EXPECT_EQ(rc, scom::ec::fail.code) << r.script;
    EXPECT_NE(log.text().find(r.line), std::string::npos) << r.script << log.text();
  }
}

TEST(TonalWrapper, TheEngineHomesLibraryRunsAStream) {
  // The staged voice-activity model and HMM set, a seeded network for resource 3 and a non-empty
  // SVM file (not read: tonal_calc_snr_svm is 0).
  home h(home::real);
  // The models must be replaced before open, which reads them. Model 2 keeps the home's default
  // record of 300 bytes.
  h.model(0, testutil::ReadText(VEK_TONAL_MODEL));
  h.model(1, testutil::ReadText(VEK_ENGINE_HOME "/data/common/hmmset_complex.or"));
  const auto rec = tonal_testutil::image_record(dnnblob::blob(tonal_testutil::snr_network()));
  h.model(3, std::string(rec.begin(), rec.end()));
  auto lib = h.open();
  ASSERT_TRUE(lib->initialised());
  tonal t(lib.get());
  ASSERT_EQ(t.create(), 0);
  ASSERT_EQ(t.start(), 0);
  std::vector<std::int16_t> audio(16000);
  // A sawtooth with a period of 80 samples, from −8000 up to 7800, so it stays well inside the
  // 16-bit range.
  for (std::size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<std::int16_t>((i % 80) * 200 - 8000);
  // The length is in bytes: 16000 samples of two bytes each.
  EXPECT_EQ(t.append_audio(audio.data(), 32000, false), 0);
  const char zero = 0;
  // A single zero byte serves as the last record and closes the stream.
  EXPECT_EQ(t.append_audio(&zero, 1, true), 0);
  std::vector<tonal_item> items;
  // Only the return code is checked, not the items, as the network for resource 3 is a seeded one
  // and not a shipped model.
  EXPECT_EQ(t.get_result(&items), 0);
  EXPECT_EQ(t.stop(), 0);
  EXPECT_EQ(t.destory(), 0);
  // The wrapper gives up its handle with the instance.
  EXPECT_EQ(t.handle(), nullptr);
}

// The engine home's library with the four shipped models, fed as the speech module's audio check
// feeds it (half-second frames, the rest, a one-byte last record): a clipped tone and digital
// silence get their engine codes.
TEST(TonalWrapper, TheShippedModelsRefuseClippingAndSilence) {
  home h(home::real);
  for (int i = 0; i < 4; ++i)
    h.model(i, testutil::ReadText(std::string(VEK_ENGINE_HOME "/") + tonal_lib::k_model_files[i]));
  auto lib = h.open();
  ASSERT_TRUE(lib->initialised());
  struct row {
    const char* what;
    double amplitude;
    std::int32_t item, code;
  };
  // The envelope below runs between 0.2 and 1.0, so the peaks of the clipped tone are at least
  // 60000 before limiting, beyond the 16-bit range all the way through. Amplitude 0 makes every
  // sample 0.
  for (const row& r : {row{"clipped", 300000.0, 4, 28690}, row{"silence", 0.0, 3, 28689}}) {
    tonal t(lib.get());
    ASSERT_EQ(t.create(), 0);
    ASSERT_EQ(t.start(), 0);
    std::vector<std::int16_t> audio(40000);
    for (std::size_t i = 0; i < audio.size(); ++i) {
      const double v = r.amplitude * std::sin(0.07 * static_cast<double>(i)) * (0.6 + 0.4 * std::sin(0.0005 * i));
      // Limited before the cast, because converting a double outside the range of int16_t is
      // undefined.
      audio[i] = static_cast<std::int16_t>(std::max(-32768.0, std::min(32767.0, v)));
    }
    const char* bytes = reinterpret_cast<const char*>(audio.data());
    const std::uint32_t total = static_cast<std::uint32_t>(audio.size() * 2);
    std::uint32_t at = 0;
    // 40000 samples are 80000 bytes, which is exactly five frames of 16000. The step for the rest
    // is needed only if the sample count is changed to one that does not divide evenly.
    for (; at + 16000 <= total; at += 16000) ASSERT_EQ(t.append_audio(bytes + at, 16000, false), 0) << r.what;
    if (at < total) ASSERT_EQ(t.append_audio(bytes + at, total - at, false), 0) << r.what;
    const char last = 0;
    const int end = t.append_audio(&last, 1, true);
    // The closing write may already answer 4, the code get_result tolerates too, so both values
    // are accepted and the items are fetched either way.
    EXPECT_TRUE(end == 0 || end == 4) << r.what << " " << end;
    std::vector<tonal_item> items;
    ASSERT_EQ(t.get_result(&items), 0) << r.what;
    bool found = false;
    // Item and code must match in the same entry; other items may be present, in any order.
    for (const tonal_item& it : items) found = found || (it.id == r.item && it.err_info == r.code);
    EXPECT_TRUE(found) << r.what << ": " << items.size() << " items";
    EXPECT_EQ(t.stop(), 0);
  }
}

}  // namespace
