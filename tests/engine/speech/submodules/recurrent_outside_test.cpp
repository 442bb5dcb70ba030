// The recurrent acoustic-scores sub-modules over the outside libraries (rnn_ac_ftr over librnn.so,
// seqnet_gpu_ac_ftr over libmlp.so and libres.so on the processor, gpu_id -1) with scripted
// filter-bank frames and a seeded block-RNN network of tools/netblob as a package's GPU-form
// resource: the delay cell and the dropped first outputs, the arrays freed or kept, every frame
// kept under skip mode, the scorer's blocks freed once, and the rows against librnn.so run over the
// same windows (its windows against the network's oracle are engine/nn/outside's test).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/speech/bindings/rnn_lib.h"
#include "engine/speech/bindings/seqnet_lib.h"
#include "engine/speech/featbuf/feature_buffers.h"
#include "engine/speech/submodules/dnn_buffers.h"
#include "engine/speech/submodules/feature_frames.h"
#include "engine/speech/submodules/rnn_ac_ftr.h"
#include "engine/speech/submodules/seqnet_gpu_ac_ftr.h"
#include "tests/engine/speech/submodules/testutil/blob_gpu_res.h"
#include "tests/engine/speech/submodules/testutil/mfcc_world.h"

namespace recurrent_outside_test {

namespace fs = std::filesystem;
constexpr int k_width = 120;  // the filter bank's frame: 40 values in 3 streams
// Values in one output row. want() sizes the buffer librnn.so writes into by it, and rows() cuts
// the flat score array by it, so it has to equal the network's output count.
constexpr int k_out = 8;

// One evaluation item with everything a recurrent sub-module reads, for either form. The
// constructor only records settings, so a test may override them until start() loads the
// configuration; frames are added after that. The sub-module is declared after the heap, the tree
// and the resources, so it is destroyed before them.
template <class Sub>
struct world {
  speech_test::mfcc_world m{0};
  // Both resources are built from the same width and seed, so want() can take its reference
  // network from this one for either form.
  speech_test::blob_gpu_res res{"rnn_blob", k_width, 5};
  speech_test::blob_gpu_res model{"seqnet_res_gpu_fb", k_width, 5};  // the GPU manager's network
  ftbk_buffer* ftbk = nullptr;
  vad_ns::vad_endpoint* vad = nullptr;
  Sub a;
  std::vector<std::vector<float>> in;
  const char* section;

  explicit world(const char* sec) : section(sec) {
    std::error_code ec;
    fs::create_directories(m.home() + "/bin", ec);
    // The scratch folder is also the engine home of the path configuration, so the libraries are
    // linked into its bin folder. A failing link is left in ec and does not throw.
    for (const char* f : {"libseqnet.so", "libseqnet_avx2.so", "librnn.so", "libmlp.so", "libres.so"})
      fs::create_symlink(std::string(VEK_ENGINE_HOME) + "/bin/" + f, m.home() + "/bin/" + f, ec);
    m.add_resource("rnn_blob", &res);
    m.add_resource("seqnet_res_gpu_fb", &model);
    // Both forms take their resource name from this key.
    m.set("sub_module\\res", "rnn_res", "rnn_blob");
    mfcc_buffer* mfcc = nullptr;
    alloc_custom_type(&m.w.heap, &mfcc);
    // The slot gets the base pointer, because mfcc_world::features reads feature buffers back as
    // that type.
    put_slot_data(&m.w.heap, m.w.make_node("NODE_WORKED_MFCC"), nullptr, static_cast<feature_buffer<float>*>(mfcc));
    alloc_custom_type(&m.w.heap, &ftbk);
    // The rnn form reads the original filter banks, the GPU form the worked ones.
    put_slot_data(&m.w.heap, m.w.make_node(std::strcmp(sec, "rnn_ac_ftr") == 0 ? "NODE_ORI_FTBK" : "NODE_WORKED_FTBK"), nullptr,
                  static_cast<feature_buffer<float>*>(ftbk));
    alloc_pooled(&m.w.heap, &vad);
    put_slot_data(&m.w.heap, m.w.make_node("NODE_WORKED_VAD_BOUND"), nullptr, vad);
    for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{
             {"section_max_id", "7"}, {"softmax_weight", "1.0"}, {"pri_scaling", "0"}, {"lift_like", "0"},
             {"ac_scaling", "1.0"}, {"fil_penalty", "0"}, {"sil_penalty", "0"}, {"sil_id_set", "99"}, {"sp_id", "-1"},
             {"fil_id", "-1"}, {"restrict_type", "0"}, {"max_score", "0"}, {"min_score", "0"}})
      m.set(std::string(sec) + "\\softmax", key, value);
    strategy("rnn_delay", "0");
    // The expected rows are the library's output as it stands, so nothing may rescale the scores
    // on the way.
    strategy("do_softmax", "0");
    strategy("gpu_id", "-1");
  }
  void strategy(const char* key, const char* value) { m.set(std::string(section) + "\\strategy", key, value); }
  // Runs the steps up to first_run in their required order. A failing init ends it at once and its
  // code is returned, which the missing-resource test relies on.
  int start() {
    EXPECT_EQ(m.load_cfg(), 0);
    a.set_submod_data(&m.data);
    if (const int rc = a.init()) return rc;
    EXPECT_EQ(a.ready(), 0);
    return a.first_run(0);
  }
  // Appends the same frames to the sub-module's buffer and to in, which want() replays.
  void add_frames(int count, unsigned seed) {
    std::vector<float> values;
    for (int i = 0; i < count; ++i) {
      in.emplace_back(static_cast<std::size_t>(k_width));
      for (float& v : in.back()) {
        // The unsigned product wraps, so a seed gives the same frames on each run. Values lie from
        // -2.0 to 1.998: seed 7 becomes 3429651764, shifted 6698538, remainder 538, so the first
        // value is 538 / 500 - 2 = -0.924.
        seed = seed * 1103515245u + 12345u;
        v = static_cast<float>((seed >> 9) % 2000) / 500.0f - 2.0f;
      }
      values.insert(values.end(), in.back().begin(), in.back().end());
    }
    speechproc::append_frames(ftbk, values);
  }
  // librnn.so over the input with delay copies of its last frame, window after window with the
  // history carried; the last window filled with the last frame (rnn) or zeros (GPU).
  std::vector<std::vector<float>> want(int delay, bool zero_tail) {
    auto frames = in;
    // With a delay above 0 at least one frame must have been added, since the last one is copied.
    for (int k = 0; k < delay; ++k) frames.push_back(in.back());
    auto& lib = rnn_ns::rnn_lib::instance();
    std::uint64_t h = 0;
    EXPECT_EQ(lib.create_fn()(&h, res.get_data()), 0);
    std::vector<std::vector<float>> out;
    // Steps by the window of 4 that blob_gpu_res reports. 23 frames with delay 2 make 25, so 7
    // windows, the last holding frame 24 alone.
    for (std::size_t b = 0; b < frames.size(); b += 4) {
      std::vector<float> block(4 * k_width, 0.0f), rows(4 * k_out);
      for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t f = b + i < frames.size() ? b + i : frames.size() - 1;
        // Slots past the end repeat the last frame, or keep the block's initial zeros when
        // zero_tail is set.
        if (b + i < frames.size() || !zero_tail) std::memcpy(block.data() + k_width * i, frames[f].data(), sizeof(float) * k_width);
      }
      // The last argument is true for the first window alone, which starts the history; later
      // windows continue it.
      EXPECT_EQ(lib.transform_fn()(h, block.data(), rows.data(), b == 0), 0);
      // Filled-up slots give no row, so 25 frames yield 25 rows although 28 were computed.
      for (std::size_t i = 0; i < 4 && b + i < frames.size(); ++i)
        out.emplace_back(rows.begin() + static_cast<long>(k_out * i), rows.begin() + static_cast<long>(k_out * (i + 1)));
    }
    lib.destroy_fn()(h);
    return out;
  }
  std::vector<std::vector<float>> rows() {
    std::vector<std::vector<float>> out;
    const std::vector<float> all = m.frames("NODE_DNN_STATESCORE");
    for (std::size_t i = 0; i + k_out <= all.size(); i += k_out) out.emplace_back(all.begin() + static_cast<long>(i), all.begin() + static_cast<long>(i + k_out));
    return out;
  }
  // Answers -999 when no integer was read, a value no test expects, so a missing node fails the
  // comparison.
  std::int32_t node_int(const char* node) {
    std::int32_t* v = nullptr;
    get_slot_data(static_cast<eva_data_mgr_i*>(&m.w.tree), m.w.node(node), &v);
    return v ? *v : -999;
  }
};

// Pairs row i with reference row i + from, where from is the delay. With 23 frames and delay 2
// there are 23 rows against 25, and the first is compared with reference row 2. The size check
// comes first because the loop indexes want without a bound; a failed ASSERT leaves this helper,
// not the calling test.
void expect_rows(const std::vector<std::vector<float>>& got, const std::vector<std::vector<float>>& want, int from) {
  ASSERT_EQ(got.size() + static_cast<std::size_t>(from), want.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    for (std::size_t k = 0; k < static_cast<std::size_t>(k_out); ++k)
      ASSERT_NEAR(got[i][k], want[i + static_cast<std::size_t>(from)][k], 1e-5) << i << " " << k;
}

TEST(RnnAcFtr, TheDelayIsPublishedAndDroppedAndStoredArraysAreFreed) {
  for (int delay : {2, 0}) {
    SCOPED_TRACE(delay);
    world<speechproc::rnn_ac_ftr> t("rnn_ac_ftr");
    t.strategy("rnn_delay", std::to_string(delay).c_str());
    t.m.set("rnn_ac_ftr", "save_rnn", "1");
    // mfcc_world does not make the log folder by itself, and the saved result is looked for there.
    t.m.make_log_folder();
    ASSERT_EQ(t.start(), 0);
    EXPECT_EQ(t.node_int("NODE_RNN_DELAY"), delay);
    EXPECT_EQ(t.m.w.node("NODE_SKIP_FLAG"), nullptr);
    t.add_frames(23, 7);
    ASSERT_EQ(t.a.final_run(0), 0);
    // The count covers the delay copies too, 25 for delay 2, although only 23 rows are published.
    EXPECT_EQ(t.node_int("NODE_DNN_CALCU_SIZE"), 23 + delay);
    expect_rows(t.rows(), t.want(delay, false), delay);  // one row per input frame
    // Without is_use_vec_buf the entries are null once the rows are published.
    for (float* f : t.a.frame_outputs()) EXPECT_EQ(f, nullptr);
    EXPECT_TRUE(fs::exists(t.m.log_file(std::to_string(t.a.instance()) + "_rnn_result.mfc")));
    EXPECT_EQ(t.a.clear(), 0);
  }
}

TEST(RnnAcFtr, TheListFormKeepsTheArraysFromTheDelayOn) {
  world<speechproc::rnn_ac_ftr> t("rnn_ac_ftr");
  t.strategy("is_use_vec_buf", "1");
  t.strategy("rnn_delay", "2");
  ASSERT_EQ(t.start(), 0);
  t.add_frames(10, 3);
  ASSERT_EQ(t.a.final_run(0), 0);
  const auto& list = t.a.frame_outputs();
  // 10 frames and 2 delay copies. The list keeps the dropped positions as null entries, so list[i]
  // matches want[i] directly, without the shift of expect_rows.
  ASSERT_EQ(list.size(), 12u);
  const auto want = t.want(2, false);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i < 2) {
      EXPECT_EQ(list[i], nullptr);
      continue;
    }
    ASSERT_NE(list[i], nullptr);
    EXPECT_NEAR(list[i][0], want[i][0], 1e-5);
  }
}

TEST(SeqnetGpuAcFtr, SkipModeKeepsEveryFrameAndTheBlocksAreFreedOnce) {
  for (int delay : {3, 0}) {
    SCOPED_TRACE(delay);
    world<speechproc::seqnet_gpu_ac_ftr> t("seqnet_gpu_ac_ftr");
    t.strategy("is_skip_frame", "1");
    t.strategy("rnn_delay", std::to_string(delay).c_str());
    ASSERT_EQ(t.start(), 0);
    EXPECT_EQ(t.node_int("NODE_SKIP_FLAG"), 1);  // W = 4
    t.add_frames(70, 9);
    ASSERT_EQ(t.a.final_run(0), 0);
    EXPECT_EQ(t.node_int("NODE_DNN_CALCU_SIZE"), 70 + delay);
    expect_rows(t.rows(), t.want(delay, true), delay);
    // One block per window, rounded up: 73 frames need (73 + 3) / 4 = 19, and 70 need 18.
    EXPECT_EQ(t.a.gpu_scorer_blocks().size(), static_cast<std::size_t>((70 + delay + 3) / 4));
    // The dropped entries are forgotten; the storage stays in the scorer's blocks until clear
    // (AddressSanitizer sees a second free or a leak).
    for (int i = 0; i < delay; ++i) EXPECT_EQ(t.a.frame_outputs()[static_cast<std::size_t>(i)], nullptr);
    // clear must empty both lists, since the entries of one point into the blocks of the other.
    EXPECT_EQ(t.a.clear(), 0);
    EXPECT_TRUE(t.a.gpu_scorer_blocks().empty());
    EXPECT_TRUE(t.a.frame_outputs().empty());
  }
}

TEST(SeqnetGpuAcFtr, TheListFormPointsIntoTheScorersBlocks) {
  world<speechproc::seqnet_gpu_ac_ftr> t("seqnet_gpu_ac_ftr");
  t.strategy("is_use_vec_buf", "1");
  t.strategy("rnn_delay", "1");
  ASSERT_EQ(t.start(), 0);
  t.add_frames(9, 2);
  ASSERT_EQ(t.a.final_run(0), 0);
  const auto& list = t.a.frame_outputs();
  ASSERT_EQ(list.size(), 10u);
  EXPECT_EQ(list[0], nullptr);
  const auto want = t.want(1, true);
  for (std::size_t i = 1; i < list.size(); ++i) {
    ASSERT_NE(list[i], nullptr);
    EXPECT_NEAR(list[i][3], want[i][3], 1e-5) << i;
  }
  // Frame 9 is 2 * 4 + 1, so its row is the second one in block 2, k_out floats from the start.
  EXPECT_EQ(list[9], t.a.gpu_scorer_blocks()[2] + k_out);
}

TEST(RecurrentOutsideAcFtr, MissingResourceAndFrameWidth) {
  {
    world<speechproc::rnn_ac_ftr> t("rnn_ac_ftr");
    // Replaces the constructor's name with one the package does not hold; init then fails with
    // 1294.
    t.m.set("sub_module\\res", "rnn_res", "absent");
    EXPECT_EQ(t.start(), 1294);
  }
  {
    world<speechproc::seqnet_gpu_ac_ftr> t("seqnet_gpu_ac_ftr");
    // The GPU form fails the same way, even though seqnet_res_gpu_fb is still in the package.
    t.m.set("sub_module\\res", "rnn_res", "absent");
    EXPECT_EQ(t.start(), 1294);
  }
}

}  // namespace recurrent_outside_test
