/*
 * Runs a split linear model through its text, binary and single-line record forms and compares
 * return codes, getters and item counts. model_text wraps sections in a head and a Global line,
 * grade builds one section, and load writes the text into a temporary folder and reads it back.
 * The three Global numbers are the confidence weight, the dimension D and the group count G; D and
 * G fix how many coefficient values a section must have. The range and term getters answer for the
 * section chosen by select_grade, so the tests select before they expect values from them.
 */
#include "engine/res/models/split_linear_res.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/engine/res/testutil/res_files.h"

namespace {

using sres::test::temp_folder;
using sres::test::write_file;

// D = 2, G = 1: two full terms of five values and the intercept of two.
constexpr char k_coefs_d2[] = "w1 0.5 1.5 1 2\nw2 0.25 2.5 3 4\nADD_b 7\n";

std::string model_text(const std::string& global, const std::string& sections) {
  return "[head]\nname = sl\nres_type_id = 12\ndata_size = 2\n[data]\nGlobal:\n" + global + "\n" + sections;
}

// Labels carry i, which in the well-formed files is the section's position counted from 0. Key
// lines end in two colons, the section name in one.
std::string grade(const char* name, int i, const std::string& coefs) {
  const std::string p = "Model_" + std::to_string(i) + "_";
  return std::string(name) + ":\n" + p + "Score_Range::\n0 100\n" + p + "Case_Count::\n12\n" + p + "Var::\n0.5\n" + p +
         "Coeffients::\n" + coefs;
}

// The true goes with files that open with a [head]; load_lines further down passes false for a
// file that holds only [data].
int load(sres::split_linear_res& r, temp_folder& dir, const std::string& text) {
  write_file(dir.file("sl.txt"), text);
  return r.LoadFromTextFile(dir.file("sl.txt").c_str(), true);
}

TEST(SplitLinearRes, LoadsSectionsAndSelectsByPrefix) {
  temp_folder dir;
  sres::split_linear_res r;
  // Both names begin with Grade1, so the prefix asked for below fits either section. Both carry
  // the same block values, so the getters read the same for either.
  ASSERT_EQ(load(r, dir, model_text("0.8 2 1", grade("Grade10", 0, k_coefs_d2) + grade("Grade1", 1, k_coefs_d2))), 0);
  EXPECT_DOUBLE_EQ(r.get_confidence_weight(), 0.8);
  EXPECT_EQ(r.get_dimension(), 2);
  EXPECT_EQ(r.get_group_count(), 1);
  EXPECT_EQ(r.get_score_range(), nullptr);  // nothing selected yet
  EXPECT_EQ(r.select_grade("Grade1"), 0);
  EXPECT_STREQ(static_cast<sres::split_linear_section*>(r.GetOneItemImp(0))->name, "Grade10");
  EXPECT_EQ(r.get_case_count(), 12);
  EXPECT_DOUBLE_EQ(r.get_var(), 0.5);
  ASSERT_NE(r.get_score_range(), nullptr);
  EXPECT_DOUBLE_EQ(r.get_score_range()[1], 100);
  // The line "w2 0.25 2.5 3 4" splits into the first value 0.25, the second value 2.5 and the D
  // coefficients 3 and 4, so index 1 gives 4.
  ASSERT_NE(r.get_term_coefs("w2"), nullptr);
  EXPECT_DOUBLE_EQ(r.get_term_coefs("w2")[1], 4);
  EXPECT_DOUBLE_EQ(r.get_term_second("w2"), 2.5);
  // An intercept has one value and no coefficient array: the pointer is null and its 7 is read
  // through get_term_first.
  EXPECT_EQ(r.get_term_coefs("ADD_b"), nullptr);
  EXPECT_DOUBLE_EQ(r.get_term_first("ADD_b"), 7);
  // An unknown name gives 0 and no error, so a caller cannot tell it from a stored 0.
  EXPECT_DOUBLE_EQ(r.get_term_first("none"), 0);
  EXPECT_EQ(r.select_grade("Grade9"), 1);  // the last section stays selected
  // Lookup by item name finds Grade1 itself, although Grade10 stands before it and shares the
  // prefix.
  EXPECT_STREQ(static_cast<sres::split_linear_section*>(r.GetOneItemImp("Grade1"))->name, "Grade1");
  EXPECT_EQ(r.get_case_count(), 12);
}

TEST(SplitLinearRes, PositionsOverGroups) {
  temp_folder dir;
  sres::split_linear_res r;
  // With D = 1 and G = 2 each group is a term of four values and an intercept of two, 12 in all.
  // Positions run on through both groups and count the intercepts: a 0, ADD_a 1, b 2, ADD_b 3.
  ASSERT_EQ(load(r, dir, model_text("1 1 2", grade("Grade1", 0, "a 1 2 3\nADD_a 4\nb 5 6 7\nADD_b 8\n"))), 0);
  ASSERT_EQ(r.select_grade("Grade1"), 0);
  const auto* s = static_cast<sres::split_linear_section*>(r.GetOneItemImp(0));
  EXPECT_EQ(s->terms.at("a").position, 0);
  EXPECT_EQ(s->terms.at("b").position, 2);
  EXPECT_TRUE(s->terms.at("ADD_a").intercept);
  EXPECT_EQ(s->terms.at("ADD_a").position, 1);
  EXPECT_EQ(s->terms.at("ADD_b").position, 3);
  EXPECT_DOUBLE_EQ(r.get_term_first("ADD_b"), 8);
}

// With D = 2 and G = 1 a section needs 2 x 5 + 2 = 12 values, names included. Leaving out the 7
// gives 11 and appending a 9 gives 13. Wrong counts, unknown keys and empty blocks end with 1,
// lines of the wrong shape and a term name of 32 letters with 1290.
TEST(SplitLinearRes, BlocksOutsideTheFormatStopTheLoad) {
  struct tc {
    const char* what;
    std::string sections;
    int code;
  } cases[] = {
      {"eleven values", grade("Grade1", 0, "w1 0.5 1.5 1 2\nw2 0.25 2.5 3 4\nADD_b\n"), 1},
      {"thirteen values", grade("Grade1", 0, std::string(k_coefs_d2) + "9\n"), 1},
      {"unknown key", "Grade1:\nModel_0_Slope::\n1\n", 1},
      {"block without values", "Grade1:\nModel_0_Var::\n", 1},
      {"short key line", "Grade1:\nVar:\n1\n", 1290},
      {"line other than a grade", "Other:\n1\n", 1290},
      {"long term name", grade("Grade1", 0, std::string(32, 'w') + " 0.5 1.5 1 2\nw2 0.25 2.5 3 4\nADD_b 7\n"), 1290},
  };
  for (const auto& c : cases) {
    temp_folder dir;
    sres::split_linear_res r;
    // A valid Grade0 stands before each bad section, so an item count of 0 shows that sections
    // already read are dropped as well.
    EXPECT_EQ(load(r, dir, model_text("0.8 2 1", grade("Grade0", 0, k_coefs_d2) + c.sections)), c.code) << c.what;
    EXPECT_EQ(r.item_count(), 0) << c.what;
  }
}

TEST(SplitLinearRes, BinaryRoundTrip) {
  temp_folder dir;
  sres::split_linear_res r;
  ASSERT_EQ(load(r, dir, model_text("0.8 2 1", grade("Grade1", 0, k_coefs_d2) + grade("Grade2", 1, k_coefs_d2))), 0);
  ASSERT_EQ(r.SaveToBinaryFile(dir.file("sl.bin").c_str(), true, false), 0);
  sres::split_linear_res back;
  ASSERT_EQ(back.LoadFromBinaryFile(dir.file("sl.bin").c_str(), true), 0);
  ASSERT_EQ(back.item_count(), 2);
  EXPECT_EQ(back.get_dimension(), 2);
  ASSERT_EQ(back.select_grade("Grade2"), 0);
  const auto* s = static_cast<sres::split_linear_section*>(back.GetOneItemImp(1));
  std::vector<std::string> names;
  for (const auto& [n, t] : s->terms) names.push_back(n);
  // Iteration runs in name order, where capitals sort before small letters; the order of the file
  // survives in position, so w2 is still 1.
  EXPECT_EQ(names, (std::vector<std::string>{"ADD_b", "w1", "w2"}));
  EXPECT_EQ(s->terms.at("w2").position, 1);
  EXPECT_DOUBLE_EQ(back.get_term_coefs("w1")[0], 1);
  EXPECT_DOUBLE_EQ(back.get_term_first("ADD_b"), 7);
  EXPECT_EQ(back.get_term_coefs("ADD_b"), nullptr);
  EXPECT_DOUBLE_EQ(back.get_score_range()[1], 100);

  // Damage: a label of the wrong section, a body cut short, a file over the size limit.
  const std::string good = sres::test::read_file(dir.file("sl.bin"));
  std::string relabel = good;
  // The new label has the same eight characters' length, so all sizes and offsets stay right and
  // the section number alone is wrong.
  relabel.replace(relabel.find("Model_1_Var"), 8, "Model_0_");
  const std::string cut = good.substr(0, good.size() - 3);
  // Adding the whole limit to a file that is not empty puts it over the limit whatever the size of
  // the model.
  const std::string big = good + std::string(sres::k_split_linear_body_limit, '\0');
  for (const auto& bad : {relabel, cut, big}) {
    write_file(dir.file("bad.bin"), bad);
    sres::split_linear_res b;
    EXPECT_EQ(b.LoadFromBinaryFile(dir.file("bad.bin").c_str(), true), 1290);
    EXPECT_EQ(b.item_count(), 0);
  }
  write_file(dir.file("empty.bin"), "");
  // An empty file has its own code, apart from the 1290 of damaged ones. The cast is needed
  // because the unsigned constant has to be compared with a negative int.
  EXPECT_EQ(back.LoadFromBinaryFile(dir.file("empty.bin").c_str(), true), static_cast<int>(0x80000000u));

  sres::split_linear_res unset;  // no global line: nothing to save
  EXPECT_EQ(unset.SaveToBinaryFile(dir.file("x.bin").c_str(), true, false), 1);
}

TEST(SplitLinearRes, BinaryFormCountsItsSectionsWhateverTheHeadSaid) {
  // The text head says two sections; files of one and of three are saved and read back whole,
  // and a model read from the binary form saves the same bytes again.
  for (int n : {1, 3}) {
    temp_folder dir;
    std::string sections;
    for (int i = 0; i < n; ++i) sections += grade(("Grade" + std::to_string(i)).c_str(), i, k_coefs_d2);
    sres::split_linear_res r;
    ASSERT_EQ(load(r, dir, model_text("0.8 2 1", sections)), 0) << n;
    ASSERT_EQ(r.SaveToBinaryFile(dir.file("sl.bin").c_str(), true, false), 0) << n;
    sres::split_linear_res back;
    ASSERT_EQ(back.LoadFromBinaryFile(dir.file("sl.bin").c_str(), true), 0) << n;
    EXPECT_EQ(back.item_count(), n);
    ASSERT_EQ(back.SaveToBinaryFile(dir.file("again.bin").c_str(), true, false), 0) << n;
    EXPECT_EQ(sres::test::read_file(dir.file("again.bin")), sres::test::read_file(dir.file("sl.bin"))) << n;
  }
}

TEST(SplitLinearRes, SectionsWithoutTheirTermsAreRefusedAtTextLoad) {
  // The second row still has twelve values, so the count is right and the repeated w1 is what
  // refuses it.
  struct tc {
    const char* what;
    std::string sections;
  } cases[] = {
      {"no coefficient block", "Grade1:\nModel_0_Score_Range::\n0 100\nModel_0_Var::\n0.5\n"},
      {"a term name twice", grade("Grade1", 0, "w1 0.5 1.5 1 2\nw1 0.25 2.5 3 4\nADD_b 7\n")},
  };
  for (const auto& c : cases) {
    temp_folder dir;
    sres::split_linear_res r;
    EXPECT_EQ(load(r, dir, model_text("0.8 2 1", grade("Grade0", 0, k_coefs_d2) + c.sections)), 1290) << c.what;
    EXPECT_EQ(r.item_count(), 0) << c.what;
  }
}

TEST(SplitLinearRes, LineRecordForm) {
  sres::split_linear_res r;
  void* item = nullptr;
  // Numbers after the second column come back with three decimals, so 1.9996 is printed as 2.000.
  ASSERT_EQ(r.LoadOneItemFromText(&item, "name\t3\t-0.5\t2.0\t1.9996\t3.25"), 0);
  char text[128];
  ASSERT_EQ(r.ConvertOneItemToText(item, text, sizeof text), 0);
  EXPECT_STREQ(text, "name\t3\t-0.500\t2.000\t2.000\t3.250");
  std::free(item);  // the framework's item form
  // Reset so that the last check can show that neither refused line stored a pointer.
  item = nullptr;
  EXPECT_EQ(r.LoadOneItemFromText(&item, "alone"), 1292);
  EXPECT_EQ(r.LoadOneItemFromText(&item, "n\t1\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10"), 1290);
  EXPECT_EQ(item, nullptr);
}

// The framework's own line loader lets go of a line record it cannot use with std::free: the
// record must be of that form (run under ASan, a record made with new fails here).
class refusing_lines : public sres::split_linear_res {
 public:
  // A nonzero result refuses the record. The 7 is returned by the load unchanged, which shows
  // where the refusal came from.
  int AdjustItem(void*) override { return 7; }
  // The qualified name bypasses virtual dispatch, so the base class loader runs and not that of
  // split_linear_res.
  int load_lines(const char* path) { return sr_res_t::LoadFromTextFile(path, false); }
};

TEST(SplitLinearRes, LineRecordsRefusedByTheFrameworkAreFreedInTheirForm) {
  temp_folder dir;
  write_file(dir.file("lines.txt"), "[data]\nname\t3\t-0.5\t2.0\n");
  refusing_lines r;
  EXPECT_EQ(r.load_lines(dir.file("lines.txt").c_str()), 7);
  EXPECT_EQ(r.item_count(), 0);
}

}  // namespace
