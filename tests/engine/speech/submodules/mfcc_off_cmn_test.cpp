// The MFCC base and the offline MFCC sub-module on an evaluation tree: frames of the worked audio,
// the published buffers, the first-pass mean, the model-VAD second pass and the no-speech report.
#include "engine/speech/submodules/mfcc_off_cmn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/control/ifaces/pcd_if.h"
#include "engine/speech/featbuf/feature_buffers.h"
#include "engine/speech/submodules/submod_factory.h"
#include "tests/engine/speech/submodules/testutil/mfcc_world.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

using speech_test::mfcc_world;
constexpr std::size_t k_frame = 39;

// The offline sub-module with the first pass over all frames and no second pass, unless the test
// sets otherwise after.
void plain(mfcc_world& m) {
  m.set("mfcc_off_cmn\\evad_cmn_mean", "is_using", "false");
  m.set("mfcc_off_cmn\\mvad_cmn", "is_open", "false");
}

class word_mfcc : public speechproc::mfcc_off_cmn {
 protected:
  std::string category_name() override { return "read_word"; }
};

// Runs the sub-module over the samples: the final run's code (earlier failures are test failures).
int run_over(mfcc_world& m, speechproc::mfcc_off_cmn& s, const std::vector<std::int16_t>& samples) {
  EXPECT_EQ(m.load_cfg(), 0);
  s.set_submod_data(&m.data);
  EXPECT_EQ(s.init(), 0);
  EXPECT_EQ(s.ready(), 0);
  m.write_audio(samples);
  EXPECT_EQ(s.first_run(0), 0);
  EXPECT_EQ(s.run(0), 0);
  return s.final_run(0);
}

TEST(MfccOffCmn, WholeFramesOfTheWorkedAudio) {
  for (const auto& [bytes, frames] : std::vector<std::pair<int, std::size_t>>{{799, 0}, {800, 1}, {32000, 98}}) {
    mfcc_world m;
    plain(m);
    speechproc::mfcc_off_cmn s;
    const auto audio = speech_test::burst(bytes / 2, 0, 0);
    ASSERT_EQ(run_over(m, s, audio), 0);
    EXPECT_EQ(s.frames_computed(), static_cast<int>(frames)) << bytes;
    EXPECT_EQ(m.frames("NODE_ORI_MFCC").size(), frames * k_frame) << bytes;
    EXPECT_EQ(m.frames("NODE_WORKED_MFCC").size(), frames * k_frame) << bytes;
    EXPECT_EQ(m.frames("NODE_ORI_FTBK").size(), frames * 120) << bytes;
  }
}

TEST(MfccOffCmn, FirstPassTakesTheMeanOfAllFrames) {
  mfcc_world m;
  plain(m);
  speechproc::mfcc_off_cmn s;
  ASSERT_EQ(run_over(m, s, speech_test::burst(8000, 16000, 8000)), 0);
  const std::vector<float> raw = m.frames("NODE_ORI_MFCC");
  const std::vector<float> worked = m.frames("NODE_WORKED_MFCC");
  ASSERT_EQ(raw.size(), worked.size());
  const std::size_t n = raw.size() / k_frame;
  ASSERT_GT(n, 100u);
  for (int q = 0; q < 13; ++q) {
    double mean = 0;
    for (std::size_t f = 0; f < n; ++f) mean += raw[f * k_frame + q];
    mean /= static_cast<double>(n);
    for (std::size_t f = 0; f < n; f += 17)
      EXPECT_NEAR(worked[f * k_frame + q], raw[f * k_frame + q] - mean, 1e-3 * (1 + std::abs(mean))) << f << " " << q;
  }
}

// The test hook on the whole-item frames: off without its keys (the frames as normalised), and
// with a scale and an offset every value the decoding reads is moved by them; the raw frames stay.
TEST(MfccOffCmn, TheFrameHookMovesTheWorkedFramesOnly) {
  const auto audio = speech_test::burst(8000, 16000, 8000);
  mfcc_world off;
  plain(off);
  speechproc::mfcc_off_cmn a;
  ASSERT_EQ(run_over(off, a, audio), 0);
  mfcc_world on;
  plain(on);
  on.set("mfcc_off_cmn\\frame_affine", "scale", "0.85");
  on.set("mfcc_off_cmn\\frame_affine", "offset", "1.0");
  speechproc::mfcc_off_cmn b;
  ASSERT_EQ(run_over(on, b, audio), 0);
  EXPECT_EQ(on.frames("NODE_ORI_MFCC"), off.frames("NODE_ORI_MFCC"));
  const std::vector<float> plain_frames = off.frames("NODE_WORKED_MFCC");
  const std::vector<float> moved = on.frames("NODE_WORKED_MFCC");
  ASSERT_EQ(moved.size(), plain_frames.size());
  ASSERT_GT(moved.size(), 100 * k_frame);
  for (std::size_t i = 0; i < moved.size(); i += 7)
    EXPECT_NEAR(moved[i], 0.85f * plain_frames[i] + 1.0f, 1e-4f * (1.0f + std::abs(plain_frames[i]))) << i;
}

TEST(MfccOffCmn, FilterBanksByCategory) {
  {
    mfcc_world m;
    plain(m);
    speechproc::mfcc_off_cmn s;
    ASSERT_EQ(run_over(m, s, speech_test::burst(3200, 0, 0)), 0);
    EXPECT_EQ(m.features("NODE_ORI_FTBK")->dim(), 40);
    EXPECT_EQ(m.features("NODE_WORKED_FTBK"), nullptr);
    EXPECT_NE(m.w.node("NODE_WORKED_FTBK"), nullptr);
  }
  {
    mfcc_world m;
    plain(m);
    m.set("mfcc", "FTBKNUMCHANS", "24");
    m.set("mfcc", "FTBKNUMCEPS", "23");
    word_mfcc s;
    ASSERT_EQ(run_over(m, s, speech_test::burst(3200, 0, 0)), 0);
    feature_buffer<float>* ori = m.features("NODE_ORI_FTBK");
    ASSERT_NE(ori, nullptr);
    EXPECT_EQ(ori->dim(), 24);
    EXPECT_EQ(m.features("NODE_WORKED_FTBK"), ori);
    EXPECT_EQ(m.frames("NODE_ORI_FTBK").size(), 18u * 72);
  }
  {
    // A word-reading category with the front end's 40 filter-bank values: refused, nothing mixed.
    mfcc_world m;
    pexapi_test::test_log log;
    plain(m);
    ASSERT_EQ(m.load_cfg(), 0);
    word_mfcc s;
    s.set_submod_data(&m.data);
    ASSERT_EQ(s.init(), 0);
    ASSERT_EQ(s.ready(), 0);
    EXPECT_EQ(s.first_run(0), 23);
    EXPECT_NE(log.text().find("filter-bank buffer holds 24 values"), std::string::npos);
  }
}

TEST(MfccOffCmn, InitialMeansAndTheIgnoredNoise) {
  struct row {
    const char* name;
    int rc;
    bool ftbk;
  };
  for (const row& r : {row{"initial_cmn_en_exam", 0, true}, row{"initial_cmn_en_study_rnn", 0, true},
                       row{"initial_cmn_cn_study", 0, false}, row{"initial_cmn_en_simu", 0, true},
                       row{"initial_cmn", 23, false}}) {
    mfcc_world m;
    m.set("mfcc\\cmn", "initial_cmn_name", r.name);
    // A name no table has is refused by the load already, naming the key.
    ASSERT_EQ(m.load_cfg(), r.rc) << r.name;
    if (r.rc) continue;
    speechproc::mfcc_off_cmn s;
    s.set_submod_data(&m.data);
    EXPECT_EQ(s.init(), 0) << r.name;
    EXPECT_EQ(s.initial_ftbk_mean() != nullptr, r.ftbk) << r.name;
    ASSERT_NE(s.initial_mean(), nullptr);
  }
  // ADDNOISE of section mfcc never reaches the base's front end.
  std::vector<float> with, without;
  for (const char* noise : {"true", "false"}) {
    mfcc_world m;
    plain(m);
    m.set("mfcc", "ADDNOISE", noise);
    speechproc::mfcc_off_cmn s;
    ASSERT_EQ(run_over(m, s, speech_test::burst(1600, 3200, 1600)), 0);
    EXPECT_FALSE(s.cfg_record().ADDNOISE);
    (std::string(noise) == "true" ? with : without) = m.frames("NODE_ORI_MFCC");
  }
  EXPECT_EQ(with, without);
}

TEST(MfccOffCmn, EnergyVadMeanAndTheStoredMean) {
  // The first pass over the energy VAD's speech: blended with a stored mean unless it is all zeros.
  struct row {
    const char* what;
    std::vector<float> stored;  // empty: no user model
    bool blended;
  };
  std::vector<float> plain_worked;
  for (const row& r : {row{"no user model", {}, false}, row{"zero stored mean", std::vector<float>(13, 0.0f), false},
                       row{"stored mean", std::vector<float>(13, 4.0f), true}}) {
    mfcc_world m;
    m.set("mfcc_off_cmn\\mvad_cmn", "is_open", "false");
    m.set("mfcc_off_cmn\\evad_cmn_mean", "is_using", "true");
    m.set("mfcc_off_cmn\\evad_cmn_mean", "use_proto_evad", "true");
    m.set("mfcc_off_cmn\\evad_cmn_mean", "itpl_coef", "0.5");
    m.set("mfcc_off_cmn", "is_cmn_mean_itpl", "true");
    std::vector<float> model = r.stored;
    if (!model.empty()) put_slot_data(&m.w.heap, m.w.make_node("NODE_USER_MODEL"), nullptr, model.data());
    speechproc::mfcc_off_cmn s;
    ASSERT_EQ(run_over(m, s, speech_test::burst(16000, 16000, 16000)), 0) << r.what;
    const std::vector<float> worked = m.frames("NODE_WORKED_MFCC");
    if (plain_worked.empty()) {
      plain_worked = worked;
      continue;
    }
    ASSERT_EQ(worked.size(), plain_worked.size());
    // A blended mean m' = (stored + m) / 2 moves every static by (m - stored) / 2.
    const std::vector<float> raw = m.frames("NODE_ORI_MFCC");
    const float speech_mean_c1 = raw[0] - plain_worked[0];
    const float want = r.blended ? raw[0] - (0.5f * 4.0f + 0.5f * speech_mean_c1) : plain_worked[0];
    EXPECT_NEAR(worked[0], want, 1e-3) << r.what;
  }
}

// The quiet margin of the first pass's mean. A recording with long quiet around its speech takes
// the mean the same speech with a short margin has, where the mean of all frames is pulled towards
// the room's noise; margins within the bound, a quiet recording and the key's absence keep the mean
// of all frames bit for bit.
TEST(MfccOffCmn, TheMeanTakesInABoundedQuietAroundTheSpeech) {
  constexpr int k_second = 16000;
  // The first pass's mean of static q, read back off the first frame; the worked frames in *worked.
  auto run = [](const std::vector<std::int16_t>& audio, const char* margin, std::vector<float>* worked) {
    mfcc_world m;
    plain(m);
    if (margin) m.set("mfcc_off_cmn\\quiet_margin", "max_frames", margin);
    speechproc::mfcc_off_cmn s;
    EXPECT_EQ(run_over(m, s, audio), 0);
    *worked = m.frames("NODE_WORKED_MFCC");
    const std::vector<float> raw = m.frames("NODE_ORI_MFCC");
    std::vector<float> mean(13);
    for (int q = 0; q < 13 && raw.size() >= k_frame; ++q) mean[q] = raw[q] - (*worked)[q];
    return mean;
  };
  struct row {
    const char* what;
    std::vector<std::int16_t> audio;
  };
  for (const row& r : {row{"margins within the bound", speech_test::burst(k_second / 2, 2 * k_second, k_second)},
                       row{"no speech", speech_test::burst(8 * k_second, 0, 0)}}) {
    std::vector<float> all, bounded;
    run(r.audio, nullptr, &all);
    run(r.audio, "150", &bounded);
    ASSERT_FALSE(all.empty()) << r.what;
    EXPECT_EQ(bounded, all) << r.what;
  }
  // One second of quiet on each side against eight before and twenty after, bounded at one second.
  std::vector<float> frames;
  const std::vector<float> short_margin = run(speech_test::burst(k_second, 2 * k_second, k_second), nullptr, &frames);
  const std::vector<float> long_all = run(speech_test::burst(8 * k_second, 2 * k_second, 20 * k_second), nullptr, &frames);
  const std::vector<float> long_bounded =
      run(speech_test::burst(8 * k_second, 2 * k_second, 20 * k_second), "100", &frames);
  ASSERT_FALSE(frames.empty());
  EXPECT_GT(std::abs(long_all[0] - short_margin[0]), 5.0f) << "the quiet pulls the mean of all frames";
  for (int q = 0; q < 13; ++q)
    EXPECT_NEAR(long_bounded[q], short_margin[q], 0.1f * (1.0f + std::abs(short_margin[q]))) << q;
}

TEST(MfccOffCmn, SecondPassOverAllSpeech) {
  mfcc_world m;
  m.set("mfcc_off_cmn\\evad_cmn_mean", "is_using", "false");
  m.set("mfcc_off_cmn\\mvad_cmn", "is_open", "true");
  m.set("mfcc_off_cmn\\mvad_cmn", "is_seg_proc", "false");
  m.set("mfcc_off_cmn\\mvad_cmn", "use_ori_mfc_4_2cmn", "true");
  m.set("mfcc_off_cmn\\mvad_cmn", "threshold", "0");
  m.set("mfcc_off_cmn\\mvad_cmn", "margine_length", "10");
  speechproc::mfcc_off_cmn s;
  ASSERT_EQ(run_over(m, s, speech_test::burst(16000, 16000, 16000)), 0);
  // The loud second (frames 100-199) is the speech; the node now shows the second pass.
  const auto& segs = s.all_bounds().segments;
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_NEAR(segs[0].first, 100 - 10, 4);
  EXPECT_NEAR(segs[0].second, 200 + 10, 4);
  EXPECT_EQ(m.features("NODE_WORKED_MFCC"), static_cast<feature_buffer<float>*>(s.second_pass()));
  const std::vector<float> raw = m.frames("NODE_ORI_MFCC");
  const std::vector<float> second = m.frames("NODE_WORKED_MFCC");
  ASSERT_EQ(raw.size(), second.size());
  float mean[13];
  speechproc::segments_mean(raw, segs, false, mean);
  for (int q = 0; q < 13; ++q) {
    EXPECT_NEAR(s.second_mean()[q], mean[q], 1e-3 * (1 + std::abs(mean[q])));
    EXPECT_NEAR(second[150 * k_frame + q], raw[150 * k_frame + q] - mean[q], 1e-3 * (1 + std::abs(mean[q])));
  }
}

int g_calls = 0;
int g_code = 0;
int count_callback(int, int code, int, void*) {
  ++g_calls;
  g_code = code;
  return 0;
}

TEST(MfccOffCmn, SilenceIsReportedAsNoSpeech) {
  struct row {
    bool use_all;
    bool seg;
    int final_rc;
    int calls;
  };
  for (const row& r : {row{false, false, 28673, 1}, row{true, false, 0, 0}, row{false, true, 0, 1}}) {
    mfcc_world m;
    m.set("mfcc_off_cmn\\evad_cmn_mean", "is_using", "false");
    m.set("mfcc_off_cmn\\mvad_cmn", "is_open", "true");
    m.set("mfcc_off_cmn\\mvad_cmn", "is_seg_proc", r.seg ? "true" : "false");
    m.set("sub_module\\mvad", "no_ret_use_all", r.use_all ? "true" : "false");
    g_calls = 0;
    g_code = 0;
    m.data.callback = reinterpret_cast<void*>(&count_callback);
    speechproc::mfcc_off_cmn s;
    ASSERT_EQ(run_over(m, s, std::vector<std::int16_t>(16000, 0)), r.final_rc);
    EXPECT_EQ(g_calls, r.calls);
    const std::size_t n = m.frames("NODE_ORI_MFCC").size() / k_frame;
    ASSERT_EQ(n, 98u);
    if (r.calls) {
      EXPECT_EQ(g_code, 28673);
      TException* ex = nullptr;
      ASSERT_EQ(get_exception_attr(m.w.node("NODE_RESULT"), &ex), 0);
      EXPECT_EQ(ex->code(), 28673);
      // Nothing to take a mean over: the first-pass (or raw) frames go on unchanged.
      EXPECT_EQ(m.frames("NODE_WORKED_MFCC").size(), n * k_frame);
    } else {
      ASSERT_EQ(s.all_bounds().segments.size(), 1u);
      EXPECT_EQ(s.all_bounds().segments[0], (std::pair<int, int>{0, 97}));
    }
  }
}

TEST(MfccOffCmn, MissingModelsFailTheFirstRun) {
  mfcc_world m;
  pexapi_test::test_log log;
  m.set("sub_module\\res", "mvad_hmm", "no_such_model");
  ASSERT_EQ(m.load_cfg(), 0);
  speechproc::mfcc_off_cmn s;
  s.set_submod_data(&m.data);
  ASSERT_EQ(s.init(), 0);
  ASSERT_EQ(s.ready(), 0);
  EXPECT_EQ(s.first_run(0), 1294);
  EXPECT_NE(log.text().find("speechproc::mfcc_off_cmn::load_res Cannot find res hmm_for_vad"), std::string::npos);
}

TEST(MfccOffCmn, DebugFilesGoToTheLogFolder) {
  mfcc_world m;
  m.make_log_folder();
  m.set("mfcc_off_cmn", "save_mfcc", "true");
  m.set("mfcc_off_cmn\\evad_cmn_mean", "is_using", "false");
  m.set("mfcc_off_cmn\\mvad_cmn", "is_open", "true");
  m.set("mfcc_off_cmn\\mvad_cmn", "is_seg_proc", "true");
  m.set("mfcc_off_cmn\\mvad_cmn", "threshold", "0");
  speechproc::mfcc_off_cmn s;
  ASSERT_EQ(run_over(m, s, speech_test::burst(16000, 16000, 16000)), 0);
  const std::string prefix = std::to_string(s.instance()) + "_";
  for (const char* name : {"pre_cmn.mfc", "offline_cmn.mfc", "offline_vad_cmn.mfc", "ftbk_pre_cmn.mfc"})
    EXPECT_GT(testutil::ReadText(m.log_file(prefix + name)).size(), 12u) << name;
  const std::string bounds = testutil::ReadText(m.log_file(prefix + "vad_result.txt"));
  vad_ns::vad_endpoint* published = m.bounds("NODE_WORKED_VAD_BOUND");
  ASSERT_NE(published, nullptr);
  ASSERT_EQ(published->segments.size(), 1u);
  EXPECT_EQ(bounds, "[" + std::to_string(published->segments[0].first) + "," +
                        std::to_string(published->segments[0].second) + "]\n");
  ASSERT_NE(m.bounds("NODE_WORKED_SNR_MVAD"), nullptr);
  EXPECT_EQ(m.bounds("NODE_WORKED_SNR_MVAD")->segments, published->segments);
}

TEST(MfccOffCmn, TheFactoryMakesIt) {
  speechproc::speechproc_submod_factory f;
  speechproc::sub_module_i* m = f.create("mfcc_off_cmn");
  ASSERT_NE(m, nullptr);
  EXPECT_NE(dynamic_cast<speechproc::mfcc_off_cmn*>(m), nullptr);
  delete m;
}

}  // namespace
