#pragma once
// oneDNN (Debian's libdnnl2) as the speech network reaches it: loaded by the engine (dlopen of
// "libdnnl.so.2") the first time a pass or a load needs it (the background load of the shared
// model: when it is begun, on the caller's thread), never linked, so that a program that
// uses neither its 8-bit products nor its float ones never maps it. The functions are the
// library's C interface, declared by its own header (libdnnl-dev) and resolved by name. Every
// primitive runs on the calling thread: its OpenMP threads are set to one on each thread that
// calls it (dnnl_api::single_thread), the pass's own threads sharing the work.
#include <oneapi/dnnl/dnnl.h>

#include <cstddef>
#include <string>

namespace w2v {

struct dnnl_api {
  decltype(&::dnnl_engine_create) engine_create = nullptr;
  decltype(&::dnnl_stream_create) stream_create = nullptr;
  decltype(&::dnnl_stream_destroy) stream_destroy = nullptr;
  decltype(&::dnnl_stream_wait) stream_wait = nullptr;
  decltype(&::dnnl_memory_desc_init_by_tag) md_init_by_tag = nullptr;
  decltype(&::dnnl_memory_desc_init_by_strides) md_init_by_strides = nullptr;
  decltype(&::dnnl_memory_desc_get_size) md_get_size = nullptr;
  decltype(&::dnnl_memory_create) memory_create = nullptr;
  decltype(&::dnnl_memory_destroy) memory_destroy = nullptr;
  decltype(&::dnnl_matmul_desc_init) matmul_desc_init = nullptr;
  decltype(&::dnnl_softmax_v2_forward_desc_init) softmax_desc_init = nullptr;
  decltype(&::dnnl_layer_normalization_forward_desc_init) layer_norm_desc_init = nullptr;
  decltype(&::dnnl_primitive_attr_set_output_scales) attr_set_output_scales = nullptr;
  decltype(&::dnnl_primitive_attr_create) attr_create = nullptr;
  decltype(&::dnnl_primitive_attr_destroy) attr_destroy = nullptr;
  decltype(&::dnnl_primitive_attr_set_post_ops) attr_set_post_ops = nullptr;
  decltype(&::dnnl_primitive_attr_set_scratchpad_mode) attr_set_scratchpad_mode = nullptr;
  decltype(&::dnnl_post_ops_create) post_ops_create = nullptr;
  decltype(&::dnnl_post_ops_destroy) post_ops_destroy = nullptr;
  decltype(&::dnnl_post_ops_append_sum) post_ops_append_sum = nullptr;
  decltype(&::dnnl_post_ops_append_eltwise) post_ops_append_eltwise = nullptr;
  decltype(&::dnnl_post_ops_append_binary) post_ops_append_binary = nullptr;
  decltype(&::dnnl_primitive_desc_create) pd_create = nullptr;
  decltype(&::dnnl_primitive_desc_destroy) pd_destroy = nullptr;
  decltype(&::dnnl_primitive_desc_query) pd_query = nullptr;
  decltype(&::dnnl_primitive_desc_query_md) pd_query_md = nullptr;
  decltype(&::dnnl_reorder_primitive_desc_create) reorder_pd_create = nullptr;
  decltype(&::dnnl_primitive_create) primitive_create = nullptr;
  decltype(&::dnnl_primitive_destroy) primitive_destroy = nullptr;
  decltype(&::dnnl_primitive_execute) primitive_execute = nullptr;
  decltype(&::dnnl_gemm_u8s8s32) gemm_u8s8s32 = nullptr;
  decltype(&::dnnl_memory_desc_equal) md_equal = nullptr;
  decltype(&::dnnl_get_effective_cpu_isa) effective_isa = nullptr;  // may be null (the library has none)
  void (*omp_set_num_threads)(int) = nullptr;

  dnnl_engine_t engine = nullptr;  // the processor's engine, made once
  std::string note;                // "oneDNN 2.6.3"

  // Sets the calling thread's OpenMP threads to one, once a thread.
  void single_thread() const;
  // The calling thread's stream on the engine (made at its first call, for the thread's life).
  dnnl_stream_t stream() const;
  // The calling thread's scratch for the primitives it runs, at least `bytes` long and 64-byte
  // aligned (the primitives are made with the `user` scratchpad mode, so that one primitive may run
  // on several threads at once); valid until its next call on the thread. Throws std::bad_alloc.
  void* scratch(std::size_t bytes) const;
};

// The library loaded once for the process, or null and *error (every later call gives the same).
const dnnl_api* dnnl_library(std::string* error);

}  // namespace w2v
