/*
 * Checks that version strings come out with dots for commas and without spaces, as a string or in
 * a caller's buffer, and that a node table is searched by exact name.
 */
#include "engine/text/txtfe/version_text.h"

#include <gtest/gtest.h>

#include "engine/framework/version.h"

namespace version_text_test {

TEST(TxtfeVersionText, DotsAndSpaces) {
  struct row {
    const char* in;
    const char* out;
  };
  // A tab is kept where a space is dropped, and commas with no digits around them still turn into
  // dots.
  const row rows[] = {{"4, 0, 2, 1", "4.0.2.1"}, {"6.5.0.1", "6.5.0.1"}, {" 6. 5 .0", "6.5.0"},
                      {"1,\t2", "1.\t2"},        {"", ""},               {",,", ".."}};
  for (const row& r : rows) EXPECT_EQ(txtfe::dotted_version(r.in), r.out) << r.in;
}

TEST(TxtfeVersionText, FilesVersions) {
  const std::string own = scom::product_version(nullptr);
  // Two empty strings would make the comparisons below pass without proving anything.
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(txtfe::product_version_text(nullptr), txtfe::dotted_version(own));
  EXPECT_EQ(txtfe::product_version_text("/nonexistent/vek-no-file"), "");
  char buffer[64];
  EXPECT_STREQ(txtfe::product_version_dotted(buffer, sizeof buffer, "/nonexistent/vek-no-file"), "");
  EXPECT_STREQ(txtfe::product_version_dotted(buffer, sizeof buffer, nullptr), txtfe::dotted_version(own).c_str());
  char small[3];
  EXPECT_STREQ(txtfe::product_version_dotted(small, sizeof small, nullptr), txtfe::dotted_version(own).substr(0, 2).c_str());
}

struct named_node {
  const char* name;
  int value;
};

TEST(TxtfeVersionText, NodeHeads) {
  // The search for "Word" has to get past the null name at index 3; of the two "word" entries the
  // first wins.
  named_node nodes[] = {{"word", 1}, {"sent", 2}, {"word", 3}, {nullptr, 4}, {"Word", 5}};
  txtfe::node_table<named_node> table{5, nodes};
  ASSERT_NE(txtfe::get_node_head(&table, "word"), nullptr);
  EXPECT_EQ(txtfe::get_node_head(&table, "word")->value, 1);
  EXPECT_EQ(txtfe::get_node_head(&table, "Word")->value, 5);
  EXPECT_EQ(txtfe::get_node_head(&table, "wor"), nullptr);
  txtfe::node_table<named_node> empty{0, nullptr};
  EXPECT_EQ(txtfe::get_node_head(&empty, "word"), nullptr);
}

}  // namespace version_text_test
