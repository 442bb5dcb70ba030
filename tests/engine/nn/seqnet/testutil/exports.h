#pragma once
// Tests and benchmarks only: a build of the neural library loaded from the engine home's bin
// folder with its exports looked up by name (lib null when it cannot be loaded); closed with the
// object. Nothing is initialised here.
#include <dlfcn.h>

#include <string>

#include "engine/nn/seqnet/seqnet_api.h"

namespace seqnet_test {

struct exports {
  void* lib = nullptr;
  decltype(&SeqnetInitialize) init = nullptr;
  decltype(&SeqnetUninitialize) uninit = nullptr;
  decltype(&SeqnetCreate) create = nullptr;
  decltype(&SeqnetDestroy) destroy = nullptr;
  decltype(&SeqnetParameterSet) set = nullptr;
  decltype(&SeqnetStart) start = nullptr;
  decltype(&SeqnetStop) stop = nullptr;
  decltype(&SeqnetReset) reset = nullptr;
  decltype(&SeqnetPushTask) push = nullptr;
  decltype(&SeqnetFlushTask) flush = nullptr;
  decltype(&SeqnetWaitComplete) wait = nullptr;
  decltype(&SeqnetGetWindSize) wind = nullptr;
  decltype(&SeqnetGetOutputFeatureSize) outputs = nullptr;
  explicit exports(const std::string& file) {
    lib = ::dlopen((std::string(VEK_ENGINE_HOME) + "/bin/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    auto f = [&](const char* n) { return ::dlsym(lib, n); };
    init = reinterpret_cast<decltype(init)>(f("SeqnetInitialize"));
    uninit = reinterpret_cast<decltype(uninit)>(f("SeqnetUninitialize"));
    create = reinterpret_cast<decltype(create)>(f("SeqnetCreate"));
    destroy = reinterpret_cast<decltype(destroy)>(f("SeqnetDestroy"));
    set = reinterpret_cast<decltype(set)>(f("SeqnetParameterSet"));
    start = reinterpret_cast<decltype(start)>(f("SeqnetStart"));
    stop = reinterpret_cast<decltype(stop)>(f("SeqnetStop"));
    reset = reinterpret_cast<decltype(reset)>(f("SeqnetReset"));
    push = reinterpret_cast<decltype(push)>(f("SeqnetPushTask"));
    flush = reinterpret_cast<decltype(flush)>(f("SeqnetFlushTask"));
    wait = reinterpret_cast<decltype(wait)>(f("SeqnetWaitComplete"));
    wind = reinterpret_cast<decltype(wind)>(f("SeqnetGetWindSize"));
    outputs = reinterpret_cast<decltype(outputs)>(f("SeqnetGetOutputFeatureSize"));
  }
  ~exports() {
    if (lib) ::dlclose(lib);
  }
  exports(const exports&) = delete;
  exports& operator=(const exports&) = delete;
};

}  // namespace seqnet_test
