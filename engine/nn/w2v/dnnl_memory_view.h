#pragma once
// A oneDNN memory object over the caller's data for one call (dnnl_api.h), destroyed at the end
// of the scope.
#include "engine/nn/w2v/dnnl_api.h"

namespace w2v {

// get() is null when the library made none.
class dnnl_memory_view {
 public:
  dnnl_memory_view(const dnnl_api& api, const dnnl_memory_desc_t& md, const void* data) : api_(api) {
    if (api.memory_create(&m_, &md, api.engine, const_cast<void*>(data)) != dnnl_success) m_ = nullptr;
  }
  ~dnnl_memory_view() {
    if (m_) api_.memory_destroy(m_);
  }
  dnnl_memory_view(const dnnl_memory_view&) = delete;
  dnnl_memory_view& operator=(const dnnl_memory_view&) = delete;
  dnnl_memory_t get() const { return m_; }

 private:
  const dnnl_api& api_;
  dnnl_memory_t m_ = nullptr;
};

}  // namespace w2v
