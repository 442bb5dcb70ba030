// The staging tool over a form-3 HMM-set resource file and a dictionary text: the files it
// writes load as the dictionary, tree and language-model resources, and bad inputs fail with a
// message.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "tests/engine/res/decdict/testutil/decdict_fixture.h"

namespace decdictstage_test {

int run(const std::string& command) {
  return WEXITSTATUS(std::system((command + " > /dev/null 2>&1").c_str()));
}
int run_stage(const std::string& args) { return run(std::string(DECDICTSTAGE_PATH) + " " + args); }

TEST(Decdictstage, WritesFilesTheResourcesLoad) {
  sres::test::temp_folder dir;
  decdict_test::write_bytes(dir.file("hmm.bin"), acoustic_test::form3_file(trellis_fixture::cmu_desc()));
  sres::test::write_file(dir.file("dict.txt"), trellis_fixture::dict50());
  sres::test::write_file(dir.file("lm.arpa"), trellis_fixture::trigram_arpa());
  const std::string lib = TRELLISRES_PATH;
  ASSERT_EQ(run_stage(lib + " " + dir.file("hmm.bin") + " " + dir.file("dict.txt") + " " + dir.file("d.bin") + " " +
                      dir.file("l.bin") + " " + dir.file("lm.arpa") + " " + dir.file("lm.bin")),
            0);
  sres::trvd_dict_res dict(decdict_test::lib());
  sres::trvd_lexnet_res lex(decdict_test::lib());
  ASSERT_EQ(dict.LoadFromBinaryFile(dir.file("d.bin").c_str(), true), 0);
  ASSERT_EQ(lex.LoadFromBinaryFile(dir.file("l.bin").c_str(), true), 0);
  EXPECT_EQ(dict.word_count(), 55);
  EXPECT_EQ(dict.word_to_id("usual"), 50);
  // The model is over the dictionary's ids: its queries by name answer the ARPA text's values.
  sres::trvd_lm_res lm(decdict_test::lib());
  lm.set_dict_res(&dict);
  ASSERT_EQ(lm.LoadFromBinaryFile(dir.file("lm.bin").c_str(), true), 0);
  EXPECT_EQ(lm.lm_order(), 3);
  EXPECT_EQ(lm.type(), sres::k_trvd_lm_type);
  EXPECT_NEAR(lm.tri_prob("read", "a", "book"), -0.05, 1.0 / 256);
  EXPECT_NEAR(lm.bi_prob("the", "cat"), -0.5, 1.0 / 256);

  // A missing model, a missing text, a library that does not load, a model that does not read,
  // wrong arguments (a model without its output).
  const std::string out = " " + dir.file("x.bin") + " " + dir.file("y.bin");
  EXPECT_EQ(run_stage(lib + " " + dir.file("none.bin") + " " + dir.file("dict.txt") + out), 1);
  EXPECT_EQ(run_stage(lib + " " + dir.file("hmm.bin") + " " + dir.file("none.txt") + out), 1);
  EXPECT_EQ(run_stage("/nonexistent/libTrellisres.so " + dir.file("hmm.bin") + " " + dir.file("dict.txt") + out), 1);
  EXPECT_EQ(run_stage(lib + " " + dir.file("hmm.bin") + " " + dir.file("dict.txt") + out + " " + dir.file("none.arpa") +
                      " " + dir.file("z.bin")),
            1);
  EXPECT_EQ(run_stage(lib + " " + dir.file("hmm.bin") + " " + dir.file("dict.txt") + out + " " + dir.file("lm.arpa")), 2);
  EXPECT_EQ(run_stage(lib), 2);
}

}  // namespace decdictstage_test
