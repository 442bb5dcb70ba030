// The outside recurrent-network libraries through their exports (engine home's bin folder) over
// seeded block-RNN networks of tools/netblob: librnn.so window by window against the network's
// double-precision oracle, libmlp.so's worker over libres.so's model against librnn.so, the
// managers, and the refusals of blobs and calls they cannot serve.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "engine/nn/outside/blob_extent.h"
#include "engine/nn/outside/outside_api.h"
#include "tools/netblob/ubrnn_record.h"

namespace {

constexpr int k_fea = 8, k_out = 8, k_w = 4;

struct lib {
  void* h;
  explicit lib(const char* file) : h(::dlopen((std::string(VEK_ENGINE_HOME) + "/bin/" + file).c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  ~lib() {
    if (h) ::dlclose(h);
  }
  template <class F>
  F fn(const char* name) const {
    return reinterpret_cast<F>(::dlsym(h, name));
  }
};

std::vector<float> frames_of(int n, unsigned seed) {
  std::vector<float> f(static_cast<std::size_t>(n) * k_fea);
  unsigned s = seed;
  for (float& v : f) {
    s = s * 1103515245u + 12345u;
    v = static_cast<float>((s >> 9) % 2000) / 500.0f - 2.0f;
  }
  return f;
}

struct fixture_net {
  netblob::ubrnn_record net{netblob::blob_shape(k_fea, 3)};
  std::string blob = netblob::record_blob(*net.record());
  const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(blob.data()); }
};

void expect_rows_near(const std::vector<float>& got, const std::vector<std::vector<double>>& want) {
  ASSERT_EQ(got.size(), want.size() * k_out);
  for (std::size_t i = 0; i < want.size(); ++i)
    for (int k = 0; k < k_out; ++k) ASSERT_NEAR(got[i * k_out + static_cast<std::size_t>(k)], want[i][static_cast<std::size_t>(k)], 1e-4) << i << " " << k;
}

TEST(OutsideBlob, ExtentIsTheBlobsOwnSizeAndNothingPastWhatIsReadable) {
  fixture_net f;
  EXPECT_EQ(outside::blob_extent(f.bytes(), f.blob.size()), f.blob.size());
  const std::size_t head = outside::blob_head_bytes(f.bytes(), 2);
  EXPECT_GT(head, 13400u);
  EXPECT_EQ(outside::blob_extent(f.bytes(), head), f.blob.size());
  EXPECT_EQ(outside::blob_extent(f.bytes(), head - 1), 0u);  // the descriptor is cut
  std::string untagged = f.blob;
  untagged[44] = 'x';
  EXPECT_EQ(outside::blob_extent(reinterpret_cast<const unsigned char*>(untagged.data()), untagged.size()), 0u);
  EXPECT_EQ(outside::blob_extent(nullptr, 100), 0u);
  EXPECT_EQ(outside::blob_head_bytes(f.bytes(), 1), 0u);
}

TEST(OutsideRnn, WindowsFollowTheNetworkWithTheHistoryCarriedUnlessReset) {
  lib rnn("librnn.so");
  ASSERT_NE(rnn.h, nullptr) << ::dlerror();
  auto create = rnn.fn<decltype(&RNNDecodeModuleCreate)>("RNNDecodeModuleCreate");
  auto transform = rnn.fn<decltype(&RNNDecodeModuleTransform)>("RNNDecodeModuleTransform");
  auto destroy = rnn.fn<decltype(&RNNDecodeModuleDestroy)>("RNNDecodeModuleDestroy");
  auto head = rnn.fn<decltype(&RNNDecodeModuleGetHead)>("RNNDecodeModuleGetHead");
  ASSERT_TRUE(create && transform && destroy && head);
  fixture_net f;
  std::uint64_t h = 0;
  ASSERT_EQ(create(&h, f.blob.data()), 0);
  ASSERT_NE(h, 0u);
  std::int32_t fea = 0, out = 0, w = 0;
  ASSERT_EQ(head(h, &fea, &out, &w), 0);
  EXPECT_EQ(fea, k_fea);
  EXPECT_EQ(out, k_out);
  EXPECT_EQ(w, k_w);

  const auto in = frames_of(3 * k_w, 7);
  std::vector<float> carried(in.size() / k_fea * k_out, -99.0f), reset(carried.size(), -99.0f);
  for (int b = 0; b < 3; ++b) {
    const std::size_t at_in = static_cast<std::size_t>(b) * k_w * k_fea, at_out = static_cast<std::size_t>(b) * k_w * k_out;
    ASSERT_EQ(transform(h, in.data() + at_in, carried.data() + at_out, b == 0 ? 1 : 0), 0);
    ASSERT_EQ(transform(h, in.data() + at_in, reset.data() + at_out, 1), 0);
    // A cleared history: the window alone through the network.
    std::vector<std::vector<float>> window;
    for (int i = 0; i < k_w; ++i) window.emplace_back(in.begin() + static_cast<long>(at_in) + i * k_fea, in.begin() + static_cast<long>(at_in) + (i + 1) * k_fea);
    expect_rows_near(std::vector<float>(reset.begin() + static_cast<long>(at_out), reset.begin() + static_cast<long>(at_out) + k_w * k_out),
                     netblob::ubrnn_reference(*f.net.record(), window));
  }
  // The first window is the same either way; later ones carry the earlier windows' history.
  EXPECT_TRUE(std::equal(carried.begin(), carried.begin() + k_w * k_out, reset.begin()));
  EXPECT_FALSE(std::equal(carried.begin() + k_w * k_out, carried.end(), reset.begin() + k_w * k_out));
  EXPECT_EQ(destroy(h), 0);
  EXPECT_EQ(destroy(h), 1);
  EXPECT_EQ(transform(h, in.data(), carried.data(), 0), 1);

  // Blobs and calls it cannot serve.
  std::uint64_t none = 5;
  EXPECT_EQ(create(&none, nullptr), 1);
  EXPECT_EQ(create(nullptr, f.blob.data()), 1);
  std::string untagged = f.blob;
  untagged[44] = 'x';
  EXPECT_EQ(create(&none, untagged.data()), 2);
  EXPECT_EQ(none, 0u);
}

struct gpu_pair {
  lib mlp{"libmlp.so"}, res{"libres.so"};
  decltype(&DFMLPCreate) create = mlp.fn<decltype(&DFMLPCreate)>("DFMLPCreate");
  decltype(&DFMLPStart) start = mlp.fn<decltype(&DFMLPStart)>("DFMLPStart");
  decltype(&DFMLPPushTask) push = mlp.fn<decltype(&DFMLPPushTask)>("DFMLPPushTask");
  decltype(&DFMLPWaitComplete) wait = mlp.fn<decltype(&DFMLPWaitComplete)>("DFMLPWaitComplete");
  decltype(&DFMLPStop) stop = mlp.fn<decltype(&DFMLPStop)>("DFMLPStop");
  decltype(&DFMLPDestroy) destroy = mlp.fn<decltype(&DFMLPDestroy)>("DFMLPDestroy");
  decltype(&DFMLPGetOutputFeatureSize) outputs = mlp.fn<decltype(&DFMLPGetOutputFeatureSize)>("DFMLPGetOutputFeatureSize");
  decltype(&createDFResMgr) make_cpu = res.fn<decltype(&createDFResMgr)>("createDFResMgr");
  decltype(&createDFResMgrGpu) make_gpu = res.fn<decltype(&createDFResMgrGpu)>("createDFResMgrGpu");
  decltype(&destroyDFResMgr) free_mgr = res.fn<decltype(&destroyDFResMgr)>("destroyDFResMgr");
};

TEST(OutsideGpu, NoAcceleratorManagerAndTheProcessorManagerHoldsTheModel) {
  gpu_pair g;
  ASSERT_TRUE(g.mlp.h && g.res.h && g.make_cpu && g.make_gpu && g.free_mgr);
  for (int n : {0, 1, 7}) EXPECT_EQ(g.make_gpu(n), nullptr) << n;
  outside::DFResMgr* mgr = g.make_cpu();
  ASSERT_NE(mgr, nullptr);
  EXPECT_EQ(mgr->on_accelerator(), 0);
  fixture_net f;
  outside::model_name_record name{"MLP_NNMODEL", 0};
  EXPECT_EQ(mgr->find_model(&name), nullptr);
  EXPECT_EQ(mgr->add_model(&name, f.blob.data(), static_cast<std::int64_t>(f.blob.size()), 0, 0), 0);
  outside::model_name_record copy = name;
  outside::IDFRes* found = mgr->find_model(&copy);
  ASSERT_NE(found, nullptr);
  EXPECT_NE(outside::model_reference(found), nullptr);
  // A blob cut short or without its tag is refused and changes nothing.
  outside::model_name_record other{"OTHER", 0};
  EXPECT_EQ(mgr->add_model(&other, f.blob.data(), static_cast<std::int64_t>(f.blob.size()) - 64, 0, 0), -1);
  EXPECT_EQ(mgr->add_model(&other, f.blob.data(), 40, 0, 0), -1);
  EXPECT_EQ(mgr->model_count(), 1);
  EXPECT_EQ(mgr->remove_model(&name), 0);
  EXPECT_EQ(mgr->remove_model(&name), -1);
  EXPECT_EQ(mgr->find_model(&name), nullptr);
  g.free_mgr(mgr);
  g.free_mgr(nullptr);
}

TEST(OutsideGpu, PushedBlocksComputeOnTheWorkerAsTheWindowLibraryDoes) {
  gpu_pair g;
  lib rnn("librnn.so");
  ASSERT_TRUE(g.mlp.h && g.res.h && rnn.h);
  fixture_net f;
  outside::DFResMgr* mgr = g.make_cpu();
  outside::model_name_record name{"MLP_NNMODEL", 0};
  ASSERT_EQ(mgr->add_model(&name, f.blob.data(), static_cast<std::int64_t>(f.blob.size()), 0, 0), 0);
  outside::resource_pair pair{outside::model_reference(mgr->find_model(&name)), outside::k_managed_model_kind};

  void* h = nullptr;
  ASSERT_EQ(g.create(&h), 0);
  const auto in = frames_of(5 * k_w, 11);
  std::vector<float> block(k_w * k_out);
  void* task = &block;
  // Not started: nothing is taken.
  EXPECT_EQ(g.push(h, in.data(), k_w * k_fea * 4, block.data(), &task), 1);
  EXPECT_EQ(task, nullptr);
  outside::resource_pair wrong{pair.model, 12};
  EXPECT_EQ(g.start(h, &wrong, 1), 2);
  ASSERT_EQ(g.start(h, &pair, 1), 0);
  EXPECT_EQ(g.outputs(h), k_out);
  EXPECT_EQ(g.push(h, in.data(), k_w * k_fea * 4 - 4, block.data(), &task), 1);  // not whole frames

  std::vector<std::vector<float>> blocks(5, std::vector<float>(k_w * k_out, -99.0f));
  std::vector<void*> tasks(5);
  for (int b = 0; b < 5; ++b)
    ASSERT_EQ(g.push(h, in.data() + static_cast<std::size_t>(b) * k_w * k_fea, k_w * k_fea * 4, blocks[static_cast<std::size_t>(b)].data(), &tasks[static_cast<std::size_t>(b)]), 0);
  for (void* t : tasks) EXPECT_EQ(g.wait(h, t, -1), 1);
  EXPECT_EQ(g.wait(h, tasks[0], 0), 0);  // waited for once: forgotten
  EXPECT_EQ(g.stop(h), 0);

  // The same blocks through librnn.so, history carried from the first.
  auto create = rnn.fn<decltype(&RNNDecodeModuleCreate)>("RNNDecodeModuleCreate");
  auto transform = rnn.fn<decltype(&RNNDecodeModuleTransform)>("RNNDecodeModuleTransform");
  auto destroy = rnn.fn<decltype(&RNNDecodeModuleDestroy)>("RNNDecodeModuleDestroy");
  std::uint64_t r = 0;
  ASSERT_EQ(create(&r, f.blob.data()), 0);
  for (int b = 0; b < 5; ++b) {
    std::vector<float> want(k_w * k_out);
    ASSERT_EQ(transform(r, in.data() + static_cast<std::size_t>(b) * k_w * k_fea, want.data(), b == 0), 0);
    EXPECT_EQ(blocks[static_cast<std::size_t>(b)], want) << b;
  }
  destroy(r);
  EXPECT_EQ(g.destroy(h), 0);
  EXPECT_EQ(g.destroy(h), 1);
  EXPECT_EQ(g.wait(h, tasks[1], 0), 0);
  g.free_mgr(mgr);
}

// Makes every new thread or process of the calling process fail with EAGAIN, as a process at its
// thread limit meets it (clone and clone3 refused by a seccomp filter). False when the filter
// cannot be installed.
bool refuse_new_threads() {
  struct sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EAGAIN & SECCOMP_RET_DATA)),
  };
  struct sock_fprog program {
    static_cast<unsigned short>(sizeof(code) / sizeof(code[0])), code
  };
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A handle whose worker thread cannot start is a failure code and no handle, not an exception
// through the C interface. Run in a child: its exit code is the answer (10: a wrong code or a
// handle left, 11: an exception; _exit, so that nothing of the parent's tests or exit runs in it).
TEST(OutsideGpu, CreateWithoutAWorkerThreadFailsAndLeavesNoHandle) {
  gpu_pair g;
  ASSERT_TRUE(g.mlp.h && g.create && g.destroy);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!refuse_new_threads()) ::_exit(20);
    int marker = 0;
    void* h = &marker;  // any value: a failure must clear it
    try {
      const int rc = g.create(&h);
      ::_exit(rc == 2 && h == nullptr && g.destroy(h) == 1 ? 0 : 10);
    } catch (...) {
      ::_exit(11);  // an exception out of the C interface
    }
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  if (WEXITSTATUS(status) == 20) GTEST_SKIP() << "this system refuses the seccomp filter";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The parent, whose threads start, still gets a handle.
  void* h = nullptr;
  ASSERT_EQ(g.create(&h), 0);
  EXPECT_NE(h, nullptr);
  EXPECT_EQ(g.destroy(h), 0);
}

}  // namespace
