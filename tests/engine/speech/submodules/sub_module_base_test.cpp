// The bare sub-module's ready and update_worked_data over an evaluation tree: it binds the item's
// two audio buffers and result node, and stays not ready (silently when the original audio node is
// missing) until all three are there.
#include "engine/speech/submodules/sub_module_base.h"

#include <gtest/gtest.h>

#include "tests/engine/framework/testutil/test_log.h"
#include "tests/engine/speech/module/testutil/speech_world.h"
#include "engine/speech/submodules/submod_data.h"

namespace {

TEST(SubModuleBase, ReadyBindsTheItemsAudioAndResult) {
  struct row {
    const char* what;
    bool ori_node, ori_content, worked, result;
    int expected;
  } rows[] = {
      {"no nodes", false, false, false, false, -1},
      {"original node without content", true, false, false, false, 2055},
      {"original audio only", true, true, false, false, -1},
      {"no result node", true, true, true, false, -1},
      {"everything", true, true, true, true, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    speech_test::world w;
    pexapi_test::test_log log;
    speechproc::submod_data data;
    data.data_mgr = &w.tree;
    speechproc::sub_module_base m;
    m.set_submod_data(&data);
    audio_buffer* ori = nullptr;
    audio_buffer* worked = nullptr;
    if (r.ori_node) w.make_node("NODE_ORI_WAV");
    if (r.ori_content) ori = w.put_audio("NODE_ORI_WAV");
    if (r.worked) worked = w.put_audio("NODE_WORKED_WAV");
    if (r.result) w.make_node("NODE_RESULT");
    EXPECT_EQ(m.ready(), r.expected);
    if (r.expected == 0) {
      EXPECT_EQ(m.ori_audio(), ori);
      EXPECT_EQ(m.worked_audio(), worked);
      EXPECT_EQ(m.result_node(), w.node("NODE_RESULT"));
      // A later sub-module may replace the worked audio: update_worked_data binds the new one.
      w.tree.delete_by_path("NODE_WORKED_WAV", w.item());
      audio_buffer* replaced = w.put_audio("NODE_WORKED_WAV");
      EXPECT_EQ(m.update_worked_data(), 0);
      EXPECT_EQ(m.worked_audio(), replaced);
    }
    if (!r.ori_node) EXPECT_EQ(log.text().find("is NULL"), std::string::npos);
  }
}

TEST(SubModuleBase, WithoutDataManagerOrItemNothingBinds) {
  speech_test::world w;
  speechproc::sub_module_base m;
  EXPECT_STREQ(m.name(), "sub_module_base");
  EXPECT_EQ(m.ready(), -1);  // no record
  EXPECT_EQ(m.update_worked_data(), -1);
  speechproc::submod_data data;
  m.set_submod_data(&data);
  EXPECT_EQ(m.ready(), -1);  // no data manager
  pexapi_test::test_log log;
  eva_data_mgr empty_tree;
  data.data_mgr = &empty_tree;
  EXPECT_EQ(m.ready(), -1);
  EXPECT_EQ(m.update_worked_data(), -1);
  const std::string text = log.text();
  EXPECT_NE(text.find("speechproc::sub_module_base::ready current eval item is NULL!"), std::string::npos);
  EXPECT_NE(text.find("speechproc::sub_module_base::update_worked_data current eval item is NULL!"),
            std::string::npos);
  EXPECT_NE(text.find("speechproc::sub_module_base::ready | enter."), std::string::npos);
  EXPECT_NE(text.find("speechproc::sub_module_base::ready | leave."), std::string::npos);
}

}  // namespace
