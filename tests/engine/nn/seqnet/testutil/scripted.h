#pragma once
// Tests only: the library with scripted models and decoders. A test model is a record of its own
// (window, outputs, blocks) read by the test's model reader; the scripted DNN decoder writes each
// task's first input value into its output (int16) and the recurrent one copies the input (float),
// both reporting as the task system expects and then signalling every task. An input whose first
// value is negative makes the decoder fail its batch. The decoders count their batches.
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/nn/seqnet/seqnet_lib.h"
#include "engine/nn/seqnet/task_mgr.h"
#include "tests/platform/win/testutil/scratch.h"

namespace seqnet_test {

struct test_model {
  std::int32_t window = 4;
  std::int32_t outputs = 3;
  std::int32_t blocks = 1;
};

inline seqnet::model_shape read_test_model(const void* model, std::int32_t) {
  const auto* m = static_cast<const test_model*>(model);
  return m ? seqnet::model_shape{m->window, m->outputs, m->blocks} : seqnet::model_shape{};
}

inline std::atomic<int>& batches() {
  static std::atomic<int> n{0};
  return n;
}

class scripted_decoder final : public seqnet::mlp_decoder_i {
 public:
  explicit scripted_decoder(bool recurrent) : recurrent_(recurrent) {}
  int decode(seqnet::MlpTask** tasks, int count, seqnet::task_callback callback, void* param) override {
    ++batches();
    seqnet::MlpTask* first = nullptr;
    for (int i = 0; i < count && !first; ++i) first = tasks[i];
    if (!first) return 0;
    for (int i = 0; i < count; ++i)
      if (tasks[i] && tasks[i]->in_frame[0] < 0) return 17008;
    for (int i = 0; i < count; ++i) {
      seqnet::MlpTask* t = tasks[i];
      if (!t) continue;
      if (recurrent_) static_cast<float*>(t->out_scores)[0] = t->in_frame[0];
      else static_cast<std::int16_t*>(t->out_scores)[0] = static_cast<std::int16_t>(t->in_frame[0]);
    }
    if (recurrent_) {
      seqnet::rnn_batch_info info{first->handle->useType, first->handle->shape.window};
      first->callback_phase = 1;
      callback(param, &info);
      first->callback_phase = 0;
      callback(param, &info);
    } else {
      callback(param, nullptr);
    }
    for (int i = 0; i < count; ++i) seqnet::finish_task(tasks[i], true);
    return 0;
  }

 private:
  bool recurrent_;
};

// The library initialised over scripted decoders and test models, in a scratch current folder
// (whose ferrow.cfg, when given, the initialisation reads); uninitialised at the end.
struct scripted_library {
  testutil::ScratchDir dir{"/tmp/vek_seqnet_XXXXXX"};
  std::string old_cwd;
  explicit scripted_library(const std::string& ferrow = "", bool with_decoders = true) {
    char buf[4096];
    old_cwd = getcwd(buf, sizeof buf) ? buf : "/";
    if (!ferrow.empty()) testutil::WriteText(dir / "ferrow.cfg", ferrow);
    (void)chdir(dir.path().c_str());
    seqnet::set_model_reader(read_test_model);
    if (with_decoders)
      seqnet::set_decoder_factories([](int) { return std::make_unique<scripted_decoder>(false); },
                                    [](int) { return std::make_unique<scripted_decoder>(true); });
    else
      seqnet::set_decoder_factories(nullptr, nullptr);
    seqnet::default_cfg() = seqnet::CFG_MLP{};
    seqnet::initialize(false);
  }
  ~scripted_library() {
    seqnet::uninitialize();
    seqnet::set_decoder_factories(nullptr, nullptr);
    seqnet::set_model_reader(nullptr);
    (void)chdir(old_cwd.c_str());
  }
  scripted_library(const scripted_library&) = delete;
  scripted_library& operator=(const scripted_library&) = delete;
};

// A started handle over a test model of a kind.
inline SeqnetHandle started(test_model* model, std::int32_t kind, const char* use = nullptr) {
  SeqnetHandle h = nullptr;
  seqnet::create(&h);
  if (use) seqnet::parameter_set(h, "seqnet_param_mlp_use_type", use);
  SeqnetResEntry e{model, kind};
  seqnet::start(h, &e, 1);
  return h;
}

}  // namespace seqnet_test
