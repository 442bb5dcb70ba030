// The user HMM helper (names, shared holding, the process-wide instance) and the run-time HMM
// sets made in and released from a package.
#include "engine/decode/submods/user_hmm_helper.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/framework/module.h"
#include "engine/res/acoustic/hmm_res.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace {

using submods::hmm_set_ptr;

struct counted_set {
  std::unique_ptr<sres::hmm_res> set = std::make_unique<sres::hmm_res>();
  int* freed;
  hmm_set_ptr share() {
    int* f = freed;
    return hmm_set_ptr(set.get(), [f](sres::hmm_res_i*) { ++*f; });
  }
};

TEST(UserHmmHelper, NamesAndHolding) {
  submods::user_hmm_helper h;
  EXPECT_EQ(h.get_hmm(), nullptr);
  int freed = 0;
  counted_set a{std::make_unique<sres::hmm_res>(), &freed};
  EXPECT_TRUE(h.set_name("spk1"));
  h.set_hmm("spk1", a.share());
  EXPECT_FALSE(h.set_name("spk1"));  // same name: the held set stays
  EXPECT_EQ(h.get_hmm().get(), a.set.get());
  EXPECT_EQ(freed, 0);
  // An aligner still using the set keeps it after the helper lets it go.
  hmm_set_ptr in_use = h.get_hmm();
  EXPECT_TRUE(h.set_name("spk2"));
  EXPECT_EQ(h.get_hmm(), nullptr);
  EXPECT_EQ(h.name(), "spk2");
  EXPECT_EQ(freed, 0);
  in_use.reset();
  EXPECT_EQ(freed, 1);
  // release_hmm keeps the name.
  h.set_hmm("spk2", a.share());
  h.release_hmm();
  EXPECT_EQ(h.get_hmm(), nullptr);
  EXPECT_EQ(freed, 2);
  EXPECT_FALSE(h.set_name("spk2"));
}

TEST(UserHmmHelper, OneInstancePublishedUnderMain) {
  scom::main_module();
  submods::user_hmm_helper_i* first = submods::get_user_hmm_helper();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(submods::get_user_hmm_helper(), first);
  EXPECT_EQ(scom::acquire_if_by_name("user_hmm_helper_i", nullptr, scom::main_module(), "main"), static_cast<void*>(first));
}

TEST(RunTimeHmmSets, CreateInThePackageAndRelease) {
  fake_res::pack pack;
  pack.make = [] { return std::make_unique<sres::hmm_res>(); };
  sres::hmm_res base;
  base.set_name("hmm_main");
  base.set_type(1);
  base.head()->set_author("lab");
  sres::hmm_res_i* made = reinterpret_cast<sres::hmm_res_i*>(1);
  // Not in a package: refused, null result.
  EXPECT_EQ(submods::copy_create_res(&base, &made, "user"), -1);
  EXPECT_EQ(made, nullptr);
  base.set_package(&pack);
  ASSERT_EQ(submods::copy_create_res(&base, &made, "user_hmm"), 0);
  ASSERT_NE(made, nullptr);
  auto* res = dynamic_cast<sres::SRes_Resource*>(made);
  ASSERT_NE(res, nullptr);
  EXPECT_STREQ(res->name(), "user_hmm");
  EXPECT_EQ(res->type(), 1);
  EXPECT_TRUE(res->flag_b());
  EXPECT_STREQ(res->head()->author(), "lab");
  EXPECT_EQ(pack.held.size(), 1u);
  EXPECT_EQ(submods::release_res(&made), 0);
  EXPECT_EQ(made, nullptr);
  EXPECT_TRUE(pack.held.empty());
  // A set the package does not hold is refused.
  sres::hmm_res_i* other = &base;
  EXPECT_EQ(submods::release_res(&other), -1);
  EXPECT_EQ(other, &base);
  pack.refuse = true;
  EXPECT_EQ(submods::copy_create_res(&base, &made, "x"), -1);
  EXPECT_EQ(made, nullptr);
}

TEST(RunTimeHmmSets, SharedHandleReleasesWithTheLastReference) {
  fake_res::pack pack;
  pack.make = [] { return std::make_unique<sres::hmm_res>(); };
  sres::hmm_res base;
  base.set_package(&pack);
  sres::hmm_res_i* made = nullptr;
  ASSERT_EQ(submods::copy_create_res(&base, &made, "u"), 0);
  submods::user_hmm_helper h;
  h.set_hmm("u", submods::share_run_time_set(made));
  hmm_set_ptr aligner = h.get_hmm();
  h.release_hmm();
  EXPECT_EQ(pack.held.size(), 1u);
  aligner.reset();
  EXPECT_TRUE(pack.held.empty());
}

}  // namespace
