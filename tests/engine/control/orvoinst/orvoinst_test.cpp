// The evaluation instance driven directly: the test procedure-manager module and an in-process
// evaluation data manager in the module ring, a parameter store and a configuration holder over
// fixture units, the process's compute scheduler with one worker, and WAV chunks made per case.
#include "engine/control/orvoinst/orvoinst.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/engine/control/inst/testutil/eval_data.h"
#include "tests/engine/control/inst/testutil/inst_fixture.h"
#include "engine/control/module/module_base.h"
#include "engine/control/named/named.h"
#include "engine/control/named/named_data.h"
#include "tests/engine/control/params/testutil/path_tree.h"
#include "engine/control/pexactl/pexactlr_i.h"
#include "engine/data/audio_buffer.h"
#include "engine/data/inner/tree_values.h"
#include "engine/framework/cfg_holder.h"
#include "engine/framework/cipher.h"
#include "engine/framework/getters.h"
#include "engine/framework/log.h"
#include "engine/framework/log_impl.h"
#include "engine/framework/wav.h"
#include "tools/engine_encipher/encipher.h"

namespace fs = std::filesystem;

namespace {

using inst_test::paper;
using inst_test::read_file;

fs::path make_temp_dir(const char* stem) {
  std::string t = std::string("/tmp/") + stem + "XXXXXX";
  EXPECT_NE(mkdtemp(t.data()), nullptr);
  return t;
}

void put16(std::string& s, std::size_t at, std::uint16_t v) { std::memcpy(s.data() + at, &v, 2); }
void put32(std::string& s, std::size_t at, std::uint32_t v) { std::memcpy(s.data() + at, &v, 4); }

// A WAV header of the given length (44, 58, 60 or 90 bytes: "data" 8 bytes before its end) for
// the format, followed by audio_bytes of a quiet saw tooth.
std::string wav_chunk(int header, std::size_t audio_bytes, std::uint32_t rate = 16000, std::uint16_t channels = 1,
                      std::uint16_t bits = 16, std::uint32_t byte_rate = 0) {
  std::string s(static_cast<std::size_t>(header), '\0');
  if (header > 0) {
    std::memcpy(s.data(), "RIFF", 4);
    std::memcpy(s.data() + 8, "WAVEfmt ", 8);
    put32(s, 16, static_cast<std::uint32_t>(header - 28));
    put16(s, 20, 1);
    put16(s, 22, channels);
    put32(s, 24, rate);
    put32(s, 28, byte_rate ? byte_rate : rate * channels * bits / 8);
    put16(s, 32, static_cast<std::uint16_t>(channels * bits / 8));
    put16(s, 34, bits);
    std::memcpy(s.data() + header - 8, "data", 4);
    put32(s, static_cast<std::size_t>(header - 4), static_cast<std::uint32_t>(audio_bytes));
  }
  for (std::size_t i = 0; i < audio_bytes; ++i) s.push_back(static_cast<char>(i % 2 ? 0 : (i / 2) % 64));
  return s;
}

// Callback records of the instances (event class and value per call).
struct calls {
  std::mutex lock;
  std::vector<std::pair<int, int>> seen;
  static int record(std::uint32_t, int a, int b, void*, void*) {
    std::lock_guard<std::mutex> g(global().lock);
    global().seen.emplace_back(a, b);
    return 0;
  }
  static calls& global() {
    static calls c;
    return c;
  }
  static std::vector<std::pair<int, int>> take() {
    std::lock_guard<std::mutex> g(global().lock);
    auto out = global().seen;
    global().seen.clear();
    return out;
  }
};

// A controller that only answers for loaded user models: the one model it was given.
class model_controller final : public pexa::pexactlr_i {
 public:
  std::int32_t init(unsigned int) override { return 0; }
  std::int32_t fini() override { return 0; }
  std::int32_t clear() override { return 0; }
  std::int32_t create_instance(HPXEINST*, pexa::pexainst_i**) override { return 3; }
  std::int32_t destroy_instance(HPXEINST) override { return 3; }
  std::int32_t inst_status(HPXEINST) override { return 0; }
  pexa::pexainst_i* get_inst(HPXEINST) override { return nullptr; }
  std::int32_t get_param(const char*, char*, int*) override { return 3; }
  std::int32_t load_usermodel(const char*, int*, const char*, void*) override { return 3; }
  std::int32_t unload_usermodel(int) override { return 3; }
  std::int32_t check_user_model(int handle, pexa::user_model_rec** out) override {
    if (handle != 0x4000 || !out) return 259;
    *out = &model;
    return 0;
  }
  std::int32_t update_score(const char*, int, const float*, float*, int) override { return 3; }
  pexa::user_model_rec model;
};

class Orvo : public inst_test::ring_fixture {
 protected:

  void SetUp() override {
    proc<void (*)()>("fake_pcd_reset")();
    calls::take();
    dir = make_temp_dir("orvo_cfg");
    fs::create_directories(dir / "lib");
    unit("global",
         "[param\\category]\nvalue=c|s\n"
         "[module\\common\\res]\npackage=en\nhmm_res=h\nhmm_res_study_part=h\nis_calc_edit_dist=false\nhmm_dict=d\n"
         "[module\\common\\flow_msg]\nac_ftr_name=a\nrec_paper_name=rec_paper\nuser_model_name=u\n"
         "resplit_rec_paper_name=r\nis_output_str=false\n");
    unit("isu",
         "[param]\nnumber_forecast=number_forecast_off\nunsupport_word=0\npt_user=0\npt_engine=0\n"
         "[resource]\nembed_dict=e\ncustomer_dict=c\nword_replace_res=w\nword_replace_dict=w\n"
         "hmmset_complex_res=h\ntrvd_dict_res=t\ntrvd_lexnet_res=t\n");
    unit("c", params("c|s") + "[module]\nvalue=m1|m2\n");
    unit("s", "[category_structure]\nitem1=x\nitem2=y\n" + params("s|c") +
              "[module]\nvalue=ms\n");
    unit("x", params("s|c") + "[module]\nvalue=mx\n");
    unit("y", params("s|c") + "[module]\nvalue=my\n");
    open_store();
  }
  void TearDown() override {
    insts.clear();
    close_store();
    fs::remove_all(dir);
  }

  static std::string params(const std::string& categories) {
    return "[param\\category]\nvalue_type=string\nvalue=" + categories +
           "\n[param\\input_type]\nvalue_type=string\nvalue=audio|rec_binary|other\n"
           "[param\\result_type]\nvalue_type=string\nvalue=score|rec_binary|rec_paper|inner_data|x_or|mfcc_htk_data\n"
           "[param\\thread_lvl]\nvalue_type=string\nvalue=normal|lowest\n"
           "[param\\listening_float]\nvalue_type=float\nvalue=0|[0,100]\n"
           "[param\\region]\nvalue_type=string\nvalue=none|[!,~~~~]\n"
           "[param\\item_index]\nvalue_type=int\nvalue=0|1|2\n";
  }
  // A registered instance with the category set, unregistered when the test ends.
  pexa::orvoinst* make(const char* category = "c") {
    insts.push_back(std::unique_ptr<pexa::orvoinst, void (*)(pexa::orvoinst*)>(new pexa::orvoinst(), [](pexa::orvoinst* i) {
      pexa::inst_scheduler::instance().unregister_instance(i);
      delete i;
    }));
    pexa::orvoinst* inst = insts.back().get();
    pexa::inst_scheduler::instance().register_instance(inst);
    EXPECT_EQ(inst->set_param("category", category, static_cast<int>(std::strlen(category))), 0);
    inst->set_callback(&calls::record);
    return inst;
  }
  static int append(pexa::orvoinst* inst, const std::string& bytes) {
    return inst->input_append(bytes.data(), static_cast<int>(bytes.size()));
  }
  static int begin(pexa::orvoinst* inst) {
    const std::string p = paper();
    return inst->input_begin(p.data(), static_cast<int>(p.size()));
  }
  // One second of audio in three chunks, the first behind a 44-byte header; the API flag 0 makes
  // input_finish wait for the worker.
  void evaluate(pexa::orvoinst* inst) {
    ASSERT_EQ(begin(inst), 0);
    ASSERT_EQ(append(inst, wav_chunk(44, 10688)), 0);
    ASSERT_EQ(append(inst, wav_chunk(0, 10688)), 0);
    ASSERT_EQ(append(inst, wav_chunk(0, 10624)), 0);
    ASSERT_EQ(inst->input_finish(), 0);
  }

  std::vector<std::unique_ptr<pexa::orvoinst, void (*)(pexa::orvoinst*)>> insts;
};

::testing::Environment* const g_xerces = ::testing::AddGlobalTestEnvironment(new params_test::xerces_env);

// ---- states -------------------------------------------------------------------------------------

TEST_F(Orvo, FreshInstanceAndStatusTable) {
  pexa::orvoinst* inst = make();
  EXPECT_EQ(inst->status(), pexa::status_idle);
  EXPECT_FALSE(inst->paper_parsed());
  EXPECT_TRUE(inst->ready_to_finish());
  ASSERT_NE(inst->data_mgr(), nullptr);
  // The user-model node under the root carries the instance's record.
  EXPECT_NE(inst->data_mgr()->find_by_path("NODE_USER_MODEL", inst->data_mgr()->get_root()), nullptr);
  struct status_case {
    std::int32_t status, expected, code;
  } cases[] = {
      {0, 0, 0},    {0, 6, 8195}, {0, 3, 8205}, {0, 9, 0},    {0, 5, 11},   {1, 3, 8207},
      {5, 3, 11},   {2, 3, 8209}, {3, 1, 8206}, {7, 0, 8208}, {6, 0, 17},   {4, 6, 12},
      {6, 2, 8205}, {9, 0, 17},
  };
  for (const auto& c : cases) {
    inst->set_status(c.status);
    EXPECT_EQ(inst->check_status(c.expected), c.code) << c.status << " expecting " << c.expected;
  }
  inst->set_status(0);
  inst->set_exception(1945);
  EXPECT_EQ(inst->check_exception(), 0);
  inst->set_exception(0);
  inst->item_results()[0] = 28673;  // the current item's recorded code
  EXPECT_EQ(inst->check_exception(), 28673);
  inst->item_results()[0] = 1945;
  EXPECT_EQ(inst->check_exception(), 0);
}

TEST_F(Orvo, InitNeedsItsConfigurationVariables) {
  fs::remove(dir / "lib" / "isu.cfu");
  cfg_holder_ini bare;
  ASSERT_EQ(bare.open(dir.c_str(), false, "lib", false), 0);
  *pexa::get_cfg_holder() = static_cast<cfg_holder*>(&bare);
  pexa::orvoinst inst;
  EXPECT_EQ(inst.init(), 23);
  *pexa::get_cfg_holder() = static_cast<cfg_holder*>(&holder);
  EXPECT_EQ(inst.init(), 0);
  // init again hands the data manager it held back first.
  const std::size_t held = inst_test::data_module().live.size();
  EXPECT_EQ(inst.init(), 0);
  EXPECT_EQ(inst_test::data_module().live.size(), held);
  inst_test::data_module().refuse = true;
  EXPECT_EQ(inst.reset(), 1570);
  inst_test::data_module().refuse = false;
  EXPECT_EQ(inst.reset(), 0);
}

TEST_F(Orvo, ResetWithPaperGivenEndsIdle) {
  pexa::orvoinst* inst = make();
  ASSERT_EQ(begin(inst), 0);
  ASSERT_EQ(inst->status(), pexa::status_paper_given);
  EXPECT_TRUE(inst->paper_parsed());
  EXPECT_EQ(inst->reset(), 0);
  EXPECT_EQ(inst->status(), pexa::status_idle);
  EXPECT_TRUE(inst->paper_parsed());  // stays set for the instance's life
  EXPECT_FALSE(pexa::inst_scheduler::instance().is_waiting(inst));
  // Ready for the next paper.
  ASSERT_EQ(inst->set_param("category", "c", 1), 0);
  EXPECT_EQ(begin(inst), 0);
}

// ---- input --------------------------------------------------------------------------------------

TEST_F(Orvo, FirstChunkHeaders) {
  struct chunk_case {
    const char* what;
    std::string bytes;
    int code;
    std::uint32_t held;  // bytes in the audio buffer afterwards
  } cases[] = {
      {"header only, 44 bytes", wav_chunk(44, 0), 0, 44},
      {"44-byte header stripped", wav_chunk(44, 640), 0, 640},
      {"58-byte header stripped", wav_chunk(58, 640), 0, 640},
      {"60-byte header stripped", wav_chunk(60, 640), 0, 640},
      {"90-byte header kept", wav_chunk(90, 640), 0, 730},
      {"raw audio", wav_chunk(0, 100), 0, 100},
      {"8000 Hz", wav_chunk(44, 640, 8000), 28683, 0},
      {"stereo", wav_chunk(44, 640, 16000, 2), 28683, 0},
      {"byte rate of 24 bits", wav_chunk(44, 640, 16000, 1, 16, 48000), 28683, 0},
  };
  const fs::path logdir = make_temp_dir("orvo_log");
  inst_test::file_log log(logdir, 15);
  for (const auto& c : cases) {
    pexa::orvoinst* inst = make();
    ASSERT_EQ(begin(inst), 0) << c.what;
    EXPECT_EQ(append(inst, c.bytes), c.code) << c.what;
    EXPECT_EQ(inst->audio().data_size(), c.held) << c.what;
    EXPECT_EQ(inst->status(), c.code == 0 ? pexa::status_evaluating : pexa::status_paper_given) << c.what;
    if (c.code != 0) {
      // A refused first chunk leaves the buffer empty: the next chunk is a first chunk again.
      EXPECT_EQ(append(inst, wav_chunk(44, 320)), 0) << c.what;
      EXPECT_EQ(inst->audio().data_size(), 320u) << c.what;
    }
    EXPECT_EQ(inst->cancel(), 0);
  }
  std::unique_ptr<se::audio_i> head(se::make_wav_header(100, wav_chunk(44, 56, 16000, 1, 16, 48000).data()));
  EXPECT_EQ(head->bits_per_sample(), 24);
  // The worker logs too: the logger goes only once it is idle again.
  insts.clear();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::string text = log.release();
  EXPECT_NE(text.find("orvoinst::input_append Sample rate [8000] of wave data is not supported."), std::string::npos)
      << text;
  EXPECT_NE(text.find("orvoinst::input_append Only mono channel audio is supported."), std::string::npos);
  fs::remove_all(logdir);
}

TEST_F(Orvo, InputRefusals) {
  pexa::orvoinst* inst = make();
  // Nothing to append is no error, whatever the status.
  EXPECT_EQ(inst->input_append(nullptr, 10), 0);
  EXPECT_EQ(inst->input_append("x", 0), 0);
  EXPECT_EQ(append(inst, wav_chunk(0, 100)), 8195);  // no paper yet
  EXPECT_EQ(inst->input_finish(), 8205);
  EXPECT_EQ(inst->set_file_name("take1.wav"), 0);
  std::string name;
  EXPECT_EQ(get_private_attr_text("wav_name", inst->data_mgr()->get_root(), &name), 0);
  EXPECT_EQ(name, "take1.wav");

  // The paper's size limit, and the cipher behind it.
  const fs::path logdir = make_temp_dir("orvo_log");
  inst_test::file_log log(logdir, 15);
  std::vector<char> big(pexa::k_max_paper_bytes, 'p');
  EXPECT_EQ(inst->input_begin(big.data(), pexa::k_max_paper_bytes), 7);
  EXPECT_NE(inst->input_begin(big.data(), pexa::k_max_paper_bytes - 1), 7);
  const std::string text = log.release();
  EXPECT_NE(text.find("::pxeInputBegin Data length is invalid: text[31457280]."), std::string::npos) << text;
  EXPECT_NE(text.find("decrypt paper failed!"), std::string::npos);
  fs::remove_all(logdir);
  big.clear();
  big.shrink_to_fit();
  EXPECT_EQ(inst->status(), pexa::status_idle);

  ASSERT_EQ(begin(inst), 0);
  EXPECT_EQ(begin(inst), 8196);
  EXPECT_EQ(inst->input_finish(), 8205);  // no audio yet
  inst->set_api_flag(1);                  // driven like the interface: finish does not wait
  ASSERT_EQ(append(inst, wav_chunk(44, 3200)), 0);
  EXPECT_EQ(inst->set_param("region", "none", 4), 8207);  // busy
  EXPECT_EQ(inst->set_file_name("late.wav"), 8207);
  EXPECT_EQ(inst->input_finish(), 0);
  EXPECT_EQ(inst->input_finish(), 8206);
  ASSERT_TRUE(inst->done_event().wait_for(20000));
  EXPECT_EQ(inst->status(), pexa::status_final_evaluated);
}

// The instance takes up to 180 s of audio (5,760,000 bytes): a chunk past it is refused whole with
// 7 "数据大小" and the log line naming the size it would have made and the bound; what it holds
// stays, and a chunk that fits is taken after a refusal.
TEST_F(Orvo, AudioCap) {
  pexa::orvoinst* inst = make();
  ASSERT_EQ(begin(inst), 0);
  inst->set_api_flag(1);
  EXPECT_EQ(pexa::k_max_answer_bytes, 5760000u);
  const fs::path logdir = make_temp_dir("orvo_cap_log");
  inst_test::file_log log(logdir, 15);
  ASSERT_EQ(append(inst, std::string(pexa::k_max_answer_bytes - 3200, '\0')), 0);
  EXPECT_EQ(append(inst, std::string(3202, '\0')), 7);  // one sample too many
  EXPECT_EQ(inst->audio().data_size(), pexa::k_max_answer_bytes - 3200);
  EXPECT_EQ(append(inst, std::string(3200, '\0')), 0);
  EXPECT_EQ(append(inst, std::string(2, '\0')), 7);
  EXPECT_EQ(inst->audio().data_size(), pexa::k_max_answer_bytes);
  const std::string text = log.release();
  EXPECT_NE(text.find("Audio length is invalid: audio size(5760002) > max(5760000)"), std::string::npos) << text;
  fs::remove_all(logdir);
  EXPECT_EQ(inst->cancel(), 0);
}

TEST_F(Orvo, UnknownInputTypeIsRefused) {
  pexa::orvoinst* inst = make();
  ASSERT_EQ(inst->set_param("input_type", "other", 5), 0);
  ASSERT_EQ(begin(inst), 0);
  EXPECT_EQ(append(inst, wav_chunk(0, 320)), 3);
  EXPECT_EQ(inst->status(), pexa::status_paper_given);
}

// ---- parameters ---------------------------------------------------------------------------------

TEST_F(Orvo, ParameterLimitsAndReads) {
  pexa::orvoinst* inst = make();
  const std::string v128(128, 'a'), v129(129, 'a');
  EXPECT_EQ(inst->set_param("region", v128.c_str(), 128), 0);
  EXPECT_EQ(inst->set_param("region", v129.c_str(), 129), 6);
  EXPECT_EQ(inst->set_param("region", "x", -1), 6);
  EXPECT_EQ(inst->set_param(std::string(129, 'n').c_str(), "x", 1), 6);
  char out[129] = {};
  ASSERT_EQ(inst->get_param("region", out), 0);
  EXPECT_EQ(std::string(out), v128);

  EXPECT_EQ(inst->set_param("region", "  none  ", 8), 0);
  ASSERT_EQ(inst->get_param("region", out), 0);
  EXPECT_STREQ(out, "none");

  // The caller's capacity: a value that does not fit is refused and nothing is copied.
  char small[4] = "abc";
  EXPECT_EQ(inst->get_param("region", small, 4), 36);
  EXPECT_STREQ(small, "");
  char fits[5] = {};
  EXPECT_EQ(inst->get_param("region", fits, 5), 0);
  EXPECT_STREQ(fits, "none");
  EXPECT_EQ(inst->get_param("nope", out), 35);

  // Every accepted change is in the data root.
  param_set stored;
  ASSERT_EQ(get_param_set(inst->data_mgr()->get_root(), "ATTR_PARAMETERS", &stored, nullptr), 0);
  std::string region;
  ASSERT_EQ(stored.params().at("region").get_value(&region), 0);
  EXPECT_EQ(region, "none");

  EXPECT_EQ(inst->set_param("thread_lvl", "lowest", 6), 0);
  EXPECT_EQ(pexa::inst_scheduler::instance().thread_level(), -2);
  EXPECT_EQ(inst->set_param("thread_lvl", "normal", 6), 0);

  EXPECT_EQ(inst->set_param("listening_float", "42.5", 4), 0);
  float f = 0;
  EXPECT_EQ(get_ref_attr("listening_float", inst->data_mgr()->get_root(), inst->data_mgr(), &f), 0);
  EXPECT_FLOAT_EQ(f, 42.5f);

  for (std::int32_t s : {1, 4, 5}) {
    inst->set_status(s);
    EXPECT_EQ(inst->set_param("region", "none", 4), inst->check_status(2)) << s;
  }
  inst->set_status(0);
}

TEST_F(Orvo, CategoryLoadsOnlyWhenNamedExactly) {
  pexa::orvoinst* inst = make("c");
  ASSERT_EQ(inst->data_mgr()->item_count(), 1);
  EXPECT_EQ(inst->set_param(" category", "s", 1), 0);
  char out[129] = {};
  ASSERT_EQ(inst->get_param("category", out), 0);
  EXPECT_STREQ(out, "s");
  EXPECT_EQ(inst->data_mgr()->item_count(), 1);  // nothing loaded
  EXPECT_EQ(inst->flow().modules, (std::vector<std::string>{"m1", "m2"}));

  ASSERT_EQ(inst->set_param("category", "c", 1), 0);
  ASSERT_EQ(inst->set_param("category", "s", 1), 0);
  EXPECT_EQ(inst->data_mgr()->item_count(), 3);
  EXPECT_EQ(inst->flow().modules, std::vector<std::string>{"ms"});
}

TEST_F(Orvo, SameCategoryAgainRemarksEveryItem) {
  pexa::orvoinst* inst = make("s");
  eva_data_mgr_i* data = inst->data_mgr();
  ASSERT_EQ(data->item_count(), 3);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(set_ref_attr(data->item_at(i), "ATTR_FLOW_FLAG", false, k_attr_kind_output,
                           node_heap(data->get_root())),
              0);
    inst->item_results()[i] = 28673;
  }
  ASSERT_EQ(inst->set_param("category", "s", 1), 0);
  EXPECT_EQ(data->item_count(), 3);
  for (int i = 0; i < 3; ++i) {
    bool flag = false;
    EXPECT_EQ(get_ref_attr("ATTR_FLOW_FLAG", data->item_at(i), data, &flag), 0) << i;
    EXPECT_TRUE(flag) << i;
    EXPECT_EQ(inst->item_results()[i], 0) << i;
    EXPECT_NE(data->find_by_path("NODE_USER_MODEL", data->item_at(i)), nullptr) << i;
  }
}

TEST_F(Orvo, ItemIndex) {
  pexa::orvoinst* inst = make("s");
  eva_data_mgr_i* data = inst->data_mgr();
  // Finally evaluated: only the data's current item moves.
  inst->set_status(pexa::status_final_evaluated);
  const int live = proc<int (*)()>("fake_pcd_live")();
  EXPECT_EQ(inst->set_param("item_index", "2", 1), 0);
  EXPECT_EQ(data->current_index(), 2);
  EXPECT_EQ(inst->status(), pexa::status_final_evaluated);
  EXPECT_EQ(proc<int (*)()>("fake_pcd_live")(), live);
  EXPECT_EQ(inst->set_param("item_index", "7", 1), 6);

  // Otherwise the item's flow is loaded and the instance is ready for its paper.
  inst->set_status(pexa::status_part_evaluated);
  EXPECT_EQ(inst->set_param("item_index", "1", 1), 0);
  EXPECT_EQ(data->current_index(), 1);
  EXPECT_EQ(inst->status(), pexa::status_idle);
  EXPECT_EQ(inst->flow().modules, std::vector<std::string>{"mx"});
  char out[129] = {};
  ASSERT_EQ(inst->get_param("item_index", out), 0);
  EXPECT_STREQ(out, "1");
  ASSERT_EQ(inst->get_param("category", out), 0);
  EXPECT_STREQ(out, "s");
  EXPECT_NE(inst->procedure(), nullptr);
  EXPECT_EQ(begin(inst), 0);
}

// ---- evaluation, results and cancelling ---------------------------------------------------------

TEST_F(Orvo, OneRecordingEndToEnd) {
  pexa::orvoinst* inst = make();
  ASSERT_EQ(inst->set_param("result_type", "rec_binary", 10), 0);
  ASSERT_NO_FATAL_FAILURE(evaluate(inst));  // waits: the API flag is 0
  EXPECT_EQ(inst->status(), pexa::status_final_evaluated);
  // One end of pass for the client (the procedure's own notices are class 1).
  std::vector<std::pair<int, int>> client;
  for (const auto& c : calls::take())
    if (c.first == 2) client.push_back(c);
  EXPECT_EQ(client, (std::vector<std::pair<int, int>>{{2, 2}}));

  // Every pass ran with the duration of the chunk appended last (334 ms); the final pass ends it.
  const auto p = passes();
  ASSERT_GE(p.size(), 3u);
  EXPECT_EQ(p.front().left_time, 0);  // the start at input_begin
  EXPECT_EQ(p.back().is_final, 1);
  EXPECT_EQ(p.back().left_time, 0);
  int rounds = 0;
  for (std::size_t i = 1; i + 1 < p.size(); ++i) {
    EXPECT_EQ(p[i].is_final, 0);
    EXPECT_TRUE(p[i].left_time == 334 || p[i].left_time == 332) << p[i].left_time;
    ++rounds;
  }
  // 98 frames of 10 ms in rounds of 33 steps: at least three rounds, at most one per frame.
  EXPECT_GE(rounds, 3);
  EXPECT_LE(rounds, 98);
  EXPECT_EQ(inst->audio().data_size(), 32000u);

  int xml_size = 0;
  ASSERT_EQ(inst->get_result_xml_size(&xml_size), 0);
  std::vector<char> xml(static_cast<std::size_t>(xml_size) + 1);
  ASSERT_EQ(inst->get_result_xml(xml.data(), static_cast<int>(xml.size())), 0);
  // The item below the wrapper with its values; the paper node is not marked for output.
  const std::string text = xml.data();
  EXPECT_NE(text.find("<xml_result>"), std::string::npos) << text;
  EXPECT_NE(text.find("<c ATTR_FLOW_FLAG=\"true\""), std::string::npos) << text;
  EXPECT_EQ(text.find("<NODE_PAPER"), std::string::npos) << text;

  int size = 0;
  ASSERT_EQ(inst->get_result_bin_size(&size), 0);
  ASSERT_GE(size, 16);
  std::vector<char> bin(static_cast<std::size_t>(size), 'z');
  EXPECT_EQ(inst->get_result_bin(bin.data(), size - 1, 0), 36);
  EXPECT_EQ(bin.front(), 'z');  // nothing written
  EXPECT_EQ(inst->get_result_bin(bin.data(), size, 0), 0);

  // Only a finally evaluated instance serves results and snapshots; a second finish is refused.
  EXPECT_EQ(inst->input_finish(), 8206);
  EXPECT_EQ(inst->cancel(), 8206);
  EXPECT_EQ(inst->final_process(), 0);  // one item: nothing to do
  EXPECT_EQ(inst->status(), pexa::status_final_evaluated);
}

TEST_F(Orvo, ResultRefusals) {
  pexa::orvoinst* inst = make();
  int size = 0;
  EXPECT_EQ(inst->get_result_xml_size(&size), 8205);
  EXPECT_EQ(inst->get_result_bin_size(&size), 8205);
  EXPECT_EQ(inst->get_serialize_size(&size), 8205);
  EXPECT_EQ(inst->save_usermodel("a.irp", "id"), 8205);
  EXPECT_EQ(inst->cancel(), 8205);
  pexa::sub_level level;
  char buf[16];
  EXPECT_EQ(inst->get_result_ex(&level, "pitch", buf, sizeof buf, 0), 8205);

  ASSERT_NO_FATAL_FAILURE(evaluate(inst));
  level.item = 0;
  EXPECT_EQ(inst->get_result_ex(&level, "text", buf, sizeof buf, 0), 6);  // one item: only -1
  level.item = -1;
  EXPECT_EQ(inst->get_result_ex(&level, "pitch", buf, sizeof buf, 0), 19);  // the root has no recognised paper
  EXPECT_EQ(inst->get_result_ex(&level, "words", buf, sizeof buf, 0), 6);
  ASSERT_EQ(inst->set_param("result_type", "x_or", 4), 0);
  EXPECT_EQ(inst->get_result_bin_size(&size), 6);  // no resource "x"
  ASSERT_EQ(inst->set_param("result_type", "score", 5), 0);
  EXPECT_EQ(inst->get_result_bin_size(&size), 19);  // no recognised paper in this flow
  // Unit results are the instance's own (not the base's refusal): "rec_binary" has no unit records.
  ASSERT_EQ(inst->set_param("result_type", "rec_binary", 10), 0);
  EXPECT_EQ(inst->get_result(-1, -1, -1, -1, -1, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr), 3);
  ASSERT_EQ(inst->set_param("result_type", "score", 5), 0);
  EXPECT_NE(inst->get_result(-1, -1, -1, -1, -1, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr), 3);

  pexa::orvoinst* two = make("s");
  two->set_status(pexa::status_final_evaluated);
  EXPECT_EQ(two->get_serialize_size(&size), 3);
  std::vector<char> b(64);
  EXPECT_EQ(two->serialize(b.data(), 64), 3);
  two->set_status(pexa::status_idle);
  EXPECT_EQ(two->final_process(), 8205);  // several items, not partly evaluated
}

TEST_F(Orvo, FeatureBlocksAreCopiedOnlyWhenTheyHoldTheirSize) {
  pexa::orvoinst* inst = make();
  ASSERT_NO_FATAL_FAILURE(evaluate(inst));
  eva_data_mgr_i* data = inst->data_mgr();
  DOMElement* result = data->find_by_path("NODE_RESULT", data->current_item());
  ASSERT_NE(result, nullptr);
  heap_mgr* heap = node_heap(data->get_root());
  static const char block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(set_ref_attr(result, "mfcc_size", std::int32_t{8}, k_attr_kind_output, heap), 0);
  ASSERT_EQ(set_ref_bytes(result, "mfcc_htk_data", block, heap, true, 4), 0);
  ASSERT_EQ(inst->set_param("result_type", "mfcc_htk_data", 13), 0);
  int size = 0;
  ASSERT_EQ(inst->get_result_bin_size(&size), 0);
  EXPECT_EQ(size, 8);
  char out[8] = {};
  EXPECT_EQ(inst->get_result_bin(out, 8, 0), 19);  // the block is shorter than its size says
  ASSERT_EQ(set_ref_bytes(result, "mfcc_htk_data", block, heap, true, 8), 0);
  EXPECT_EQ(inst->get_result_bin(out, 8, 0), 0);
  EXPECT_EQ(std::memcmp(out, block, 8), 0);
}

TEST_F(Orvo, FinalPassOfAPaperOfSeveralItems) {
  pexa::orvoinst* inst = make("s");
  ASSERT_EQ(inst->data_mgr()->item_count(), 3);
  ASSERT_NO_FATAL_FAILURE(evaluate(inst));
  EXPECT_EQ(inst->status(), pexa::status_part_evaluated);  // item 0 is not the last
  EXPECT_EQ(inst->get_result_xml_size(nullptr), 8209);
  // The item's recording, as a module of the item's flow left it: read to its end.
  eva_data_mgr_i* tree = inst->data_mgr();
  void* slot = nullptr;
  DOMElement* wav = tree->find_by_path("NODE_ORI_WAV", tree->current_item());
  ASSERT_NE(wav, nullptr);
  ASSERT_EQ(get_content_ptr(tree, wav, &slot), 0);
  auto* recording = static_cast<audio_buffer*>(slot);
  ASSERT_NE(recording, nullptr);
  const std::uint32_t held = recording->data_size();
  ASSERT_GT(held, 800u);
  audio_buffer::reader* used = recording->reader_by_kind(1, "formfcc");
  ASSERT_NE(used, nullptr);
  while (used->advance() == 0) {
  }
  const std::size_t before = passes().size();
  EXPECT_EQ(inst->final_process(), 0);
  EXPECT_EQ(inst->status(), pexa::status_final_evaluated);
  // The final pass reads the recording again from its start: the samples stay and a reader of
  // the same name begins at the first frame.
  EXPECT_EQ(recording->data_size(), held);
  audio_buffer::reader* again = recording->reader_by_kind(1, "formfcc");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->frames_available(), (held - 800) / 320 + 1);
  const auto after = passes();
  ASSERT_EQ(after.size(), before + 1);
  EXPECT_EQ(after.back().is_final, 1);
  EXPECT_EQ(inst->data_mgr()->current_index(), 0);

  // An item that did not run, whose flow has no adaptation module after its first: nothing to do.
  eva_data_mgr_i* data = inst->data_mgr();
  ASSERT_EQ(set_ref_attr(data->item_at(1), "ATTR_FLOW_FLAG", false, k_attr_kind_output, node_heap(data->get_root())), 0);
  EXPECT_EQ(inst->final_item(1), 0);
  EXPECT_EQ(passes().size(), before + 1);
}

TEST_F(Orvo, ClampScore) {
  struct clamp_case {
    float total, minimum, maximum, want;
  } cases[] = {{6.5f, 0, 5, 5}, {-1, 0, 5, 0}, {3, 0, 5, 3}, {3, 4, 2, 4}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(pexa::orvoinst::clamp_score(c.total, c.minimum, c.maximum), c.want);
}

TEST_F(Orvo, CancelDuringEvaluation) {
  pexa::orvoinst* inst = make();
  ASSERT_EQ(begin(inst), 0);
  inst->set_api_flag(1);
  ASSERT_EQ(append(inst, wav_chunk(44, 3200)), 0);
  // A worker holds the instance (one still waiting in the list would just be dropped).
  for (int i = 0; i < 500 && !pexa::inst_scheduler::instance().is_running(inst); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(pexa::inst_scheduler::instance().is_running(inst));
  EXPECT_EQ(inst->cancel(), 0);
  EXPECT_EQ(inst->status(), pexa::status_cancelled);
  ASSERT_TRUE(inst->done_event().wait_for(20000));  // the worker ended its pass
  EXPECT_EQ(inst->status(), pexa::status_cancelled);
  EXPECT_EQ(calls::take(), (std::vector<std::pair<int, int>>{{2, 4}, {2, 5}}));
  EXPECT_EQ(inst->cancel(), 0);
  EXPECT_EQ(inst->check_status(3), 11);
  EXPECT_EQ(inst->set_param("region", "none", 4), 11);
  EXPECT_EQ(inst->reset(), 0);
  EXPECT_EQ(inst->status(), pexa::status_idle);
}

TEST_F(Orvo, SnapshotIntoASecondInstance) {
  pexa::orvoinst* first = make();
  ASSERT_EQ(first->set_param("region", "north", 5), 0);
  ASSERT_NO_FATAL_FAILURE(evaluate(first));
  int size = 0;
  ASSERT_EQ(first->get_serialize_size(&size), 0);
  std::vector<char> snap(static_cast<std::size_t>(size));
  EXPECT_EQ(first->serialize(snap.data(), size - 1), 521);
  ASSERT_EQ(first->serialize(snap.data(), size), 0);
  EXPECT_EQ(snap.back(), '0');

  pexa::orvoinst* second = make();
  ASSERT_EQ(second->set_param("input_type", "rec_binary", 10), 0);
  calls::take();
  EXPECT_EQ(second->unserialize(snap.data(), size), 0);
  EXPECT_EQ(second->status(), pexa::status_final_evaluated);
  char out[129] = {};
  ASSERT_EQ(second->get_param("region", out), 0);
  EXPECT_STREQ(out, "north");
  EXPECT_EQ(second->api_flag(), 0);

  // A damaged snapshot is refused and loses nothing.
  pexa::orvoinst* third = make();
  std::vector<char> bad(snap);
  bad[20] = static_cast<char>(bad[20] ^ 0x40);
  EXPECT_NE(third->unserialize(bad.data(), size), 0);
  EXPECT_EQ(third->status(), pexa::status_idle);
  EXPECT_EQ(third->unserialize(snap.data(), 10), 7);
}

TEST_F(Orvo, UserModelFiles) {
  pexa::orvoinst* inst = make();
  ASSERT_NO_FATAL_FAILURE(evaluate(inst));
  const fs::path out = make_temp_dir("orvo_um");
  struct name_case {
    std::string name;
    int code;
  } cases[] = {
      {(out / "speaker.IRP").string(), 6},
      {(out / "speaker.txt").string(), 6},
      {(out / "missing" / "speaker.irp").string(), 6},
      {(out / std::string(260, 'n')).string(), 6},
      {(out / "speaker.irp").string(), 0},
      {(out / "plain").string(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(inst->save_usermodel(c.name.c_str(), "id"), c.code) << c.name;
  EXPECT_EQ(inst->save_usermodel(nullptr, "id"), 6);
  EXPECT_TRUE(fs::exists(out / "plain"));
  EXPECT_FALSE(fs::exists(out / "plain.irp"));
  const std::string saved = read_file(out / "speaker.irp");
  ASSERT_GE(saved.size(), 16u);

  // Binding goes through the controller's loaded models.
  EXPECT_EQ(inst->bind_usermodel(0x4000, 0), 1537);
  model_controller ctl;
  ctl.model.content.assign(saved.begin(), saved.end());
  inst->set_controller(&ctl);
  EXPECT_EQ(inst->bind_usermodel(0x4001, 0), 259);
  EXPECT_EQ(inst->bind_usermodel(0x4000, 0), 0);
  EXPECT_EQ(std::string(ctl.model.content.begin(), ctl.model.content.end()), saved);  // left as loaded
  inst->set_status(pexa::status_evaluating);
  EXPECT_EQ(inst->bind_usermodel(0x4000, 0), 10);
  inst->set_status(pexa::status_final_evaluated);
  ctl.model.content.assign(40, 'x');
  EXPECT_NE(inst->bind_usermodel(0x4000, 0), 0);
  // A bound model and a second init: the record goes with everything that points into it.
  ctl.model.content.assign(saved.begin(), saved.end());
  ASSERT_EQ(inst->bind_usermodel(0x4000, 0), 0);
  EXPECT_EQ(inst->init(), 0);
  EXPECT_EQ(inst->status(), pexa::status_idle);
  fs::remove_all(out);
}

// A text-processing module manager that hands out one instance and counts what it destroys.
struct textproc_mngr final : pexa::module_mngr_i {
  int init(std::uint32_t) override { return 0; }
  int fini() override { return 0; }
  int create(std::uint32_t* handle, void*) override {
    if (refuse) return 0x601;
    *handle = 0x100000 + static_cast<std::uint32_t>(made);
    ++made;
    return 0;
  }
  int destroy(std::uint32_t, void*) override {
    ++destroyed;
    return 0;
  }
  pexa::module_i* get(std::uint32_t) override { return no_interface ? nullptr : &instance; }
  pexa::module_base instance;
  int made = 0, destroyed = 0;
  bool refuse = false, no_interface = false;
};

TEST_F(Orvo, ParsePaperThroughTheParser) {
  pexa::orvoinst* inst = make();
  textproc_mngr m;
  char out1[8], out2[8];
  int n1 = 8, n2 = 8;
  m.refuse = true;
  EXPECT_EQ(inst->parse_paper("t", 1, out1, &n1, out2, &n2, &m), 0x601);
  m.refuse = false;
  m.no_interface = true;
  EXPECT_EQ(inst->parse_paper("t", 1, out1, &n1, out2, &n2, &m), static_cast<std::int32_t>(0x80000000u));
  m.no_interface = false;
  static std::string seen_category;
  pxe_utility::set_paper_parser([](paper_parse_context* ctx, const char*, int, const char* category, char*, int*,
                                   char*, int*) -> int {
    seen_category = category;
    return ctx->textproc ? 0 : 6;
  });
  EXPECT_EQ(inst->parse_paper("t", 1, out1, &n1, out2, &n2, &m), 0);
  pxe_utility::set_paper_parser(nullptr);
  EXPECT_EQ(seen_category, "c");
  EXPECT_EQ(m.made, 2);
  EXPECT_EQ(m.destroyed, 1);  // the earlier instance goes when the next is made
  EXPECT_EQ(inst->fini(), 0);
  EXPECT_EQ(m.destroyed, 2);
}

}  // namespace
