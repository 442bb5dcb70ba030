// libnetcalc.so as the speech module meets it: loaded as "netcalc.dll" from the engine home's bin
// folder through the platform's loader, exactly its eleven exports visible, a tool network run
// through them.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "engine/framework/su_lib.h"
#include "engine/nn/netcalc/netcalc_api.h"
#include "tools/dnnblob/dnnblob.h"

namespace {

// Resolves the library's entry points by name at run time, compares the symbols it exports with
// that same list, and runs a small network through the resolved pointers. The position of a name
// here is the index used to call it later, so reordering the list means changing the indices in
// the test.
const char* const k_names[11] = {"MLPResourceAdd",          "MLPResourceDelete",         "MLPDecodeModuleCreate",
                                 "MLPDecodeModuleGetHead",  "MLPDecodeModuleTransform",  "MLPDecodeModuleTransformEx",
                                 "MLPDecodeModuleDestroy",  "MLPSetResourceBias",        "MLPGetResourceBias",
                                 "MLPAddResourceBias",      "MLPGetHid2OutParam"};

class binding final : public sp::su_lib<sp::dll_loader<sp::loader_win32>, char> {
 public:
  binding() : su_lib("netcalc.dll") {}
  ~binding() override { unload(); }
  int bind_procs() override {
    int missing = 0;
    // Goes on after a name that is not found, so the result counts all missing ones and 0 means
    // complete.
    for (int k = 0; k < 11; ++k) missing += (procs[k] = get_proc(k_names[k])) ? 0 : 1;
    return missing;
  }
  template <class F>
  F fn(int k) const {
    // The cast checks nothing: F has to be the signature of entry k, or the call is undefined.
    return reinterpret_cast<F>(procs[k]);
  }
  void* procs[11] = {};
};

TEST(NetcalcExports, TheLibraryExportsElevenEntryPoints) {
  const std::string path = std::string(VEK_ENGINE_HOME) + "/bin/netcalc.dll";
  binding lib;
  ASSERT_EQ(lib.load(path.c_str()), 0);

  std::set<std::string> exported;
  // Lists the dynamic symbols the library itself defines.
  const std::string cmd = "nm -D --defined-only " + std::string(VEK_ENGINE_HOME) + "/bin/libnetcalc.so";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[512];
  while (std::fgets(line, sizeof line, p)) {
    char kind = 0;
    char name[400] = {};
    // A line reads address, kind, name. Only 'T', a global function in the code section, is
    // counted; 399 leaves room for the terminator in name.
    if (std::sscanf(line, "%*s %c %399s", &kind, name) == 2 && kind == 'T') exported.insert(name);
  }
  pclose(p);
  // Comparing whole sets fails on an extra export as well as on a missing one.
  EXPECT_EQ(exported, std::set<std::string>(std::begin(k_names), std::end(k_names)));

  // A 16-bit network through the exports: one window, flagged last.
  dnnblob::net_options o;
  o.feat_dim = 4, o.window = 3, o.sizes = {16, 6};
  const dnnblob::net_desc d = dnnblob::make_net(o);
  const std::string blob = dnnblob::blob(d);
  MLPResource* res = nullptr;
  // decltype only takes the type from the header, so the call goes through the loaded pointer and
  // not through a linked symbol.
  ASSERT_EQ(lib.fn<decltype(&MLPResourceAdd)>(0)(blob.data(), static_cast<int>(blob.size()), &res), 0);
  std::uint64_t h = 0;
  ASSERT_EQ(lib.fn<decltype(&MLPDecodeModuleCreate)>(2)(&h, res, 5), 0);
  ASSERT_NE(h, 0u);
  const std::vector<float> w = dnnblob::frames(d, 3, 2);
  float out[6] = {};
  int counter = 0;
  ASSERT_EQ(lib.fn<decltype(&MLPDecodeModuleTransform)>(4)(h, w.data(), out, 1, &counter), 0);
  EXPECT_EQ(counter, 1);
  const std::vector<double> ref = dnnblob::reference_outputs(d, w.data());
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(out[k], ref[k], 1.0 / 256) << k;
  // The module goes before the resource it was created on.
  EXPECT_EQ(lib.fn<decltype(&MLPDecodeModuleDestroy)>(6)(h), 0);
  EXPECT_EQ(lib.fn<decltype(&MLPResourceDelete)>(1)(&res), 0);
  EXPECT_EQ(res, nullptr);
}

}  // namespace
