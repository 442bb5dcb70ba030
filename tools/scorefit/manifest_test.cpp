/*
 * Checks that sections come back from a manifest exactly as written, that digests differ with
 * their input and have a fixed width, and that run lists keep the file's order and are refused
 * with exact messages. All inputs are strings in the code, so no test reads a file.
 */
#include "tools/scorefit/manifest.h"

#include <gtest/gtest.h>

namespace {

TEST(ScorefitManifest, SectionsAreFoundAsWritten) {
  const std::string a = scorefit::manifest_section("detect", {{"answers", "117"}, {"table_digest", "00ff"}});
  const std::string b = scorefit::manifest_section("rising tone", {{"answers", "180"}});
  EXPECT_EQ(a, "[detect]\nanswers = 117\ntable_digest = 00ff\n");
  // Has a comment ahead and blank lines after both sections, so the lookups must find a head past
  // the start of the text and strip the extra newlines.
  const std::string manifest = "# comment\n\n" + a + "\n" + b + "\n";
  EXPECT_EQ(scorefit::section_of(manifest, "detect"), a);
  EXPECT_EQ(scorefit::section_of(manifest, "rising tone"), b);
  // Here the head is at the very start and no blank line parts the sections.
  EXPECT_EQ(scorefit::section_of(a + b, "detect"), a);
  // The start of a longer name is not a match, because the closing bracket belongs to the head
  // searched for.
  EXPECT_EQ(scorefit::section_of(manifest, "rising"), "");
  EXPECT_EQ(scorefit::section_of(manifest, "linking"), "");
  // A section of a similar name further on is not taken for it.
  EXPECT_EQ(scorefit::section_of(scorefit::manifest_section("detect short", {{"answers", "12"}}) + a, "detect"), a);
}

TEST(ScorefitManifest, DigestsTellBytesApart) {
  EXPECT_EQ(scorefit::digest("abc"), scorefit::digest(std::string("abc")));
  EXPECT_NE(scorefit::digest("a"), scorefit::digest("b"));
  EXPECT_EQ(scorefit::digest("abc").size(), 16u);
}

TEST(ScorefitManifest, RunListsAreReadInOrderAndStrictly) {
  std::string error;
  const std::vector<scorefit::calibration_run> runs = scorefit::read_run_list(
      "# head\n[score]\ntarget = score\nsentences = 40\ntable = data/engine/fit/tables/read_sentence.tsv\n"
      "manifest_section = score\nroad_test = scorefit_road_full_test\n\n[detect]\ntarget = detect\n"
      "road_test = scorefit_detect_road_full_test\n",
      &error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(runs.size(), 2u);
  // The file's order, not the names'.
  EXPECT_EQ(runs[0].name, "score");
  EXPECT_EQ(runs[0].target, "score");
  EXPECT_EQ(runs[0].table, "data/engine/fit/tables/read_sentence.tsv");
  EXPECT_EQ(runs[0].manifest_section, "score");
  EXPECT_EQ(runs[0].road_test, "scorefit_road_full_test");
  EXPECT_EQ(runs[0].count, 40);
  // The map holds the keys that also have fields of their own: target, sentences, table,
  // manifest_section and road_test.
  EXPECT_EQ(runs[0].keys.size(), 5u);
  EXPECT_EQ(runs[1].name, "detect");
  EXPECT_EQ(runs[1].table, "");
  // Neither "sentences" nor "words" is given, so the default stays.
  EXPECT_EQ(runs[1].count, 0);

  // Enough for a valid section, so that in the rows using it the one line added is what fails.
  const std::string ok = "target = word\nroad_test = r\nmanifest_section = m\n";
  const struct {
    std::string text;
    const char* error;
  } bad[] = {
      {"[a]\ntarget = word\n[a]\n", "line 3: section [a] repeats"},
      {"[a]\nroad_test = r\n", "[a]: no target"},
      {"[a]\ntarget = word\n", "[a]: no road_test"},
      {"[a]\n" + ok + "table =\n", "[a]: the table \"\" is not a relative path down the tree"},
      {"[a]\n" + ok + "table = /etc/passwd\n", "[a]: the table \"/etc/passwd\" is not a relative path down the tree"},
      {"[a]\n" + ok + "table = data/../../x.tsv\n",
       "[a]: the table \"data/../../x.tsv\" is not a relative path down the tree"},
      {"[a]\n" + ok + "table = data//x.tsv\n", "[a]: the table \"data//x.tsv\" is not a relative path down the tree"},
      {"[a]\n" + ok + "table = data/x.tsv;rm\n", "[a]: the table \"data/x.tsv;rm\" is not a relative path down the tree"},
      {"[a]\ntarget = word\nroad_test = r\ntable = x.tsv\n", "[a]: a table without a manifest_section"},
      {"[a]\n" + ok + "words = 0\n", "[a]: words \"0\" is not a whole number from 1 to 100000"},
      {"[a]\n" + ok + "sentences = 4x\n", "[a]: sentences \"4x\" is not a whole number from 1 to 100000"},
      {"[a]\n" + ok + "sentences = 99999999999\n",
       "[a]: sentences \"99999999999\" is not a whole number from 1 to 100000"},
  };
  for (const auto& b : bad) {
    // Names the failing row's text in the output, as the rows share the same two checks.
    SCOPED_TRACE(b.text);
    EXPECT_TRUE(scorefit::read_run_list(b.text, &error).empty());
    // The whole message is compared, so rewording one in read_run_list means changing its row
    // here.
    EXPECT_EQ(error, b.error);
  }
}

}  // namespace
