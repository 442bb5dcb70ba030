// The controller driven in-process with an instance type of the test: capacity, handles,
// destruction of instances in their states, the piecewise mapping and re-scoring on
// resources of the test's own package manager.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/control/params/cfg_mngr.h"
#include "engine/control/pexactl/inst_table.h"
#include "tests/engine/control/pexactl/testutil/pexactl_fixture.h"
#include "engine/control/pexactl/pexactlr.h"
#include "engine/control/sched/inst_scheduler.h"
#include "engine/framework/cfg_holder.h"
#include "engine/framework/getters.h"
#include "engine/res/models/pw_res.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace {

using namespace pexactl_test;

::testing::Environment* const g_xerces = ::testing::AddGlobalTestEnvironment(new params_test::xerces_env);

// What the test instances did.
struct inst_events {
  // Atomic because instances are made from several threads at once in the concurrency test, and
  // the scheduler has a worker thread of its own.
  std::atomic<int> made{0}, deleted{0}, cancels{0}, finis{0};
  // Four separate stores, not one step, so it belongs where no instance is being made or
  // destroyed.
  void reset() { made = deleted = cancels = finis = 0; }
};
inst_events g_events;

// An evaluation instance that only records what the controller asks of it.
class test_inst final : public pexa::pexainst_i, public pexa::sched_client {
 public:
  test_inst() {
    input_.reset();
    finish_.reset();
    done_.reset();
    ++g_events.made;
  }
  ~test_inst() override { ++g_events.deleted; }

  std::int32_t init() override { return 0; }
  // The comma expression counts the call and still returns 0.
  std::int32_t fini() override { return ++g_events.finis, 0; }
  std::int32_t reset() override { return 0; }
  void set_status(std::int32_t s) override { status_ = s; }
  std::int32_t status() override { return status_; }
  std::int32_t check_status(std::int32_t) override { return 0; }
  void set_exception(std::int32_t) override {}
  std::int32_t check_exception() override { return 0; }
  void set_data_mgr(eva_data_mgr_i*) override {}
  eva_data_mgr_i* data_mgr() override { return nullptr; }
  std::int32_t set_param(const char*, const char*, int) override { return 0; }
  std::int32_t get_param(const char*, char*) override { return 0; }
  std::int32_t input_begin(const char*, int) override { return 0; }
  std::int32_t set_file_name(const char*) override { return 0; }
  std::int32_t input_append(const void*, int) override { return 0; }
  std::int32_t input_finish() override { return 0; }
  std::int32_t final_process() override { return 0; }
  std::int32_t get_serialize_size(int*) override { return 0; }
  std::int32_t serialize(char*, int) override { return 0; }
  std::int32_t unserialize(const char*, int) override { return 0; }
  void set_callback(pexa::pxe_callback) override {}
  pexa::pxe_callback callback() override { return nullptr; }
  void set_handle(std::uint32_t) override {}
  std::uint32_t handle() override { return 0; }
  void set_user_data(void*) override {}
  void* user_data() override { return nullptr; }
  std::uint8_t api_flag() override { return 0; }
  void set_api_flag(std::uint8_t) override {}
  bool ready_to_begin() override { return true; }
  bool ready_to_finish() override { return true; }
  // Returns at once, so a worker that picks up this client has no real work to do.
  std::int32_t compute_proc(bool) override { return 0; }
  std::int32_t compute_lock(bool) override { return 0; }
  bool try_compute_lock() override { return true; }
  sp::sem_event& input_event() override { return input_; }
  sp::sem_event& finish_event() override { return finish_; }
  sp::sem_event& done_event() override { return done_; }
  std::int32_t get_result_bin(char*, int, int) override { return 0; }
  std::int32_t get_result_bin_size(int*) override { return 0; }
  std::int32_t get_result(int, int, int, int, int, tagPXEScoreResult*, char*, int, int*, int*, std::uint32_t*,
                          std::uint32_t*) override {
    return 0;
  }
  std::int32_t get_result_ex(const pexa::sub_level*, const char*, char*, int, int) override { return 0; }
  std::int32_t get_result_xml_size(int*) override { return 0; }
  std::int32_t get_result_xml(char*, int) override { return 0; }
  std::int32_t bind_usermodel(int, int) override { return 0; }
  std::int32_t save_usermodel(const char*, const char*) override { return 0; }
  void set_controller(pexa::pexactlr_i* c) override { controller = c; }
  std::int32_t cancel() override { return ++g_events.cancels, 0; }
  std::int32_t parse_paper(const char*, int, char*, int*, char*, int*, void*) override { return 0; }
  bool paper_parsed() override { return false; }

  // Public so that a test can check that creation handed the instance its controller.
  pexa::pexactlr_i* controller = nullptr;

 private:
  // A new instance counts as unfinished, so destroying it without setting another status leads to
  // a cancel.
  std::int32_t status_ = pexa::status_idle;
  sp::sem_event input_, finish_, done_;
};

// Builds a mapping from text. A "~s" line opens a section by its key, and each line after it is
// one piece: the first number multiplies the value and the last two bound the range it covers. So
// "2 0 10 20" turns 15 into 30. Type 26 is what the lookup by name requires, and text that does
// not load gives null.
std::unique_ptr<sres::pw_res> make_pw(const char* name, const char* text) {
  auto r = std::make_unique<sres::pw_res>();
  r->set_name(name);
  r->set_type(26);
  if (r->load_from_text_content(text) != 0) return nullptr;
  return r;
}

// The process's module ring as the engine interface leaves it for the controller: this program
// plays the control module, a data-manager module has joined, and a configuration holder on a
// private engine home is published. Made once for the whole program.
struct ring {
  temp_home* home = nullptr;
  scom::i_shdll_mod* module = nullptr;
  data_mngr_module* data_mngr = nullptr;
  cfg_holder_ini* holder = nullptr;
  pexa::pexactlr* ctl = nullptr;
};
ring g_ring;

// Registered after the Xerces environment. Googletest sets environments up in registration order
// and tears them down in reverse, so Xerces is ready before the ring is built and ends after it is
// gone.
class ring_env : public ::testing::Environment {
 public:
  // The home must exist before the holder opens it, and the control module before the data-manager
  // module can join it. The holder is published before any test initialises the controller, which
  // then starts its store on this home.
  void SetUp() override {
    g_ring.home = new temp_home();
    g_ring.module = pexa::pexactl_get_mod(nullptr, nullptr);
    g_ring.data_mngr = new data_mngr_module(g_ring.module);
    g_ring.holder = new cfg_holder_ini();
    ASSERT_EQ(g_ring.holder->open(g_ring.home->root.c_str(), false, "cfg", true), 0);
    static_cast<scom::shdll_mod_base*>(g_ring.module)
        ->add_if(cfg_holder::if_name(), static_cast<cfg_holder*>(g_ring.holder), 1);
    // The untyped pointer is first cast to the interface under which it was published, and only
    // then down to the concrete class, since a direct cast could give a wrong address.
    g_ring.ctl = static_cast<pexa::pexactlr*>(
        static_cast<pexa::pexactlr_i*>(g_ring.module->query_if("pexactlr", false)));
    ASSERT_NE(g_ring.ctl, nullptr);
    // Creation needs an instance maker; with none set, it fails with -1.
    pexa::set_instance_type<test_inst>();
  }
  void TearDown() override {
    pexa::set_instance_maker(nullptr);
    delete g_ring.data_mngr;
    delete g_ring.home;
  }
};
::testing::Environment* const g_ring_env = ::testing::AddGlobalTestEnvironment(new ring_env);

// The controller is one object for the whole program, so state would leak from test to test. Each
// test calls init with the capacity it needs, and the teardown calls fini even if the test already
// did, which the controller has to tolerate.
class Controller : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(g_ring.ctl, nullptr);
    ctl_ = g_ring.ctl;
    home_ = g_ring.home;
    module_ = g_ring.module;
    g_events.reset();
  }
  void TearDown() override { ctl_->fini(); }

  pexa::pexactlr* ctl_ = nullptr;
  temp_home* home_ = nullptr;
  scom::i_shdll_mod* module_ = nullptr;
};

TEST_F(Controller, PublishedOnceAsAReadyMadeSingleton) {
  EXPECT_EQ(pexa::pexactl_get_mod(nullptr, nullptr), module_);
  void* again = nullptr;
  auto* foundry = static_cast<scom::if_foundry*>(module_->query_if(scom::k_foundry_name, false));
  ASSERT_NE(foundry, nullptr);
  // The foundry hands out the existing controller instead of making a second one. Both pointers
  // are compared as the same interface type, so the addresses are comparable.
  ASSERT_EQ(foundry->create("pexactlr", &again), 0);
  EXPECT_EQ(static_cast<pexa::pexactlr_i*>(again), static_cast<pexa::pexactlr_i*>(ctl_));
}

TEST_F(Controller, InitBoundsTheCapacity) {
  // A capacity of 0 is refused before the scheduler starts a worker. A request for 500 succeeds
  // but is cut to 200, and the instance table gets the same limit.
  EXPECT_EQ(ctl_->init(0), 2306);
  EXPECT_EQ(pexa::inst_scheduler::instance().worker_count(), 0);
  EXPECT_EQ(ctl_->init(500), 0);
  EXPECT_EQ(ctl_->capacity(), 200);
  EXPECT_EQ(se_inst_mngr::instance().capacity(), 200);
  EXPECT_EQ(pexa::inst_scheduler::instance().worker_count(), 1);
  // The parameter store is the controller's own, started on the configuration of the home.
  auto* store = static_cast<orvo_cfg_mngr*>(*pexa::get_cfg_mngr());
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->category_count(), 6);  // read_sentence, read_word, topic, retell, read_chapter, read_follow
  EXPECT_EQ(ctl_->fini(), 0);
  EXPECT_EQ(pexa::inst_scheduler::instance().worker_count(), 0);
  // A later init starts the store again.
  EXPECT_EQ(ctl_->init(1), 0);
  EXPECT_EQ(store->category_count(), 6);  // read_sentence, read_word, topic, retell, read_chapter, read_follow
}

TEST_F(Controller, CreationStopsAtTheCapacity) {
  ASSERT_EQ(ctl_->init(2), 0);
  HPXEINST h[3] = {};
  pexa::pexainst_i* inst = nullptr;
  ASSERT_EQ(ctl_->create_instance(&h[0], &inst), 0);
  EXPECT_EQ(static_cast<test_inst*>(inst)->controller, ctl_);
  EXPECT_EQ(ctl_->get_inst(h[0]), inst);
  EXPECT_TRUE(pexa::inst_scheduler::instance().is_registered(static_cast<test_inst*>(inst)));
  // The second argument is optional: a caller that wants only the handle passes null.
  ASSERT_EQ(ctl_->create_instance(&h[1], nullptr), 0);
  // The third request exceeds the capacity of 2. It leaves the handle at 0 and the count at 2, so
  // a refused creation takes no place.
  EXPECT_EQ(ctl_->create_instance(&h[2], nullptr), 2309);
  EXPECT_EQ(h[2], 0u);
  EXPECT_EQ(ctl_->live_count(), 2);
  EXPECT_NE(home_->log().find("pexactlr::create_instance Too many instances [>2] are created."), std::string::npos);
  // fini destroys every instance and empties the count.
  EXPECT_EQ(ctl_->fini(), 0);
  EXPECT_EQ(ctl_->live_count(), 0);
  EXPECT_EQ(g_events.deleted.load(), 2);
  EXPECT_EQ(ctl_->get_inst(h[0]), nullptr);
}

// Eight threads making two attempts each give 16 requests for 5 places, so exactly 11 must be
// refused. This fails if checking the limit and taking a place can be interleaved by two threads.
// The controller's count and the table's own must agree at the end.
TEST_F(Controller, ConcurrentCreationsStayWithinTheCapacity) {
  ASSERT_EQ(ctl_->init(5), 0);
  std::atomic<int> made{0}, refused{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 2; ++i) {
        HPXEINST h = 0;
        const std::int32_t rc = ctl_->create_instance(&h, nullptr);
        (rc == 0 ? made : refused)++;
        EXPECT_TRUE(rc == 0 || rc == 2309) << rc;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(made.load(), 5);
  EXPECT_EQ(refused.load(), 11);
  EXPECT_EQ(ctl_->live_count(), 5);
  EXPECT_EQ(se_inst_mngr::instance().count(), 5);
}

TEST_F(Controller, HandlesAreNeverReused) {
  ASSERT_EQ(ctl_->init(4), 0);
  HPXEINST first = 0, second = 0;
  ASSERT_EQ(ctl_->create_instance(&first, nullptr), 0);
  // The bits from 20 upwards hold the slot and the lower ones a running number. The second
  // instance takes slot 0 again, but its number is one higher, so the old handle no longer
  // matches.
  EXPECT_EQ(first >> 20, 0u);  // slot 0
  ASSERT_EQ(ctl_->destroy_instance(first), 0);
  ASSERT_EQ(ctl_->create_instance(&second, nullptr), 0);
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(ctl_->get_inst(first), nullptr);
  EXPECT_NE(ctl_->get_inst(second), nullptr);
  // Shifted right by 20, these are slot 0 with number 0, slot 1024, and slot 1023 with number
  // 0x1001. The last two lie far beyond the four slots in use and must be refused without reading
  // past the table.
  for (HPXEINST bad : {0u, 0x40000000u, 0x3FF01001u}) EXPECT_EQ(ctl_->get_inst(bad), nullptr) << std::hex << bad;
  EXPECT_EQ(ctl_->destroy_instance(second), 0);
  EXPECT_EQ(ctl_->destroy_instance(second), 259);  // the count dropped once
  // This handle points to slot 0 but carries a number that was not given out there.
  EXPECT_EQ(ctl_->destroy_instance(0x12345u), 259);
  EXPECT_EQ(ctl_->live_count(), 0);
  EXPECT_EQ(se_inst_mngr::instance().count(), 0);
}

TEST_F(Controller, DestroyCancelsOnlyAnUnfinishedInstance) {
  ASSERT_EQ(ctl_->init(2), 0);
  struct state_case {
    std::int32_t status;
    int cancels;
  };
  // Instances that are partly or finally evaluated are past their work and are destroyed without a
  // cancel; one that is idle or has only its paper is cancelled first.
  const state_case cases[] = {{pexa::status_idle, 1},
                              {pexa::status_part_evaluated, 0},
                              {pexa::status_final_evaluated, 0},
                              {pexa::status_paper_given, 1}};
  for (const auto& c : cases) {
    // The counters start at zero for every state, so each expectation below covers a single
    // instance.
    g_events.reset();
    HPXEINST h = 0;
    pexa::pexainst_i* inst = nullptr;
    ASSERT_EQ(ctl_->create_instance(&h, &inst), 0);
    inst->set_status(c.status);
    EXPECT_EQ(ctl_->destroy_instance(h), 0) << c.status;
    EXPECT_EQ(g_events.cancels.load(), c.cancels) << c.status;
    EXPECT_EQ(g_events.finis.load(), 1) << c.status;  // taken out of the scheduler
    EXPECT_EQ(g_events.deleted.load(), 1) << c.status;
    EXPECT_EQ(ctl_->live_count(), 0) << c.status;
  }
}

// The process ends with an instance still made, registered and possibly held by a worker:
// the static teardown must stop the workers before the instance table deletes the instance.
bool exit_with_a_live_instance(pexa::pexactlr* ctl, bool queued) {
  if (ctl->init(2) != 0) return false;
  HPXEINST h = 0;
  pexa::pexainst_i* inst = nullptr;
  if (ctl->create_instance(&h, &inst) != 0) return false;
  auto* client = static_cast<test_inst*>(inst);
  if (queued) {
    pexa::inst_scheduler::instance().enqueue(client);
    // Waits until a worker really holds the client, since that is the state the exit has to cope
    // with. The wait is bounded at 10000 steps of at least a millisecond, about ten seconds, after
    // which the preparation counts as failed.
    for (int i = 0; i < 10000 && !pexa::inst_scheduler::instance().is_running(client); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!pexa::inst_scheduler::instance().is_running(client)) return false;
  }
  std::exit(0);  // the static objects end in the order the process gives them
}

TEST_F(Controller, ExitWithALiveInstanceEndsCleanly) {
  // In this style the child process runs the test binary afresh, instead of continuing from a fork
  // of a process that may have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (bool queued : {false, true}) {
    // The inner call normally ends the child with code 0 through its static teardown. Only a
    // failed preparation reaches _Exit, which gives 3 and skips that teardown, so the two outcomes
    // can't be confused.
    EXPECT_EXIT(std::_Exit(exit_with_a_live_instance(ctl_, queued) ? 0 : 3), ::testing::ExitedWithCode(0), "")
        << "queued " << queued;
  }
}

TEST_F(Controller, SlotWithoutInstanceFailsTheCreation) {
  ASSERT_EQ(ctl_->init(2), 0);
  // Without a maker the table can't fill a slot. The creation must then give back the place it had
  // counted, leaving both counts at 0 and the handle untouched.
  pexa::set_instance_maker(nullptr);
  HPXEINST h = 0;
  EXPECT_EQ(ctl_->create_instance(&h, nullptr), -1);
  // Restored for the rest of this program, because the maker is global and later tests create
  // instances.
  pexa::set_instance_type<test_inst>();
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(ctl_->live_count(), 0);
  EXPECT_EQ(se_inst_mngr::instance().count(), 0);
  EXPECT_EQ(ctl_->create_instance(nullptr, nullptr), 516);
}

TEST_F(Controller, ParametersByLowerCasedName) {
  struct name_case {
    const char* in;
    const char* out;
  };
  // A full-width capital is the lead byte A3 followed by C1 to DA, and its small form is 0x20
  // higher, so C1 becomes E1. After the lead byte B0 the same C1 belongs to another character and
  // stays, while the plain Z behind it is lowered. A lead byte at the end must not cause a read
  // past the string.
  const name_case names[] = {
      {"Item_Index", "item_index"},
      {"\xA3\xC1\xA3\xDA", "\xA3\xE1\xA3\xFA"},  // full-width capitals
      {"\xB0\xC1Z", "\xB0\xC1z"},                // another double-byte character stays
      {"\xA3", "\xA3"},                          // a lead byte at the end
  };
  for (const auto& c : names) EXPECT_EQ(pexa::lower_param_name(c.in), c.out) << c.in;

  char buf[32];
  int len = sizeof buf;
  EXPECT_EQ(ctl_->get_param("category", buf, &len), 3);
  EXPECT_EQ(ctl_->get_param(std::string(300, 'a').c_str(), buf, &len), 6);
  // A name of 256 characters is still looked up and not found, giving 3, whereas 300 characters
  // are refused with 6.
  EXPECT_EQ(ctl_->get_param(std::string(256, 'a').c_str(), buf, &len), 3);
  EXPECT_EQ(ctl_->get_param(nullptr, buf, &len), 516);
  EXPECT_EQ(ctl_->get_param("category", buf, nullptr), 516);
}

// A procedure-manager module that counts what the controller asks of it.
class counting_pcd_mngr : public pcd::pcd_mngr_i {
 public:
  int init(int capacity) override {
    last_capacity = capacity;
    ++inits;
    return init_code;
  }
  int fini() override { return ++finis, 0; }
  int create_obj(const pcd_set*, pcd::procedure_i**, cfgunit*, int) override { return -1; }
  int destroy_obj(pcd::procedure_i**) override { return -1; }
  int procedure_count() override { return 0; }
  int inits = 0, finis = 0, last_capacity = 0, init_code = 0;
};

class counting_pcd_foundry : public pcd::pcd_foundry_i {
 public:
  // Lends the address of its own member and allocates nothing. The pointer is converted to the
  // interface before it is stored untyped, and release compares against the same conversion. The
  // foundry must therefore outlive the controller's use of the manager.
  int create(const char* name, void** out) override {
    if (!name || !out || std::strcmp(name, "pcdmgmt") != 0) return -1;
    *out = static_cast<pcd::pcd_mngr_i*>(&mngr);
    return 0;
  }
  int release(const char* name, void* object) override {
    if (!name || std::strcmp(name, "pcdmgmt") != 0 || object != static_cast<pcd::pcd_mngr_i*>(&mngr)) return -1;
    return ++releases, 0;
  }
  counting_pcd_mngr mngr;
  int releases = 0;
};

TEST_F(Controller, StartsAndStopsTheProcedureManager) {
  counting_pcd_foundry foundry;
  scom::shdll_mod<scom::module_of_unknown> pcd_module;
  // The module joins the ring before init, which looks there for a procedure manager.
  pcd_module.init(nullptr, "pcd_mngr", "sr", module_);
  pcd_module.add_if(scom::k_foundry_name, static_cast<pcd::pcd_foundry_i*>(&foundry), 1);

  ASSERT_EQ(ctl_->init(3), 0);
  EXPECT_EQ(ctl_->pcd_mngr(), &foundry.mngr);
  EXPECT_EQ(foundry.mngr.inits, 1);
  // The manager is started with 200, not with the 3 given to the controller.
  EXPECT_EQ(foundry.mngr.last_capacity, 200);
  ASSERT_EQ(ctl_->fini(), 0);
  EXPECT_EQ(foundry.mngr.finis, 1);
  EXPECT_EQ(foundry.releases, 1);
  EXPECT_EQ(ctl_->pcd_mngr(), nullptr);

  // A failing manager must make the controller's init fail with the same code and leave a log
  // line.
  foundry.mngr.init_code = 1604;  // a manager initialised twice
  EXPECT_EQ(ctl_->init(3), 1604);
  EXPECT_NE(home_->log().find("pexactlr::init --> \"pcd_mngr_->init\""), std::string::npos);
  // Called here and not left to the fixture, whose teardown runs after the local foundry and
  // module are gone. The controller lets go of the manager first, and then the module leaves the
  // ring.
  ctl_->fini();
  pcd_module.detach();
}

TEST(FeaturePw, FirstPieceHoldingTheValueThenClamped) {
  // The "gap" section covers 0 to 10 and 20 to 30 and leaves the values between them without a
  // piece.
  auto pw = make_pw("m", "~s score\n1 0 0 10\n2 0 10 20\n~s gap\n1 0 0 10\n1 0 20 30\n");
  ASSERT_NE(pw, nullptr);
  struct pw_case {
    const char* key;
    float in, lo, hi;
    int code;
    float out;
  };
  // The value 10 lies in both score pieces; the first gives 10 and the second would give 20. The
  // value 15 is doubled to 30 and then cut to 25 when that is the maximum. Outside the pieces, -4
  // still succeeds with the minimum, while 15 in the gap is an error.
  const pw_case cases[] = {
      {"score", 10, 0, 100, 0, 10},      // on the border of two pieces: the earlier one
      {"score", 15, 0, 100, 0, 30},
      {"score", 15, 0, 25, 0, 25},       // above the maximum
      {"score", -4, 0, 100, 0, 0},       // below the minimum
      {"gap", 15, 0, 100, 1290, 15},     // no piece holds it: unchanged
      {"missing", 5, 0, 100, 1282, 5},
  };
  for (const auto& c : cases) {
    // The function writes its result over its input, so each case works on a copy.
    float v = c.in;
    EXPECT_EQ(pexa::Get_feature_pw(pw.get(), &v, c.key, c.lo, c.hi), c.code) << c.key << " " << c.in;
    EXPECT_FLOAT_EQ(v, c.out) << c.key << " " << c.in;
  }
  float v = 1;
  EXPECT_EQ(pexa::Get_feature_pw(nullptr, &v, "score", 0, 5), 1282);
}

// Re-scoring with resources of the test's package manager.
class Rescore : public Controller {
 protected:
  void SetUp() override {
    Controller::SetUp();
    ASSERT_EQ(ctl_->init(1), 0);
    doubled_ = make_pw("doubled_pw", "~s score\n2 0 0 100\n");
    // This is the name used when a paper names no mapping, so such papers have their total halved;
    // "doubled_pw" has to be asked for in the text.
    halved_ = make_pw("simple_expression_pw", "~s score\n0.5 0 0 100\n");
    ASSERT_NE(doubled_, nullptr);
    ASSERT_NE(halved_, nullptr);
    pack_.resources["doubled_pw"] = doubled_.get();
    pack_.resources["simple_expression_pw"] = halved_.get();
    *pexa::get_res_pack_mngr() = static_cast<sres::SRes_Pack_Mngr*>(&mngr_);
  }
  void TearDown() override {
    *pexa::get_res_pack_mngr() = nullptr;
    Controller::TearDown();
  }
  // A package manager with one package "en" of the test's resources.
  fake_res::pack pack_{"en"};
  // Declared after the package because it is built from the package's address.
  fake_res::pack_mngr mngr_{&pack_};
  std::unique_ptr<sres::pw_res> doubled_, halved_;
};

TEST_F(Rescore, ScoresFollowTheMappedTotal) {
  // The total is mapped and the scores keep their proportions. For 1, 2 and 3 the total 6 is
  // halved to 3, so each score is halved as well. With the doubling map, 2 and 2.5 make 4.5, which
  // becomes 9 and gives 4 and 5. Two scores of 3 would become 6 each and are held at 5. A total of
  // 0 or below gives zeros. The name may follow an equals sign and blanks, but it must be ended by
  // a line break.
  const score_case cases[] = {
      {"default resource", "a paper\n", {1, 2, 3}, 0, {0.5f, 1, 1.5f}},
      {"named resource", "x\n[pw_res_name] = doubled_pw  \r\nmore", {1, 1.5f}, 0, {2, 3}},
      {"unit clamp", "[pw_res_name]doubled_pw\n", {2, 2.5f}, 0, {4, 5}},
      {"total clamp", "[pw_res_name]doubled_pw\n", {3, 3}, 0, {5, 5}},
      {"all zeros", "a paper\n", {0, 0}, 0, {0, 0}},
      {"negative total", "a paper\n", {1, -2}, 0, {0, 0}},
      {"unknown resource", "[pw_res_name]other_pw\n", {1}, 1294, {-1}},
      {"marker without a name", "[pw_res_name] 12 ", {1}, 28693, {-1}},
      {"name without a line end", "[pw_res_name]doubled_pw", {1}, 28693, {-1}},
  };
  check_rescoring(ctl_, cases);
  const std::string paper = make_paper("a\n");
  float none = -1;
  EXPECT_EQ(ctl_->update_score(paper.data(), static_cast<int>(paper.size()), &none, &none, 0), 0);
  EXPECT_FLOAT_EQ(none, -1);  // count 0 writes nothing
}

TEST_F(Rescore, MalformedPapersAreRefused) {
  struct paper_case {
    const char* what;
    std::string paper;
    int count;
    int code;
  };
  // Each paper breaks one check, and each check has its own code. The largest 32-bit offset
  // matters because adding a length to it would overflow. A damaged digest and text that was not
  // enciphered both end in 28682, while data too short to hold a digest gives 7. The negative
  // count is refused although its paper is valid.
  const paper_case cases[] = {
      {"offset inside the head", make_paper("abc\n", 100), 1, 28693},
      {"offset past the text", make_paper("abc\n", 204 + 5), 1, 28693},
      {"offset far away", make_paper("abc\n", 0x7FFFFFFF), 1, 28693},
      {"too short for the offset field", make_paper("", -1, false, 120), 1, 28693},
      {"changed digest", make_paper("abc\n", -1, true), 1, 28682},
      {"shorter than a digest", encipher_raw("0123456789"), 1, 7},
      {"not enciphered", std::string(64, 'x'), 1, 28682},
      {"negative count", make_paper("abc\n"), -1, 6},
  };
  for (const auto& c : cases) {
    float in[1] = {1}, out[1] = {-1};
    EXPECT_EQ(ctl_->update_score(c.paper.data(), static_cast<int>(c.paper.size()), in, out, c.count), c.code)
        << c.what;
    // A refused paper must leave the output as the caller set it.
    EXPECT_FLOAT_EQ(out[0], -1) << c.what;
  }
  EXPECT_NE(home_->log().find("pexactlr::update_score The paper is illegal!"), std::string::npos);
  float s = 1;
  // A null paper is reported as 516, apart from the codes for a paper that is present but
  // malformed.
  EXPECT_EQ(ctl_->update_score(nullptr, 0, &s, &s, 1), 516);
}

}  // namespace
