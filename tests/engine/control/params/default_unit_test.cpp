// The staged default engine home: the parameter store parses its (enciphered) category unit.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/control/params/cfg_mngr.h"
#include "tests/engine/control/params/testutil/path_tree.h"
#include "engine/framework/cfg_holder.h"

namespace {

TEST(DefaultCategory, StoreParsesTheStagedUnit) {
  // Stops with a plain message when the home has not been staged, before the holder or the store
  // can fail for that reason.
  ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(VEK_ENGINE_HOME) / "cfg" / "category"));
  cfg_holder_ini holder;
  ASSERT_EQ(holder.open(VEK_ENGINE_HOME, false, "cfg", true), 0);
  params_test::dom_path_tree tree;
  orvo_cfg_mngr_imp store;
  ASSERT_EQ(store.init_with(&tree), 0);
  ASSERT_EQ(store.parse_cfg_forest(&holder), 0);
  ASSERT_EQ(store.category_count(), 6);  // read_sentence, read_word, topic, retell, read_chapter, read_follow

  cfgunit* unit = nullptr;
  param_set params;
  pcd_set flow;
  // The first category listed supplies the unit, the parameters and the flow. The vector
  // comparison below also fixes the order of the eight modules.
  store.get_flow(&unit, &params, &flow);
  ASSERT_NE(unit, nullptr);
  EXPECT_STREQ(unit->name(), "read_sentence");
  EXPECT_EQ(flow.modules, (std::vector<std::string>{"textproc", "speechproc", "decinvoke", "featextract", "detectcalc", "exceptcheck",
                                                     "scorecalc", "outputctl"}));
  EXPECT_EQ(flow.key, "read_sentence\\module");

  struct default_case {
    const char* name;
    const char* value;
  };
  const default_case defaults[] = {
      {"category", "read_sentence"}, {"item_index", "0"}, {"input_type", "audio"},
      {"result_type", "score"},      {"thread_lvl", "normal"}, {"listening_float", "0"},
      {"flow_type", "1"},            {"region", "none"},          {"group", "adult"},
      {"network_windows", "0"},
  };
  // The equal count, together with finding each name below, shows that the unit defines these ten
  // parameters and no others.
  EXPECT_EQ(params.params().size(), std::size(defaults));
  for (const auto& d : defaults) {
    param_entry* e = nullptr;
    ASSERT_EQ(params.find_param(d.name, &e), 0) << d.name;
    EXPECT_EQ(e->value(), d.value) << d.name;
  }
  // A value is accepted only if the parameter's definition allows it: "rec_binary" passes and
  // "video" gives 6. For network_windows, 4 is accepted and 17 refused.
  EXPECT_EQ(params.set_param("input_type", "rec_binary"), 0);
  EXPECT_EQ(params.set_param("input_type", "video"), 6);
  EXPECT_EQ(params.set_param("thread_lvl", "lowest"), 0);
  EXPECT_EQ(params.set_param("region", "zj"), 0);
  EXPECT_EQ(params.set_param("group", "pupil"), 0);
  EXPECT_EQ(params.set_param("group", "child"), 6);
  EXPECT_EQ(params.set_param("listening_float", "87.5"), 0);
  EXPECT_EQ(params.set_param("network_windows", "4"), 0);
  EXPECT_EQ(params.set_param("network_windows", "17"), 6);
  // One index is listed and the highest flow type is 1, matching the defaults "0" and "1" above.
  EXPECT_EQ(store.item_index_count("read_sentence"), 1);
  EXPECT_EQ(store.max_flow_type("read_sentence"), 1);
  store.fini();
}

}  // namespace
