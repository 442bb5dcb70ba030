// The staged model-VAD resource of tools/vadgmm: it loads as an HMM set with 39-value "speech" and
// "nonspeech" mixtures, its report keeps the accuracy it was chosen for and the values the
// shipped speech unit carries, and over the speech fixtures its segments cover the known spans.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "engine/framework/cfgunit.h"
#include "engine/res/acoustic/hmm_res.h"
#include "engine/res/res_cfg.h"
#include "engine/speech/frontend/model_vad.h"
#include "tests/engine/speech/frontend/testutil/signals.h"
#include "engine/speech/module/cfghelper_speechproc.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/featdump/featdump.h"

namespace {

// Returns the first capture group as a number, so the pattern needs one. A field absent from the
// report gives -1e9, which makes the comparisons below fail instead of passing unnoticed.
double report_value(const std::string& report, const std::string& pattern) {
  std::smatch m;
  if (!std::regex_search(report, m, std::regex(pattern))) return -1e9;
  return std::stod(m[1].str());
}

// Parses the speech unit from the source tree, so the tests compare against the configuration file
// itself. The load is checked with EXPECT because gtest's ASSERT macros cannot be used in a
// constructor.
struct shipped {
  std::unique_ptr<cfgunit_ini_root> root = std::make_unique<cfgunit_ini_root>();
  cfghelper_speechproc cfg;
  shipped() {
    cfgunit_ini::parse_text(root.get(), testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/cfg/speechproc.cfu"),
                            0, "speechproc", "speechproc.cfu");
    EXPECT_EQ(cfg.load_cfg_vars(root->find_child("speechproc"), nullptr, nullptr), 0);
  }
};

int load(sres::hmm_res& r) {
  sres::sr_res_cfg c;
  c.set_file(VADGMM_RESOURCE);
  c.set_mode(sres::res_mode_binary);
  return r.load(&c);
}

TEST(VadGmm, TheResourceHoldsBothMixtures) {
  sres::hmm_res r;
  ASSERT_EQ(load(r), 0);
  EXPECT_EQ(r.GetVecSize(), 39u);
  for (const char* name : {"speech", "nonspeech"}) {
    const sres::hmm_def* h = r.GetHMMByName(name);
    ASSERT_NE(h, nullptr) << name;
    ASSERT_EQ(h->state_count, 3u) << name;
    EXPECT_EQ(h->states[0]->mix_count, 32u) << name;
  }
  // Preset to a nonzero value so that the 0 below proves the call wrote it.
  std::uint32_t pairs = 99;
  r.GetHMMDictPair(&pairs);
  EXPECT_EQ(pairs, 0u);
  vad_ns::vad v;
  EXPECT_EQ(v.load_models(&r), 0);
}

TEST(VadGmm, TheReportAndTheShippedValues) {
  const std::string report = testutil::ReadText(VADGMM_REPORT);
  // Frame accuracy at 20 dB SNR on held-out mixtures: the goal was 95 %.
  EXPECT_GE(report_value(report, "\"20\": \\{\\s*\"frame_accuracy\": ([0-9.]+)"), 0.95) << report;
  shipped s;
  // The configuration holds the same VAD settings in two places; both must follow the report, so
  // changing only one of them fails here.
  for (const speechproc_vad_set* set :
       {&s.cfg.model_vad.algorithm.vad, &s.cfg.mfcc_off_cmn.mvad_cmn.vad}) {
    EXPECT_FLOAT_EQ(set->threshold, static_cast<float>(report_value(report, "\"threshold\": (-?[0-9.]+)")));
    EXPECT_EQ(set->min_speech_length, static_cast<int>(report_value(report, "\"min_speech_length\": ([0-9]+)")));
    EXPECT_EQ(set->margine_length, static_cast<int>(report_value(report, "\"margine_length\": ([0-9]+)")));
  }
}

TEST(VadGmm, SegmentsOfTheSpeechFixtures) {
  sres::hmm_res r;
  ASSERT_EQ(load(r), 0);
  shipped s;
  std::ifstream spans(speech_test::fixture_path("spans.txt"));
  std::string line;
  int checked = 0;
  while (std::getline(spans, line)) {
    std::istringstream in(line);
    std::string file;
    int begin = 0, end = 0;
    if (line.empty() || line[0] == '#' || !(in >> file >> begin >> end)) continue;
    // Only the padded recordings are run; the final count of 4 depends on this filter.
    if (file.find("_padded") == std::string::npos) continue;
    std::vector<float> frames;
    std::string error;
    ASSERT_TRUE(featdump::worked_frames(s.cfg.mfcc, speech_test::read_wav(speech_test::fixture_path(file)), &frames, &error));
    vad_ns::vad v;
    vad_ns::vad_endpoint out;
    ASSERT_EQ(v.load_models(&r), 0);
    v.set_output(&out);
    vad_ns::vad_param p;
    // The detector runs with the shipped settings, so a change to the speech unit can move the
    // segments checked here.
    const speechproc_vad_set& c = s.cfg.model_vad.algorithm.vad;
    p.threshold = c.threshold;
    p.min_speech_length = c.min_speech_length;
    p.max_speech_needcombine = c.max_speech_needcombine;
    p.margine_length = c.margine_length;
    p.min_pause = c.min_pause;
    p.max_pause = c.max_pause;
    ASSERT_EQ(v.init(&p), 0);
    // Frames lie end to end in one flat array, 39 values each, matching the vector size of the
    // mixtures. The bound leaves out an incomplete last frame.
    for (std::size_t f = 0; f + 39 <= frames.size(); f += 39) ASSERT_EQ(v.input_data(&frames[f]), 0);
    ASSERT_EQ(v.finish(), 0);
    ASSERT_FALSE(out.segments.empty()) << file;
    // Within 100 ms (10 frames) of the known span.
    EXPECT_NEAR(out.segments.front().first, begin / 160, 10) << file;
    EXPECT_NEAR(out.segments.back().second, end / 160, 10) << file;
    ++checked;
  }
  // Without this count, a spans file that is missing or has no matching lines would skip the loop
  // and let the test pass.
  EXPECT_EQ(checked, 4);
}

}  // namespace
