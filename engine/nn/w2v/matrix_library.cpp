/*
 * Opens OpenBLAS with dlopen and hands out its sgemm pointer. The first query that needs the
 * library runs load(), and its outcome, good or bad, stays in one static record that later queries
 * read. Inside load() the order matters: OpenBLAS reads its environment variables while it loads,
 * so they are set before dlopen and put back on return.
 */
#include "engine/nn/w2v/matrix_library.h"

#include <dlfcn.h>

#include <cctype>
#include <cstdlib>
#include <memory>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace w2v {

namespace {

constexpr const char* k_library = "libopenblas.so.0";

// Outcome of the one load attempt. When only openblas_set_num_threads is absent, sgemm is set
// while ok is false, so readers must test ok, not the pointer.
struct loaded {
  bool ok = false;
  std::string error, note;
  sgemm_fn sgemm = nullptr;
};

#if defined(__x86_64__) || defined(__i386__)
// Whether the system saves the AVX-512 registers (XCR0: SSE, AVX, opmask, the upper halves of the
// low sixteen and the high sixteen registers).
bool os_saves_avx512() {
  unsigned a, b, c, d;
  // xgetbv faults unless the system has enabled it, which this bit reports, so the test must come
  // first.
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & (1u << 27))) return false;  // OSXSAVE
  unsigned lo, hi;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  // 0xe6 is bits 1, 2, 5, 6 and 7, all required: a system saving only x87, SSE and AVX state gives
  // 0x7, masked to 0x6, and fails.
  return (lo & 0xe6u) == 0xe6u;
}
#endif

// Whether an OpenBLAS kernel name is one of its AVX-512 kernels.
bool avx512_kernel(const std::string& name) {
  std::string n;
  for (char ch : name) n += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return n == "skylakex" || n == "cooperlake" || n == "sapphirerapids";
}

// An environment variable set for the library's load and put back as it was after it.
class scoped_env {
 public:
  scoped_env(const char* name, const std::string& value) : name_(name) {
    const char* was = std::getenv(name);
    had_ = was != nullptr;
    // Copied before setenv, which may invalidate the pointer getenv returned.
    if (had_) was_ = was;
    setenv(name, value.c_str(), 1);
  }
  ~scoped_env() {
    if (had_)
      setenv(name_, was_.c_str(), 1);
    else
      unsetenv(name_);
  }
  scoped_env(const scoped_env&) = delete;
  scoped_env& operator=(const scoped_env&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string was_;
};

loaded load() {
  loaded out;
  std::string why;
  const char* env = std::getenv("OPENBLAS_CORETYPE");
  const std::string user = env ? env : "";
  void* already = dlopen(k_library, RTLD_NOW | RTLD_NOLOAD);
  const std::string wanted = kernel_for_processor();
  // Declared outside the block so that they last past dlopen; guards local to the block would
  // restore the variables before the library reads them.
  std::unique_ptr<scoped_env> kernel, threads;
  if (!already) {
    const std::string named = wanted == "Cooperlake" ? "named by the engine: AVX-512 with BF16" : "named by the engine: AVX-512";
    // A user's "SkylakeX" is kept even where the engine would name "Cooperlake"; the test is only
    // for an AVX-512 kernel, in any letter case.
    if (!wanted.empty() && (user.empty() || !avx512_kernel(user))) {
      kernel = std::make_unique<scoped_env>("OPENBLAS_CORETYPE", wanted);
      why = user.empty() ? named
                         : named + "; the environment's OPENBLAS_CORETYPE=" + user +
                               " set aside, an older processor's kernel";
    } else {
      why = user.empty() ? "the library's choice" : "named by OPENBLAS_CORETYPE";
    }
    // Its own threads are never used (the products run on the pass's threads): none started.
    if (!std::getenv("OPENBLAS_NUM_THREADS")) threads = std::make_unique<scoped_env>("OPENBLAS_NUM_THREADS", "1");
  } else {
    why = "the library was loaded before the engine, with its own choice";
  }
  void* lib = already ? already : dlopen(k_library, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* e = dlerror();
    out.error = std::string("the matrix library ") + k_library + " cannot be loaded (" + (e ? e : "no reason given") +
                "; Debian's libopenblas0)";
    return out;
  }
  out.sgemm = reinterpret_cast<sgemm_fn>(dlsym(lib, "cblas_sgemm"));
  auto set_threads = reinterpret_cast<void (*)(int)>(dlsym(lib, "openblas_set_num_threads"));
  auto config = reinterpret_cast<char* (*)()>(dlsym(lib, "openblas_get_config"));
  auto corename = reinterpret_cast<char* (*)()>(dlsym(lib, "openblas_get_corename"));
  if (!out.sgemm || !set_threads) {
    out.error = std::string("the matrix library ") + k_library + " has no cblas_sgemm or openblas_set_num_threads";
    return out;
  }
  // Needed besides the variable: the library may have been loaded earlier, or the environment may
  // already hold another thread count.
  set_threads(1);
  out.ok = true;
  out.note = std::string("OpenBLAS (") + (config ? config() : "no build line") + "), kernel " +
             (corename ? corename() : "unknown") + " (" + why + ")";
  return out;
}

// The static is initialised once even when threads race to it, and a failed load is not tried
// again.
const loaded& library() {
  static const loaded l = load();
  return l;
}

}  // namespace

std::string kernel_for_processor() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a, b, c, d;
  if (__get_cpuid_max(0, nullptr) < 7 || !__get_cpuid_count(7, 0, &a, &b, &c, &d)) return {};
  const unsigned need = 1u << 16 | 1u << 17 | 1u << 30 | 1u << 31;  // AVX-512 F, DQ, BW, VL
  if ((b & need) != need || !os_saves_avx512()) return {};
  // After subleaf 0, a holds the highest subleaf of leaf 7, so it is tested before the second call
  // overwrites it with the feature bits.
  const bool bf16 = a >= 1 && __get_cpuid_count(7, 1, &a, &b, &c, &d) && (a & (1u << 5));
  return bf16 ? "Cooperlake" : "SkylakeX";
#else
  return {};
#endif
}

bool matrix_library_ready(std::string* error) {
  const loaded& l = library();
  if (!l.ok && error) *error = l.error;
  return l.ok;
}

sgemm_fn matrix_sgemm() { return library().ok ? library().sgemm : nullptr; }

std::string matrix_library_note() { return library().ok ? library().note : std::string(); }

}  // namespace w2v
