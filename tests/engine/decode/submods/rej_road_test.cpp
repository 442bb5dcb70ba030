// The rejection scores on the English road: the shipped resources (the staged CI model as
// "hmm_ci", the staged garbage list "error_list_rej") and the engine's MFCC of an espeak-ng
// reading with a quarter second of silence on each side, fed to the item's buffer in pieces as a
// streaming recording arrives: one list of 18 finite scores for every frame of the item, and on
// the silent frames the silence model above the reference phone "y".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/data/feature_buffer.h"
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/decode/decinvoke/submod_data.h"
#include "tests/engine/decode/search/testutil/real_inputs.h"
#include "engine/decode/submods/rej.h"
#include "engine/framework/getters.h"
#include "engine/res/lexical/list_res.h"
#include "engine/res/res_cfg.h"
#include "tools/acmodel/refalign/features.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace {

TEST(RejRoad, EveryFrameOfAnEnglishReadingHasItsScores) {
  auto model = search_test::staged_model();
  ASSERT_NE(model, nullptr);
  sres::err_list_res list;
  sres::sr_res_cfg c;
  const std::string path = (search_test::staged_dir() / "error_list_rej.txt").string();
  c.set_file(path.c_str());
  c.set_mode(sres::res_mode_text);
  ASSERT_EQ(list.load(&c), 0) << path;
  fake_res::pack pack{"en"};
  fake_res::pack_mngr mngr{&pack};
  void* const kept = *pexa::get_res_pack_mngr();
  *pexa::get_res_pack_mngr() = static_cast<sres::SRes_Pack_Mngr*>(&mngr);
  pack.resources["hmm_ci"] = model.get();
  pack.resources["error_list_rej"] = &list;

  std::vector<std::int16_t> samples(4000, 0);
  const std::vector<std::int16_t> speech = search_test::speak("fa_submods", "the weather is lovely this morning");
  ASSERT_FALSE(speech.empty());
  samples.insert(samples.end(), speech.begin(), speech.end());
  samples.insert(samples.end(), 4000, 0);
  refalign::Frames frames;
  std::string error;
  ASSERT_TRUE(refalign::engine_features(samples, &frames, &error)) << error;
  ASSERT_GT(frames.size(), 100u);

  // The shipped unit's settings of the sub-module.
  cfghelper_decinvoke cfg;
  cfg.res.package = "en";
  cfg.sub_module_res.hmm_res_rej = "hmm_ci";
  cfg.sub_module_res.error_list_rej = "error_list_rej";
  feature_buffer<float> buffer;
  buffer.set_dims(13, 3, 6000);
  decinvoke::submod_data d;
  d.params = &cfg;
  d.mfcc_buf_ = &buffer;
  decinvoke::rej m;
  m.set_submod_data(&d);
  ASSERT_EQ(m.init(), 0);
  ASSERT_EQ(m.first_run(0), 0);
  for (std::size_t f = 0; f < frames.size(); ++f) {
    buffer.write(frames[f].data(), static_cast<std::uint32_t>(frames[f].size() * sizeof(float)));
    if (f % 37 == 36) ASSERT_EQ(m.run(0), 0);
  }
  ASSERT_EQ(m.final_run(0), 0);
  ASSERT_EQ(d.rej_lists.size(), frames.size());
  for (const std::vector<float>& l : d.rej_lists) {
    ASSERT_EQ(l.size(), 18u);
    for (float v : l) ASSERT_TRUE(std::isfinite(v) && v > -1e9f) << v;
  }
  // The leading quarter second (25 frames, the first few overlapping speech left out): "sil"
  // (the first alternative) above "y" on most frames.
  int silent = 0;
  for (std::size_t f = 2; f < 20; ++f) silent += d.rej_lists[f][1] > d.rej_lists[f][0];
  EXPECT_GE(silent, 15);
  m.fini();
  *pexa::get_res_pack_mngr() = kept;
}

}  // namespace
