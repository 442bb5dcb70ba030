// The process's speech model loaded in the background from the module's start: the first use
// waits for that load, never loads it a second time, and a load that fails is answered as one at
// the first use would be; the engine's shutdown stops and joins a load in flight, and a process
// that exits while it runs ends cleanly (the load joined before what it uses is destroyed).
#include "engine/decode/submods/w2v_shared_model.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/framework/log.h"
#include "engine/framework/log_impl.h"
#include "engine/nn/w2v/model_source.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

class tiny_network : public w2v::model {
 public:
  const w2v::letter_set& letters() const override { return letters_; }
  int sample_rate() const override { return 16000; }
  int forward(const float*, std::size_t, int, w2v::letter_posteriors*, std::string*) const override { return 0; }

 private:
  w2v::letter_set letters_;
};

// A loader held at a gate until the test opens it; counts its calls and the thread it ran on.
struct gated_loader {
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  std::atomic<int> calls{0};
  std::atomic<bool> on_caller{false};
  std::thread::id caller = std::this_thread::get_id();
  std::string refusal;  // empty: the load gives a model

  decinvoke::w2v_shared_model::loader make() {
    return [this](const std::string&, std::string* error) -> std::unique_ptr<w2v::model> {
      ++calls;
      if (std::this_thread::get_id() == caller) on_caller = true;
      opened.wait();
      if (!refusal.empty()) {
        *error = refusal;
        return nullptr;
      }
      return std::make_unique<tiny_network>();
    };
  }
};

// The way every shipped category loads the network.
const decinvoke_ctc_load_options shipped;

// A folder that exists, so the source resolves and the loader is what decides.
std::string some_source() { return "folder " + std::string(::testing::TempDir()); }

struct reset_loader {
  ~reset_loader() { decinvoke::w2v_shared_model::set_loader_for_tests({}); }
};

TEST(W2vSharedModel, AUseBeforeTheBackgroundLoadEndsWaitsForItAndLoadsNothingMore) {
  const struct {
    const char* what;
    std::string refusal;
  } cases[] = {
      {"the model loads", ""},
      {"the staged copy is refused while it loads", "the staged copy /tmp/w2v-1.safetensors was refused (its data digest differs)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_loader reset;
    gated_loader gl;
    gl.refusal = c.refusal;
    decinvoke::w2v_shared_model::set_loader_for_tests(gl.make());
    const std::string source = some_source();

    decinvoke::w2v_shared_model::begin(source, shipped);  // returns while the loader is held
    decinvoke::w2v_shared_model::begin(source, shipped);  // a second start begins nothing more
    EXPECT_TRUE(decinvoke::w2v_shared_model::loading(source, shipped));

    std::string why = "not set";
    auto use = std::async(std::launch::async, [&] { return decinvoke::w2v_shared_model::get(source, shipped, &why); });
    EXPECT_EQ(use.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout) << "the use waits for the load";
    gl.gate.set_value();
    const w2v::model* got = use.get();

    EXPECT_EQ(gl.calls.load(), 1);
    EXPECT_FALSE(gl.on_caller.load()) << "the load ran on the loader thread, not the engine's start";
    EXPECT_FALSE(decinvoke::w2v_shared_model::loading(source, shipped));
    if (c.refusal.empty()) {
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(why, "");
    } else {
      EXPECT_EQ(got, nullptr);
      EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
    }
    // Later uses answer the same at once.
    std::string again;
    EXPECT_EQ(decinvoke::w2v_shared_model::get(source, shipped, &again), got);
    EXPECT_EQ(again, why);
    EXPECT_EQ(gl.calls.load(), 1);
  }
}

// A category whose [off_ctc_rec\\load] differs from another's (its windows, the weights staged in
// memory) has a model of its own; the same way of loading shares the one model.
TEST(W2vSharedModel, EachWayOfLoadingASourceHasAModelOfItsOwn) {
  reset_loader reset;
  gated_loader gl;
  gl.gate.set_value();
  decinvoke::w2v_shared_model::set_loader_for_tests(gl.make());
  const std::string source = some_source();
  decinvoke_ctc_load_options wider = shipped, in_memory = shipped;
  wider.context_frames = 300;
  in_memory.staged_copy = false;

  const w2v::model* a = decinvoke::w2v_shared_model::get(source, shipped, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(decinvoke::w2v_shared_model::get(source, decinvoke_ctc_load_options{}, nullptr), a);
  EXPECT_EQ(gl.calls.load(), 1);
  const w2v::model* b = decinvoke::w2v_shared_model::get(source, wider, nullptr);
  const w2v::model* c = decinvoke::w2v_shared_model::get(source, in_memory, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_NE(b, a);
  EXPECT_NE(c, a);
  EXPECT_NE(c, b);
  EXPECT_EQ(gl.calls.load(), 3);
  EXPECT_EQ(decinvoke::w2v_shared_model::get(source, wider, nullptr), b);
  EXPECT_EQ(gl.calls.load(), 3);

  // What each load runs with: the record's windows, the user's cache or none.
  const w2v::load_options s = decinvoke::w2v_shared_model::load_options(shipped);
  EXPECT_EQ(s.chunk_frames, w2v::load_options{}.chunk_frames);
  EXPECT_EQ(s.context_frames, w2v::load_options{}.context_frames);
  EXPECT_EQ(s.stage_folder, w2v::default_stage_folder());
  EXPECT_EQ(decinvoke::w2v_shared_model::load_options(wider).context_frames, 300);
  EXPECT_EQ(decinvoke::w2v_shared_model::load_options(in_memory).stage_folder, "");
}

// At the shipped log level (warnings and errors) a load whose weights were staged again, cleaned
// or held in memory writes its line; an ordinary load (the staged copy checked) does not.
TEST(W2vSharedModel, ALoadTheOperatorShouldKnowOfIsLoggedAsAWarning) {
  class noted_network : public tiny_network {
   public:
    explicit noted_network(std::string note) : note_(std::move(note)) {}
    const std::string& load_note() const override { return note_; }

   private:
    std::string note_;
  };
  const struct {
    const char* note;
    bool seen;
  } cases[] = {
      {"checked the staged copy /s/w2v-1.safetensors", false},
      {"read /m/model.safetensors; the weights staged in memory", true},
      {"removed from the stage folder: w2v-1.safetensors.part-77; checked the staged copy /s/c", true},
      {"read /m/model.safetensors; wrote the staged copy /s/c; the staged copy /s/c was refused (its data is damaged)",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    testutil::ScratchDir dir("/tmp/vek-w2v-shared-XXXXXX");
    testutil::WriteText(dir / "log.ini", "[logger]\nfile = " + dir / "pexa.log" + "\nlevel = low\nstyle = 16\n");
    Log_Cfg_T base((dir / "pexa.log").c_str(), "test");
    log_cfg_read_section(&base, (dir / "log.ini").c_str(), "logger");
    reset_loader reset;
    const std::string note = c.note;
    decinvoke::w2v_shared_model::set_loader_for_tests(
        [note](const std::string&, std::string*) { return std::make_unique<noted_network>(note); });
    ASSERT_NE(decinvoke::w2v_shared_model::get(some_source(), shipped, nullptr), nullptr);
    if (scom::module_logger()) log_flush(scom::module_logger());
    const std::string text = testutil::ReadText(dir / "pexa.log");
    log_release();
    EXPECT_EQ(text.find(c.note) != std::string::npos, c.seen) << text;
  }
}

// Without begin() nothing loads early and nothing is "loading"; the first use loads on its own
// thread, as before.
TEST(W2vSharedModel, WithoutABeginTheFirstUseLoads) {
  reset_loader reset;
  gated_loader gl;
  gl.gate.set_value();
  decinvoke::w2v_shared_model::set_loader_for_tests(gl.make());
  const std::string source = some_source();
  EXPECT_FALSE(decinvoke::w2v_shared_model::loading(source, shipped));
  EXPECT_EQ(gl.calls.load(), 0);
  EXPECT_NE(decinvoke::w2v_shared_model::get(source, shipped, nullptr), nullptr);
  EXPECT_EQ(gl.calls.load(), 1);
  EXPECT_TRUE(gl.on_caller.load());
}

// The engine's shutdown during a load: the load is told to stop, end_loads returns once it has
// ended, and the model is loaded afresh at its first use (a stopped load is no failure).
TEST(W2vSharedModel, AShutdownDuringTheLoadStopsItPromptlyAndTheFirstUseLoadsAfresh) {
  reset_loader reset;
  std::atomic<int> calls{0};
  std::atomic<bool> started{false}, saw_stop{false};
  decinvoke::w2v_shared_model::set_loader_for_tests(
      [&](const std::string&, std::string* error) -> std::unique_ptr<w2v::model> {
        if (++calls == 1) {
          started = true;
          // A load of many steps, at most 20 s: it ends at the step after the stop.
          const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
          while (!decinvoke::w2v_shared_model::stopping() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          saw_stop = decinvoke::w2v_shared_model::stopping();
          *error = w2v::k_load_stopped;
          return nullptr;
        }
        return std::make_unique<tiny_network>();
      });
  const std::string source = some_source();
  decinvoke::w2v_shared_model::begin(source, shipped);
  while (!started.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const auto before = std::chrono::steady_clock::now();
  decinvoke::w2v_shared_model::end_loads();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
  EXPECT_TRUE(saw_stop.load());
  EXPECT_FALSE(decinvoke::w2v_shared_model::loading(source, shipped));
  EXPECT_FALSE(decinvoke::w2v_shared_model::stopping());

  std::string why = "not set";
  EXPECT_NE(decinvoke::w2v_shared_model::get(source, shipped, &why), nullptr);
  EXPECT_EQ(why, "");
  EXPECT_EQ(calls.load(), 2);
  // A later start begins again once the model is there: nothing more is loaded.
  decinvoke::w2v_shared_model::begin(source, shipped);
  decinvoke::w2v_shared_model::end_loads();
  EXPECT_EQ(calls.load(), 2);
}

// A process that exits while the load runs, without the engine's shutdown: the load is joined
// before the process's static objects it uses (the matrix library's note, read by the load's log
// line) are destroyed; under the sanitiser a load left running reads them freed.
TEST(W2vSharedModelDeathTest, AProcessThatExitsDuringTheLoadEndsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static std::atomic<bool> started{false};
        decinvoke::w2v_shared_model::set_loader_for_tests([](const std::string&, std::string*) {
          started = true;
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          return std::unique_ptr<w2v::model>(new tiny_network());
        });
        decinvoke::w2v_shared_model::begin(some_source(), shipped);
        while (!started.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The libraries a load opens are opened by begin() on its caller's thread, never by the load
// itself: the engine's shutdown unloads this library, and its handler joins the load while the
// system loader's lock is held; a load then opening a library (oneDNN, at the float library's
// measurement) waits for that lock for ever. Seen in a fresh process, before the gated load
// has done anything (a machine without oneDNN has nothing to open).
TEST(W2vSharedModelDeathTest, TheLoadsLibrariesAreOpenWhenBeginReturns) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static gated_loader gl;
        decinvoke::w2v_shared_model::set_loader_for_tests(gl.make());
        decinvoke::w2v_shared_model::begin(some_source(), shipped);
        const bool open = ::dlopen("libdnnl.so.2", RTLD_NOW | RTLD_NOLOAD) != nullptr;
        const bool there = open || ::dlopen("libdnnl.so.2", RTLD_NOW | RTLD_LOCAL) != nullptr;
        std::fprintf(stderr, "oneDNN %s\n", open ? "open" : there ? "not open" : "missing");
        gl.gate.set_value();
        decinvoke::w2v_shared_model::end_loads();
        std::exit(open || !there ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
