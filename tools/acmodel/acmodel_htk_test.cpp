// The HTK text form of a converted model: pocketsphinx-testdata's an4_ci_cont written by
// `acmodel.py --htk-text` (shared states and matrices), read by the macro reader, written back as
// plain text and as a binary resource, and read again.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/res/acoustic/hmm_res.h"
#include "tests/engine/res/testutil/res_files.h"

namespace acmodel_htk_test {

using sres::test::read_file;
using sres::test::temp_folder;

std::unique_ptr<sres::hmm_res> load_set(const std::string& path, int mode) {
  auto r = std::make_unique<sres::hmm_res>();
  sres::sr_res_cfg cfg;
  cfg.set_file(path.c_str());
  cfg.set_mode(mode);
  EXPECT_EQ(r->load(&cfg), 0) << path;
  return r;
}

int convert(const std::string& out) {
  const std::string cmd = std::string("OPENBLAS_NUM_THREADS=1 PYTHONDONTWRITEBYTECODE=1 '") + ACMODEL_PYTHON + "' '" +
                          ACMODEL_PY + "' --quiet --ci --no-refit --no-lists --htk-text --name an4.txt --model '" +
                          ACMODEL_TESTDATA + "' --out '" + out + "'";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

bool near(float a, float b) { return std::fabs(a - b) <= 1e-6f * std::max(1.0f, std::fabs(b)); }

// Every HMM of a has an HMM of the same name in b with the same values (relative 1e-6).
void expect_same_sets(sres::hmm_res& a, sres::hmm_res& b) {
  const sres::hmm_set_head* sa = a.GetHMMSet();
  ASSERT_TRUE(sa && b.GetHMMSet());
  ASSERT_EQ(sa->hmm_count, b.GetHMMSet()->hmm_count);
  int worse = 0;
  for (std::uint32_t h = 0; h < sa->hmm_count; ++h) {
    const sres::hmm_def* x = sa->hmms[h];
    const sres::hmm_def* y = b.GetHMMByName(x->name);
    ASSERT_NE(y, nullptr) << x->name;
    ASSERT_EQ(x->state_count, y->state_count);
    for (std::uint32_t i = 0; i < x->state_count * x->state_count; ++i) worse += !near(x->transp[i], y->transp[i]);
    for (std::uint32_t s = 0; s + 2 < x->state_count; ++s) {
      ASSERT_EQ(x->states[s]->mix_count, y->states[s]->mix_count);
      worse += !near(x->states[s]->self_loop, y->states[s]->self_loop);
      for (std::uint32_t m = 0; m < x->states[s]->mix_count; ++m) {
        const sres::hmm_mix* p = x->states[s]->mixes[m];
        const sres::hmm_mix* q = y->states[s]->mixes[m];
        worse += !near(p->term, q->term) + !near(p->gconst, q->gconst);
        for (int d = 0; d < 40; ++d) worse += !near(p->mean[d], q->mean[d]) + !near(p->ivar[d], q->ivar[d]);
      }
    }
  }
  EXPECT_EQ(worse, 0);
}

TEST(AcmodelHtkText, ConvertedSetRoundTrips) {
  temp_folder dir;
  ASSERT_EQ(convert(dir.path()), 0);
  auto macro = load_set(dir.file("an4.txt"), sres::res_mode_text);
  ASSERT_EQ(macro->GetModelForm(), 2u);
  const sres::hmm_set_head* set = macro->GetHMMSet();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->hmm_count, 44u);
  EXPECT_EQ(macro->GetStateNum(), 102u);
  EXPECT_EQ(set->vec_size, 39u);
  const sres::hmm_def* sil = macro->GetSilHMM();
  ASSERT_NE(sil, nullptr);
  EXPECT_EQ(sil->state_count, 5u);
  EXPECT_EQ(macro->GetState(sil->states[1]->id), sil->states[1]);

  // Plain text written, read back as form 0, written again: the same values and bytes.
  ASSERT_EQ(macro->SaveToTextFile(dir.file("one.txt").c_str(), true), 0);
  auto plain = load_set(dir.file("one.txt"), sres::res_mode_text);
  EXPECT_EQ(plain->GetModelForm(), 0u);
  expect_same_sets(*macro, *plain);
  ASSERT_EQ(plain->SaveToTextFile(dir.file("two.txt").c_str(), true), 0);
  EXPECT_EQ(read_file(dir.file("one.txt")), read_file(dir.file("two.txt")));

  // The binary resource of the plain set reads back through the binary loader.
  ASSERT_EQ(plain->SaveToBinaryFile(dir.file("an4.bin").c_str(), true, false), 0);
  auto binary = load_set(dir.file("an4.bin"), sres::res_mode_binary);
  EXPECT_EQ(binary->GetModelForm(), 0u);
  expect_same_sets(*plain, *binary);
  for (const char* name : {"sil", "aa", "ah", "k", "t"}) {
    const sres::hmm_def* a = plain->GetHMMByName(name);
    const sres::hmm_def* b = binary->GetHMMByName(name);
    ASSERT_TRUE(a && b) << name;
    EXPECT_STREQ(a->name, b->name);
    EXPECT_EQ(a->id, b->id);
    EXPECT_EQ(binary->GetHMMById(a->id), b) << name;
  }
  std::uint32_t pa = 0, pb = 0;
  plain->GetHMMDictPair(&pa);
  binary->GetHMMDictPair(&pb);
  EXPECT_EQ(pa, pb);
  EXPECT_GT(pa, 30u);
}

}  // namespace acmodel_htk_test
