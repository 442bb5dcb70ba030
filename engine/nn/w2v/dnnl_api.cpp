/*
 * Loads oneDNN with dlopen at the first request, resolves its functions into a table, makes one
 * CPU engine, and keeps the outcome, good or bad, for the process. dnnl_library hands out that
 * table, or null with the reason. The engine is shared by the threads, while streams, scratch
 * memory and the OpenMP setting belong to each thread and are set up when it first asks for them.
 */
#include "engine/nn/w2v/dnnl_api.h"

#include <dlfcn.h>

#include <cstdlib>
#include <new>

#include "engine/nn/w2v/thread_slots.h"

namespace w2v {

namespace {

// The major version in this name has to agree with the header that gives the function types,
// because dlsym compares names and not signatures.
constexpr const char* k_dnnl_library = "libdnnl.so.2";

struct dnnl_loaded {
  dnnl_api api;
  bool ok = false;
  std::string error;
};

// F is deduced from the table's field, so the pointer takes the type declared in oneDNN's header.
// The field is null when the name is not found.
template <class F>
bool resolve(void* lib, const char* name, F* f) {
  *f = reinterpret_cast<F>(dlsym(lib, name));
  return *f != nullptr;
}

dnnl_loaded load_dnnl() {
  dnnl_loaded out;
  // RTLD_NOW makes unresolved symbols fail here, where there is an error to report, and not in the
  // middle of a pass. RTLD_LOCAL keeps the library's symbols from serving other libraries loaded
  // later.
  void* lib = dlopen(k_dnnl_library, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* e = dlerror();
    out.error = std::string("oneDNN's library ") + k_dnnl_library + " cannot be loaded (" +
                (e ? e : "no reason given") + "; Debian's libdnnl2)";
    return out;
  }
  dnnl_api& a = out.api;
  // The chain stops at the first name not found and leaves the later fields null, so the table may
  // be used only once ok is set.
  const bool all = resolve(lib, "dnnl_engine_create", &a.engine_create) &&
                   resolve(lib, "dnnl_stream_create", &a.stream_create) &&
                   resolve(lib, "dnnl_stream_destroy", &a.stream_destroy) &&
                   resolve(lib, "dnnl_stream_wait", &a.stream_wait) &&
                   resolve(lib, "dnnl_memory_desc_init_by_tag", &a.md_init_by_tag) &&
                   resolve(lib, "dnnl_memory_desc_init_by_strides", &a.md_init_by_strides) &&
                   resolve(lib, "dnnl_memory_desc_get_size", &a.md_get_size) &&
                   resolve(lib, "dnnl_memory_create", &a.memory_create) &&
                   resolve(lib, "dnnl_memory_destroy", &a.memory_destroy) &&
                   resolve(lib, "dnnl_matmul_desc_init", &a.matmul_desc_init) &&
                   resolve(lib, "dnnl_softmax_v2_forward_desc_init", &a.softmax_desc_init) &&
                   resolve(lib, "dnnl_layer_normalization_forward_desc_init", &a.layer_norm_desc_init) &&
                   resolve(lib, "dnnl_primitive_attr_set_output_scales", &a.attr_set_output_scales) &&
                   resolve(lib, "dnnl_primitive_attr_create", &a.attr_create) &&
                   resolve(lib, "dnnl_primitive_attr_destroy", &a.attr_destroy) &&
                   resolve(lib, "dnnl_primitive_attr_set_post_ops", &a.attr_set_post_ops) &&
                   resolve(lib, "dnnl_primitive_attr_set_scratchpad_mode", &a.attr_set_scratchpad_mode) &&
                   resolve(lib, "dnnl_post_ops_create", &a.post_ops_create) &&
                   resolve(lib, "dnnl_post_ops_destroy", &a.post_ops_destroy) &&
                   resolve(lib, "dnnl_post_ops_append_sum", &a.post_ops_append_sum) &&
                   resolve(lib, "dnnl_post_ops_append_eltwise", &a.post_ops_append_eltwise) &&
                   resolve(lib, "dnnl_post_ops_append_binary", &a.post_ops_append_binary) &&
                   resolve(lib, "dnnl_primitive_desc_create", &a.pd_create) &&
                   resolve(lib, "dnnl_primitive_desc_destroy", &a.pd_destroy) &&
                   resolve(lib, "dnnl_primitive_desc_query", &a.pd_query) &&
                   resolve(lib, "dnnl_primitive_desc_query_md", &a.pd_query_md) &&
                   resolve(lib, "dnnl_reorder_primitive_desc_create", &a.reorder_pd_create) &&
                   resolve(lib, "dnnl_primitive_create", &a.primitive_create) &&
                   resolve(lib, "dnnl_primitive_destroy", &a.primitive_destroy) &&
                   resolve(lib, "dnnl_primitive_execute", &a.primitive_execute) &&
                   resolve(lib, "dnnl_gemm_u8s8s32", &a.gemm_u8s8s32) &&
                   resolve(lib, "dnnl_memory_desc_equal", &a.md_equal) &&
                   // Its OpenMP runtime, reached through the library's own dependencies.
                   resolve(lib, "omp_set_num_threads", &a.omp_set_num_threads);
  if (!all) {
    out.error = std::string("oneDNN's library ") + k_dnnl_library + " lacks a function the engine calls";
    return out;
  }
  // No profiler integration: on the first kernel it makes, the library would look for VTune's
  // agent with dlopen from whatever thread makes it, and a worker blocked on the loader's lock
  // while the process exits (or the engine is unloaded) under that lock never ends.
  decltype(&::dnnl_set_jit_profiling_flags) profiling = nullptr;
  // A library without this function is accepted. The call has to come before the table is handed
  // out, since the first kernel may be made right after that.
  if (resolve(lib, "dnnl_set_jit_profiling_flags", &profiling)) profiling(DNNL_JIT_PROFILE_NONE);
  if (a.engine_create(&a.engine, dnnl_cpu, 0) != dnnl_success) {
    out.error = "oneDNN made no engine for the processor";
    return out;
  }
  // Absence is no error here: effective_isa stays null, and callers must test it before calling.
  resolve(lib, "dnnl_get_effective_cpu_isa", &a.effective_isa);
  decltype(&::dnnl_version) version = nullptr;
  resolve(lib, "dnnl_version", &version);
  const dnnl_version_t* v = version ? version() : nullptr;
  // The note also serves as a key: float_library.cpp compares it with the one in the kept choice,
  // so a change in its wording makes machines measure again.
  a.note = v ? "oneDNN " + std::to_string(v->major) + "." + std::to_string(v->minor) + "." + std::to_string(v->patch)
             : std::string("oneDNN");
  out.ok = true;
  return out;
}

const dnnl_loaded& dnnl_once() {
  // A local static is initialised once even when several threads arrive together; the others wait
  // for the load to end. A failed load is not tried again.
  static const dnnl_loaded l = load_dnnl();
  return l;
}

// A thread's stream (kept for the life of the process: thread_slots.h).
struct thread_stream {
  const dnnl_api* api = nullptr;
  dnnl_stream_t stream = nullptr;
  ~thread_stream() {
    if (stream) api->stream_destroy(stream);
  }
};

// A thread's scratch for the primitives it runs (kept for the life of the process as well).
struct thread_scratch {
  void* data = nullptr;
  std::size_t size = 0;
  ~thread_scratch() { std::free(data); }
  void* fit(std::size_t need) {
    // A block that is large enough is reused with whatever it holds; growing drops the old
    // contents. A request for 0 bytes on a thread with no block yet returns null.
    if (need <= size) return data;
    std::free(data);
    // Rounded up to whole 4096-byte steps, so 5000 becomes 8192. This also keeps the size a
    // multiple of the alignment, as aligned_alloc requires.
    size = (need + 4095) / 4096 * 4096;
    data = std::aligned_alloc(64, size);
    if (!data) {
      // Without this reset the next call would take the null block for one of the new size.
      size = 0;
      throw std::bad_alloc();
    }
    return data;
  }
};

}  // namespace

void dnnl_api::single_thread() const {
  // OpenMP's thread count is the calling thread's own setting: one, so every call stays on it.
  thread_local bool single = false;
  if (!single) {
    omp_set_num_threads(1);
    single = true;
  }
}

dnnl_stream_t dnnl_api::stream() const {
  static thread_slots<thread_stream>& streams = thread_slots<thread_stream>::immortal();
  thread_stream& s = streams.mine();
  if (!s.stream) {
    // Set before the stream is made, because the destructor reaches stream_destroy through it. If
    // creation fails the caller gets null, and the thread's next call tries again.
    s.api = this;
    if (stream_create(&s.stream, engine, dnnl_stream_default_flags) != dnnl_success) s.stream = nullptr;
  }
  return s.stream;
}

void* dnnl_api::scratch(std::size_t bytes) const {
  static thread_slots<thread_scratch>& scratches = thread_slots<thread_scratch>::immortal();
  return scratches.mine().fit(bytes);
}

const dnnl_api* dnnl_library(std::string* error) {
  const dnnl_loaded& l = dnnl_once();
  if (!l.ok && error) *error = l.error;
  return l.ok ? &l.api : nullptr;
}

}  // namespace w2v
