// The tone evaluation with the engine home's tone set (tools/tonemodel) on espeak-ng readings it
// was not fitted on (list tone_eval: phrases of four syllables in four voices, one of them not
// fitted on, each read right and with one syllable in another tone). The pitch track is the
// speech module's tracker over the reading; each syllable's final spans the synthesiser's word
// events (a syllable a word), so what is measured is the tone set and the evaluation, not an
// alignment. The recognised tone of a final against the tone it was read in; the goodness (tgpp)
// of the syllable read in another tone against the same syllable read right, both judged against
// the paper's tone. The chain with the test-grade Chinese alignment is engine_decode_cn_road_test.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/decode/submods/testutil/tone_tally.h"
#include "tests/engine/decode/submods/testutil/tone_world.h"
#include "engine/speech/frontend/pitcher.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"

namespace {

constexpr int k_pad_frames = 25;  // a quarter second of silence before and after the speech

struct reading {
  std::vector<int> tones;
  std::vector<float> pitch;  // a value per 10 ms
  std::vector<int> starts;   // each syllable's first frame
  int speech_end = 0;
};

reading make_reading(const espeak_fixture::recording& r) {
  reading out;
  std::istringstream in(r.text);
  for (std::string syl; in >> syl;) out.tones.push_back(syl.back() - '0');
  std::vector<std::int16_t> samples(k_pad_frames * 160, 0);
  samples.insert(samples.end(), r.samples.begin(), r.samples.end());
  samples.insert(samples.end(), k_pad_frames * 160, 0);
  mfcc_ns::pitcher tracker;
  for (std::size_t i = 0; i + 160 <= samples.size(); i += 160) tracker.append_data(&samples[i], nullptr);
  tracker.append_finished();
  int n = 0;
  tracker.find_path(&n);
  out.pitch.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  if (n > 0) EXPECT_EQ(tracker.get_pitch(0, n, out.pitch.data()), 0);
  for (int ms : r.word_ms) out.starts.push_back(k_pad_frames + ms / 10);
  out.speech_end = k_pad_frames + static_cast<int>(r.samples.size() / 160);
  return out;
}

using verdict = submods_test::tone_verdict;

// The tones of `read` judged against the paper's tones `paper`.
std::vector<verdict> judge(const reading& read, const std::vector<int>& paper) {
  submods_test::tone_world t("zp", VEK_ENGINE_HOME "/data/zh-cn");
  std::vector<submods_test::final_def> defs;
  for (std::size_t k = 0; k < paper.size() && k < read.starts.size(); ++k) {
    const int end = k + 1 < read.starts.size() ? read.starts[k + 1] : read.speech_end;
    defs.push_back({"TONE" + std::to_string(paper[k]), read.starts[k], end});
  }
  t.paper(defs);
  t.track(static_cast<int>(read.pitch.size()), [&](int f) { return read.pitch[static_cast<std::size_t>(f)]; });
  EXPECT_EQ(t.run(), 0);
  std::vector<verdict> out;
  for (std::size_t k = 0; k < defs.size(); ++k) {
    verdict v;
    v.rec = submods_test::centre_digit(t.text(static_cast<int>(k), "rec_tone"));
    get_private_value("tgpp", t.finals[k], &v.tgpp);
    out.push_back(v);
  }
  return out;
}

TEST(ToneRoad, HeldOutReadingsGetTheirTones) {
  const std::vector<espeak_fixture::recording> list = espeak_fixture::read_list("tone_eval");
  ASSERT_EQ(list.size(), 48u) << "the tone_eval espeak-ng list was not made";
  submods_test::tone_tally tally;
  for (std::size_t i = 0; i + 1 < list.size(); i += 2) {
    SCOPED_TRACE(list[i].name);
    const reading ok = make_reading(list[i]), bad = make_reading(list[i + 1]);
    ASSERT_EQ(ok.starts.size(), ok.tones.size());
    ASSERT_EQ(bad.starts.size(), bad.tones.size());
    const std::vector<verdict> a = judge(ok, ok.tones), b = judge(bad, ok.tones);
    ASSERT_EQ(a.size(), ok.tones.size());
    tally.add(list[i].name, a, b, ok.tones, bad.tones);
  }
  tally.print();
  EXPECT_GE(tally.right, 0.8 * tally.finals);
  EXPECT_GE(tally.lower, 0.8 * tally.pairs);
}

}  // namespace
