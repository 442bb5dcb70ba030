// Engines and instances through the core's twelve operations: state table, latched errors,
// record cutting, results, segments, reads and the engine's own checks; scripted modules.
#include "engine/quality/tonal_instance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/quality/testutil/hmm_record.h"
#include "tests/engine/quality/testutil/network_record.h"
#include "tests/engine/quality/testutil/scripted_modules.h"
#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "tests/engine/quality/testutil/vad_resource.h"
#include "engine/quality/vad/tonal_vad_engine.h"
#include "tests/engine/quality/testutil/wav_bytes.h"

namespace tonal_instance_test {

using tonal_testutil::install_scripted;
using tonal_testutil::script_log;
using Pieces = std::vector<std::pair<uint32_t, int32_t>>;  // (bytes, status) seen by the chain

// Drives engines and instances through the public calls with two scripted modules, Rec and Pass,
// and compares return codes, the pieces the chain receives and the log of module calls. SetUp
// builds one engine; the tests make instances on it with instance() or running(), and TearDown
// destroys those before it closes the engine. A call that fails usually latches its code in the
// instance, so later data calls repeat it until the next start. The pool user counts chunks and
// locks, which turns a leak on the shared engine into a failure of the test that caused it.
class TonalInstanceOps : public ::testing::Test {
 protected:
  void SetUp() override {
    desc_ = tonal_testutil::chunk_desc(&user_);
    tonal_testutil::Script& rec = install_scripted(0, "Rec");
    // Rec notes the size and status of each piece as it runs, so a test can see how a record was
    // cut before it reached the chain.
    rec.on_run = [this](tonal::context* c) {
      tonal::sample_window& w = c->signal->window;
      pieces_.emplace_back(w.last_bytes, w.last_status);
      w.consumed = w.held;  // measured everything
      return 0;
    };
    tonal_testutil::Script& pass = install_scripted(1, "Pass");
    // Ten results appear only once the final step has run: item i gets code 1000 and value i * 10.
    // A count of 10 therefore proves that the recording was ended.
    pass.on_final = [](tonal::context* c) {
      for (int i = 1; i <= 10; ++i) tonal::result_write(c->results, i, 1000, i * 10, 0);
      return 0;
    };
    // The "#" separates module names, and the chain runs them in this order. Instances take this
    // list from the engine unless set_param gives them another.
    ASSERT_EQ(tonal::initialize(&engine_, &desc_, resources_, 4, "tonal_modules = Rec#Pass"), 0);
  }
  void TearDown() override {
    // Instances go first, because uninitialize answers 6 while one is still alive. The chunk and
    // lock checks below mean something only after the engine is gone.
    for (TonalInstance i : instances_) EXPECT_EQ(tonal::destroy_instance(engine_, i), 0);
    EXPECT_EQ(tonal::uninitialize(engine_), 0);
    tonal_testutil::uninstall_scripted();
    EXPECT_TRUE(user_.chunks.empty());
    EXPECT_EQ(user_.locks, user_.unlocks);
  }
  TonalInstance instance() {
    TonalInstance i = nullptr;
    EXPECT_EQ(tonal::create_instance(engine_, &i), 0);
    // The handle is listed for TearDown. A test that destroys it itself must also take it off the
    // list, or it would be destroyed twice.
    instances_.push_back(i);
    return i;
  }
  TonalInstance running() {
    TonalInstance i = instance();
    EXPECT_EQ(tonal::start(i), 0);
    return i;
  }
  int32_t write(TonalInstance i, uint32_t bytes, int32_t status, int16_t value = 100) {
    // Rounds up so that an odd byte count stays inside the buffer: 257 bytes need 129 samples,
    // which is 258 bytes.
    std::vector<int16_t> s((bytes + 1) / 2, value);
    TonalAudioRecord r{s.data(), bytes, 0, status};
    return tonal::audio_write(i, &r);
  }
  int32_t write_bytes(TonalInstance i, std::vector<uint8_t> b, int32_t status) {
    TonalAudioRecord r{b.data(), static_cast<uint32_t>(b.size()), 0, status};
    return tonal::audio_write(i, &r);
  }
  std::vector<std::string> take_log() {
    // The log is shared by all instances and is emptied here, so each call returns just the module
    // calls made since the previous one.
    std::vector<std::string> l = script_log();
    script_log().clear();
    return l;
  }

  tonal_testutil::PoolUser user_;
  TonalPoolDesc desc_{};
  std::vector<uint8_t> model_ = tonal_testutil::small_vad_resource();
  std::vector<uint8_t> network_ = tonal_testutil::image_record(dnnblob::blob(tonal_testutil::snr_network()));
  std::vector<uint8_t> hmm_ = tonal_testutil::hmm_record();
  // The pointers are taken while the members are initialized, so the vectors must be declared
  // above this array. Slots 0 and 2 share one model buffer.
  void* resources_[4] = {model_.data(), hmm_.data(), model_.data(), network_.data()};
  TonalEngine engine_ = nullptr;
  std::vector<TonalInstance> instances_;
  Pieces pieces_;
};

// Status 0 opens a recording, 1 continues it and 2 ends it. When a record is cut, 0 may stand only
// on the first piece and 2 only on the last; the pieces between carry 1.
TEST_F(TonalInstanceOps, LongRecordsAreCutInto256BytePieces) {
  struct Case {
    uint32_t bytes;
    int32_t status;
    int32_t code;
    Pieces pieces;
    bool final_step;
  };
  // For example, 600 bytes with status 2 become 256, 256 and 88 bytes with statuses 1, 1 and 2.
  // Were the 2 put on an earlier piece, the final step would run before the rest was measured.
  const Case cases[] = {
      {256, 0, 0, {{256, 0}}, false},
      {257, 1, 0, {{256, 1}, {1, 1}}, false},
      {512, 2, 0, {{256, 1}, {256, 2}}, true},
      {512, 0, 0, {{256, 0}, {256, 1}}, false},
      {600, 2, 0, {{256, 1}, {256, 1}, {88, 2}}, true},
      {1024, 1, 0, {{256, 1}, {256, 1}, {256, 1}, {256, 1}}, false},
      {100, 2, 0, {{100, 2}}, true},
      {600, 7, 3, {}, false},  // a long record with another status is refused, not dropped
  };
  for (const Case& c : cases) {
    // A new instance for each case keeps the window and a latched code from reaching the next one.
    TonalInstance i = running();
    pieces_.clear();
    // Drops the init calls made by the start, leaving only what the write causes.
    take_log();
    EXPECT_EQ(write(i, c.bytes, c.status), c.code) << c.bytes << "/" << c.status;
    EXPECT_EQ(pieces_, c.pieces) << c.bytes << "/" << c.status;
    const std::vector<std::string> log = take_log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Pass.final"), c.final_step ? 1 : 0) << c.bytes;
    if (c.code) EXPECT_EQ(write(i, 10, 1), c.code);  // latched until the next start
  }
  TonalInstance i = running();
  ASSERT_EQ(write(i, 257, 2), 0);  // a rest of one byte still ends the recording
  // The 256-byte piece holds 128 samples; the single byte after it completes no sample and is not
  // counted.
  EXPECT_EQ(i->signal.window.received, 128);
  TonalResult* r = nullptr;
  ASSERT_EQ(tonal::get_result(i, &r), 0);
  EXPECT_EQ(r->count, 10);
}

TEST_F(TonalInstanceOps, PassingModulesGiveTenPresentPassItems) {
  TonalInstance i = running();
  ASSERT_EQ(write(i, 1024, 0), 0);
  // Status 2 reaches the chain with the last of the four pieces, and that triggers the final step
  // which fills the results.
  ASSERT_EQ(write(i, 1024, 2), 0);
  TonalResult* r = nullptr;
  ASSERT_EQ(tonal::get_result(i, &r), 0);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->count, 10);
  // The list counts from 0 but the items from 1: entry 3 is item 4, with value 40. A written item
  // has present -1, a reset one 0.
  for (int k = 0; k < r->count; ++k) {
    EXPECT_EQ(r->items[k]->index, k + 1);
    EXPECT_EQ(r->items[k]->code, 1000);
    EXPECT_EQ(r->items[k]->present, -1);
    EXPECT_EQ(r->items[k]->value, (k + 1) * 10);
  }
  // Uses a second pointer so that the list from the first call can be looked at again afterwards.
  TonalResult* again = nullptr;
  ASSERT_EQ(tonal::get_result(i, &again), 0);
  EXPECT_EQ(r->count, 10);  // the first list stays valid until the reset
  ASSERT_EQ(tonal::stop(i), 0);
  // Stopped is not a state to ask for results in, hence 331. The start below clears that code
  // before the next question.
  EXPECT_EQ(tonal::get_result(i, &r), 331);
  EXPECT_EQ(i->results.items[3].present, 0);  // the items are already reset
  ASSERT_EQ(tonal::start(i), 0);
  ASSERT_EQ(tonal::get_result(i, &r), 0);
  EXPECT_EQ(r->count, 0);  // nothing decided in this recording yet
}

// Walks one instance through created, running and stopped. A call that does not fit the state
// answers 331 and latches it, and start is the way out of that.
TEST_F(TonalInstanceOps, StateTable) {
  TonalInstance i = instance();
  EXPECT_EQ(tonal::reset_instance(i), 331);  // created: never built
  EXPECT_EQ(tonal::reset_instance(i), 331);  // latched
  EXPECT_EQ(write(i, 10, 0), 331);
  ASSERT_EQ(tonal::start(i), 0);             // clears the latched error, builds
  EXPECT_EQ(take_log(), (std::vector<std::string>{"Rec.init", "Pass.init"}));
  ASSERT_EQ(write(i, 200, 0), 0);
  // Two bytes make a sample, so 200 bytes count as 100 received.
  EXPECT_EQ(i->signal.window.received, 100);
  ASSERT_EQ(tonal::reset_instance(i), 0);    // running: data cleared, still running
  EXPECT_EQ(i->signal.window.received, 0);
  ASSERT_EQ(write(i, 200, 0), 0);
  ASSERT_EQ(tonal::stop(i), 0);              // stopped
  // The second stop fails and latches 331, so the write after it would answer 331 for that reason
  // alone.
  EXPECT_EQ(tonal::stop(i), 331);
  EXPECT_EQ(write(i, 10, 1), 331);
  ASSERT_EQ(tonal::start(i), 0);             // the chain is kept, nothing rebuilt
  ASSERT_EQ(tonal::stop(i), 0);
  EXPECT_EQ(tonal::reset_instance(i), 0);    // stopped: data cleared
  std::vector<std::string> log = take_log();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Rec.init"), 0);
  // The four are the reset while running, the two stops that succeeded and the reset while
  // stopped. The refused stop and the second start add none.
  EXPECT_EQ(std::count(log.begin(), log.end(), "Rec.reset"), 4);
}

TEST_F(TonalInstanceOps, SetParamByState) {
  struct Case {
    int state;  // 0 created, 1 running, 2 stopped
    const char* key;
    const char* value;
    int32_t code;
  };
  // The sample rate can be set only before the first start, the SNR limit whenever the instance is
  // not running, and the declared length also while it runs. Bad values fail in the created state
  // too: " 5" gives 3 for its blank, 44100 gives 332 as a refused rate.
  const Case cases[] = {
      {0, "tonal_sample_rate", "8000", 0},
      {0, "tonal_min_snr", "3", 0},
      {1, "tonal_time_len", "150", 0},
      {1, "tonal_min_snr", "3", 6},
      {1, "tonal_sample_rate", "8000", 6},
      {2, "tonal_min_snr", "3", 0},
      {2, "tonal_sample_rate", "8000", 6},
      {0, "tonal_min_energy", " 5", 3},
      {0, nullptr, "5", 3},
      {0, "tonal_min_energy", nullptr, 3},
      {0, "tonal_sample_rate", "44100", 332},
  };
  for (const Case& c : cases) {
    TonalInstance i = instance();
    // The states are reached in order: a stopped instance has to be started first, since stop
    // succeeds only on a running one.
    if (c.state >= 1) ASSERT_EQ(tonal::start(i), 0);
    if (c.state == 2) ASSERT_EQ(tonal::stop(i), 0);
    EXPECT_EQ(tonal::set_param(i, c.key, c.value), c.code) << c.state << " " << (c.key ? c.key : "(null)");
    if (c.code) {
      // Latched: every data call answers it until the next start.
      EXPECT_EQ(tonal::set_param(i, "tonal_time_len", "100"), c.code);
      ASSERT_EQ(tonal::start(i), 0);
      EXPECT_EQ(write(i, 10, 0), 0);
    }
  }
  TonalInstance i = running();
  ASSERT_EQ(tonal::set_param(i, "tonal_time_len", "150"), 0);
  // A short length is raised: 150 is stored as 200.
  EXPECT_EQ(i->prm.time_len, 200);
  ASSERT_EQ(tonal::stop(i), 0);
  EXPECT_EQ(i->prm.time_len, 0);  // every reset clears the declared length
}

TEST_F(TonalInstanceOps, SampleRateAfterStartLatchesUntilTheNextStart) {
  TonalInstance i = running();
  // The refusal does more than reject the value: it blocks writes and results of the running
  // recording too, with the same 6.
  EXPECT_EQ(tonal::set_param(i, "tonal_sample_rate", "8000"), 6);
  EXPECT_EQ(write(i, 100, 0), 6);
  TonalResult* r = nullptr;
  EXPECT_EQ(tonal::get_result(i, &r), 6);
  ASSERT_EQ(tonal::start(i), 0);
  EXPECT_EQ(write(i, 100, 0), 0);
}

TEST_F(TonalInstanceOps, StereoHeadIsLatched) {
  TonalInstance i = running();
  // A 44-byte head and 100 samples of two bytes make 244 bytes, below the 256-byte cut, so the
  // head arrives in one piece.
  std::vector<uint8_t> b = tonal_testutil::wav_head(44, 2, 16000, 16);
  tonal_testutil::append_samples(&b, std::vector<int16_t>(100, 1));
  EXPECT_EQ(write_bytes(i, b, 0), 21);
  EXPECT_EQ(write(i, 100, 1), 21);
  // Even a reset answers the latched code instead of clearing it; only a start does that.
  EXPECT_EQ(tonal::reset_instance(i), 21);
  ASSERT_EQ(tonal::start(i), 0);
  ASSERT_EQ(tonal::stop(i), 0);  // the reset empties the window: the next recording is examined anew
  ASSERT_EQ(tonal::start(i), 0);
  EXPECT_EQ(write_bytes(i, b, 0), 21);
}

TEST_F(TonalInstanceOps, SegmentsFromOutside) {
  TonalInstance internal = running();
  TonalSegRecord seg{0, 1, 0, 1};
  // With the instance's own detection in use, segments from outside are refused with 6. Unlike the
  // 6 at the end of this test, this one does not latch.
  EXPECT_EQ(tonal::vad_seg_write(internal, &seg), 6);
  EXPECT_EQ(write(internal, 100, 0), 0);  // not latched

  TonalInstance i = instance();
  ASSERT_EQ(tonal::set_param(i, "tonal_use_external_vad", "1"), 0);
  EXPECT_EQ(tonal::vad_seg_write(i, &seg), 331);
  ASSERT_EQ(tonal::start(i), 0);
  take_log();
  // 3200 bytes are 1600 samples, or ten frames of 160.
  ASSERT_EQ(write(i, 3200, 0), 0);  // 10 frames; the chain waits for segments
  EXPECT_EQ(take_log(), std::vector<std::string>{});
  TonalSegRecord a{2, 5, 0, 1};
  ASSERT_EQ(tonal::vad_seg_write(i, &a), 0);
  ASSERT_EQ(tonal::vad_seg_write(i, &a), 0);  // an equal segment is not listed twice
  EXPECT_EQ(i->signal.segments.count, 1);
  // The repeated segment is not added to the list, but the chain still runs for it, so two writes
  // give two rounds.
  EXPECT_EQ(take_log(), (std::vector<std::string>{"Rec.run", "Pass.run", "Rec.run", "Pass.run"}));
  TonalSegRecord last{6, 9, 0, 2};
  ASSERT_EQ(tonal::vad_seg_write(i, &last), 0);
  EXPECT_EQ(i->signal.window.segments_complete, 1);
  // The closing segment has status 2. Each module runs and finishes before the next one starts, so
  // Pass can rely on Rec's final step.
  EXPECT_EQ(take_log(), (std::vector<std::string>{"Rec.run", "Rec.final", "Pass.run", "Pass.final"}));
  // Ten frames are numbered 0 to 9, so an end at frame 10 lies past the audio received.
  TonalSegRecord beyond{6, 10, 0, 1};
  EXPECT_EQ(tonal::vad_seg_write(i, &beyond), 6);
  EXPECT_EQ(write(i, 100, 1), 6);  // latched
}

TEST_F(TonalInstanceOps, AudioReadCopiesWholePiecesThatFit) {
  TonalInstance i = running();
  std::vector<char> buf(32000, 'x');
  TonalAudioRecord r{buf.data(), 0, 0, 0};
  const std::vector<int16_t> a(4000, 1), b(6000, 2), c(8000, 3);
  // The pieces are put straight into the speech list, which fixes their sizes without depending on
  // detection.
  ASSERT_EQ(tonal::audio_list_add(&i->signal.speech, i->owner, a.data(), 8000, 1), 0);
  ASSERT_EQ(tonal::audio_list_add(&i->signal.speech, i->owner, b.data(), 12000, 1), 0);
  ASSERT_EQ(tonal::audio_list_add(&i->signal.speech, i->owner, c.data(), 16000, 2), 0);
  ASSERT_EQ(tonal::audio_read(i, &r, 32000, 1), 0);
  // 8000 + 12000 = 20000 bytes fit into 32000; 16000 more would make 36000. Pieces are not split,
  // and the status comes from the last one copied.
  EXPECT_EQ(r.length, 20000u);  // the third piece does not fit any more
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(buf[20000], 0);     // the buffer is cleared first
  // Reading continues behind the pieces already handed out, so this call returns the third one
  // alone.
  ASSERT_EQ(tonal::audio_read(i, &r, 32000, 1), 0);
  EXPECT_EQ(r.length, 16000u);
  EXPECT_EQ(r.status, 2);
  ASSERT_EQ(tonal::audio_read(i, &r, 32000, 0), 0);  // no non-speech pieces
  EXPECT_EQ(r.length, 0u);
  // One byte less than 32000 is refused with 10, and the write below shows that it latches.
  EXPECT_EQ(tonal::audio_read(i, &r, 31999, 1), 10);
  EXPECT_EQ(write(i, 10, 1), 10);
  EXPECT_EQ(tonal::audio_read(nullptr, &r, 32000, 1), 3);
  ASSERT_EQ(tonal::stop(i), 0);
  // The stopped state is answered before the latched 10: the call returns 0.
  EXPECT_EQ(tonal::audio_read(i, &r, 32000, 1), 0);  // not running: nothing copied
}

TEST_F(TonalInstanceOps, ChainOfEightNamesLeavesTheInstanceUnbuiltUntilRetried) {
  TonalInstance i = instance();
  char list[64] = "Rec#Rec#Rec#Rec#Rec#Rec#Rec#Pass";  // kept by pointer until the chain is built
  // Setting the list does not count its names. Eight are too many, but that comes out only when
  // start builds the chain.
  ASSERT_EQ(tonal::set_param(i, "tonal_modules", list), 0);
  EXPECT_EQ(tonal::start(i), 332);
  EXPECT_EQ(i->built, 0u);
  EXPECT_EQ(write(i, 10, 0), 332);
  EXPECT_EQ(tonal::set_param(i, "tonal_min_snr", "1"), 332);  // latched
  take_log();
  // The text is changed in place because set_param would only answer the latched 332. The instance
  // still holds this pointer, so the next start reads the new names.
  std::strcpy(list, "Rec#Pass");
  ASSERT_EQ(tonal::start(i), 0);  // the next start tries again
  EXPECT_EQ(i->built, 0xFFFFFFFFu);
  EXPECT_EQ(take_log(), (std::vector<std::string>{"Rec.init", "Pass.init"}));
  EXPECT_EQ(write(i, 10, 0), 0);
}

TEST_F(TonalInstanceOps, HandlesAndEngines) {
  TonalInstance never = instance();
  take_log();
  EXPECT_EQ(tonal::destroy_instance(engine_, never), 0);  // never started: no chain touched
  // The handle is gone already; left in the list, TearDown would destroy it a second time.
  instances_.clear();
  EXPECT_EQ(take_log(), std::vector<std::string>{});

  TonalInstance i = running();
  EXPECT_EQ(tonal::uninitialize(engine_), 6);  // its instances live in the engine's pool
  // A zeroed block stands for a handle that is no instance. Most calls answer 3 for it as for
  // null, but stop tells them apart: 334 here, 3 for null.
  int garbage[64] = {};
  auto* fake = reinterpret_cast<TonalInstance>(garbage);
  TonalResult* r = nullptr;
  EXPECT_EQ(tonal::get_result(fake, &r), 3);
  EXPECT_EQ(tonal::get_result(nullptr, &r), 3);
  EXPECT_EQ(tonal::stop(fake), 334);
  EXPECT_EQ(tonal::stop(nullptr), 3);
  EXPECT_EQ(tonal::start(fake), 3);
  EXPECT_EQ(tonal::create_instance(nullptr, &i), 330);
  EXPECT_EQ(tonal::create_instance(engine_, nullptr), 3);
  EXPECT_EQ(tonal::uninitialize(nullptr), 330);
  EXPECT_EQ(tonal::destroy_instance(engine_, nullptr), 3);

  tonal_testutil::PoolUser other_user;
  TonalPoolDesc other_desc = tonal_testutil::chunk_desc(&other_user);
  TonalEngine other = nullptr;
  ASSERT_EQ(tonal::initialize(&other, &other_desc, resources_, 1, nullptr), 0);
  // Destroying through the wrong engine must leave the instance alone, as TearDown still has to
  // destroy it through its own.
  EXPECT_EQ(tonal::destroy_instance(other, i), 3);  // not that engine's instance
  EXPECT_EQ(tonal::uninitialize(other), 0);
  EXPECT_TRUE(other_user.chunks.empty());
}

TEST_F(TonalInstanceOps, InitializeChecks) {
  struct Case {
    const char* name;
    bool null_out, null_desc;
    void** resources;
    int32_t count;
    const char* text;
    int32_t code;
  };
  static std::vector<uint8_t> model = tonal_testutil::small_vad_resource();
  static std::vector<uint8_t> cut(model.begin(), model.end() - 40);
  static int not_a_model = 1;
  static void* one[1] = {model.data()};
  // A good model in slot 1 does not make up for a null slot 0.
  static void* first_null[2] = {nullptr, model.data()};
  static void* short_record[1] = {&not_a_model};
  // A record whose length says what was read of a cut file: its blob reaches past it.
  std::memcpy(cut.data(), std::vector<uint32_t>{static_cast<uint32_t>(cut.size())}.data(), 4);
  static void* truncated[1] = {cut.data()};
  // 0x10000 is 65536, which would become 0 if it were cut to 16 bits. The two text cases have a
  // good model, so their 332 comes from the text alone.
  const Case cases[] = {
      {"null out", true, false, one, 1, nullptr, 3},
      {"null descriptor", false, true, one, 1, nullptr, 3},
      {"null resources", false, false, nullptr, 1, nullptr, 3},
      {"no resources", false, false, one, 0, nullptr, 3},
      {"count past 16 bits", false, false, one, 0x10000, nullptr, 3},
      {"resource 0 null", false, false, first_null, 2, nullptr, 3},
      {"resource 0 not a model record", false, false, short_record, 1, nullptr, 3},
      {"resource 0 truncated", false, false, truncated, 1, nullptr, 3},
      {"unknown key", false, false, one, 1, "tonal_min_snr=3,tonal_x=1", 332},
      {"value refused", false, false, one, 1, "tonal_front_check_frames=0", 332},
      {"fine", false, false, one, 1, "tonal_min_snr = 3", 0},
  };
  for (const Case& c : cases) {
    // Each case has its own pool user, so a chunk left behind is charged to the case that left it.
    tonal_testutil::PoolUser u;
    TonalPoolDesc d = tonal_testutil::chunk_desc(&u);
    TonalEngine e = nullptr;
    EXPECT_EQ(tonal::initialize(c.null_out ? nullptr : &e, c.null_desc ? nullptr : &d, c.resources, c.count, c.text),
              c.code)
        << c.name;
    if (c.code == 0) {
      EXPECT_EQ(e->defaults.min_snr, 3);
      // The detector from resource 0 with the 16000 Hz text, and its front-end model.
      ASSERT_NE(e->models.vad, nullptr);
      EXPECT_EQ(e->models.vad->prm.type, tonal::vad_four_threshold_model);
      EXPECT_EQ(e->models.vad->prm.sample_rate, 16000);
      EXPECT_EQ(e->models.vad->prm.speech_memory, 4000);
      // The front model is the detector's own, shared by pointer, so it is valid only as long as
      // the detector's model.
      EXPECT_EQ(e->models.front_model, e->models.vad->model->front);
      EXPECT_EQ(tonal::uninitialize(e), 0);
    } else {
      EXPECT_EQ(e, nullptr) << c.name;
    }
    // Holds for refused cases as well: whatever was allocated before the failure has been given
    // back.
    EXPECT_TRUE(u.chunks.empty()) << c.name;
  }
  tonal_testutil::PoolUser u;
  TonalPoolDesc small = tonal_testutil::chunk_desc(&u);
  // A descriptor whose size field says 16 is refused, although the rest of it and the resource are
  // good.
  small.size = 16;
  TonalEngine e = nullptr;
  EXPECT_EQ(tonal::initialize(&e, &small, one, 1, nullptr), 3);
}

TEST_F(TonalInstanceOps, InstancesKeepTheirModuleListAfterTheCallersTextIsGone) {
  tonal_testutil::PoolUser u;
  TonalPoolDesc d = tonal_testutil::chunk_desc(&u);
  TonalEngine e = nullptr;
  auto* text = new std::string("tonal_min_snr=4,tonal_modules=Rec#Pass");
  ASSERT_EQ(tonal::initialize(&e, &d, resources_, 1, text->c_str()), 0);
  // Deleted before the instance is created, so the names found at start must come from the
  // engine's copy. A list given through set_param is different: there the caller's pointer is
  // kept.
  delete text;
  TonalInstance i = nullptr;
  ASSERT_EQ(tonal::create_instance(e, &i), 0);
  take_log();
  ASSERT_EQ(tonal::start(i), 0);
  EXPECT_EQ(take_log(), (std::vector<std::string>{"Rec.init", "Pass.init"}));
  // TearDown knows only the fixture's engine, so this one and its instance are closed here,
  // instance first.
  EXPECT_EQ(tonal::destroy_instance(e, i), 0);
  EXPECT_EQ(tonal::uninitialize(e), 0);
}

}  // namespace tonal_instance_test
