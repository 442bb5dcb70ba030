/*
 * Feeds SVM model text, single support vector lines, a headed file and damaged binary files to
 * svm_res and checks what it keeps. Text passed to load_from_text_content has no head: "key =
 * value" lines fill the parameters, and the remaining lines become support vectors. The dimension
 * must be known before the first vector, here through the feature names or the head. Calls on one
 * object add up, which the round trip uses to build its model in two steps.
 */
#include "engine/res/models/svm_res.h"

#include <gtest/gtest.h>

#include "tests/engine/res/testutil/res_files.h"

namespace {

using sres::test::temp_folder;
using sres::test::write_file;

// The cast is unchecked and relies on the items of an svm_res being svm_vector; the tests assert
// the item count before they index.
const sres::svm_vector* vec(sres::svm_res& r, int i) { return static_cast<const sres::svm_vector*>(r.GetOneItemImp(i)); }

TEST(SvmRes, ModelTextKeysAndSupportVectors) {
  sres::svm_res r;
  ASSERT_EQ(r.load_from_text_content("threshold = 0.5\nparameter_list = 0 0.5 1 2 3\n"
                                     "ftrname = 1:f0 2:f1 3:f2 4:f3\nmax = 1:1 2:2 3:3 4:4\n"
                                     "probA = 1:0.1 2:0.2\nnr_class = 2\n"
                                     "0.25 1:0.5 2:-1 3:2 0.75\n"),
            0);
  EXPECT_EQ(r.get_dim_count(), 4);  // raised by the feature names
  // The five listed values land at indexes 1 to 5, while index 0 reads 4. A list in the head fills
  // from index 0 instead, as the test of the head parameters shows.
  const double params[] = {4.0, 0, 0.5, 1, 2, 3};
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(r.get_parameter(i), params[i]) << i;
  // An index past the six parameters returns the code 1294 as an ordinary double.
  EXPECT_DOUBLE_EQ(r.get_parameter(6), 1294.0);
  EXPECT_DOUBLE_EQ(r.get_threshold(), 0.5);
  EXPECT_EQ(r.get_ftrname(), (std::vector<std::string>{"f0", "f1", "f2", "f3"}));
  EXPECT_DOUBLE_EQ(r.get_max()[3], 4);
  EXPECT_DOUBLE_EQ(r.get_probA()[1], 0.2);
  EXPECT_EQ(r.get_nr_class(), 2);
  EXPECT_EQ(r.get_support_vector(), 1);
  ASSERT_EQ(r.item_count(), 1);
  EXPECT_STREQ(vec(r, 0)->name, "1");
  EXPECT_DOUBLE_EQ(vec(r, 0)->coef, 0.25);
  // A value without an index takes the next place, so 0.75 becomes the fourth and is printed below
  // as 4:0.75.
  EXPECT_EQ(vec(r, 0)->values, (std::vector<float>{0.5f, -1.0f, 2.0f, 0.75f}));  // 0.75 without its index

  char text[256];
  ASSERT_EQ(r.ConvertOneItemToText(vec(r, 0), text, sizeof text), 0);
  EXPECT_STREQ(text, "0.250000000000000000 1:0.50000000 2:-1.00000000 3:2.00000000 4:0.75000000");
}

TEST(SvmRes, SupportVectorLinesAndTheRunningNumber) {
  sres::svm_res r;
  ASSERT_EQ(r.load_from_text_content("ftrname = 1:a 2:b 3:c\n"), 0);
  void* item = nullptr;
  EXPECT_EQ(r.LoadOneItemFromText(&item, "0.25 1:0.5 2:-1"), 1290);  // two values for three dimensions
  EXPECT_EQ(item, nullptr);
  ASSERT_EQ(r.LoadOneItemFromText(&item, "0.25 1:0.5 2:-1 3:2"), 0);
  auto* v = static_cast<sres::svm_vector*>(item);
  EXPECT_STREQ(v->name, "2");  // the refused line still took number 1
  EXPECT_EQ(v->values, (std::vector<float>{0.5f, -1.0f, 2.0f}));
  // An item loaded directly belongs to the caller. It is released with delete, unlike the line
  // records of split_linear_res, which need std::free.
  delete v;
}

// Lines that cannot be understood give 1296, known keys with unusable values 1290. A bare value is
// refused for max, though a support vector line accepts one. The long feature name has 33
// characters.
TEST(SvmRes, ModelTextsOutsideTheFormat) {
  const struct {
    const char* what;
    const char* text;
    int code;
  } cases[] = {
      {"support vector before the dimension", "0.25 1:0.5 2:-1 3:2\n", 1296},
      {"three parts", "a = b = c\n", 1296},
      {"unknown key", "colour = 1:2\n", 1296},
      {"token of three pieces", "max = 1:2:3\n", 1296},
      {"seventh class value", "probA = 1:1 2:1 3:1 4:1 5:1 6:1 7:1\n", 1290},
      {"value without its index", "max = 2\n", 1290},
      {"long feature name", "ftrname = 1:abcdefghijklmnopqrstuvwxyz0123456\n", 1290},
  };
  for (const auto& c : cases) {
    sres::svm_res r;
    EXPECT_EQ(r.load_from_text_content(c.text), c.code) << c.what;
  }
}

// The body's list of nines would make index 2 read 9 if it were applied; the head's 0.1 stays.
// support_vector goes the other way: the head says 0 and the two vector lines raise it to 2.
TEST(SvmRes, HeadParametersWinOverTheModelText) {
  temp_folder dir;
  write_file(dir.file("svm.txt"),
             "[head]\nname = svm\nres_type_id = 10\nparameter_list = 2 0 0.1 0 0 0\ndim_count = 2\n"
             "train_sample_amount = 40\nsupport_vector = 0\nthreshold = 0.25\n[data]\n"
             "parameter_list = 9 9 9 9 9\n1.5 1:1 2:2\n-1.5 1:3 2:4\n");
  sres::svm_res r;
  ASSERT_EQ(r.LoadFromTextFile(dir.file("svm.txt").c_str(), true), 0);
  EXPECT_DOUBLE_EQ(r.get_parameter(0), 2);
  EXPECT_DOUBLE_EQ(r.get_parameter(2), 0.1);
  EXPECT_EQ(r.get_train_sample_amount(), 40);
  EXPECT_DOUBLE_EQ(r.get_threshold(), 0.25);
  EXPECT_EQ(r.get_support_vector(), 2);
}

TEST(SvmRes, BinaryRoundTripAndDamage) {
  temp_folder dir;
  sres::svm_res r;
  ASSERT_EQ(r.load_from_text_content("nr_class = 3\nftrname = 1:f0 2:f1\nmin = 1:-1 2:-2\nmax = 1:1 2:2\n"
                                     "nr_support_vector = 1:4 2:5\nmulticn_threshold = 1:1\n"),
            1296);  // an unknown key ends the text; what was read stays
  ASSERT_EQ(r.load_from_text_content("probB = 1:0.5\n1.5 1:1 2:2\n-1.5 1:3 2:4\n"), 0);
  ASSERT_EQ(r.SaveToBinaryFile(dir.file("svm.bin").c_str(), true, false), 0);
  // One record is 4 + 8 + 8 + 32 = 52 bytes, so two make 104. That fits in one byte, which is why
  // comparing a single byte of data_size is enough here; a larger model would need the whole
  // field.
  const std::size_t record = 4 + 8 + 2 * 4 + 32;
  EXPECT_EQ(r.head()->record()[sres::head_off::data_size], 2 * record);

  sres::svm_res back;
  ASSERT_EQ(back.LoadFromBinaryFile(dir.file("svm.bin").c_str(), true), 0);
  EXPECT_EQ(back.get_dim_count(), 2);
  EXPECT_EQ(back.get_ftrname(), (std::vector<std::string>{"f0", "f1"}));
  EXPECT_EQ(back.get_min(), (std::vector<double>{-1, -2}));
  EXPECT_EQ(back.get_nr_support_vector()[1], 5);
  EXPECT_DOUBLE_EQ(back.get_probB()[0], 0.5);
  EXPECT_EQ(back.get_nr_class(), 3);
  ASSERT_EQ(back.item_count(), 2);
  EXPECT_STREQ(vec(back, 1)->name, "2");
  EXPECT_DOUBLE_EQ(vec(back, 1)->coef, -1.5);
  EXPECT_EQ(vec(back, 1)->values, (std::vector<float>{3, 4}));

  const std::string good = sres::test::read_file(dir.file("svm.bin"));
  // Five bytes are less than one record of 52, so the first record stays whole and the load still
  // returns 0.
  write_file(dir.file("cut.bin"), good.substr(0, good.size() - 5));  // last record cut: dropped
  ASSERT_EQ(back.LoadFromBinaryFile(dir.file("cut.bin").c_str(), true), 0);
  EXPECT_EQ(back.item_count(), 1);

  std::string wide = good;  // the head claims more dimensions than the file holds
  wide[sres::svm_off::dim_count] = 100;
  write_file(dir.file("wide.bin"), wide);
  EXPECT_EQ(back.LoadFromBinaryFile(dir.file("wide.bin").c_str(), true), 1290);
  // back held one item from the cut file, so 0 shows that a refused load also clears earlier
  // contents.
  EXPECT_EQ(back.item_count(), 0);

  std::string narrow = good;  // records then hold more values than dim_count
  // The records were written for two values each, so a dimension of 1 no longer agrees with their
  // size.
  narrow[sres::svm_off::dim_count] = 1;
  write_file(dir.file("narrow.bin"), narrow);
  EXPECT_EQ(back.LoadFromBinaryFile(dir.file("narrow.bin").c_str(), true), 1290);
}

}  // namespace
