// libvoxgate_iv.so as the speech module meets it: loaded by name ("voxgate_iv.dll") from the
// engine home's bin folder through the platform's loader, its exports listed with binutils' nm,
// the shipped bin/cfg/module/vad_com.cfg read as the binding reads it (lines joined by commas), and
// the voice-activity model's held-out recordings written as the binding writes them: each as one
// block, the labels walked until 101, the speech store drained into a 1,024,000-byte buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/framework/su_lib.h"
#include "tests/engine/quality/testutil/heldout_set.h"
#include "tests/engine/quality/testutil/library_binding.h"
#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "engine/quality/voxgate_api.h"

namespace voxgate_loader_test {

const char* const names[10] = {"scVoxInitialize", "scVoxUnInitialize", "scVoxCreateInstance", "scVoxDestroyInstance",
                               "scVoxSetParam",   "scVoxStart",        "scVoxWriteData",      "scVoxReadData",
                               "scVoxGetFrameState", "scVoxStop"};

class VoxBinding final : public sp::su_lib<sp::dll_loader<sp::loader_win32>, char> {
 public:
  explicit VoxBinding(const char* file) : su_lib(file) {}
  ~VoxBinding() override { unload(); }
  int bind_procs() override {
    int missing = 0;
    for (int k = 0; k < 10; ++k) missing += (procs[k] = get_proc(names[k])) ? 0 : 1;
    return missing;
  }
  template <class F>
  F fn(int k) const { return reinterpret_cast<F>(procs[k]); }
  scVoxInitializeFn init() const { return fn<scVoxInitializeFn>(0); }
  scVoxUnInitializeFn uninit() const { return fn<scVoxUnInitializeFn>(1); }
  scVoxCreateInstanceFn create() const { return fn<scVoxCreateInstanceFn>(2); }
  scVoxDestroyInstanceFn destroy() const { return fn<scVoxDestroyInstanceFn>(3); }
  scVoxStartFn start() const { return fn<scVoxStartFn>(5); }
  scVoxWriteDataFn write() const { return fn<scVoxWriteDataFn>(6); }
  scVoxReadDataFn read() const { return fn<scVoxReadDataFn>(7); }
  scVoxGetFrameStateFn frame_state() const { return fn<scVoxGetFrameStateFn>(8); }
  scVoxStopFn stop() const { return fn<scVoxStopFn>(9); }
  void* procs[10] = {};
};

TEST(VoxgateLoader, TheLibraryExportsExactlyTheTenNames) {
  EXPECT_EQ(tonal_testutil::exported_names(VEK_ENGINE_HOME "/bin/libvoxgate_iv.so"),
            std::set<std::string>(std::begin(names), std::end(names)));
}

struct Outcome {
  int32_t write = -1, walk = -1;
  int64_t speech_bytes = 0;
  int32_t frames = 0;
};

// One recording as the binding handles a whole recording: one block with the last flag (status
// 2), the labels from frame 0 until a code that is not 0, one read of each store.
Outcome one_recording(const VoxBinding& lib, scVoxInstance inst, const std::vector<int16_t>& samples, std::vector<uint8_t>& buf) {
  Outcome o;
  if (lib.start()(inst) != 0) return o;
  scVoxAudioChunk block{const_cast<int16_t*>(samples.data()), static_cast<uint32_t>(samples.size() * 2), 0, 2};
  scVoxWriteResult result{};
  o.write = lib.write()(inst, &block, &result);
  int16_t state = 0;
  int32_t g = 0;
  for (int32_t frame = 0; (g = lib.frame_state()(inst, frame, &state)) == 0; ++frame) o.frames = frame + 1;
  o.walk = g;
  scVoxReadBuffer speech{buf.data(), 0, 0, 0}, nonspeech{buf.data(), 0, 0, 0};
  if (lib.read()(inst, &speech, static_cast<uint32_t>(buf.size()), 1) == 0) o.speech_bytes = speech.copied;
  lib.read()(inst, &nonspeech, static_cast<uint32_t>(buf.size()), 0);
  lib.stop()(inst);
  return o;
}

TEST(VoxgateLoader, ShippedConfigurationFindsTheHeldOutSpeech) {
  VoxBinding lib(VEK_ENGINE_HOME "/bin/voxgate_iv.dll");
  ASSERT_EQ(lib.load(nullptr), 0);
  const std::string text = tonal_testutil::read_binding_cfg(VEK_ENGINE_HOME "/bin/cfg/module/vad_com.cfg");
  ASSERT_FALSE(text.empty());
  tonal_testutil::PoolUser user;
  TonalPoolDesc desc = tonal_testutil::chunk_desc(&user);
  const auto set = tonal_testutil::read_heldout();
  ASSERT_EQ(set.size(), 64u);
  std::vector<uint8_t> buf(1024000);
  scVoxEngine e = nullptr;
  ASSERT_EQ(lib.init()(&e, &desc, nullptr, text.c_str()), 0) << text;
  scVoxInstance inst = nullptr;
  ASSERT_EQ(lib.create()(e, &inst, nullptr), 0);
  int within = 0;
  for (const auto& h : set) {
    const Outcome o = one_recording(lib, inst, h.samples, buf);
    ASSERT_EQ(o.write, 0) << h.name;
    ASSERT_EQ(o.walk, SCVOX_END) << h.name;
    EXPECT_EQ(o.frames, static_cast<int32_t>((h.samples.size() - 400) / 160 + 1)) << h.name;
    const double span = (h.last - h.first + 1) * 320.0;
    within += std::abs(static_cast<double>(o.speech_bytes) - span) <= 0.1 * span;
  }
  std::printf("speech bytes within 10 %% of the span on %d of %zu\n", within, set.size());
  EXPECT_GE(within, 63);  // the level reached (the target, 90 %, is 58)
  EXPECT_EQ(lib.destroy()(e, inst), 0);
  EXPECT_EQ(lib.uninit()(e), 0);
  EXPECT_TRUE(user.chunks.empty());
}

}  // namespace voxgate_loader_test
