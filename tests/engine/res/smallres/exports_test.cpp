// The loader library as the resource manager sees it: three C exports found by name.
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

using create_name_fn = int (*)(const char*, void**, void*, int);
using create_id_fn = int (*)(int, void**, void*, int);
using destroy_fn = int (*)(void*);

// Opens the library afresh for a test and resolves its entry points by name, as a program without
// link-time knowledge of it would.
class SmallresExports : public ::testing::Test {
 protected:
  void SetUp() override {
    // Immediate binding makes an unresolved symbol fail here rather than at a first call; local
    // scope means the exports are reached only through this handle.
    lib_ = ::dlopen(SMALLRES_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib_, nullptr) << ::dlerror();
    // A missing export leaves a null pointer, so the tests assert the pointers before calling.
    by_name_ = reinterpret_cast<create_name_fn>(::dlsym(lib_, "sres_create_from_name"));
    by_id_ = reinterpret_cast<create_id_fn>(::dlsym(lib_, "sres_create_from_id"));
    destroy_ = reinterpret_cast<destroy_fn>(::dlsym(lib_, "sres_destroy_resource"));
  }
  void TearDown() override {
    // TearDown also runs when the open failed, hence the check.
    if (lib_) ::dlclose(lib_);
  }
  void* lib_ = nullptr;
  create_name_fn by_name_ = nullptr;
  create_id_fn by_id_ = nullptr;
  destroy_fn destroy_ = nullptr;
};

TEST_F(SmallresExports, ExactlyTheThreeEntryPoints) {
  ASSERT_NE(by_name_, nullptr);
  ASSERT_NE(by_id_, nullptr);
  ASSERT_NE(destroy_, nullptr);
  EXPECT_EQ(::dlsym(lib_, "shdll_get_mod"), nullptr);  // no module object
}

TEST_F(SmallresExports, UnservedNamesAndIdsGiveNothing) {
  ASSERT_NE(by_name_, nullptr);
  // Extra trailing arguments (package, load mode) are ignored.
  for (const char* name : {"binary_list_res", "err_list_res", "", "OCC_RES", "no_such_type"}) {
    void* out = nullptr;
    EXPECT_EQ(by_name_(name, &out, nullptr, 0), -1) << name;
    EXPECT_EQ(out, nullptr);
  }
  // These are the numbers from 0 to 34 that have no row in the registration table.
  for (int id : {1, 15, 18, 19, 20, 22, 23, 24, 0, 34}) {
    void* out = nullptr;
    EXPECT_EQ(by_id_(id, &out, nullptr, 4), -1) << id;
    EXPECT_EQ(out, nullptr);
  }
  int not_a_resource = 0;
  EXPECT_EQ(destroy_(&not_a_resource), -1);
  EXPECT_EQ(destroy_(nullptr), -1);
}

}  // namespace
