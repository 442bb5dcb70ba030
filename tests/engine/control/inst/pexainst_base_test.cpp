// The instance base through a small derived type, with the test procedure-manager module and an
// in-process evaluation data manager in the module ring, a parameter store over fixture units and
// the process's compute scheduler.
#include "engine/control/inst/pexainst_base.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <cstdio>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "tests/engine/control/inst/testutil/eval_data.h"
#include "tests/engine/control/inst/testutil/inst_fixture.h"
#include "engine/data/datatrees/paper_info_mgr.h"
#include "engine/control/named/named_data.h"
#include "engine/data/feature_buffer.h"
#include "engine/data/inner/tree_values.h"
#include "engine/data/inner/user_model.h"
#include "tests/engine/control/params/testutil/path_tree.h"
#include "engine/framework/cfg_holder.h"
#include "engine/framework/cipher.h"
#include "engine/framework/getters.h"
#include "engine/framework/log.h"
#include "engine/framework/log_impl.h"
#include "engine/framework/srconf.h"
#include "engine/framework/version.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/engine_encipher/encipher.h"

namespace fs = std::filesystem;

namespace {

// The base as a derived type that keeps every base operation.
class test_inst final : public pexa::pexainst_base {
 public:
  // The instance leaves the scheduler before the base part is destroyed. Done later, the worker
  // could still reach an object whose derived part is already gone.
  ~test_inst() override { pexa::inst_scheduler::instance().unregister_instance(this); }
  bool paper_parsed() override { return true; }
  // Only the pointer is stored, so the model stays with the caller and has to live as long as the
  // instance uses it.
  void give_user_model(usm::user_model_t* m) { user_model_ = m; }
};

using inst_test::paper;

// The search resumes one character after each hit, so overlapping matches count: "aa" is found
// twice in "aaa".
int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

// An instance made in a process where the procedure-manager module was never loaded: run in a
// fresh copy of the test program, so the order of the tests does not matter.
bool construct_without_procedure_manager() {
  scom::main_module();
  testutil::ScratchDir scratch("/tmp/inst_logXXXXXX");
  const fs::path dir = scratch.path();
  inst_test::file_log log(dir, 7);
  // The results are chained with &&, so after the first failed check the later expressions are no
  // longer evaluated. The log text printed at the end then helps to find the cause.
  bool ok = true;
  {
    // The instance lives in an inner block so that it is destroyed before the log is released. The
    // single expected line therefore covers its construction, the failed create_procedure call and
    // its destruction.
    test_inst inst;
    ok = ok && inst.pcd_mngr() == nullptr;
    ok = ok && inst.input_event().valid && inst.finish_event().valid && inst.done_event().valid;
    ok = ok && inst.input_event().name == "default_name";
    ok = ok && inst.status() == pexa::status_idle;
    ok = ok && inst.create_procedure() == 1538;  // still missing later
  }
  const std::string text = log.release();
  ok = ok && count_of(text, "pexainst_base::pexainst_base -->cannot get interface of mod pcd_mngr") == 1;
  if (!ok) std::fprintf(stderr, "construction without the procedure manager: %s\n", text.c_str());
  return ok;
}

TEST(Construction, WithoutProcedureManagerModuleLogsOneLine) {
  // The threadsafe style starts the test program again. A plain fork would inherit the modules
  // that earlier tests had loaded. _Exit then ends the child with the result code without running
  // static destructors.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(construct_without_procedure_manager() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

using int_fn = void (*)(int);
using fail_fn = void (*)(int, int);

// Module ring: the test procedure manager and the in-process data manager; a parameter store over
// units of a temporary configuration folder; the compute scheduler with one worker.
class Inst : public inst_test::ring_fixture {
 protected:
  // `dir` belongs to the base fixture and `scratch` to this class, so the path can be copied only
  // in the constructor body, once `scratch` exists.
  Inst() { dir = scratch.path(); }

  void SetUp() override {
    // Some tests make the procedure manager or the data module fail. Both are shared by the tests,
    // so they are put back to normal before the fixture is used again.
    proc<void (*)()>("fake_pcd_reset")();
    inst_test::data_module().refuse = false;
    ASSERT_FALSE(dir.empty());
    fs::create_directories(dir / "lib");
    // The order in this list matters: its first entry, "c", supplies the default flow m1, m2 that
    // a freshly initialised instance shows.
    unit("global", "[param\\category]\nvalue=c|s|m\n");
    unit("c", params("c|s|m") + "[module]\nvalue=m1|m2\n");
    // This category is built from two further units. Its data tree gets three items: item 0 for
    // the category as a whole, then items 1 and 2 for x and y, which is why item_index allows 1
    // and 2.
    unit("s", "[category_structure]\nitem1=x\nitem2=y\n" + params("s|c|m") + "[param\\item_index]\nvalue=1|2\n"
              "[module]\nvalue=ms\n");
    unit("x", "[module]\nvalue=mx\n");
    unit("y", "[module]\nvalue=my\n");
    unit("m", params("m|c|s") + "[module]\nvalue=m1\n");
    // The store reads the configuration folder, so it is opened after the units above are written.
    open_store();
  }
  void TearDown() override { close_store(); }

  // The allowed values are listed with "|" and the callers put the unit's own category first, as
  // in params("s|c|m") for unit s.
  static std::string params(const std::string& categories) {
    return "[param\\category]\nvalue_type=string\nvalue=" + categories +
           "\n[param\\input_type]\nvalue_type=string\nvalue=audio|rec_binary|other\n"
           "[param\\thread_lvl]\nvalue_type=string\nvalue=normal|lowest\n"
           "[param\\result_type]\nvalue_type=string\nvalue=rec_paper|rec_binary\n";
  }
  // A registered instance with the category set.
  void start(test_inst* inst, const char* category = "c") {
    // The order is init, then registration, then the category, whose setting needs the loaded
    // store. The worker can take the instance only through the scheduler, so registration has to
    // precede any input. An ASSERT in this helper leaves the helper, not the calling test.
    ASSERT_EQ(inst->init(), 0);
    pexa::inst_scheduler::instance().register_instance(inst);
    ASSERT_EQ(inst->set_param("category", category, static_cast<int>(std::strlen(category))), 0);
  }
  // Paper, `chunks` chunks of 100 ms of silence, finish; waits for the worker's done event.
  void evaluate(test_inst* inst, int chunks = 3) {
    const std::string p = paper();
    ASSERT_EQ(inst->input_begin(p.data(), static_cast<int>(p.size())), 0);
    ASSERT_EQ(inst->status(), pexa::status_paper_given);
    // At 16 kHz with 16-bit mono samples, 100 ms are 1600 samples or 3200 bytes.
    std::vector<char> chunk(3200, 0);
    for (int i = 0; i < chunks; ++i) ASSERT_EQ(inst->input_append(chunk.data(), static_cast<int>(chunk.size())), 0);
    ASSERT_EQ(inst->input_finish(), 0);
    // The wait is bounded to 20 seconds, so a worker that never finishes makes the test fail
    // instead of hanging it.
    ASSERT_TRUE(inst->done_event().wait_for(20000));
  }

  testutil::ScratchDir scratch{"/tmp/inst_cfgXXXXXX"};
};

::testing::Environment* const g_xerces = ::testing::AddGlobalTestEnvironment(new params_test::xerces_env);

// ---- life cycle ---------------------------------------------------------------------------------

TEST_F(Inst, InitTakesTheStoresDefaultFlow) {
  test_inst inst;
  EXPECT_NE(inst.pcd_mngr(), nullptr);
  ASSERT_EQ(inst.init(), 0);
  ASSERT_NE(inst.data_mgr(), nullptr);
  EXPECT_EQ(inst.params().params().count("category"), 1u);
  EXPECT_EQ(inst.flow().modules, (std::vector<std::string>{"m1", "m2"}));  // the first category's
  EXPECT_NE(inst.unit()->find_child("module"), nullptr);                      // its unit copied
  EXPECT_EQ(inst.status(), pexa::status_idle);
  EXPECT_EQ(inst.fini(), 0);
  EXPECT_EQ(inst.data_mgr(), nullptr);
  EXPECT_TRUE(inst_test::data_module().live.empty());  // the manager went back to its module
}

TEST_F(Inst, InitFailures) {
  test_inst inst;
  inst_test::data_module().refuse = true;
  EXPECT_EQ(inst.init(), 1570);
  // The refusal is lifted before the second init, so the 8193 comes from the cleared configuration
  // holder. The two causes keep separate codes.
  inst_test::data_module().refuse = false;
  *pexa::get_cfg_mngr() = nullptr;
  EXPECT_EQ(inst.init(), 8193);
}

TEST_F(Inst, StatusChecks) {
  test_inst inst;
  // The code depends on the pair, not only on the expected status. Expecting 3, for instance,
  // gives 8205 from status 0, 8207 from 1, 8209 from 2 and 11 from 5. A row with code 0 means that
  // the call may go ahead.
  struct status_case {
    std::int32_t status, expected, code;
  } cases[] = {
      {0, 0, 0},     {0, 6, 8195},  {0, 3, 8205}, {0, 9, 0},     {0, 4, 12},   {1, 3, 8207},
      {5, 3, 11},    {2, 3, 8209},  {3, 1, 8206}, {7, 0, 8208},  {6, 0, 17},   {4, 6, 12},
  };
  for (const auto& c : cases) {
    inst.set_status(c.status);
    EXPECT_EQ(inst.check_status(c.expected), c.code) << c.status << " expecting " << c.expected;
  }
  inst.set_status(0);
  inst.set_exception(1945);
  EXPECT_EQ(inst.check_exception(), 0);  // a speech exception is no failure of the instance
  // The new exception replaces the earlier one, and check_exception returns the stored code itself
  // once it counts as a failure.
  inst.set_exception(28673);
  EXPECT_EQ(inst.check_exception(), 28673);
}

// ---- evaluation data ----------------------------------------------------------------------------

TEST_F(Inst, CreateEvalDataMarksEveryItem) {
  // The engine interface library in the bin folder: a copy of a library that carries a version.
  auto* conf = static_cast<cfg::srconf_i*>(*pexa::get_srconf());
  cfg::srconf_i* used = conf ? conf : &cfg::srconf::instance();
  // The home folder is shared by the whole process, so it is remembered here and put back after
  // the version checks. Until then, the version is looked up in this test's own bin folder.
  const std::string saved_home = used->home();
  used->set_home(dir.c_str());
  fs::create_directories(dir / "bin");
  fs::copy_file(FAKE_PCD_MNGR_PATH, dir / "bin" / "libPexapi.so");
  const std::string version = scom::product_version(FAKE_PCD_MNGR_PATH);
  ASSERT_FALSE(version.empty());

  test_inst inst;
  usm::user_model_t model;
  inst.give_user_model(&model);
  ASSERT_EQ(inst.init(), 0);
  ASSERT_EQ(inst.create_eval_data("s"), 0);
  eva_data_mgr_i* data = inst.data_mgr();
  // Category s yields item 0 plus its two configured items. The loop then checks that the marks
  // are on item 0 as well as on the items behind it.
  ASSERT_EQ(data->item_count(), 3);
  for (int i = 0; i < 3; ++i) {
    DOMElement* item = data->item_at(i);
    bool flag = false;
    EXPECT_EQ(get_ref_attr("ATTR_FLOW_FLAG", item, nullptr, &flag), 0) << i;
    EXPECT_TRUE(flag) << i;
    for (auto [name, want] : {std::pair<const char*, std::string>{"type", "study"}, {"lan", "en"}, {"version", version}}) {
      std::string got;
      EXPECT_EQ(get_private_attr_text(name, item, &got), 0) << i << name;
      EXPECT_EQ(got, want) << i << name;
    }
    DOMElement* um = data->find_by_path("NODE_USER_MODEL", item);
    ASSERT_NE(um, nullptr) << i;
    void* bound = nullptr;
    EXPECT_EQ(get_content_ptr(data, um, &bound), 0);
    // The node holds the address of the caller's model, so every item shares one and the same
    // object.
    EXPECT_EQ(bound, &model);
    EXPECT_EQ(inst.item_results().at(i), 0);
  }

  // Without the library the version is empty.
  fs::remove(dir / "bin" / "libPexapi.so");
  // The version is read anew whenever the evaluation data is created. With the library removed the
  // call still succeeds, and the attribute is written as empty text instead of being left out,
  // which is why `got` starts as "x".
  ASSERT_EQ(inst.create_eval_data("c"), 0);
  std::string got = "x";
  EXPECT_EQ(get_private_attr_text("version", data->item_at(0), &got), 0);
  EXPECT_EQ(got, "");
  used->set_home(saved_home.c_str());

  // A category whose tree has no item node: nothing is written.
  inst.item_results().clear();
  // The results were cleared just before, so an entry found afterwards could come only from this
  // call. An unknown category is no error here: it leaves a tree without items.
  EXPECT_EQ(inst.create_eval_data("unknown"), 0);
  EXPECT_EQ(data->item_count(), 0);
  EXPECT_TRUE(inst.item_results().empty());
}

TEST_F(Inst, CreateEvalDataWithoutDataManager) {
  test_inst inst;
  // There was no init, so create_eval_data has to obtain the data manager itself and reports the
  // same 1570 as an init that is refused one.
  inst_test::data_module().refuse = true;
  EXPECT_EQ(inst.create_eval_data("c"), 1570);
}

// ---- parameters ---------------------------------------------------------------------------------

TEST_F(Inst, SetAndGetParam) {
  test_inst inst;
  ASSERT_EQ(inst.init(), 0);
  // The buffer has room for 128 characters and a terminator, and a value of 129 characters is
  // refused below with 6. The old content "stale" shows that an unknown name empties the output as
  // well as returning 35.
  char out[129] = "stale";
  EXPECT_EQ(inst.get_param("nope", out), 35);
  EXPECT_STREQ(out, "");

  const std::string long_value(129, 'a');
  EXPECT_EQ(inst.set_param("input_type", long_value.c_str(), 129), 6);
  // The length 14 counts the two blanks on either side of the ten characters. They are dropped
  // before the value is compared with the allowed ones.
  EXPECT_EQ(inst.set_param("input_type", "  rec_binary  ", 14), 0);  // trimmed
  ASSERT_EQ(inst.get_param("input_type", out), 0);
  EXPECT_STREQ(out, "rec_binary");
  EXPECT_EQ(inst.set_param("nope", "1", 1), 35);

  // The category loads its parameters, its flow and a procedure.
  ASSERT_EQ(inst.set_param("category", "m", 1), 0);
  ASSERT_EQ(inst.get_param("category", out), 0);
  EXPECT_STREQ(out, "m");
  EXPECT_EQ(inst.flow().modules, std::vector<std::string>{"m1"});
  // Setting the category already creates the procedure and loads its modules, before any paper
  // arrives. The test module reports the key it was last asked to load, "m\\module".
  ASSERT_NE(inst.procedure(), nullptr);
  char key[256] = {};
  ASSERT_EQ(proc<int (*)(char*, int)>("fake_pcd_last_key")(key, sizeof key), 0);
  EXPECT_STREQ(key, "m\\module");

  // The thread level belongs to the scheduler and not to the instance, so it is set back to normal
  // for the tests that follow.
  EXPECT_EQ(inst.set_param("thread_lvl", "lowest", 6), 0);
  EXPECT_EQ(pexa::inst_scheduler::instance().thread_level(), pexa::inst_scheduler::priority_of_level("lowest"));
  EXPECT_EQ(inst.set_param("thread_lvl", "normal", 6), 0);

  // Forcing the status directly avoids a real evaluation. The codes agree with StatusChecks:
  // parameters are refused with one code during an evaluation and with another after a cancel.
  inst.set_status(pexa::status_evaluating);
  EXPECT_EQ(inst.set_param("input_type", "audio", 5), 8207);
  inst.set_status(pexa::status_cancelled);
  EXPECT_EQ(inst.set_param("input_type", "audio", 5), 11);
}

// ---- input and the worker -----------------------------------------------------------------------

struct callback_log {
  // Callbacks can arrive on the worker's thread while the test thread reads the log, so both sides
  // take this lock. Values are kept as intptr_t so that pointers fit whole.
  std::mutex lock;
  std::vector<std::vector<std::intptr_t>> calls;
};
callback_log g_calls;

int record_callback(std::uint32_t handle, int event_class, int event_value, void* reserved, void* user) {
  std::lock_guard<std::mutex> g(g_calls.lock);
  g_calls.calls.push_back({static_cast<std::intptr_t>(handle), event_class, event_value,
                           reinterpret_cast<std::intptr_t>(reserved), reinterpret_cast<std::intptr_t>(user)});
  return 0;
}

TEST_F(Inst, OnePaperThroughTheWorker) {
  {
    // The inner block gives the lock back before the instance starts. record_callback takes the
    // same mutex, so holding it during the evaluation would block the thread that reports.
    std::lock_guard<std::mutex> g(g_calls.lock);
    g_calls.calls.clear();
  }
  test_inst inst;
  start(&inst);
  // With the filter off, silence is stored as it arrives. Three chunks of 3200 bytes therefore
  // give the 9600 bytes checked below.
  inst.set_valid_data_switch(false);
  inst.set_callback(&record_callback);
  inst.set_handle(0x1000);
  int task = 0;  // the client's pointer comes back whole, not cut to 32 bits
  inst.set_user_data(&task);
  const auto user = reinterpret_cast<std::intptr_t>(&task);
  inst.set_api_flag(1);
  evaluate(&inst, 3);
  EXPECT_EQ(inst.status(), pexa::status_final_evaluated);
  EXPECT_TRUE(inst.eval_done());
  EXPECT_EQ(inst.last_chunk_ms(), 100);
  EXPECT_EQ(inst.audio().data_size(), 9600u);

  // The paper went to NODE_PAPER with its length.
  DOMElement* paper_node = inst.data_mgr()->find_by_path("NODE_PAPER", inst.data_mgr()->current_item());
  ASSERT_NE(paper_node, nullptr);
  std::int32_t size = 0;
  EXPECT_EQ(get_ref_attr(nullptr, paper_node, "content_size", &size, nullptr), 0);
  // The readable text has 25 characters, and content_size counts no terminator. The text on the
  // node is terminated nevertheless, which the comparison below relies on.
  EXPECT_EQ(size, static_cast<std::int32_t>(std::strlen("<paper>read aloud</paper>")));
  void* text = nullptr;
  ASSERT_EQ(get_content_ptr(inst.data_mgr(), paper_node, &text), 0);
  EXPECT_EQ(std::string(static_cast<const char*>(text)), "<paper>read aloud</paper>");

  // Passes: the opening one, one per 10 ms step of each chunk while frames were available, then
  // the final one.
  std::vector<pass> p = passes();
  // After the first 800-byte frame, 8800 bytes remain, enough for 27 whole steps of 320, hence the
  // bound of 28 frames. The middle passes are only bounded, not counted exactly, because the test
  // does not fix how the worker and the input interleave.
  ASSERT_GE(p.size(), 3u);
  EXPECT_EQ(p.front().left_time, 0);
  EXPECT_EQ(p.front().is_final, 0);
  EXPECT_EQ(p.back().is_final, 1);
  for (std::size_t i = 1; i + 1 < p.size(); ++i) {
    EXPECT_EQ(p[i].left_time, 100) << i;
    EXPECT_EQ(p[i].is_final, 0) << i;
  }
  // 9600 bytes hold 28 frames of 800 bytes every 320: at most that many middle passes.
  EXPECT_LE(p.size() - 2, 28u);

  // The procedure's notification came through the trampoline, then the end of the pass.
  std::lock_guard<std::mutex> g(g_calls.lock);
  ASSERT_EQ(g_calls.calls.size(), 2u);
  // The first call carries the total number of passes as its value, so it agrees with the list the
  // test module kept. The handle and the user pointer must come back unchanged in both calls.
  EXPECT_EQ(g_calls.calls[0], (std::vector<std::intptr_t>{0x1000, 1, static_cast<std::intptr_t>(p.size()), 0, user}));
  EXPECT_EQ(g_calls.calls[1], (std::vector<std::intptr_t>{0x1000, 2, 2, 0, user}));
}

TEST_F(Inst, SilenceHeldByTheFilterIsFlushedAtFinish) {
  test_inst inst;
  start(&inst);
  // The filter is on unless it is switched off, as the other input tests do. The two chunks make
  // up 6400 bytes, and none of them may be lost even though all of them are silence.
  ASSERT_TRUE(inst.valid_data_switch());
  evaluate(&inst, 2);
  EXPECT_EQ(inst.status(), pexa::status_final_evaluated);
  EXPECT_EQ(inst.audio().data_size(), 6400u);  // nothing passed the filter until the finish
}

TEST_F(Inst, SecondFinishIsRefused) {
  test_inst inst;
  start(&inst);
  inst.set_valid_data_switch(false);
  EXPECT_EQ(inst.input_finish(), 8205);  // idle: nothing to finish
  evaluate(&inst, 1);
  EXPECT_EQ(inst.input_finish(), 8206);  // the pass already ended
  // Forcing the status back does not reopen the input. The refusal now rests on the record that
  // the input was finished, not on the status.
  inst.set_status(pexa::status_evaluating);
  EXPECT_EQ(inst.input_finish(), 8206);  // input already finished
}

TEST_F(Inst, FailingPassIsTheItemsResult) {
  // The failing pass returns 0x7001, which is 28673 in decimal. The code must appear both as the
  // result of item 0 and as the instance's exception. evaluate() still has to return, so a failed
  // pass must signal the done event too.
  proc<fail_fn>("fake_pcd_fail_at")(2, 0x7001);
  test_inst inst;
  start(&inst);
  inst.set_valid_data_switch(false);
  evaluate(&inst, 2);
  EXPECT_EQ(inst.item_results().at(0), 0x7001);
  EXPECT_EQ(inst.check_exception(), 0x7001);
  // A failed item gets no final pass.
  for (const pass& p : passes()) EXPECT_EQ(p.is_final, 0);
}

TEST_F(Inst, AudioInput) {
  test_inst inst;
  start(&inst);
  inst.set_valid_data_switch(false);
  std::vector<char> chunk(640, 1);
  // A null pointer or a zero length is accepted without effect, even before a paper is given. Only
  // a chunk with data reaches the status check and gets 8195.
  EXPECT_EQ(inst.input_append(nullptr, 10), 0);
  EXPECT_EQ(inst.input_append(chunk.data(), 0), 0);
  EXPECT_EQ(inst.input_append(chunk.data(), 640), 8195);  // no paper yet
  const std::string p = paper();
  ASSERT_EQ(inst.input_begin(p.data(), static_cast<int>(p.size())), 0);

  // RIFF header of an 8 kHz recording.
  std::vector<char> wav(44 + 320, 0);
  // memcpy places the fields at their byte offsets without asking for aligned addresses. The RIFF
  // format stores numbers low byte first, so this fits a little-endian host.
  auto put32 = [&](int at, std::uint32_t v) { std::memcpy(&wav[static_cast<std::size_t>(at)], &v, 4); };
  auto put16 = [&](int at, std::uint16_t v) { std::memcpy(&wav[static_cast<std::size_t>(at)], &v, 2); };
  std::memcpy(&wav[0], "RIFF", 4);
  put32(4, static_cast<std::uint32_t>(wav.size() - 8));
  std::memcpy(&wav[8], "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, 1);
  put32(24, 8000);
  put32(28, 16000);
  put16(32, 2);
  put16(34, 16);
  std::memcpy(&wav[36], "data", 4);
  put32(40, 320);
  // The wrong sample rate is found in the header before anything is stored. The status also stays
  // as it was, so the next chunk still counts as the first one and has its header examined.
  EXPECT_EQ(inst.input_append(wav.data(), static_cast<int>(wav.size())), 28683);
  EXPECT_EQ(inst.audio().data_size(), 0u);
  EXPECT_EQ(inst.status(), pexa::status_paper_given);

  // 16 kHz: the 44-byte header is stripped from a longer first chunk.
  put32(24, 16000);
  put32(28, 32000);
  // The chunk is 364 bytes long, of which the 44 header bytes are dropped and 320 are kept. This
  // first accepted chunk is also what moves the status on to evaluating.
  EXPECT_EQ(inst.input_append(wav.data(), static_cast<int>(wav.size())), 0);
  EXPECT_EQ(inst.audio().data_size(), 320u);
  EXPECT_EQ(inst.status(), pexa::status_evaluating);

  // Another input type is not read.
  ASSERT_EQ(inst.set_param("input_type", "other", 5), 8207);  // refused while evaluating
  // No finish follows in this test, so cancel ends the evaluation that the worker may be holding
  // before the instance is destroyed.
  inst.cancel();
}

TEST_F(Inst, HeaderOnlyFirstChunkIsKept) {
  test_inst inst;
  start(&inst);
  inst.set_valid_data_switch(false);
  const std::string p = paper();
  ASSERT_EQ(inst.input_begin(p.data(), static_cast<int>(p.size())), 0);
  // The chunk is exactly as long as the header. Stripping applies only to a longer chunk, so all
  // 44 bytes are stored, in contrast to the 364-byte chunk of the test above.
  std::vector<char> wav(44, 0);
  std::memcpy(&wav[0], "RIFF", 4);
  std::memcpy(&wav[8], "WAVEfmt ", 8);
  // The fields at offsets 4, 16, 20, 32 and 40 stay zero. The chunk is accepted all the same, so
  // acceptance does not depend on them being filled in.
  const std::uint32_t rate = 16000, bytes = 32000;
  const std::uint16_t one = 1, bits = 16;
  std::memcpy(&wav[22], &one, 2);
  std::memcpy(&wav[24], &rate, 4);
  std::memcpy(&wav[28], &bytes, 4);
  std::memcpy(&wav[34], &bits, 2);
  std::memcpy(&wav[36], "data", 4);
  EXPECT_EQ(inst.input_append(wav.data(), 44), 0);
  EXPECT_EQ(inst.audio().data_size(), 44u);
  inst.cancel();
}

TEST_F(Inst, PaperFailures) {
  test_inst inst;
  start(&inst);
  // Only failure as such is checked, not a particular code. The status must stay idle so that a
  // proper paper can still be given to the same instance afterwards.
  EXPECT_EQ(inst.input_begin("not enciphered!!", 16) != 0, true);
  EXPECT_EQ(inst.status(), pexa::status_idle);
  EXPECT_EQ(inst.input_begin(nullptr, 0), 7);

  // A procedure that opened no module cannot run.
  proc<int_fn>("fake_pcd_set_module_count")(0);
  const std::string p = paper();
  EXPECT_EQ(inst.input_begin(p.data(), static_cast<int>(p.size())), 39);
  EXPECT_EQ(inst.check_exception(), 39);
}

// The category set again reuses the flow's procedure and loads its modules anew: a module that
// does not load is reported with its own code there, not later as a procedure without modules.
TEST_F(Inst, ModulesThatDoNotLoadAgainGiveTheirOwnCode) {
  test_inst inst;
  start(&inst);
  // start() has already loaded the category once with success, so the code 23 can only come from
  // the second loading. With the code back at 0 the same instance recovers and accepts a paper.
  proc<int_fn>("fake_pcd_set_load_code")(23);
  EXPECT_EQ(inst.set_param("category", "c", 1), 23);
  proc<int_fn>("fake_pcd_set_load_code")(0);
  ASSERT_EQ(inst.set_param("category", "c", 1), 0);
  const std::string p = paper();
  EXPECT_EQ(inst.input_begin(p.data(), static_cast<int>(p.size())), 0);
}

TEST_F(Inst, CancelAndReset) {
  {
    std::lock_guard<std::mutex> g(g_calls.lock);
    g_calls.calls.clear();
  }
  test_inst inst;
  start(&inst);
  EXPECT_EQ(inst.cancel(), 8205);  // idle
  EXPECT_EQ(inst.status(), pexa::status_idle);
  inst.set_callback(&record_callback);
  const std::string p = paper();
  ASSERT_EQ(inst.input_begin(p.data(), static_cast<int>(p.size())), 0);
  EXPECT_EQ(inst.cancel(), 0);
  EXPECT_EQ(inst.status(), pexa::status_cancelled);
  EXPECT_EQ(inst.cancel(), 0);
  {
    std::lock_guard<std::mutex> g(g_calls.lock);
    // The two cancels together leave exactly two calls, with value 4 before value 5. The size is
    // asserted first because the lines below index into the log.
    ASSERT_EQ(g_calls.calls.size(), 2u);
    EXPECT_EQ(g_calls.calls[0][1], 2);
    EXPECT_EQ(g_calls.calls[0][2], 4);
    EXPECT_EQ(g_calls.calls[1][2], 5);
  }
  // Reset from a given paper: idle again, nothing left waiting.
  ASSERT_EQ(inst.reset(), 0);
  // After the reset the test sets the category before giving a paper, which is the order start()
  // uses for a new instance.
  ASSERT_EQ(inst.set_param("category", "c", 1), 0);
  ASSERT_EQ(inst.input_begin(p.data(), static_cast<int>(p.size())), 0);
  EXPECT_EQ(inst.reset(), 0);
  EXPECT_EQ(inst.status(), pexa::status_idle);
  EXPECT_FALSE(pexa::inst_scheduler::instance().is_waiting(&inst));
  // The reset also drops the callback, so a client that wants further events has to set it again.
  EXPECT_EQ(inst.callback(), nullptr);
}

TEST_F(Inst, ResetWhileTheWorkerWaitsForAudio) {
  test_inst inst;
  start(&inst);
  inst.set_valid_data_switch(false);
  const std::string p = paper();
  ASSERT_EQ(inst.input_begin(p.data(), static_cast<int>(p.size())), 0);
  std::vector<char> chunk(3200, 0);
  // The chunk comes without a finish, so the evaluation stays open and the worker has to wait for
  // more input.
  ASSERT_EQ(inst.input_append(chunk.data(), 3200), 0);
  // The worker takes the instance and holds its compute lock while it waits for more audio.
  for (int i = 0; i < 20000 && !pexa::inst_scheduler::instance().is_running(&inst); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The loop above polls for at least 20 seconds before giving up. Without this check the reset
  // could come before the worker has taken the instance, and the test would cover only the waiting
  // case that CancelAndReset covers already.
  ASSERT_TRUE(pexa::inst_scheduler::instance().is_running(&inst));
  EXPECT_EQ(inst.reset(), 0);  // wakes the worker, waits for its pass, starts afresh
  EXPECT_EQ(inst.status(), pexa::status_idle);
  EXPECT_EQ(inst.audio().data_size(), 0u);
  // The done event must be up after the interrupted pass as well, otherwise a client waiting for
  // it would stay blocked.
  EXPECT_TRUE(inst.done_event().wait_for(20000));
}

// ---- final pass and serialisation ----------------------------------------------------------------

TEST_F(Inst, FinalProcess) {
  test_inst inst;
  start(&inst);
  EXPECT_EQ(inst.final_process(), 8205);  // idle
  // The status is set by hand to get past the status check. The 3 that follows then comes from the
  // number of items, since category c has only one.
  inst.set_status(pexa::status_part_evaluated);
  EXPECT_EQ(inst.final_process(), 3);  // one item only
  ASSERT_EQ(inst.set_param("category", "s", 1), 0);
  ASSERT_EQ(inst.data_mgr()->item_count(), 3);
  inst.set_status(pexa::status_part_evaluated);
  // Setting up the instance may already have recorded passes, so the test counts from here and
  // compares the difference.
  const std::size_t before = passes().size();
  EXPECT_EQ(inst.final_process(), 0);
  EXPECT_EQ(inst.status(), pexa::status_final_evaluated);
  std::vector<pass> p = passes();
  ASSERT_EQ(p.size(), before + 1);  // two configured items: only item 0 gets the final pass
  EXPECT_EQ(p.back().is_final, 1);
  EXPECT_EQ(inst.data_mgr()->current_index(), 0);
}

TEST_F(Inst, SerialiseRoundTrip) {
  test_inst a;
  start(&a);
  a.set_valid_data_switch(false);
  int size = 0;
  EXPECT_EQ(a.get_serialize_size(&size), 8205);  // not evaluated
  evaluate(&a, 1);
  ASSERT_EQ(a.get_serialize_size(&size), 0);
  ASSERT_GT(size, 16);
  std::vector<char> blob(static_cast<std::size_t>(size));
  // One byte less than the reported size is refused, so a caller has to ask for the size first and
  // provide at least that much.
  EXPECT_EQ(a.serialize(blob.data(), size - 1), 0x209);
  ASSERT_EQ(a.serialize(blob.data(), size), 0);
  // The block starts with a 16-byte header of four 32-bit fields: a checksum, the version, a code
  // and the payload length. A block of 200 bytes, for example, would hold 184 in the last field.
  std::uint32_t field = 0;
  std::memcpy(&field, &blob[4], 4);
  EXPECT_EQ(field, 0x00040100u);
  std::memcpy(&field, &blob[8], 4);
  EXPECT_EQ(field, 0x821FDF8Au);
  std::memcpy(&field, &blob[12], 4);
  EXPECT_EQ(field, static_cast<std::uint32_t>(size - 16));

  test_inst b;
  ASSERT_EQ(b.init(), 0);
  // The receiving instance is initialised but is given no category and is not registered. The
  // block alone has to bring it to the final status, with no worker involved.
  ASSERT_EQ(b.unserialize(blob.data(), size), 0);
  EXPECT_EQ(b.status(), pexa::status_final_evaluated);
  EXPECT_EQ(b.flow().modules, (std::vector<std::string>{"m1", "m2"}));
  int again = 0;
  ASSERT_EQ(b.get_serialize_size(&again), 0);
  ASSERT_EQ(again, size);
  std::vector<char> copy(static_cast<std::size_t>(again));
  ASSERT_EQ(b.serialize(copy.data(), again), 0);
  // A tree read from a block keeps no output marks; from then on the form is the same.
  test_inst c;
  ASSERT_EQ(c.init(), 0);
  ASSERT_EQ(c.unserialize(copy.data(), again), 0);
  std::vector<char> third(static_cast<std::size_t>(again));
  ASSERT_EQ(c.serialize(third.data(), again), 0);
  EXPECT_EQ(third, copy);

  // Each row damages a different place. Offset 20 lies in the payload behind the 16-byte header,
  // while offsets 0, 5 and 9 lie in the checksum, the version and the code. The last row shortens
  // the length instead and leaves the bytes alone.
  struct damage_case {
    const char* what;
    std::size_t at;
    int size_delta;
    int code;
  } cases[] = {{"payload byte", 20, 0, 3}, {"crc", 0, 0, 3}, {"version", 5, 0, 20}, {"code", 9, 0, 20},
               {"cut short", 0, -1, 7}};
  for (const auto& c : cases) {
    std::vector<char> bad = blob;
    // XOR with a non-zero value always changes the byte, whatever it held, so every case really
    // differs from the good block. A new instance for each row keeps one failure from affecting
    // the next.
    if (c.size_delta == 0) bad[c.at] = static_cast<char>(bad[c.at] ^ 0x5A);
    test_inst d;
    ASSERT_EQ(d.init(), 0);
    EXPECT_EQ(d.unserialize(bad.data(), size + c.size_delta), c.code) << c.what;
    EXPECT_EQ(d.status(), pexa::status_idle) << c.what;
  }
}

TEST_F(Inst, UnserialiseOfAnUnconfiguredCategory) {
  test_inst a;
  start(&a);
  a.set_valid_data_switch(false);
  evaluate(&a, 1);
  int size = 0;
  ASSERT_EQ(a.get_serialize_size(&size), 0);
  std::vector<char> blob(static_cast<std::size_t>(size));
  ASSERT_EQ(a.serialize(blob.data(), size), 0);

  // The same form after the category left the configuration.
  store.fini();
  // Only the global list changes. The file of unit c is still in the folder and unit m still names
  // c among its values, so it is the global list that decides whether the category exists.
  unit("global", "[param\\category]\nvalue=m\n");
  ASSERT_EQ(holder.open(dir.c_str(), false, "lib", false), 0);
  ASSERT_EQ(store.init_with(&tree), 0);
  ASSERT_EQ(store.parse_cfg_forest(&holder), 0);
  test_inst b;
  ASSERT_EQ(b.init(), 0);
  EXPECT_EQ(b.unserialize(blob.data(), size), 50);
  EXPECT_EQ(b.check_exception(), 50);
}

TEST_F(Inst, SerialiseRefusesSeveralItems) {
  test_inst inst;
  start(&inst, "s");
  // The status is forced to the final one so that the answer 3 comes from the number of items and
  // not from a missing evaluation.
  inst.set_status(pexa::status_final_evaluated);
  int size = 0;
  EXPECT_EQ(inst.get_serialize_size(&size), 3);
  char buf[64];
  EXPECT_EQ(inst.serialize(buf, sizeof buf), 3);
}

TEST_F(Inst, ItemSelectedAfterTheFinalPass) {
  test_inst inst;
  start(&inst, "s");
  inst.set_status(pexa::status_final_evaluated);
  const std::size_t before = passes().size();
  // Selecting an item only moves the current index. The status stays final and the pass count
  // stays the same, so nothing is evaluated again.
  EXPECT_EQ(inst.set_param("item_index", "2", 1), 0);
  EXPECT_EQ(inst.data_mgr()->current_index(), 2);
  EXPECT_EQ(inst.status(), pexa::status_final_evaluated);
  EXPECT_EQ(inst.set_param("item_index", "3", 1), 6);  // no such item
  EXPECT_EQ(passes().size(), before);
}

TEST_F(Inst, FinishPostsTheInputEventOnceMore) {
  test_inst inst;
  start(&inst);
  inst.set_valid_data_switch(false);
  inst.set_status(pexa::status_paper_given);  // accepted paper, not queued: nothing consumes the posts
  std::vector<char> chunk(640, 0);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(inst.input_append(chunk.data(), 640), 0);
  ASSERT_EQ(inst.input_finish(), 0);
  // Waiting with a time of 0 takes one post at a time without blocking, so the loops below count
  // the posts. Three chunks and the finish give 4. The additional post can wake a worker that
  // waits for audio, which then finds the input finished.
  int inputs = 0, finishes = 0;
  while (inst.input_event().wait_for(0)) ++inputs;
  while (inst.finish_event().wait_for(0)) ++finishes;
  EXPECT_EQ(inputs, 4);
  EXPECT_EQ(finishes, 1);
  EXPECT_TRUE(inst.input_finished());
}

TEST_F(Inst, UnitResultsThroughTheBase) {
  test_inst inst;
  start(&inst);
  // The instance has not evaluated anything, a state in which other result calls answer 8205.
  // Getting 3 below shows that the result type is examined first.
  ASSERT_EQ(inst.set_param("result_type", "rec_binary", 10), 0);
  tagPXEScoreResult score{};
  char text[16] = {};
  // The binary result type has no unit results, whatever the status.
  EXPECT_EQ(inst.get_result(-1, -1, -1, -1, -1, &score, text, sizeof text,
                            nullptr, nullptr, nullptr, nullptr),
            3);
  std::string name;
  inst.result_node_name("1", &name);
  EXPECT_EQ(name, "NODE_RESULT");  // the category names no result node
}

TEST_F(Inst, ExtendedResults) {
  test_inst inst;
  start(&inst);
  eva_data_mgr_i* data = inst.data_mgr();
  DOMElement* item = data->item_at(0);
  heap_mgr heap;
  // Only the sentence and the word are set. The syllable keeps its default, and the result then
  // covers the whole word.
  pexa::sub_level word;
  word.sentence = 0;
  word.word = 0;
  char out[64] = {};
  // The calls from here on remove one obstacle at a time: 8205 without an evaluation, 6 for an
  // unknown kind of result, 19 for a missing paper node and 35 for a node without paper
  // information.
  EXPECT_EQ(inst.get_result_ex(&word, "text", out, sizeof out, 0), 8205);  // not evaluated
  inst.set_status(pexa::status_final_evaluated);
  EXPECT_EQ(inst.get_result_ex(&word, "score", out, sizeof out, 0), 6);
  EXPECT_EQ(inst.get_result_ex(&word, "text", out, sizeof out, 0), 19);  // no NODE_PAPER yet

  // The paper: one sentence, one word of two syllables.
  paper_info_mgr paper;
  DOMElement* paper_root = nullptr;
  ASSERT_EQ(paper.create_root("paper", &paper_root, nullptr), 0);
  DOMElement* sent = paper.create_child(paper_root, -1, "sentence", paper_info_mgr_i::kind_paper, 1, 1);
  DOMElement* w = paper.create_child(sent, -1, "word", paper_info_mgr_i::kind_paper, 1, 1);
  // For a whole word each syllable contributes its content and its symbol, each followed by a
  // blank, so the text ends in a blank. A single syllable is returned without one, as "lo OW".
  const char* sylls[][2] = {{"hel", "HH EH L"}, {"lo", "OW"}};
  for (auto& sy : sylls) {
    DOMElement* n = paper.create_child(w, -1, "syll", paper_info_mgr_i::kind_paper, 1, 1);
    ASSERT_EQ(put_private_attr_text(&heap, n, "content", sy[0]), 0);
    ASSERT_EQ(put_private_attr_text(&heap, n, "symbol", sy[1]), 0);
  }
  DOMElement* paper_node = data->create_by_path("NODE_PAPER", item, 1, 0, 0);
  EXPECT_EQ(inst.get_result_ex(&word, "text", out, sizeof out, 0), 35);  // no paper information
  ASSERT_EQ(data->set_paper_info(paper_node, &paper), 0);
  ASSERT_EQ(inst.get_result_ex(&word, "text", out, sizeof out, 0), 0);
  EXPECT_STREQ(out, "hel HH EH L lo OW ");
  pexa::sub_level second = word;
  second.syllable = 1;
  ASSERT_EQ(inst.get_result_ex(&second, "text", out, sizeof out, 0), 0);
  EXPECT_STREQ(out, "lo OW");
  ASSERT_EQ(inst.get_result_ex(&word, "text", out, 5, 0), 0);  // cut to the buffer
  // All five bytes are taken up by text, so the comparison uses an explicit length and does not
  // look for a terminator.
  EXPECT_EQ(std::string(out, 5), "hel H");
  pexa::sub_level missing = word;
  missing.word = 3;
  EXPECT_EQ(inst.get_result_ex(&missing, "text", out, sizeof out, 0), 19);

  // Pitch: the recognised paper's word spans frames 1 and 2 of the normalised pitch.
  paper_info_mgr recognised;
  DOMElement* rec_root = nullptr;
  ASSERT_EQ(recognised.create_root("paper", &rec_root, nullptr), 0);
  DOMElement* rw = recognised.create_child(
      recognised.create_child(rec_root, -1, "sentence", paper_info_mgr_i::kind_paper, 1, 1), -1, "word",
      paper_info_mgr_i::kind_paper, 1, 1);
  ASSERT_EQ(set_ref_attr(rw, "tone_beg_pos", std::int32_t{1}, 0x101, &heap), 0);
  // The end position is exclusive: 1 to 3 selects frames 1 and 2 and leaves out frames 0 and 3.
  // The word is found by the same sentence and word numbers as in the task paper.
  ASSERT_EQ(set_ref_attr(rw, "tone_end_pos", std::int32_t{3}, 0x101, &heap), 0);
  DOMElement* rec_node = data->create_by_path("rec_paper", item, 1, 0, 0);
  ASSERT_EQ(data->set_paper_info(rec_node, &recognised), 0);
  EXPECT_EQ(inst.get_result_ex(&word, "pitch", out, sizeof out, 0), 19);  // no pitch node
  feature_buffer<float> pitch;
  // set_dims answers with a positive number on success, unlike the surrounding calls, where 0
  // means success.
  ASSERT_GT(pitch.set_dims(1, 1, 16), 0);
  for (float v : {10.f, 11.f, 12.f, 13.f}) ASSERT_EQ(pitch.write(&v, sizeof v), 0);
  DOMElement* pitch_node = data->create_by_path("NODE_NORM_PITCH", item, 0, 0, 0);
  // The cast hands over the data_buffer<float> part of the object, the type under which the
  // content is stored here.
  ASSERT_EQ(put_private_object(&heap, pitch_node, "cont_data", static_cast<data_buffer<float>*>(&pitch)), 0);
  // The bias is added to each value. Frames 1 and 2 hold 11 and 12, which gives the 11.5 and 12.5
  // expected below.
  ASSERT_EQ(set_ref_attr(item, "user_pitch_bias", 0.5f, 0x101, &heap), 0);
  ASSERT_EQ(inst.get_result_ex(&word, "pitch", out, sizeof out, 0), 0);
  EXPECT_STREQ(out, "11.500000 12.500000 ");
}

TEST_F(Inst, ResultXml) {
  test_inst inst;
  start(&inst);
  int size = 0;
  EXPECT_EQ(inst.get_result_xml_size(&size), 8205);
  inst.set_status(pexa::status_final_evaluated);
  ASSERT_EQ(inst.get_result_xml_size(&size), 0);
  ASSERT_GT(size, 0);
  // The buffer contains no zero byte beforehand, so the string read from it below ends properly
  // only if get_result_xml writes the terminator itself.
  std::vector<char> xml(static_cast<std::size_t>(size) + 1, 'z');
  ASSERT_EQ(inst.get_result_xml(xml.data(), size + 1), 0);
  const std::string text = xml.data();
  EXPECT_NE(text.find("<xml_result>"), std::string::npos) << text;
  EXPECT_NE(text.find("<c"), std::string::npos) << text;
  // A null buffer with size 0 is accepted and answered with 0, not treated as an error.
  EXPECT_EQ(inst.get_result_xml(nullptr, 0), 0);
}

}  // namespace
