// The voice-activity parameter record: millisecond conversion, ranges, names and the engine's texts.
#include "engine/quality/vad/tonal_vad_params.h"

#include <gtest/gtest.h>

#include "engine/quality/tonal_params.h"

namespace tonal_vad_params_test {

// Values from 10 up, or -10 down, are divided by ten with the remainder dropped, and the range
// check sees the quotient: 2001 becomes 200 and passes, while 2010 becomes 201 and is refused.
TEST(TonalVadParams, KeysConvertMillisecondsAndCheckRanges) {
  struct Case {
    const char* text;
    int32_t code;
    // Index into the got array in the loop below, so the two orders must change together.
    int field;  // 0 bos, 1 min speech, 2 gmm window, 3 time-out, 4 silence wait, 5 type, 6 rate
    // Expected after a refusal too: the default, or what an earlier key in the same text stored.
    int want;
  } cases[] = {
      {"vad_min_speech_len = 50", 0, 1, 5},         // 50 ms = 5 frames
      {"vad_min_speech_len = 5", 0, 1, 5},          // 5 frames
      {"vad_gmm_win_size = 500", 0, 2, 50},
      {"vad_gmm_win_size = 50", 3, 2, 50},          // 5 frames: below 30, the default stays
      {"vad_bos_margine = 9", 0, 0, 9},             // -9 ... 9 are frames already
      {"vad_bos_margine = 10", 0, 0, 1},
      {"vad_bos_margine = 2001", 0, 0, 200},
      {"vad_bos_margine = 2010", 3, 0, 20},
      {"vad_response_time_out = -1", 0, 3, -1},
      {"vad_response_time_out = -10", 0, 3, -1},
      {"vad_response_time_out = -20", 3, 3, -1},
      {"vad_response_time_out = 300", 0, 3, 30},
      {"vad_silence_wait = 10009", 0, 4, 1000},
      {"vad_silence_wait = 12a", 3, 4, -1},
      {"vad_type = model", 0, 5, 2},
      {"vad_type = four_threshold_model", 0, 5, 4},
      {"vad_type = three_threshold", 3, 5, 0},
      {"vad_sample_rate = sample_rate_16k", 0, 6, 16000},
      {"vad_sample_rate = 16000", 3, 6, 8000},
      {"vad_unknown = 5,vad_bos_margine = 30", 0, 0, 3},  // an unknown key is ignored
      {"vad_bos_margine", 3, 0, 20},                       // no pair at all
      {"vad_bos_margine = 30,vad_eos_margine = 9999", 3, 0, 3},  // keys before the refused one stay
  };
  for (const auto& c : cases) {
    // A fresh record for each row, since refused rows expect defaults that an earlier row would
    // otherwise have overwritten.
    tonal::vad_params p;
    EXPECT_EQ(tonal::vad_params_apply_text(&p, c.text), c.code) << c.text;
    const int got[] = {p.bos_margin, p.min_speech, p.gmm_window, p.response_timeout, p.silence_wait, p.type, p.sample_rate};
    EXPECT_EQ(got[c.field], c.want) << c.text;
  }
}

TEST(TonalVadParams, TheEngineTextsGiveTheirRecords) {
  for (int rate : {8000, 16000}) {
    tonal::params tp;
    tonal::params_defaults(&tp);
    tp.sample_rate = rate;
    tonal::vad_params p;
    // Stops here on a refusal, because a half-applied record would make the field checks below
    // meaningless.
    ASSERT_EQ(tonal::vad_params_apply_text(&p, tonal::params_vad_text(tp)), 0) << rate;
    EXPECT_EQ(p.type, tonal::vad_four_threshold_model);
    // The default is 20 frames, so a zero here shows that the text sets the margin itself.
    EXPECT_EQ(p.bos_margin, 0);
    EXPECT_EQ(p.eos_margin, 0);
    EXPECT_EQ(p.min_silence, 5);
    EXPECT_EQ(p.min_speech, 10);
    EXPECT_EQ(p.gmm_window, 50);
    EXPECT_EQ(p.response_timeout, -1);
    // Doubling the rate multiplies both memory sizes by four, not two.
    EXPECT_EQ(p.speech_memory, rate == 16000 ? 4000 : 1000);
    EXPECT_EQ(p.silence_memory, rate == 16000 ? 4000 : 1000);
    EXPECT_EQ(p.sample_rate, rate);
    // 25 ms of 16-bit samples: 400 samples at 16 kHz, 200 at 8 kHz.
    EXPECT_EQ(p.window_bytes, rate == 16000 ? 800 : 400);
    // 10 ms, the frame length behind the division by ten: 160 samples of two bytes at 16 kHz.
    EXPECT_EQ(p.shift_bytes, rate == 16000 ? 320 : 160);
  }
}

}  // namespace tonal_vad_params_test
