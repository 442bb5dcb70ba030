#pragma once
// Tests only: a build of the neural library loaded from the engine home's bin folder through its
// exports (initialised on load, uninitialised before it is closed), with a started handle and a
// run of frames pushed, flushed and waited for.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/nn/seqnet/rnn/rnn_net.h"
#include "engine/nn/seqnet/seqnet_api.h"
#include "tests/engine/nn/seqnet/testutil/exports.h"
#include "platform/win/cpuid.h"

namespace seqnet_test {

struct library : exports {
  bool avx2 = false;
  // Initialised on load, uninitialised before it is closed.
  explicit library(const char* file) : exports(file), avx2(std::string(file).find("avx2") != std::string::npos) {
    if (lib) init(nullptr);
  }
  ~library() {
    if (lib) uninit();
  }
  // A started handle of a use type with its parameters.
  SeqnetHandle handle(const seqnet::RnnNetRes* net, const char* use, std::vector<std::pair<const char*, const char*>> params = {},
                      const void* ivec = nullptr) {
    return handle(const_cast<seqnet::RnnNetRes*>(net), net->kind, use, params, ivec);
  }
  SeqnetHandle handle(void* model, int kind, const char* use, std::vector<std::pair<const char*, const char*>> params = {},
                      const void* ivec = nullptr) {
    SeqnetHandle h = nullptr;
    if (create(&h) != 0) return nullptr;
    set(h, "seqnet_param_mlp_use_type", use);
    for (auto& [k, v] : params) set(h, k, v);
    SeqnetResEntry e[2] = {{model, kind}, {const_cast<void*>(ivec), MLP_RES_IVEC}};
    if (start(h, e, ivec ? 2 : 1) != 0) {
      destroy(h);
      return nullptr;
    }
    return h;
  }
  // Pushes every frame, flushes and waits: the output frames (initially -99).
  std::vector<std::vector<float>> run(SeqnetHandle h, const std::vector<std::vector<float>>& frames, int width) {
    std::vector<std::vector<float>> out(frames.size(), std::vector<float>(static_cast<std::size_t>(width), -99.0f));
    std::vector<void*> records(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(push(h, frames[i].data(), out[i].data(), &records[i]), 0);
    flush(h);
    for (void* r : records) EXPECT_EQ(wait(h, r, 20000), 1);
    return out;
  }
};

inline const char* const k_builds[] = {"libseqnet.so", "libseqnet_avx2.so"};

inline bool runnable(const char* file) {
  return std::string(file).find("avx2") == std::string::npos || win::GetCpuidInfo().Avx2Usable();
}

}  // namespace seqnet_test
