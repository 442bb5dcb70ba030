// The HMM-set update by transforms: transform A (blocks, composition), transform B (update
// layout), the requantisation of the form-3 decoder model and the named-list variant.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/res/acoustic/testutil/acoustic_fixture.h"
#include "engine/res/models/matrix_res.h"
#include "tests/engine/res/testutil/res_files.h"

namespace hmm_update_test {

using acoustic_test::load_file;
using sres::hmm_res;
using sres::matrix_res;
using sres::test::temp_folder;

// A transform of B square blocks over 39 dimensions with a bias: cell(f, row, col) and bias(d).
struct transform_spec {
  std::vector<std::vector<float>> cells;
  std::vector<sres::matrix_block> blocks;
  std::vector<float> bias;
  sres::matrix_transform rec{};
  template <class Cell, class Bias>
  transform_spec(int block_count, Cell cell, Bias bias_of) {
    const int d = 39 / block_count;
    for (int f = 0; f < block_count; ++f) {
      std::vector<float> c(static_cast<std::size_t>(d * d));
      for (int r = 0; r < d; ++r)
        for (int k = 0; k < d; ++k) c[static_cast<std::size_t>(r * d + k)] = cell(f, r, k);
      cells.push_back(std::move(c));
    }
    for (auto& c : cells) blocks.push_back({d, c.data()});
    for (int i = 0; i < 39; ++i) bias.push_back(bias_of(i));
    rec.block_count = block_count;
    rec.block_size = d;
    rec.blocks = blocks.data();
    rec.bias = bias.data();
  }
  // The transformed mean: bias + sum over m of A(m, k) x old (per block), in double.
  std::vector<double> apply(const std::vector<double>& old) const {
    const int b = rec.block_count, d = 39 / b;
    std::vector<double> out(39);
    for (int f = 0; f < b; ++f)
      for (int k = 0; k < d; ++k) {
        double s = bias[static_cast<std::size_t>(f * d + k)];
        for (int m = 0; m < d; ++m) s += double{cells[f][static_cast<std::size_t>(m * d + k)]} * old[f * d + m];
        out[static_cast<std::size_t>(f * d + k)] = s;
      }
    return out;
  }
};

void add(matrix_res& m, transform_spec& t, const char* name) {
  const char* names[] = {name};
  ASSERT_EQ(m.AddMatrix(&t.rec, names, 1), 0);
}

// The transform for every HMM of a set (derived sets name their models "ah-ah+ah", "sil", ...).
void add_all(matrix_res& m, transform_spec& t, hmm_res& r) {
  std::vector<const char*> names;
  const sres::hmm_set_head* set = r.GetHMMSet();
  for (std::uint32_t h = 0; h < set->hmm_count; ++h) names.push_back(set->hmms[h]->name);
  ASSERT_EQ(m.AddMatrix(&t.rec, names.data(), static_cast<int>(names.size())), 0);
}

// The update takes the provider's interface.
void* provider(matrix_res& m) { return static_cast<sres::matrix_res_i*>(&m); }

std::vector<double> mean_of(const sres::hmm_mix* mx) { return std::vector<double>(mx->mean, mx->mean + 39); }

// A text set of 39 dimensions (packed 40): HMMs sil and t, one state each, one mixture; form 0
// written out, form 2 through macros.
std::string set_text(int form) {
  auto vec = [](int seed, bool var) {
    std::string s;
    for (int d = 0; d < 39; ++d) s += " " + std::to_string(var ? 0.5 + 0.01 * d : 0.1 * ((seed * 7 + d * 3) % 11 - 5));
    return s;
  };
  auto state = [&](int seed) {
    return "<NUMMIXES> 1\n<MIXTURE> 1 1.0\n<MEAN> 39\n" + vec(seed, false) + "\n<VARIANCE> 39\n" + vec(seed, true) +
           "\n<GCONST> 3.0\n";
  };
  std::string s = "Norvane Resource File\n[head]\nname = h\nres_type_ex = " + std::to_string(form + 1) +
                  "\ndata_size = 2\npacked_vector_size = 40\nvector_size = 39\n[data]\n~o\n<VECSIZE> 39<NULLD>\n";
  const std::string transp = "<TRANSP> 3\n 0 1 0\n 0 0.5 0.5\n 0 0 0\n";
  if (form == 0) {
    for (const char* name : {"sil", "t"})
      s += std::string("~h \"") + name + "\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n" + state(name[0] == 's' ? 1 : 2) +
           transp + "<ENDHMM>\n";
    return s;
  }
  s += "~t \"T\"\n" + transp + "~s \"S1\"\n" + state(1) + "~s \"S2\"\n" + state(2);
  for (const char* name : {"sil", "t"})
    s += std::string("~h \"") + name + "\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n~s \"S" + (name[0] == 's' ? "1" : "2") +
         "\"\n~t \"T\"\n<ENDHMM>\n";
  return s;
}

int load_set(hmm_res& r, const std::string& path, int form) {
  const std::string text = set_text(form);
  return load_file(r, path, acoustic_test::bytes(text.begin(), text.end()), sres::res_mode_text);
}

void expect_near_all(const std::vector<double>& want, const sres::hmm_mix* mx, double tol) {
  for (int d = 0; d < 39; ++d) EXPECT_NEAR(mx->mean[d], want[static_cast<std::size_t>(d)], tol) << "dimension " << d;
}

TEST(HmmUpdateTransformA, BlocksAndComposition) {
  temp_folder dir;
  hmm_res r;
  ASSERT_EQ(load_set(r, dir.file("set.txt"), 0), 0);
  const std::vector<double> sil0 = mean_of(r.GetSilHMM()->states[0]->mixes[0]);
  const std::vector<double> t0 = mean_of(r.GetHMMByName("t")->states[0]->mixes[0]);
  // Three independent 13 x 13 blocks (each its own values), then a second transform on the result.
  transform_spec three(3, [](int f, int row, int col) { return 0.01f * static_cast<float>((f + 1) * (row * 13 + col) % 17) + (row == col ? 0.5f : 0.0f); },
                       [](int d) { return 0.1f * static_cast<float>(d % 5); });
  transform_spec one(1, [](int, int row, int col) { return row == col ? 2.0f : (row == col + 1 ? 0.25f : 0.0f); },
                     [](int d) { return d == 38 ? 1.0f : 0.0f; });
  matrix_res m;
  m.initialise(39);
  add(m, three, "sil");
  add(m, one, "sil");
  ASSERT_TRUE(r.Updata_HMMSet(provider(m), false, nullptr));
  expect_near_all(one.apply(three.apply(sil0)), r.GetSilHMM()->states[0]->mixes[0], 1e-4);
  expect_near_all(t0, r.GetHMMByName("t")->states[0]->mixes[0], 0.0);  // no transforms: unchanged
  EXPECT_EQ(r.GetSilHMM()->states[0]->mixes[0]->mean[39], 0.0f);         // the padding stays 0
}

TEST(HmmUpdateTransformB, SingleBlockMatchesTransformA) {
  transform_spec full(1, [](int, int row, int col) { return (row == col ? 0.9f : 0.0f) + 0.003f * static_cast<float>((row * 5 + col * 3) % 7); },
                      [](int d) { return 0.05f * static_cast<float>(d % 3); });
  temp_folder dir;
  hmm_res a, b;
  ASSERT_EQ(load_set(a, dir.file("a.txt"), 0), 0);
  ASSERT_EQ(load_set(b, dir.file("b.txt"), 2), 0);
  const std::vector<double> sil0 = mean_of(a.GetSilHMM()->states[0]->mixes[0]);
  matrix_res m;
  m.initialise(39);
  add(m, full, "sil");
  add(m, full, "t");
  ASSERT_TRUE(a.Updata_HMMSet(provider(m), false, nullptr));
  ASSERT_TRUE(b.Updata_HMMSet(provider(m), false, nullptr));  // form 2: the update layout
  EXPECT_FALSE(m.padded());                          // the provider's layout is back
  expect_near_all(full.apply(sil0), b.GetSilHMM()->states[0]->mixes[0], 1e-5);
  for (int d = 0; d < 39; ++d)
    EXPECT_NEAR(a.GetSilHMM()->states[0]->mixes[0]->mean[d], b.GetSilHMM()->states[0]->mixes[0]->mean[d], 1e-5);
}

TEST(HmmUpdateVariants, NamedListsAndRefusals) {
  transform_spec shift(1, [](int, int row, int col) { return row == col ? 1.0f : 0.0f; }, [](int) { return 1.0f; });
  matrix_res m;
  m.initialise(39);
  add(m, shift, "sil");
  add(m, shift, "t");
  temp_folder dir;
  struct variant_case {
    bool exclude;
    std::vector<std::string> names;
    bool sil_moves, t_moves;
  };
  const variant_case cases[] = {
      {false, {}, false, false},
      {false, {"t"}, false, true},
      {true, {"t"}, true, false},
      {true, {}, true, true},
  };
  for (const variant_case& c : cases) {
    hmm_res r;
    ASSERT_EQ(load_set(r, dir.file("set.txt"), 2), 0);
    const float sil = r.GetSilHMM()->states[0]->mixes[0]->mean[0];
    const float t = r.GetHMMByName("t")->states[0]->mixes[0]->mean[0];
    ASSERT_TRUE(r.Updata_HMMSet(provider(m), c.exclude, c.names));
    EXPECT_FLOAT_EQ(r.GetSilHMM()->states[0]->mixes[0]->mean[0], c.sil_moves ? sil + 1.0f : sil);
    EXPECT_FLOAT_EQ(r.GetHMMByName("t")->states[0]->mixes[0]->mean[0], c.t_moves ? t + 1.0f : t);
  }
  hmm_res r;
  ASSERT_EQ(load_set(r, dir.file("set.txt"), 2), 0);
  EXPECT_FALSE(r.Updata_HMMSet(nullptr, false, nullptr));
  EXPECT_FALSE(r.Updata_HMMSet(nullptr, true, std::vector<std::string>{}));
  // A packed vector size other than 40 refuses the update of forms 2 to 4 and changes nothing.
  const std::string narrow_text =
      "Norvane Resource File\n[head]\nname = h\nres_type_ex = 3\ndata_size = 1\npacked_vector_size = 4\n"
      "vector_size = 3\n[data]\n~t \"T\"\n<TRANSP> 3\n 0 1 0\n 0 0.5 0.5\n 0 0 0\n~h \"sil\"\n<BEGINHMM>\n"
      "<NUMSTATES> 3\n<STATE> 2\n<NUMMIXES> 1\n<MIXTURE> 1 1\n<MEAN> 3\n 1 2 3\n<VARIANCE> 3\n 1 1 1\n<GCONST> 1\n"
      "~t \"T\"\n<ENDHMM>\n";
  hmm_res narrow;
  ASSERT_EQ(load_file(narrow, dir.file("narrow.txt"), acoustic_test::bytes(narrow_text.begin(), narrow_text.end()),
                      sres::res_mode_text),
            0);
  EXPECT_FALSE(narrow.Updata_HMMSet(provider(m), false, nullptr));
  EXPECT_EQ(narrow.GetSilHMM()->states[0]->mixes[0]->mean[0], 1.0f);
}

// ---- the form-3 decoder model ----

// The small model with a "speech" phone (state 13) beside the others.
std::string speech_desc() {
  std::string s = "dims 39\nphone ah 0 0.5 1 0.6 2 0.7\nphone k 3 0.5 4 0.6 5 0.7\nphone sil 6 0.9 7 0.8 8 0.7\n"
                  "phone speech 13 0.5\nphone t 9 0.4\ntri k ah t 10 11 12\n";
  for (int id = 0; id < 12; ++id) s += "state " + std::to_string(id) + " " + acoustic_test::gauss(39, id) + "\n";
  s += "state 12 " + acoustic_test::gauss(39, 12, 0.25) + " " + acoustic_test::gauss(39, 13, 0.75) + "\n";
  return s + "state 13 " + acoustic_test::gauss(39, 20) + "\n";
}

const trvd::AcGauss& first_gauss_of(hmm_res& r, const char* hmm) {
  const trvd::AcModel* m = r.GetACHMMSet();
  const sres::hmm_def* h = r.GetHMMByName(hmm);
  const trvd::AcState& st = m->state[h->states[0]->id];
  return m->gauss[st.first_gauss];
}

TEST(HmmUpdateRequantise, FirstUpdateFixesScalesFromTheLargestMean) {
  // Dimension 0 of every new mean is the bias 0.5 (its column is 0); the rest keep their values.
  transform_spec fix0(1, [](int, int row, int col) { return row == col && col != 0 ? 1.0f : 0.0f; },
                      [](int d) { return d == 0 ? 0.5f : 0.0f; });
  temp_folder dir;
  hmm_res r;
  ASSERT_EQ(load_file(r, dir.file("m.res"), acoustic_test::form3_file(speech_desc())), 0);
  matrix_res m;
  m.initialise(39);
  add_all(m, fix0, r);
  const std::int16_t speech_q = first_gauss_of(r, "speech").mean[0];
  ASSERT_TRUE(r.Updata_HMMSet(provider(m), true, nullptr));
  // SA = 1 / (4 x 0.5) = 0.5: k = 17, shift 16, mantissa 32768; then SA x 16384 and 64 / SA.
  const trvd::AcModel* model = r.GetACHMMSet();
  EXPECT_EQ(model->scale_shift[0], 16);
  EXPECT_EQ(model->scale_mantissa[0], 32768);
  ASSERT_NE(r.GetDimVectorA(), nullptr);
  EXPECT_EQ(r.GetDimVectorA()[0], 8192.0f);
  EXPECT_EQ(r.GetDimVectorB()[0], 128.0f);
  EXPECT_EQ(r.GetDimVectorA()[39], 0.0f);
  std::vector<float> scale(40, 0.0f);
  r.GetFeatureScale(scale.data());
  EXPECT_EQ(scale[0], 0.5f);
  // Requantised means: 0.5 x 8192; "speech" is transformed in the set but not requantised.
  EXPECT_EQ(first_gauss_of(r, "sil").mean[0], 4096);
  EXPECT_EQ(r.GetHMMByName("speech")->states[0]->mixes[0]->mean[0], 0.5f);
  EXPECT_EQ(first_gauss_of(r, "speech").mean[0], speech_q);
}

TEST(HmmUpdateRequantise, DerivedMeansFollowTheTransform) {
  transform_spec mix(1, [](int, int row, int col) { return (row == col ? 0.8f : 0.0f) + (row == (col + 1) % 39 ? 0.15f : 0.0f); },
                     [](int d) { return 0.02f * static_cast<float>(d % 4); });
  temp_folder dir;
  hmm_res r;
  ASSERT_EQ(load_file(r, dir.file("m.res"), acoustic_test::form3_file(acoustic_test::small_desc())), 0);
  matrix_res m;
  m.initialise(39);
  add_all(m, mix, r);
  std::vector<std::vector<double>> before;
  const sres::hmm_set_head* set = r.GetHMMSet();
  for (std::uint32_t h = 0; h < set->hmm_count; ++h) before.push_back(mean_of(set->hmms[h]->states[0]->mixes[0]));
  ASSERT_TRUE(r.Updata_HMMSet(provider(m), true, nullptr));
  // The set derived again from the requantised model: A mu + b within the quantisation error (half
  // a step of the mean, and the rounding of the scale's mantissa, at least 16384, in the value).
  ASSERT_EQ(r.LoadACModel2HMMSet(), 0);
  set = r.GetHMMSet();
  std::vector<float> scale(40, 0.0f);
  r.GetFeatureScale(scale.data());
  for (std::uint32_t h = 0; h < set->hmm_count; ++h) {
    const std::vector<double> want = mix.apply(before[h]);
    for (int d = 0; d < 39; ++d)
      EXPECT_NEAR(set->hmms[h]->states[0]->mixes[0]->mean[d], want[static_cast<std::size_t>(d)],
                  0.5 / (16384.0 * scale[static_cast<std::size_t>(d)]) +
                      std::fabs(want[static_cast<std::size_t>(d)]) * 0.5 / 16384.0 + 1e-6)
          << set->hmms[h]->name << " dimension " << d;
  }
  // A second update of the same model only requantises: the means stay.
  const float kept = set->hmms[0]->states[0]->mixes[0]->mean[3];
  ASSERT_TRUE(r.Updata_HMMSet(provider(m), true, nullptr));
  EXPECT_EQ(set->hmms[0]->states[0]->mixes[0]->mean[3], kept);
}

}  // namespace hmm_update_test
