// The staging tool over a form-3 HMM-set resource file and a dictionary text: the files it
// writes load as the dictionary, tree and language-model resources, and bad inputs fail with a
// message. The general models' text tool: sentences from WordNet glosses, sentence ends traded.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/res/decdict/testutil/decdict_fixture.h"

namespace decdictstage_test {

int run(const std::string& command) {
  return WEXITSTATUS(std::system((command + " > /dev/null 2>&1").c_str()));
}
int run_stage(const std::string& args) { return run(std::string(DECDICTSTAGE_PATH) + " " + args); }
int run_text_tool(const std::string& args) {
  return run(std::string(DECDICT_PYTHON) + " " + GENERAL_TEXT_PY + " " + args);
}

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

// Only the quoted usage examples of a gloss become sentences, in lower case with their edges and
// parentheses dropped; an example with a digit, an unknown word or fewer than three words is left
// out, and so are the licence lines at the head of a data file.
TEST(GeneralText, SentencesOfTheGlossesUsageExamples) {
  sres::test::temp_folder dir;
  sres::test::write_file(dir.file("data.noun"),
                         "  1 This software and database is being provided\n"
                         "00001 03 n 01 cat 0 000 | a small animal; \"The cat sat on the mat.\"; \"a cat (the dog) "
                         "ran\"\n"
                         "00002 03 n 01 dog 0 000 | an animal; \"the dog ate 3 cats\"; \"the zebra sat\"; \"the dog\"\n");
  sres::test::write_file(dir.file("data.verb"), "00003 29 v 01 sit 0 000 | be seated; \"well-known dogs sat down\"\n");
  sres::test::write_file(dir.file("data.adj"), "");
  sres::test::write_file(dir.file("data.adv"), "");
  sres::test::write_file(dir.file("dict.txt"),
                         "the dh ah\ncat k ae t\nsat s ae t\non aa n\nmat m ae t\na ah\ndog d ao g\nran r ae n\n"
                         "ate ey t\ncats k ae t s\nwell w eh l\nknown n ow n\ndogs d ao g z\ndown d aw n\n");
  ASSERT_EQ(run_text_tool("sentences " + dir.path() + " " + dir.file("dict.txt") + " " + dir.file("out.txt")), 0);
  EXPECT_EQ(sres::test::read_file(dir.file("out.txt")),
            "the cat sat on the mat\na cat the dog ran\nwell known dogs sat down\n");
  // No sentence kept, no dictionary words, wrong arguments.
  sres::test::write_file(dir.file("empty.txt"), "");
  EXPECT_EQ(run_text_tool("sentences " + dir.path() + " " + dir.file("empty.txt") + " " + dir.file("o2.txt")), 1);
  EXPECT_EQ(run_text_tool("sentences " + dir.path()), 2);
}

TEST(GeneralText, SwapEndsTradesTheSentenceMarks) {
  sres::test::temp_folder dir;
  sres::test::write_file(dir.file("in.arpa"), "\\1-grams:\n-99\t<s>\t-0.5\n-1.0\t</s>\n-2\tcat <s>\t-0.1\n\\end\\\n");
  ASSERT_EQ(run_text_tool("swap-ends " + dir.file("in.arpa") + " " + dir.file("out.arpa")), 0);
  EXPECT_EQ(sres::test::read_file(dir.file("out.arpa")),
            "\\1-grams:\n-99\t</s>\t-0.5\n-1.0\t<s>\n-2\tcat </s>\t-0.1\n\\end\\\n");
}

}  // namespace decdictstage_test
