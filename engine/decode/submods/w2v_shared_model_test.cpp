// The process's speech model loaded in the background from the engine's start: the first use
// waits for that load, never loads it a second time, and a load that fails is answered as one at
// the first use would be.
#include "engine/decode/submods/w2v_shared_model.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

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

    decinvoke::w2v_shared_model::begin(source);  // returns while the loader is held
    decinvoke::w2v_shared_model::begin(source);  // a second start begins nothing more
    EXPECT_TRUE(decinvoke::w2v_shared_model::loading(source));

    std::string why = "not set";
    auto use = std::async(std::launch::async, [&] { return decinvoke::w2v_shared_model::get(source, &why); });
    EXPECT_EQ(use.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout) << "the use waits for the load";
    gl.gate.set_value();
    const w2v::model* got = use.get();

    EXPECT_EQ(gl.calls.load(), 1);
    EXPECT_FALSE(gl.on_caller.load()) << "the load ran on the loader thread, not the engine's start";
    EXPECT_FALSE(decinvoke::w2v_shared_model::loading(source));
    if (c.refusal.empty()) {
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(why, "");
    } else {
      EXPECT_EQ(got, nullptr);
      EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
    }
    // Later uses answer the same at once.
    std::string again;
    EXPECT_EQ(decinvoke::w2v_shared_model::get(source, &again), got);
    EXPECT_EQ(again, why);
    EXPECT_EQ(gl.calls.load(), 1);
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
  EXPECT_FALSE(decinvoke::w2v_shared_model::loading(source));
  EXPECT_EQ(gl.calls.load(), 0);
  EXPECT_NE(decinvoke::w2v_shared_model::get(source, nullptr), nullptr);
  EXPECT_EQ(gl.calls.load(), 1);
  EXPECT_TRUE(gl.on_caller.load());
}

}  // namespace
