// The front end's configuration record: texts, keys, the list syntax and the rate/band check.
#include "engine/quality/fixed/tonal_frontend_config.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/quality/tonal_params.h"

namespace tonal_frontend_config_test {

// Feeds key = value texts to the configuration parser and checks the return code together with the
// record left behind. Each case starts from the defaults and applies its pairs from left to right,
// so the outcome can depend on their order. Code 0 means accepted and 3 refused. The later tests
// probe the size limits of lists and texts, then load the engine's own text and follow it into the
// settings for the cepstral analysis.
struct TextCase {
  const char* name;
  std::string text;
  int32_t code;
  // Null where the return code is all there is to check.
  std::function<void(const tonal::frontend_config&)> check;
};

TEST(TonalFrontendConfig, TextsAndTheirEdgeCases) {
  const TextCase cases[] = {
      {"39 then 13 keeps deltas", "ftr_dimsize = 39,ftr_dimsize = 13", 0,
       [](const tonal::frontend_config& c) {
         // A later 13 does not undo what 39 switched on.
         EXPECT_EQ(c.deltas, 1);
         EXPECT_EQ(c.dimension, 39);
       }},
      {"8000 Hz after 0~8000 moves to band 0", "ftr_sourcerate = 625,ftr_lohifreq = 0~8000,ftr_sourcerate = 1250", 0,
       [](const tonal::frontend_config& c) {
         // The key holds the sample period, not the rate: 1250 gives 8000 Hz and 625 gives 16000
         // Hz, their product being 10,000,000. Changing the rate exchanges a band of the old rate
         // for one of the new, so the band is never left without its rate here.
         EXPECT_EQ(c.band, 0);
         EXPECT_EQ(c.sample_rate, 8000);
         // 25 ms at 8000 Hz, with two bytes to a sample in the field below.
         EXPECT_EQ(c.window_samples, 200);
         EXPECT_EQ(c.window_bytes, 400);
         EXPECT_EQ(c.pitch.sample_rate, 8000);
       }},
      {"16000 Hz moves 300~3400 to band 2", "ftr_lohifreq = 300~3400,ftr_sourcerate = 625,ftr_windowsize = 20", 0,
       [](const tonal::frontend_config& c) {
         EXPECT_EQ(c.band, 2);
         // 20 ms at 16000 Hz.
         EXPECT_EQ(c.window_samples, 320);
       }},
      {"list without the final #", "ftr_qmeancoef = 5#6", 0,
       [](const tonal::frontend_config& c) {
         // An item counts once its # has been read, so the 6 is dropped without an error.
         EXPECT_EQ(c.shifts[0], 5);
         EXPECT_EQ(c.shifts[1], 15);  // the default stays
       }},
      {"negative items and the rest ignored", "ftr_meancoef = -7#12#x y", 0,
       [](const tonal::frontend_config& c) {
         // Text after the last # is ignored, while a letter inside a finished item is refused, as
         // the case 1#2a# shows.
         EXPECT_EQ(c.multipliers[0], -7);
         EXPECT_EQ(c.multipliers[1], 12);
         EXPECT_EQ(c.multipliers[2], 32767);
       }},
      {"warp 113", "ftr_warpalpha = 113", 3, nullptr},
      {"warp 88 and 112", "ftr_warpalpha = 88,ftr_hasenergy = 1", 0,
       [](const tonal::frontend_config& c) {
         // The index is the percentage less 88, so 88 is index 0.
         EXPECT_EQ(c.warp, 0);
         EXPECT_EQ(c.energy, 1);
       }},
      {"unknown key keeps the keys before it", "ftr_hasenergy = 1,ftr_nothing = 1,ftr_userpower = 0", 3,
       [](const tonal::frontend_config& c) {
         // Pairs are applied as they are reached: the one before the unknown key holds, and the
         // one after it never runs, leaving power at its default of 1.
         EXPECT_EQ(c.energy, 1);
         EXPECT_EQ(c.power, 1);
       }},
      {"band of the other rate", "ftr_lohifreq = 0~8000", 3, nullptr},
      {"dimension 20", "ftr_dimsize = 20", 3, nullptr},
      {"flag 2", "ftr_userpower = 2", 3, nullptr},
      {"cache frames 0", "ftr_cacheframe = 0", 3, nullptr},
      {"type lpc", "ftr_type = lpc", 3, nullptr},
      {"prior mean of 12 items", "ftr_cmnmean = 1#2#3#4#5#6#7#8#9#10#11#12#", 3, nullptr},
      {"prior mean of 13 items", "ftr_cmnmean = 1#2#3#4#5#6#7#8#9#10#11#12#-13#", 0,
       [](const tonal::frontend_config& c) {
         EXPECT_EQ(c.prior_mean[0], 1);
         EXPECT_EQ(c.prior_mean[12], -13);
       }},
      {"item with a letter", "ftr_qmeancoef = 1#2a#", 3, nullptr},
      {"item of 10 characters", "ftr_qmeancoef = 1234567890#", 3, nullptr},
      {"item of 9 characters", "ftr_meancoef = 123456789#", 0,
       [](const tonal::frontend_config& c) { EXPECT_EQ(c.multipliers[0], 123456789); }},
      {"pitch size without pitch", "ftr_pitchsize = 4", 0,
       [](const tonal::frontend_config& c) { EXPECT_EQ(c.pitch_dimension, 0); }},
      {"pitch size after fsp", "ftr_usepitch = fsp,ftr_pitchsize = 4,ftr_dimsize = 39,ftr_qmeancoef = 1#", 0,
       [](const tonal::frontend_config& c) {
         EXPECT_EQ(c.pitch_type, 1);
         EXPECT_EQ(c.pitch_dimension, 4);
         EXPECT_EQ(c.pitch.dimension, 4);
         EXPECT_EQ(c.pitch.coef_index, 39);  // renewed when a list is parsed
       }},
      {"pitch off clears its size", "ftr_usepitch = atc,ftr_pitchsize = 2,ftr_usepitch = 0", 0,
       [](const tonal::frontend_config& c) { EXPECT_EQ(c.pitch_dimension, 0); }},
      {"CMN keeps the low byte", "ftr_usecmn = 257", 0, [](const tonal::frontend_config& c) { EXPECT_EQ(c.cmn, 1); }},
  };
  for (const auto& tc : cases) {
    tonal::frontend_config c;
    tonal::frontend_config_defaults(&c);
    EXPECT_EQ(tonal::frontend_config_apply_text(&c, tc.text.c_str()), tc.code) << tc.name;
    // Runs for refused texts too, which is how a partly applied record gets checked.
    if (tc.check) tc.check(c);
  }
}

TEST(TonalFrontendConfig, ListsAndTextsPastTheReaderAreRefused) {
  std::string items;
  for (int i = 0; i < 50; ++i) items += std::to_string(i) + "#";
  int64_t out[tonal::frontend_list_items];
  int n = 0;
  // Fifty items fill the reader; the 51st is refused.
  EXPECT_EQ(tonal::frontend_read_list(items.c_str(), out, &n), 0);
  EXPECT_EQ(n, 50);
  EXPECT_EQ(tonal::frontend_read_list((items + "50#").c_str(), out, &n), 3);

  // The coefficient lists hold 44 entries.
  std::string coef;
  for (int i = 0; i < 44; ++i) coef += "7#";
  tonal::frontend_config c;
  tonal::frontend_config_defaults(&c);
  EXPECT_EQ(tonal::frontend_config_set(&c, "ftr_meancoef", coef.c_str()), 0);
  EXPECT_EQ(c.multipliers[43], 7);
  // Forty-five items are within the reader's limit of 50, so this refusal comes from the size of
  // the coefficient list.
  EXPECT_EQ(tonal::frontend_config_set(&c, "ftr_qmeancoef", (coef + "7#").c_str()), 3);

  std::string pairs;
  // Twenty-five pairs are the most a text may hold, and the comma after the last does not count as
  // another.
  for (int i = 0; i < 25; ++i) pairs += "ftr_hasenergy = 1,";
  EXPECT_EQ(tonal::frontend_config_apply_text(&c, pairs.c_str()), 0);
  // The 26th pair is found while splitting, before any pair is applied. An unknown key differs:
  // there the earlier pairs stay in force.
  EXPECT_EQ(tonal::frontend_config_apply_text(&c, (pairs + "ftr_hasenergy = 0").c_str()), 3);
  EXPECT_EQ(c.energy, 1);  // a refused split applies nothing
}

TEST(TonalFrontendConfig, TheEngineTextMakesThe16kRecord) {
  tonal::frontend_config c;
  tonal::frontend_config_defaults(&c);
  ASSERT_EQ(tonal::frontend_config_apply_text(&c, tonal::params_front_end_text), 0);
  EXPECT_EQ(c.sample_rate, 16000);
  EXPECT_EQ(c.band, 2);
  EXPECT_EQ(c.window_samples, 400);
  EXPECT_EQ(c.warp, 12);
  EXPECT_EQ(c.cmn, 1);
  EXPECT_EQ(c.ring_frames, 200);
  EXPECT_EQ(c.shifts[0], 21);
  EXPECT_EQ(c.shifts[5], 20);
  EXPECT_EQ(c.shifts[13], 24);  // past the list: the default
  EXPECT_EQ(c.multipliers[12], 21425);
  EXPECT_EQ(c.prior_mean[12], 125811784);
  // Rate, window and band must reach the analysis settings unchanged, since cepstra_prepare
  // refuses combinations that have no tables.
  const auto s = tonal::frontend_cepstra_settings(c);
  EXPECT_EQ(s.sample_rate, 16000);
  EXPECT_EQ(s.window_samples, 400);
  EXPECT_EQ(s.band, 2);
}

}  // namespace tonal_frontend_config_test
