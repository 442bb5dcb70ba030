#include "tools/scorefit/manifest.h"

#include <gtest/gtest.h>

namespace {

TEST(ScorefitManifest, SectionsAreFoundAsWritten) {
  const std::string a = scorefit::manifest_section("detect", {{"answers", "117"}, {"table_digest", "00ff"}});
  const std::string b = scorefit::manifest_section("rising tone", {{"answers", "180"}});
  EXPECT_EQ(a, "[detect]\nanswers = 117\ntable_digest = 00ff\n");
  const std::string manifest = "# comment\n\n" + a + "\n" + b + "\n";
  EXPECT_EQ(scorefit::section_of(manifest, "detect"), a);
  EXPECT_EQ(scorefit::section_of(manifest, "rising tone"), b);
  EXPECT_EQ(scorefit::section_of(a + b, "detect"), a);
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

}  // namespace
