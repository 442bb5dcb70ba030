// The regression-class tree (classes, splits, ties, statistics) and the four-float kernels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/res/acoustic/regression_tree.h"
#include "tests/engine/res/acoustic/testutil/acoustic_fixture.h"
#include "engine/res/acoustic/vec_kernels.h"
#include "tests/engine/res/testutil/res_files.h"

namespace regression_tree_test {

using acoustic_test::load_file;
using sres::hmm_res;
using sres::test::temp_folder;

// Each test writes a small text resource with hmm_of and load_set, loads it into an hmm_res and
// reads results straight from its records. Split tests then supply occupancies, build the tree and
// compare class numbers; statistics come from occupancy times mixture weight, so the occupancies
// must be set before the build. The kernel tests need no resource: they run each kernel and its
// scalar twin on the same floats and compare the outputs.
struct point {
  float x, y;
};

// One HMM with one state whose mixtures sit at the given points (third dimension 0).
std::string hmm_of(const std::string& name, const std::vector<point>& mixes) {
  // Three states count the entry and exit, so state 2 is the only one with mixtures and is reached
  // as states[0] later.
  std::string s = "~h \"" + name + "\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n<NUMMIXES> " + std::to_string(mixes.size()) + "\n";
  // Mixture numbers in the text start at 1 while mixes[] starts at 0. All weights are equal, so
  // ten points give 0.100000 each.
  for (std::size_t m = 0; m < mixes.size(); ++m)
    s += "<MIXTURE> " + std::to_string(m + 1) + " " + std::to_string(1.0 / static_cast<double>(mixes.size())) +
         "\n<MEAN> 3\n " + std::to_string(mixes[m].x) + " " + std::to_string(mixes[m].y) +
         " 0\n<VARIANCE> 3\n 1 1 1\n<GCONST> 1\n";
  return s + "<TRANSP> 3\n 0 1 0\n 0 0.5 0.5\n 0 0 0\n<ENDHMM>\n";
}

// The count must equal the number of ~h blocks in hmms, because it is written as data_size. The
// file at path is overwritten by each call, and the loader's result code is returned unchanged.
int load_set(hmm_res& r, const std::string& path, const std::string& hmms, int count) {
  const std::string text = "Norvane Resource File\n[head]\nname = h\nres_type_ex = 1\ndata_size = " + std::to_string(count) +
                           "\npacked_vector_size = 4\nvector_size = 3\n[data]\n~o\n<VECSIZE> 3<NULLD>\n" + hmms;
  return load_file(r, path, acoustic_test::bytes(text.begin(), text.end()), sres::res_mode_text);
}

// Occupancy records as the adaptation side hands them in.
class occupancies : public sres::state_occupancy_i {
 public:
  // Builds one 56-byte record: name at 0, a 32-bit count at 36, the occupancy as a double at 48.
  // The name is copied without its terminator, so it has to be shorter than 36 bytes for the zero
  // fill to end it.
  void add(const char* name, double occ) {
    std::vector<unsigned char> rec(56, 0);
    std::memcpy(rec.data(), name, std::strlen(name));
    const std::int32_t n = 7;
    std::memcpy(rec.data() + 36, &n, 4);
    std::memcpy(rec.data() + 48, &occ, 8);
    records_.push_back(std::move(rec));
    // The header carries the record count as 16 bits at offset 8, so it is refreshed after every
    // push.
    const auto count = static_cast<std::uint16_t>(records_.size());
    std::memcpy(head_ + 8, &count, 2);
  }
  const void* header() override { return head_; }
  // The pointer stays good while further records are added: when the outer vector grows, the inner
  // vectors are moved and keep their buffers.
  const void* record(int i) override { return records_[static_cast<std::size_t>(i)].data(); }

 private:
  unsigned char head_[16] = {};
  std::vector<std::vector<unsigned char>> records_;
};

std::vector<point> row(int n, float x, float y) { return std::vector<point>(static_cast<std::size_t>(n), point{x, y}); }

std::vector<point> join(std::vector<point> a, const std::vector<point>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Expects a loaded HMM name and a mixture index within its first emitting state.
int class_of(hmm_res& r, const char* hmm, int mix) { return r.GetHMMByName(hmm)->states[0]->mixes[mix]->reg_class; }

TEST(RegressionTree, ClassesAndSplits) {
  struct tree_case {
    const char* what;
    std::vector<point> speech;
    const char* non_speech;
    int classes;
    std::vector<int> want;  // class of each speech mixture
  };
  // With vector size 3 the limit is 3 x 3 = 9 members, so these ten are the smallest group that
  // splits.
  const std::vector<point> ten = join(row(5, 2, 2), row(5, -2, -2));
  // Node 1 is the root and its children are 2 and 3. With "sil" given, the first split puts
  // silence in 2 and speech in 3; that uses up the two classes, so all ten speech mixtures stay in
  // 3 although they could split. In the last case (0, 0) is equally far from (2, 2) and (-2, -2)
  // and lands in 3.
  const tree_case cases[] = {
      {"one class: the root", ten, nullptr, 1, std::vector<int>(10, 1)},
      {"non-speech and two classes", ten, "sil", 2, std::vector<int>(10, 3)},
      {"3 x dim members are not split", join(row(5, 2, 2), row(4, -2, -2)), nullptr, 2, std::vector<int>(9, 1)},
      {"one more member splits", ten, nullptr, 2, {2, 2, 2, 2, 2, 3, 3, 3, 3, 3}},
      {"equal distance goes to the minus side", join(ten, {point{0, 0}}), nullptr, 2,
       {2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3}},
  };
  temp_folder dir;
  for (const tree_case& c : cases) {
    SCOPED_TRACE(c.what);
    hmm_res r;
    const std::string quiet = c.non_speech ? hmm_of("sil", row(2, 9, 9)) : std::string();
    ASSERT_EQ(load_set(r, dir.file("set.txt"), quiet + hmm_of("t", c.speech), c.non_speech ? 2 : 1), 0);
    occupancies occ;
    // This record is passed even when the set has no "sil", so a name without a matching HMM must
    // not make the call fail.
    occ.add("sil", 4.0);
    occ.add("t", 10.0);
    ASSERT_EQ(r.SetStateOccupancy(&occ), 0);
    EXPECT_FLOAT_EQ(r.GetHMMByName("t")->states[0]->occupancy, 10.0f);
    EXPECT_EQ(r.GetHMMByName("t")->states[0]->occupancy_n, 7);
    sres::reg_tree_params p{c.classes, c.non_speech};
    ASSERT_EQ(r.BuildRegressionTree(&p), 0);
    const auto* root = static_cast<const sres::reg_node*>(r.GetHMMSet()->reg_tree);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->cluster->class_index, 1);
    for (std::size_t m = 0; m < c.want.size(); ++m) EXPECT_EQ(class_of(r, "t", static_cast<int>(m)), c.want[m]) << m;
    if (c.non_speech) {
      EXPECT_EQ(root->left->cluster->class_index, 2);
      EXPECT_EQ(root->right->cluster->class_index, 3);
      EXPECT_EQ(root->right->left, nullptr);
      EXPECT_EQ(class_of(r, "sil", 0), 2);
    }
    // Statistics: occupancy x weight, sums of x.
    const auto* s = static_cast<const sres::gauss_stats*>(r.GetHMMByName("t")->states[0]->mixes[0]->stats);
    ASSERT_NE(s, nullptr);
    // For nine mixtures the written weight is 0.111111, giving 1.11111 against 1.1111111, which is
    // inside the tolerance.
    EXPECT_NEAR(s->occupancy, 10.0 / static_cast<double>(c.speech.size()), 1e-5);  // weights written with 6 digits
    EXPECT_FLOAT_EQ(s->sum_x[0], s->occupancy * c.speech[0].x);
    // The tree and the statistics are released separately, and each call clears its own pointer.
    // Neither root nor s may be read once its owner call has run.
    ASSERT_EQ(r.FreeRegressionTree(), 0);
    EXPECT_EQ(r.GetHMMSet()->reg_tree, nullptr);
    ASSERT_EQ(r.FreeMixtureStats(), 0);
    EXPECT_EQ(r.GetHMMByName("t")->states[0]->mixes[0]->stats, nullptr);
  }
}

TEST(RegressionTree, ClustersWithoutStatisticsStayWhole) {
  temp_folder dir;
  hmm_res r;
  // Twelve members exceed the limit of nine and eight classes are allowed, so only the absence of
  // statistics can keep the root whole.
  ASSERT_EQ(load_set(r, dir.file("set.txt"), hmm_of("t", join(row(6, 2, 2), row(6, -2, -2))), 1), 0);
  sres::reg_tree_params p{8, nullptr};
  ASSERT_EQ(r.BuildRegressionTree(&p), 0);  // no occupancies: no statistics
  const auto* root = static_cast<const sres::reg_node*>(r.GetHMMSet()->reg_tree);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->left, nullptr);
  EXPECT_EQ(root->cluster->occupancy, 0.0f);
  // A mean computed as sum over occupancy would be 0/0 here, so this guards against NaN in an
  // empty cluster.
  EXPECT_TRUE(std::isfinite(root->cluster->mean[0]));
  EXPECT_EQ(class_of(r, "t", 11), 1);
  // The tree and statistics go with the set (a clone carries neither).
  sres::hmm_set_head* copy = r.CloneHMMSet();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->reg_tree, nullptr);
  sres::free_hmm_image(copy);
}

// ---- kernels ----

struct aligned40 {
  // Forty floats make ten groups of four, and the 16-byte alignment starts each group on a vector
  // boundary.
  alignas(16) float v[40];
};

TEST(VectorKernels, MatchTheScalarReferenceBitForBit) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> u(-3.0f, 3.0f);
  aligned40 x, y, a, b;
  for (int round = 0; round < 50; ++round) {
    for (int k = 0; k < 40; ++k) {
      x.v[k] = u(gen);
      y.v[k] = u(gen);
    }
    // One bound per lane: element k uses entry k % 4.
    const float hi[4] = {1.5f, 2.0f, 0.5f, 3.0f}, lo[4] = {-1.0f, -0.5f, -2.0f, 0.0f};
    sres::vec_kernels::ClampProduct(x.v, y.v, hi, lo, a.v);
    sres::vec_kernels::scalar::ClampProduct(x.v, y.v, hi, lo, b.v);
    EXPECT_EQ(std::memcmp(a.v, b.v, sizeof a.v), 0);
    // Element 6 is in lane 2, so a product of 4 becomes 0.5 and one of -5 becomes -2.
    EXPECT_EQ(a.v[6], std::max(std::min(x.v[6] * y.v[6], hi[2]), lo[2]));
    sres::vec_kernels::SqrtMinProduct(y.v, x.v, hi, lo, a.v);
    // From here y holds magnitudes, also for the dot product and the scaled sums below, until the
    // next round draws it again.
    for (int k = 0; k < 40; ++k) y.v[k] = std::fabs(y.v[k]);
    sres::vec_kernels::SqrtMinProduct(y.v, x.v, hi, hi, a.v);
    sres::vec_kernels::scalar::SqrtMinProduct(y.v, x.v, hi, hi, b.v);
    EXPECT_EQ(std::memcmp(a.v, b.v, sizeof a.v), 0);
    const float dot = sres::vec_kernels::DotProduct40(x.v, y.v);
    const float ref = sres::vec_kernels::scalar::DotProduct40(x.v, y.v);
    EXPECT_EQ(std::memcmp(&dot, &ref, 4), 0);
    // A length of 37 is nine groups of four plus one, so the leftover element is covered as well.
    std::vector<float> s(y.v, y.v + 37), t(y.v, y.v + 37);
    sres::vec_kernels::AddScaled(37, s.data(), x.v, 0.5f);
    sres::vec_kernels::scalar::AddScaled(37, t.data(), x.v, 0.5f);
    EXPECT_EQ(s, t);
    sres::vec_kernels::CopyFloats(37, x.v, s.data());
    EXPECT_EQ(s, std::vector<float>(x.v, x.v + 37));
  }
}

TEST(VectorKernels, DotProductAddsLanesOneZeroTwoThree) {
  // Lane sums 1e8, 1, -1e8, 1: (1 + 1e8) loses the 1, then -1e8 and +1 give 1. Any other order
  // of the first three gives 0 or 2.
  aligned40 x{}, y{};
  x.v[0] = 1e8f;
  x.v[1] = 1.0f;
  x.v[2] = -1e8f;
  x.v[3] = 1.0f;
  for (float& v : y.v) v = 1.0f;
  // Floats near 1e8 are 8 apart, which is why adding 1 there changes nothing. The other 36
  // products are zero and leave the lane sums alone.
  EXPECT_EQ(sres::vec_kernels::DotProduct40(x.v, y.v), 1.0f);
  EXPECT_EQ(sres::vec_kernels::scalar::DotProduct40(x.v, y.v), 1.0f);
}

}  // namespace regression_tree_test
