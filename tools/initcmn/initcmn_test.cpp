// The initial cepstral means the engine carries for the English unit: the values tools/initcmn
// fitted in this build, and means that lie between a padded fixture's leading silence and its
// speech in C0 and in the filter banks' average level, so that silence normalised with them stays
// below zero (the means of another front end, C0 109.7, lay below this one's silence).
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/framework/cfgunit.h"
#include "tests/engine/speech/frontend/testutil/signals.h"
#include "engine/speech/module/cfghelper_speechproc.h"
#include "engine/speech/submodules/initial_cmn.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/featdump/featdump.h"

namespace {

// The table file's rows by name ("mfcc", "ftbk").
std::vector<float> fitted(const std::string& name) {
  std::ifstream in(INITCMN_TABLE);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::string head;
    row >> head;
    if (head != name) continue;
    std::vector<float> v;
    for (float x; row >> x;) v.push_back(x);
    return v;
  }
  return {};
}

TEST(InitialCmn, TheEnglishTablesAreTheFit) {
  const std::vector<float> mfcc = fitted("mfcc"), ftbk = fitted("ftbk");
  ASSERT_EQ(mfcc.size(), 13u);
  ASSERT_EQ(ftbk.size(), 40u);
  for (const char* name : {"initial_cmn_en_exam", "initial_cmn_en_study_rnn"}) {
    SCOPED_TRACE(name);
    speechproc::initial_cmn_tables t;
    ASSERT_TRUE(speechproc::find_initial_cmn(name, true, &t));
    ASSERT_NE(t.ftbk, nullptr);
    // The file holds nine significant digits of each float; a thousandth leaves room for another
    // machine's last bits of the sums.
    for (int i = 0; i < 13; ++i) EXPECT_NEAR(t.mfcc[i], mfcc[i], 1e-3) << i;
    for (int i = 0; i < 40; ++i) EXPECT_NEAR(t.ftbk[i], ftbk[i], 1e-3) << i;
  }
  speechproc::initial_cmn_tables simu;
  ASSERT_TRUE(speechproc::find_initial_cmn("initial_cmn_en_simu", true, &simu));
  ASSERT_NE(simu.ftbk, nullptr);
  for (int i = 0; i < 40; ++i) EXPECT_NEAR(simu.ftbk[i], ftbk[i], 1e-3) << i;
}

TEST(InitialCmn, AFixturesLeadingSilenceLiesBelowTheMeanAndItsSpeechAboveIt) {
  auto root = std::make_unique<cfgunit_ini_root>();
  cfgunit_ini::parse_text(root.get(), testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/cfg/speechproc.cfu"),
                          0, "speechproc", "speechproc.cfu");
  cfghelper_speechproc cfg;
  ASSERT_EQ(cfg.load_cfg_vars(root->find_child("speechproc"), nullptr, nullptr), 0);
  speechproc::initial_cmn_tables t;
  ASSERT_TRUE(speechproc::find_initial_cmn("initial_cmn_en_exam", true, &t));
  for (const char* file : {"en-us_hello_r150_padded.wav", "en-gb_weather_r210_padded.wav"}) {
    SCOPED_TRACE(file);
    std::vector<float> raw;
    std::string error;
    ASSERT_TRUE(featdump::raw_statics(cfg.mfcc, speech_test::read_wav(speech_test::fixture_path(file)), &raw, &error))
        << error;
    // Frames 0-89 are the second of leading silence (the speech begins at frame 101); frames
    // 130-200 lie inside the speech of both fixtures.
    auto mean = [&](std::size_t from, std::size_t to, std::size_t value) {
      double sum = 0;
      for (std::size_t f = from; f < to; ++f) sum += raw[f * 53 + value];
      return sum / static_cast<double>(to - from);
    };
    ASSERT_GE(raw.size(), 200u * 53);
    EXPECT_LT(mean(0, 90, 12), t.mfcc[12]);
    EXPECT_GT(mean(130, 200, 12), t.mfcc[12]);
    // The filter banks: the channels' average level (white noise lies above speech in the top
    // channels, so single channels may not).
    double silence = 0, speech = 0, table = 0;
    for (std::size_t c = 0; c < 40; ++c) {
      silence += mean(0, 90, 13 + c) / 40;
      speech += mean(130, 200, 13 + c) / 40;
      table += t.ftbk[c] / 40.0;
    }
    EXPECT_LT(silence, table);
    EXPECT_GT(speech, table);
  }
}

}  // namespace
