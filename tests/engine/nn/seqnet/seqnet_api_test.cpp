// The library's operations as the exports run them, over scripted models and decoders: the edge
// cases of the interface in one table, frames from push to wait, failing and missing decoders,
// and two handles on two threads.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "tests/engine/nn/seqnet/testutil/scripted.h"

namespace {

using seqnet_test::scripted_library;
using seqnet_test::test_model;

// The buffer holds at least one byte and starts zeroed, so a call that writes nothing reads back
// as an empty string. The call itself still gets the length as asked.
std::string get(SeqnetHandle h, const char* name, int length, int* rc) {
  std::vector<char> buf(static_cast<std::size_t>(std::max(length, 1)), '\0');
  *rc = seqnet::parameter_get(h, name, buf.data(), length);
  return std::string(buf.data());
}

TEST(SeqnetApi, EdgeCases) {
  // Declared before any library call, so that it catches the messages of the refused calls made
  // before initialisation as well as those of the cases below.
  pexapi_test::test_log log;
  {
    // Before initialisation.
    SeqnetHandle h = reinterpret_cast<SeqnetHandle>(0x10);
    EXPECT_EQ(seqnet::uninitialize(), 17002);
    EXPECT_EQ(seqnet::create(&h), 17002);
    // The made-up handle value is never dereferenced; it is there to show that a refused create
    // leaves the caller's variable alone.
    EXPECT_EQ(h, reinterpret_cast<SeqnetHandle>(0x10));
    EXPECT_NE(log.text().find("SeqnetCreate | Engine hasn't init. SEQNET_ERROR_NOT_INIT = 17002"), std::string::npos);
  }
  scripted_library lib;
  // The first number comes back as the wind size and the second as the output size: {4, 5, 1}
  // answers 4 and 5 in the start case below.
  test_model dnn{1, 3, 1}, ubrnn{4, 5, 1};
  const struct {
    const char* what;
    // A failed ASSERT inside a check returns from that lambda only, so the loop goes on to the
    // remaining cases. Checks that need the models or the log capture them by reference, which
    // holds because they run within this test.
    std::function<void()> check;
  } cases[] = {
      {"a second initialise changes nothing", [] { EXPECT_EQ(seqnet::initialize(false), 0); }},
      {"the use type in lower case is accepted; a name in capitals is refused",
       [] {
         SeqnetHandle h = nullptr;
         ASSERT_EQ(seqnet::create(&h), 0);
         // Letter case is ignored in the value but not in the parameter's name, as the next
         // refusal shows. An unknown name and an unknown value both give 17008, while a null
         // argument gives 17010.
         EXPECT_EQ(seqnet::parameter_set(h, "seqnet_param_mlp_use_type", "mlp_use_16bit"), 0);
         EXPECT_EQ(h->useType, 2);
         EXPECT_EQ(seqnet::parameter_set(h, "SEQNET_PARAM_SID", "x"), 17008);
         EXPECT_EQ(seqnet::parameter_set(h, "seqnet_param_mlp_use_type", "MLP_USE_4BIT"), 17008);
         EXPECT_EQ(seqnet::parameter_set(h, "seqnet_param_special_count", "1"), 17008);
         EXPECT_EQ(seqnet::parameter_set(h, nullptr, "1"), 17010);
         EXPECT_EQ(seqnet::parameter_set(h, "seqnet_param_sid", nullptr), 17010);
         EXPECT_EQ(seqnet::parameter_set(nullptr, "seqnet_param_sid", "x"), 17010);
         seqnet::destroy(h);
       }},
      {"a sid of 3000 characters keeps 2046; reading it into 9 and 8 bytes",
       [] {
         SeqnetHandle h = nullptr;
         ASSERT_EQ(seqnet::create(&h), 0);
         int rc = -1;
         // The default sid "undefine" has 8 characters and needs 9 bytes with its terminator: a
         // length of 9 just fits, and 8 is refused with 17015.
         EXPECT_EQ(get(h, "seqnet_param_sid", 9, &rc), "undefine");
         EXPECT_EQ(rc, 0);
         get(h, "seqnet_param_sid", 8, &rc);
         EXPECT_EQ(rc, 17015);
         // Cutting the sid is not reported as an error: the call answers 0 and only the stored
         // length tells.
         EXPECT_EQ(seqnet::parameter_set(h, "seqnet_param_sid", std::string(3000, 's').c_str()), 0);
         EXPECT_EQ(std::strlen(h->name), 2046u);
         // A record parameter into a buffer too short: 17008, not 17015.
         get(h, "seqnet_param_acmodel_factor", 1, &rc);
         EXPECT_EQ(rc, 17008);
         // The factor's default text "1" needs two bytes with its terminator, which is why the
         // length of 1 above was too short.
         EXPECT_EQ(get(h, "seqnet_param_acmodel_factor", 8, &rc), "1");
         EXPECT_EQ(rc, 0);
         EXPECT_EQ(get(h, "seqnet_param_mlp_use_type", 32, &rc), "MLP_USE_UNKNOWN");
         EXPECT_EQ(seqnet::parameter_get(h, "seqnet_param_sid", nullptr, 9), 17010);
         seqnet::destroy(h);
       }},
      {"a start with only an adaptation entry is 17010; of two main models the later binds",
       [&] {
         SeqnetHandle h = nullptr;
         ASSERT_EQ(seqnet::create(&h), 0);
         SeqnetResEntry apt{&dnn, MLP_RES_DNN_APT};
         // An adaptation entry is logged and passed over, which leaves no main model to bind; an
         // empty list ends with the same code.
         EXPECT_EQ(seqnet::start(h, &apt, 1), 17010);
         EXPECT_NE(log.text().find("FeatnetStart | MLP_RES_DNN_APT  is not spported:2"), std::string::npos);
         EXPECT_EQ(seqnet::start(h, nullptr, 0), 17010);
         // The entry of kind 9 sits between two valid ones: it is logged and skipped without
         // failing the start, and the last entry replaces the model bound by the first.
         SeqnetResEntry two[3] = {{&dnn, MLP_RES_DNN}, {&dnn, 9}, {&ubrnn, MLP_RES_UBRNN}};
         ASSERT_EQ(seqnet::start(h, two, 3), 0);
         EXPECT_EQ(h->model, &ubrnn);
         EXPECT_EQ(h->res_type, MLP_RES_UBRNN);
         EXPECT_NE(log.text().find("FeatnetStart | m_mlp_type is not spported:9"), std::string::npos);
         EXPECT_EQ(seqnet::output_feature_size(h), 5);
         EXPECT_EQ(seqnet::wind_size(h), 4);
         // The use type came from the library default (1); after a stop it is gone.
         EXPECT_EQ(h->useType, 1);
         // Setting another use type before the stop shows that the 3 read afterwards was written
         // by the stop, and that a type set through a parameter does not survive it either.
         ASSERT_EQ(seqnet::parameter_set(h, "seqnet_param_mlp_use_type", "MLP_USE_FLOAT"), 0);
         EXPECT_EQ(seqnet::stop(h), 0);
         EXPECT_EQ(h->useType, 3);
         EXPECT_EQ(h->res_type, 13);
         SeqnetResEntry lr{&dnn, MLP_RES_DNN_LR};
         // The stopped handle can be started again. With its use type gone it takes the default
         // belonging to the new kind, 2 here, where the block-RNN start got 1.
         ASSERT_EQ(seqnet::start(h, &lr, 1), 0);
         EXPECT_EQ(h->useType, 2);  // nMlpType_DnnLowRank
         EXPECT_EQ(seqnet::calcu_soft_max(h, nullptr, 1, 1), 17016);
         seqnet::destroy(h);
       }},
      {"softmax of a block-RNN handle; null handles",
       [&] {
         SeqnetHandle h = seqnet_test::started(&ubrnn, MLP_RES_UBRNN);
         EXPECT_EQ(seqnet::calcu_soft_max(h, nullptr, 1, 1), 17016);
         seqnet::destroy(h);
         // Destroy and reset accept a null handle quietly, and the wait and the size query answer
         // 0; stop, flush and create report 17010 instead.
         seqnet::destroy(nullptr);
         seqnet::reset(nullptr);
         EXPECT_EQ(seqnet::wait_complete(nullptr, nullptr, 0), 0);
         EXPECT_EQ(seqnet::output_feature_size(nullptr), 0);
         EXPECT_EQ(seqnet::stop(nullptr), 17010);
         EXPECT_EQ(seqnet::flush_task(nullptr), 17010);
         EXPECT_EQ(seqnet::create(nullptr), 17010);
       }},
      {"a wait with time-out 0 answers 0 and the record can be waited on again",
       [&] {
         SeqnetHandle h = seqnet_test::started(&dnn, MLP_RES_DNN);
         float in[3] = {5, 0, 0};
         std::int16_t out[3] = {};
         void* record = nullptr;
         ASSERT_EQ(seqnet::push_task(h, in, out, &record), 0);
         EXPECT_EQ(seqnet::wait_complete(h, record, 0), 0);  // staged: three more make a group
         EXPECT_EQ(seqnet::flush_task(h), 0);
         // A time-out of -1 waits without limit, so the flush has to come first: one frame alone
         // would stay staged. The earlier wait that answered 0 did not use up the record.
         EXPECT_EQ(seqnet::wait_complete(h, record, -1), 1);
         EXPECT_EQ(out[0], 5);
         // A null frame or output buffer is refused with 17009, unlike the null handles and names,
         // which give 17010.
         EXPECT_EQ(seqnet::push_task(h, nullptr, out, &record), 17009);
         EXPECT_EQ(seqnet::push_task(h, in, nullptr, &record), 17009);
         seqnet::destroy(h);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.check();
  }
}

// Frames of one handle through push, flush and wait: outputs in order, records reused.
int run_frames(SeqnetHandle h, int frames, bool recurrent, int* wrong) {
  // All buffers get their full size before the first push, since the tasks keep pointers into them
  // and a growing vector would move. A frame has 3 inputs; the recurrent model writes 5 floats,
  // the other 3 16-bit values.
  std::vector<float> in(static_cast<std::size_t>(frames) * 3);
  std::vector<float> out_f(static_cast<std::size_t>(frames) * 5, -1.0f);
  std::vector<std::int16_t> out_s(static_cast<std::size_t>(frames) * 3, -1);
  std::vector<void*> records(frames);
  for (int i = 0; i < frames; ++i) {
    // The scripted decoders hand the first input back as the first output, so each frame carries
    // its own expected result: frame 1,234 sends 234. Staying below 1,000 keeps the value exact in
    // 16 bits.
    in[static_cast<std::size_t>(i) * 3] = static_cast<float>(i % 1000);
    void* out = recurrent ? static_cast<void*>(&out_f[static_cast<std::size_t>(i) * 5]) : &out_s[static_cast<std::size_t>(i) * 3];
    // A refused push returns -1, which no caller takes for a count of finished frames, not even
    // the one that expects 0.
    if (seqnet::push_task(h, &in[static_cast<std::size_t>(i) * 3], out, &records[i]) != 0) return -1;
  }
  // Sends off a last group that is not full; without it the unlimited waits below could hang on
  // frames that are still staged.
  seqnet::flush_task(h);
  int done = 0;
  for (int i = 0; i < frames; ++i) {
    // A wait answers 1 for a computed frame and 0 for a failed one, so the sum counts the
    // successes.
    done += seqnet::wait_complete(h, records[i], -1);
    const float got = recurrent ? out_f[static_cast<std::size_t>(i) * 5] : out_s[static_cast<std::size_t>(i) * 3];
    // The outputs start at -1, which no frame expects, so an output that was never written counts
    // as wrong too.
    if (got != static_cast<float>(i % 1000)) ++*wrong;
  }
  return done;
}

TEST(SeqnetTasks, FramesOfBothKindsEndInOrder) {
  scripted_library lib;
  test_model dnn{1, 3, 1}, rnn{4, 5, 1};
  for (const bool recurrent : {false, true}) {
    SCOPED_TRACE(recurrent);
    SeqnetHandle h = seqnet_test::started(recurrent ? &rnn : &dnn, recurrent ? MLP_RES_UBRNN : MLP_RES_DNN);
    int wrong = 0;
    EXPECT_EQ(run_frames(h, 10, recurrent, &wrong), 10);
    EXPECT_EQ(wrong, 0);
    // All ten records are out at once before the first wait, and they still fit one block of the
    // pool.
    EXPECT_EQ(h->completion_pool.blocks(), 1u);
    seqnet::destroy(h);
  }
}

TEST(SeqnetTasks, FailedAndMissingDecodersEndTheirTasks) {
  pexapi_test::test_log log;
  {
    // A failing batch: its waits answer 0 at once, and the next batch runs.
    scripted_library lib;
    test_model dnn{1, 3, 1};
    SeqnetHandle h = seqnet_test::started(&dnn, MLP_RES_DNN);
    // The -1 that opens the first frame makes the scripted decoder fail. The four frames form one
    // group, so the three good ones fail with it.
    float bad[4][3] = {{-1}, {1}, {2}, {3}};
    std::int16_t out[8] = {};
    void* records[8] = {};
    for (int i = 0; i < 4; ++i) ASSERT_EQ(seqnet::push_task(h, bad[i], &out[i], &records[i]), 0);
    // Even with no time limit these waits must end: a failed batch still signals its records, with
    // the answer 0.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(seqnet::wait_complete(h, records[i], -1), 0) << i;
    EXPECT_NE(log.text().find("MlpDecoders::decode | decode err, eMlpTaskType = 0, ret = 17008"), std::string::npos);
    EXPECT_NE(log.text().find("CMlpTaskProduct::svc | decode err, eMlpTaskType = 0."), std::string::npos);
    float good[4][3] = {{4}, {5}, {6}, {7}};
    // The same handle is used on, without a reset or a new start, to show that a failed batch does
    // not stop the ones after it.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(seqnet::push_task(h, good[i], &out[4 + i], &records[4 + i]), 0);
    for (int i = 4; i < 8; ++i) EXPECT_EQ(seqnet::wait_complete(h, records[i], -1), 1) << i;
    EXPECT_EQ(out[7], 7);
    seqnet::destroy(h);
  }
  {
    // No decoders: every task of both kinds ends failed; a kind without a controller too.
    scripted_library lib("", false);
    test_model dnn{1, 3, 1}, rnn{4, 5, 1};
    // The start succeeds for all three kinds even though nothing can compute them; the failure
    // shows only in the waits.
    for (const auto& [model, kind] : {std::pair{&dnn, MLP_RES_DNN}, std::pair{&rnn, MLP_RES_UBRNN}, std::pair{&dnn, MLP_RES_BN}}) {
      SeqnetHandle h = seqnet_test::started(model, kind);
      int wrong = 0;
      // 0 rather than -1 means that all six pushes were accepted and each wait then ended as
      // failed. The outputs are not checked, as no decoder wrote them.
      EXPECT_EQ(run_frames(h, 6, kind == MLP_RES_UBRNN, &wrong), 0) << kind;
      seqnet::destroy(h);
    }
  }
}

TEST(SeqnetTasks, TwoHandlesOnTwoThreads) {
  scripted_library lib;
  test_model dnn{1, 3, 1}, rnn{4, 5, 1};
  const int frames = 10000;
  // Each thread writes only its own element of the two arrays, and they are read after both joins,
  // so they need no lock.
  int done[2] = {}, wrong[2] = {};
  // Each thread starts, runs and destroys its own handle; what the two share is the library with
  // its queues and decoders.
  std::thread a([&] {
    SeqnetHandle h = seqnet_test::started(&dnn, MLP_RES_DNN);
    done[0] = run_frames(h, frames, false, &wrong[0]);
    seqnet::destroy(h);
  });
  std::thread b([&] {
    SeqnetHandle h = seqnet_test::started(&rnn, MLP_RES_UBRNN);
    done[1] = run_frames(h, frames, true, &wrong[1]);
    seqnet::destroy(h);
  });
  a.join();
  b.join();
  EXPECT_EQ(done[0], frames);
  EXPECT_EQ(done[1], frames);
  EXPECT_EQ(wrong[0] + wrong[1], 0);
}

TEST(SeqnetTasks, DestroyWithTasksPendingWaitsForThem) {
  scripted_library lib;
  test_model rnn{4, 5, 1};
  SeqnetHandle h = seqnet_test::started(&rnn, MLP_RES_UBRNN);
  float in[7][3] = {};
  float out[7][5] = {};
  void* records[7] = {};
  // Seven frames are not a multiple of the model's wind size of 4, so the flush has a short last
  // group to send as well.
  for (int i = 0; i < 7; ++i) ASSERT_EQ(seqnet::push_task(h, in[i], out[i], &records[i]), 0);
  seqnet::flush_task(h);
  // The tasks point into the arrays of this test, so destroy must not return while one can still
  // write to them. There is no expectation after it: the test passes by ending without a hang or a
  // crash.
  seqnet::destroy(h);  // without a wait: the tasks end first
}

}  // namespace
