#include "engine/nn/w2v/int8_library.h"

#include <dlfcn.h>

namespace w2v {

namespace {

constexpr const char* k_dnnl_library = "libdnnl.so.2";

struct version_t {
  int major, minor, patch;
  const char* hash;
  unsigned cpu_runtime, gpu_runtime;
};

using gemm_fn = int (*)(char transa, char transb, char offsetc, std::int64_t m, std::int64_t n, std::int64_t k,
                        float alpha, const std::uint8_t* a, std::int64_t lda, std::uint8_t ao, const std::int8_t* b,
                        std::int64_t ldb, std::int8_t bo, float beta, std::int32_t* c, std::int64_t ldc,
                        const std::int32_t* co);

struct dnnl_loaded {
  bool ok = false;
  std::string error, note;
  gemm_fn gemm = nullptr;
  void (*set_threads)(int) = nullptr;
};

dnnl_loaded load_dnnl() {
  dnnl_loaded out;
  void* lib = dlopen(k_dnnl_library, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* e = dlerror();
    out.error = std::string("the 8-bit products' library ") + k_dnnl_library + " cannot be loaded (" +
                (e ? e : "no reason given") + "; Debian's libdnnl2)";
    return out;
  }
  out.gemm = reinterpret_cast<gemm_fn>(dlsym(lib, "dnnl_gemm_u8s8s32"));
  // Its OpenMP runtime, reached through the library's own dependencies.
  out.set_threads = reinterpret_cast<void (*)(int)>(dlsym(lib, "omp_set_num_threads"));
  auto version = reinterpret_cast<const version_t* (*)()>(dlsym(lib, "dnnl_version"));
  if (!out.gemm || !out.set_threads) {
    out.error = std::string("the 8-bit products' library ") + k_dnnl_library + " has no dnnl_gemm_u8s8s32 or OpenMP runtime";
    return out;
  }
  out.ok = true;
  const version_t* v = version ? version() : nullptr;
  out.note = v ? "oneDNN " + std::to_string(v->major) + "." + std::to_string(v->minor) + "." + std::to_string(v->patch)
               : std::string("oneDNN");
  return out;
}

const dnnl_loaded& dnnl() {
  static const dnnl_loaded l = load_dnnl();
  return l;
}

}  // namespace

bool int8_library_ready(std::string* error) {
  const dnnl_loaded& l = dnnl();
  if (!l.ok && error) *error = l.error;
  return l.ok;
}

void int8_gemm_nt(int m, int n, int k, const std::uint8_t* a, int lda, const std::int8_t* b, int ldb, std::int32_t* c,
                  int ldc) {
  const dnnl_loaded& l = dnnl();
  // OpenMP's thread count is the calling thread's own setting: one, so the call stays on this thread.
  thread_local bool single = false;
  if (!single) {
    l.set_threads(1);
    single = true;
  }
  const std::int32_t zero = 0;
  l.gemm('N', 'T', 'F', m, n, k, 1.0f, a, lda, 0, b, ldb, 0, 0.0f, c, ldc, &zero);
}

std::string int8_library_note() { return dnnl().ok ? dnnl().note : std::string(); }

}  // namespace w2v
