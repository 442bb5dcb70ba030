// One user HMM helper per process: two module files, each with its own copy of the sub-modules'
// code, find the same helper (the first publishes it under "main", the other finds it there).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "engine/decode/submods/user_hmm_helper.h"
#include "engine/framework/module.h"

namespace {

using probe_fn = void* (*)();

TEST(UserHmmHelper, OneHelperForTwoModuleFiles) {
  scom::main_module();
  void* a = ::dlopen(PROBE_A_PATH, RTLD_NOW | RTLD_LOCAL);
  void* b = ::dlopen(PROBE_B_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(a, nullptr) << ::dlerror();
  ASSERT_NE(b, nullptr) << ::dlerror();
  auto fa = reinterpret_cast<probe_fn>(::dlsym(a, "vek_user_hmm_probe"));
  auto fb = reinterpret_cast<probe_fn>(::dlsym(b, "vek_user_hmm_probe"));
  ASSERT_NE(fa, nullptr);
  ASSERT_NE(fb, nullptr);
  void* from_a = fa();
  void* from_b = fb();
  ASSERT_NE(from_a, nullptr);
  EXPECT_EQ(from_a, from_b);
  // This program's own copy finds the same one.
  EXPECT_EQ(static_cast<void*>(submods::get_user_hmm_helper()), from_a);
  // A name set through one module file is seen through the other.
  auto* ha = static_cast<submods::user_hmm_helper_i*>(from_a);
  auto* hb = static_cast<submods::user_hmm_helper_i*>(from_b);
  EXPECT_TRUE(ha->set_name("spk_two_files"));
  EXPECT_FALSE(hb->set_name("spk_two_files"));
}

}  // namespace
