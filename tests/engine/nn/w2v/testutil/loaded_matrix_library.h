#pragma once
// For the benches that run the engine in their process (through the interface library, which
// loads the matrix library itself): the library the process has loaded and the kernel it runs,
// "OpenBLAS 0.3.21 ... (kernel Cooperlake)", or "not loaded" before the engine's first model.
#include <dlfcn.h>

#include <string>

namespace w2v::testutil {

inline std::string loaded_matrix_library() {
  void* lib = dlopen("libopenblas.so.0", RTLD_NOW | RTLD_NOLOAD);
  if (!lib) return "not loaded";
  auto config = reinterpret_cast<char* (*)()>(dlsym(lib, "openblas_get_config"));
  auto corename = reinterpret_cast<char* (*)()>(dlsym(lib, "openblas_get_corename"));
  std::string out = std::string(config ? config() : "OpenBLAS") + " (kernel " + (corename ? corename() : "unknown") + ")";
  dlclose(lib);
  return out;
}

}  // namespace w2v::testutil
