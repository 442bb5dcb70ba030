// The staging tool over a form-3 HMM-set resource file and a dictionary text: the files it
// writes load as the dictionary and tree resources, and bad inputs fail with a message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/res/decdict/testutil/decdict_fixture.h"

namespace decdictstage_test {

int run_stage(const std::string& args) {
  return WEXITSTATUS(std::system((std::string(DECDICTSTAGE_PATH) + " " + args + " > /dev/null 2>&1").c_str()));
}

TEST(Decdictstage, WritesFilesTheResourcesLoad) {
  sres::test::temp_folder dir;
  decdict_test::write_bytes(dir.file("hmm.bin"), acoustic_test::form3_file(trellis_fixture::cmu_desc()));
  sres::test::write_file(dir.file("dict.txt"), trellis_fixture::dict50());
  const std::string lib = TRELLISRES_PATH;
  ASSERT_EQ(run_stage(lib + " " + dir.file("hmm.bin") + " " + dir.file("dict.txt") + " " + dir.file("d.bin") + " " +
                      dir.file("l.bin")),
            0);
  sres::trvd_dict_res dict(decdict_test::lib());
  sres::trvd_lexnet_res lex(decdict_test::lib());
  ASSERT_EQ(dict.LoadFromBinaryFile(dir.file("d.bin").c_str(), true), 0);
  ASSERT_EQ(lex.LoadFromBinaryFile(dir.file("l.bin").c_str(), true), 0);
  EXPECT_EQ(dict.word_count(), 55);
  EXPECT_EQ(dict.word_to_id("usual"), 50);

  // A missing model, a missing text, a library that does not load, wrong arguments.
  const std::string out = " " + dir.file("x.bin") + " " + dir.file("y.bin");
  EXPECT_EQ(run_stage(lib + " " + dir.file("none.bin") + " " + dir.file("dict.txt") + out), 1);
  EXPECT_EQ(run_stage(lib + " " + dir.file("hmm.bin") + " " + dir.file("none.txt") + out), 1);
  EXPECT_EQ(run_stage("/nonexistent/libTrellisres.so " + dir.file("hmm.bin") + " " + dir.file("dict.txt") + out), 1);
  EXPECT_EQ(run_stage(lib), 2);
}

}  // namespace decdictstage_test
