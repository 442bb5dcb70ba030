// Several engine libraries of one process use the messages: each generated schema file is
// registered once, by the one schema library, so loading a second user and unloading one leave
// the others working.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/data/com_data_fmt/inner_data.pb.h"

namespace {

using round_trip_fn = int (*)(const char*);

TEST(SchemaLibrary, SharedByPluginsOfOneProcess) {
  const std::string dir = VEK_TEST_BIN_DIR;
  void* a = dlopen((dir + "/libtest_fmt_a.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_TRUE(a) << dlerror();
  void* b = dlopen((dir + "/libtest_fmt_b.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_TRUE(b) << dlerror();
  auto fa = reinterpret_cast<round_trip_fn>(dlsym(a, "fmt_user_round_trip"));
  auto fb = reinterpret_cast<round_trip_fn>(dlsym(b, "fmt_user_round_trip"));
  ASSERT_TRUE(fa && fb);
  EXPECT_EQ(fa("a"), 0);
  EXPECT_EQ(fb("b"), 0);
  // The message types are the same ones for the process and both plug-ins.
  EXPECT_EQ(data_format::inner_data::descriptor()->full_name(), "data_format.inner_data");

  EXPECT_EQ(dlclose(a), 0);
  EXPECT_EQ(fb("b"), 0);
  data_format::inner_data here;
  here.add_elem_audio()->set_name("x");
  EXPECT_FALSE(here.IsInitialized());
  EXPECT_EQ(dlclose(b), 0);
}

}  // namespace
