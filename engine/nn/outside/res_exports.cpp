// libres.so: the resource manager of the networks libmlp.so runs. Only the processor's manager
// exists: no accelerator is present, so the accelerator's manager is never made.
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "engine/nn/outside/blob_network.h"
#include "engine/nn/outside/outside_api.h"
#include "platform/base/mutex.h"

namespace {

// The general resource link: the model's name and bookkeeping, then the model reference at byte
// 1144 (the parsed network's holder).
struct general_resource_link final : outside::IDFRes {
  char name[16] = {};
  std::int64_t bytes = 0;
  unsigned char reserved[outside::k_model_reference_offset - sizeof(void*) - 16 - sizeof(std::int64_t)] = {};
  void* model = nullptr;
  outside::blob_network net;
};

std::string key_of(const outside::model_name_record* name) { return std::string(name->name, strnlen(name->name, sizeof name->name)); }

class cpu_res_mgr final : public outside::DFResMgr {
 public:
  int add_model(const outside::model_name_record* name, const void* blob, std::int64_t bytes, int, int) override {
    if (!name || !blob || bytes <= 0) return -1;
    auto link = std::make_unique<general_resource_link>();
    if (link->net.parse(blob, static_cast<std::size_t>(bytes)) != 0) return -1;
    std::memcpy(link->name, name->name, sizeof link->name);
    link->bytes = bytes;
    link->model = link->net.holder();
    // The reference is read where the callers look for it (the link's layout puts it there).
    if (outside::model_reference(link.get()) != link->model) return -1;
    vek::MutexLock lock(lock_);
    models_[key_of(name)] = std::move(link);
    return 0;
  }
  int model_count() const override {
    vek::MutexLock lock(lock_);
    return static_cast<int>(models_.size());
  }
  int on_accelerator() const override { return 0; }
  outside::IDFRes* find_model(const outside::model_name_record* name) override {
    if (!name) return nullptr;
    vek::MutexLock lock(lock_);
    const auto it = models_.find(key_of(name));
    return it == models_.end() ? nullptr : it->second.get();
  }
  int remove_model(const outside::model_name_record* name) override {
    if (!name) return -1;
    vek::MutexLock lock(lock_);
    return models_.erase(key_of(name)) ? 0 : -1;
  }

 private:
  mutable vek::Mutex lock_;
  std::map<std::string, std::unique_ptr<general_resource_link>> models_ GUARDED_BY(lock_);
};

}  // namespace

extern "C" {

outside::DFResMgr* createDFResMgr() { return new cpu_res_mgr(); }
outside::DFResMgr* createDFResMgrGpu(int) { return nullptr; }
void destroyDFResMgr(outside::DFResMgr* mgr) { delete mgr; }

}  // extern "C"
