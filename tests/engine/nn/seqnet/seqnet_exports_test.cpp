// Both builds of the neural library as the engine meets them: loaded by name from the engine home's
// bin folder through the platform's loader, exactly the fifteen exports visible, and the same
// answers through them: initialise, a handle, its parameters, a start, frames that end failed
// while no decoder exists, stop, destroy, uninitialise.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "engine/nn/seqnet/dnn/dnn_model.h"
#include "engine/nn/seqnet/seqnet_api.h"

namespace {

const char* const k_names[15] = {"SeqnetInitialize",  "SeqnetUninitialize",         "SeqnetCreate",
                                 "SeqnetDestroy",     "SeqnetParameterSet",         "SeqnetParameterGet",
                                 "SeqnetStart",       "SeqnetStop",                 "SeqnetReset",
                                 "SeqnetPushTask",    "SeqnetFlushTask",            "SeqnetWaitComplete",
                                 "SeqnetGetOutputFeatureSize", "SeqnetGetWindSize", "SeqnetCalcuSoftMax"};

std::set<std::string> exported(const std::string& path) {
  std::set<std::string> out;
  FILE* p = popen(("nm -D --defined-only " + path).c_str(), "r");
  if (!p) return out;
  char line[512];
  while (std::fgets(line, sizeof line, p)) {
    char kind = 0;
    char name[400] = {};
    if (std::sscanf(line, "%*s %c %399s", &kind, name) == 2 && kind == 'T') out.insert(name);
  }
  pclose(p);
  return out;
}

template <class F>
F fn(void* lib, const char* name) {
  return reinterpret_cast<F>(::dlsym(lib, name));
}

TEST(SeqnetExports, BothBuildsAnswerTheSame) {
  for (const char* file : {"libseqnet.so", "libseqnet_avx2.so"}) {
    SCOPED_TRACE(file);
    const std::string path = std::string(VEK_ENGINE_HOME) + "/bin/" + file;
    EXPECT_EQ(exported(path), std::set<std::string>(std::begin(k_names), std::end(k_names)));
    void* lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    auto create = fn<decltype(&SeqnetCreate)>(lib, "SeqnetCreate");
    EXPECT_EQ(fn<decltype(&SeqnetUninitialize)>(lib, "SeqnetUninitialize")(), 17002);
    ASSERT_EQ(fn<decltype(&SeqnetInitialize)>(lib, "SeqnetInitialize")(nullptr), 0);
    SeqnetHandle h = nullptr;
    ASSERT_EQ(create(&h), 0);
    auto set = fn<decltype(&SeqnetParameterSet)>(lib, "SeqnetParameterSet");
    auto get = fn<decltype(&SeqnetParameterGet)>(lib, "SeqnetParameterGet");
    EXPECT_EQ(set(h, "seqnet_param_sid", "stream"), 0);
    EXPECT_EQ(set(h, "seqnet_param_is_softmax", "0"), 0);
    char buf[16] = {};
    EXPECT_EQ(get(h, "seqnet_param_sid", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "stream");
    EXPECT_EQ(get(h, "seqnet_param_is_softmax", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "0");
    // A feed-forward record without layers is refused: the decoder could not score it.
    seqnet::DnnModelRes model{};
    SeqnetResEntry entry{&model, MLP_RES_DNN};
    EXPECT_EQ(fn<decltype(&SeqnetStart)>(lib, "SeqnetStart")(h, &entry, 1), 17016);
    EXPECT_EQ(fn<decltype(&SeqnetFlushTask)>(lib, "SeqnetFlushTask")(h), 0);
    EXPECT_EQ(fn<decltype(&SeqnetStop)>(lib, "SeqnetStop")(h), 0);
    fn<decltype(&SeqnetDestroy)>(lib, "SeqnetDestroy")(h);
    ASSERT_EQ(fn<decltype(&SeqnetUninitialize)>(lib, "SeqnetUninitialize")(), 0);
    EXPECT_EQ(create(&h), 17002);
    ::dlclose(lib);
  }
}

}  // namespace
