// The loader plug-in as the resource manager binds it: copied into an engine home's bin folder,
// with and without Trellisres beside it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/engine/res/decdict/testutil/decdict_fixture.h"
#include "tests/platform/win/testutil/scratch.h"

namespace decdict_exports_test {

namespace fs = std::filesystem;
using create_name_fn = int (*)(const char*, sres::SRes_Resource**);
using create_id_fn = int (*)(int, sres::SRes_Resource**);
using destroy_fn = int (*)(sres::SRes_Resource*);

// An engine home holding libdecdictres.so (and libTrellisres.so when asked), the plug-in opened.
struct plugin_home {
  // Declared before root, whose initializer reads the folder's path from it; members are
  // initialized in declaration order.
  testutil::ScratchDir dir{"/tmp/vek-decdict-XXXXXX"};
  fs::path root = dir.path();
  void* lib = nullptr;
  create_name_fn by_name = nullptr;
  create_id_fn by_id = nullptr;
  destroy_fn destroy = nullptr;
  // When the library can't be opened the constructor returns with the three function pointers
  // still null, so a test must check lib before calling through them.
  explicit plugin_home(bool with_trellisres) {
    fs::create_directories(root / "bin");
    fs::copy_file(DECDICTRES_PATH, root / "bin" / "libdecdictres.so");
    if (with_trellisres) fs::copy_file(TRELLISRES_PATH, root / "bin" / "libTrellisres.so");
    // RTLD_NOW makes an unresolved function symbol fail here instead of at its first call, and
    // RTLD_LOCAL keeps the plug-in's symbols from resolving references in libraries loaded later.
    lib = ::dlopen((root / "bin" / "libdecdictres.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    by_name = reinterpret_cast<create_name_fn>(::dlsym(lib, "sres_create_from_name"));
    by_id = reinterpret_cast<create_id_fn>(::dlsym(lib, "sres_create_from_id"));
    destroy = reinterpret_cast<destroy_fn>(::dlsym(lib, "sres_destroy_resource"));
  }
  // Resources made through the plug-in run code inside this library, so tests destroy them before
  // the home goes out of scope.
  ~plugin_home() {
    if (lib) ::dlclose(lib);
  }
};

template <class I>
I* typed(sres::SRes_Resource* r) {
  void* out = nullptr;
  return r && r->query_if(nullptr, &out) == 0 ? static_cast<I*>(out) : nullptr;
}

TEST(DecdictresExports, CreatesByExactNameAndIdAndDestroysOnce) {
  plugin_home home(true);
  ASSERT_NE(home.lib, nullptr) << ::dlerror();
  ASSERT_TRUE(home.by_name && home.by_id && home.destroy);
  struct {
    const char* name;
    int id;
  } kinds[] = {{"trvd_dict", 22}, {"trvd_lexnet", 23}, {"trvd_lm", 24}};
  for (const auto& k : kinds) {
    sres::SRes_Resource* a = nullptr;
    sres::SRes_Resource* b = nullptr;
    ASSERT_EQ(home.by_name(k.name, &a), 0) << k.name;
    ASSERT_EQ(home.by_id(k.id, &b), 0) << k.id;
    EXPECT_EQ(a->type(), k.id);
    EXPECT_EQ(b->type(), k.id);
    EXPECT_EQ(home.destroy(a), 0);
    // The pointer is stale by now, so the plug-in has to recognise that it no longer holds this
    // resource and answer -1 without deleting it again.
    EXPECT_EQ(home.destroy(a), -1) << "destroyed twice";
    EXPECT_EQ(home.destroy(b), 0);
  }
  sres::SRes_Resource* r = nullptr;
  // Names match by exact case, and the ids refused here lie outside 22 to 24, with 25 just past
  // the last. After these four refusals r must still be null.
  EXPECT_EQ(home.by_name("TRVD_LEXNET", &r), -1);
  EXPECT_EQ(home.by_name(nullptr, &r), -1);
  EXPECT_EQ(home.by_id(0, &r), -1);
  EXPECT_EQ(home.by_id(25, &r), -1);
  EXPECT_EQ(r, nullptr);
  // A set out pointer is refused, not overwritten.
  sres::SRes_Resource* held = nullptr;
  ASSERT_EQ(home.by_name("trvd_lexnet", &held), 0);
  sres::SRes_Resource* kept = held;
  EXPECT_EQ(home.by_name("trvd_dict", &held), -1);
  EXPECT_EQ(home.by_id(22, &held), -1);
  EXPECT_EQ(held, kept);
  EXPECT_NE(typed<sres::trvd_lexnet_res_i>(held), nullptr);
  EXPECT_EQ(home.destroy(held), 0);
}

TEST(DecdictresExports, WithoutTrellisresLoadingWorksAndBuildingAnswers48) {
  decdict_test::saved_dict s;  // written through the build's own Trellisres
  ASSERT_TRUE(s.ok());
  // The fixture has already saved its files with the test's own binding, so this home needs no
  // Trellisres to have something to load.
  plugin_home home(false);
  ASSERT_NE(home.lib, nullptr) << ::dlerror();
  sres::SRes_Resource* source = nullptr;
  sres::SRes_Resource* copy = nullptr;
  ASSERT_EQ(home.by_name("trvd_dict", &source), 0);
  ASSERT_EQ(home.by_name("trvd_dict", &copy), 0);
  sres::sr_res_cfg cfg;
  cfg.set_file(s.bin().c_str());
  cfg.set_mode(sres::res_mode_binary);
  ASSERT_EQ(source->load(&cfg), 0);
  auto* dict = typed<sres::trvd_dict_res_i>(source);
  ASSERT_NE(dict, nullptr);
  EXPECT_EQ(dict->word_to_id("usual"), 50);
  dict->set_hmm_res(&decdict_test::hmm());
  // Cloning needs a Trellisres instance for the copy, as does update below, so both answer 48 even
  // though the source itself is loaded and answers look-ups.
  EXPECT_EQ(typed<sres::trvd_dict_res_i>(copy)->clone_from(dict), 48);
  EXPECT_EQ(dict->update(), 48);
  // Saving goes through the framework's save, which reports a failed write (771).
  sres::sr_res_cfg out;
  out.set_file((home.root / "out.bin").c_str());
  out.set_mode(sres::res_mode_binary);
  out.set_access(1);
  // The source's settings still name the file it was loaded from; they are replaced so that the
  // save is aimed at out.bin in the scratch home.
  source->cfg()->copy_load_settings(out);
  EXPECT_EQ(source->save(), 771);
  // The failed save must not leave an empty or partial file behind.
  EXPECT_FALSE(fs::exists(home.root / "out.bin"));
  EXPECT_EQ(home.destroy(source), 0);
  EXPECT_EQ(home.destroy(copy), 0);
}

}  // namespace decdict_exports_test
