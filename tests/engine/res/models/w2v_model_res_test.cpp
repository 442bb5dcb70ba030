// The speech model's resource: its head's "source" read as a hub id or a folder, anything else
// refused; no weights are read at load.
#include <gtest/gtest.h>

#include "engine/res/models/w2v_model_res.h"
#include "tests/engine/res/testutil/res_files.h"

namespace {

using sres::test::temp_folder;
using sres::test::write_file;

int load(sres::w2v_model_res* res, const std::string& head_lines) {
  temp_folder dir;
  const std::string path = dir.file("w2v_model.txt");
  write_file(path, "Norvane Resource File\n[head]\nname = w2v_model\nres_type = 33\n" + head_lines + "[data]\n");
  sres::sr_res_cfg cfg;
  cfg.set_file(path.c_str());
  cfg.set_mode(sres::res_mode_text);
  return res->load(&cfg);
}

TEST(W2vModelRes, TheHeadNamesAHubIdOrAFolder) {
  const struct {
    const char* line;
    const char* source;  // null: refused with 1290
  } cases[] = {
      {"source = hub facebook/wav2vec2-base-960h main\n", "hub facebook/wav2vec2-base-960h main"},
      {"source =   hub  org/name \n", "hub org/name"},
      {"source = folder /opt/models/w2v\n", "folder /opt/models/w2v"},
      {"source = cloud org/name\n", nullptr},
      {"source = hub\n", nullptr},
      {"source =\n", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    sres::w2v_model_res res;
    const int rc = load(&res, c.line);
    if (c.source) {
      ASSERT_EQ(rc, 0);
      EXPECT_STREQ(res.source(), c.source);
    } else {
      EXPECT_EQ(rc, 0x50A);
      EXPECT_STREQ(res.source(), "");
    }
  }
}

TEST(W2vModelRes, ARelativeFolderLiesBelowTheEngineHome) {
  sres::w2v_model_res res;
  ASSERT_EQ(load(&res, "source = folder data/en/w2v\n"), 0);
  const std::string source = res.source();
  ASSERT_EQ(source.rfind("folder /", 0), 0u) << source;
  EXPECT_NE(source.find("data/en/w2v"), std::string::npos) << source;
  // Reached through its interface as the decoding module asks for it.
  void* out = nullptr;
  res.set_name("w2v_model");
  ASSERT_EQ(res.query_if("w2v_model", &out), 0);
  EXPECT_STREQ(static_cast<sres::w2v_model_res_i*>(out)->source(), res.source());
}

}  // namespace
