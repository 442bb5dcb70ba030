#pragma once
// The matrix library of the speech network: OpenBLAS, loaded by the engine itself at the first
// model load rather than with the program, so that the engine chooses its kernel in every program
// that carries it (EvalHost, the client's in-process engine, the tests).
//
// Debian's OpenBLAS is built for every processor (DYNAMIC_ARCH) and picks its kernel when it
// loads, from the processor's model; a model it does not know gets the kernels of an older one
// (on AVX-512 processors it does not list, the AVX2 kernels, 1.4-1.7 times slower at the
// network's shapes). So before loading it the engine names the kernel that the processor's
// features call for (OPENBLAS_CORETYPE): "Cooperlake" with AVX-512 and BF16, "SkylakeX" with
// AVX-512 (F, DQ, BW, VL, the system saving its registers); otherwise the library's own choice.
// An OPENBLAS_CORETYPE of the environment is kept when it names one of the AVX-512 kernels or the
// processor has none; one that names an older processor's kernel on an AVX-512 processor (a
// machine-wide "Haswell") is set aside for the engine's load, and the note says so. The library's
// own threads are held at one (OPENBLAS_NUM_THREADS before it loads, openblas_set_num_threads
// after): each pass splits its products over threads of its own. Both variables are put back as
// they were once the library has loaded, so the process's environment is unchanged.
//
// When the process had loaded the library before the engine (another part of the program linked
// it), its kernel is what it chose, and the note says so.
#include <string>

#include "engine/nn/xfmr/sgemm.h"

namespace w2v {

// Loads the library once for the process; true when it serves. On failure *error names the
// library and dlopen's reason (every later call gives the same).
bool matrix_library_ready(std::string* error);

// The sgemm of the loaded library, with cblas_sgemm's arguments (the standard's values of its
// order and transposes: xfmr/sgemm.h); null unless matrix_library_ready succeeded.
using xfmr::k_no_trans;
using xfmr::k_row_major;
using xfmr::k_trans;
using xfmr::sgemm_fn;
sgemm_fn matrix_sgemm();

// For the log and the benches (the library loaded when it was not): "OpenBLAS (<its build line>),
// kernel Cooperlake (named by the engine: AVX-512 with BF16)"; empty when it cannot be loaded.
std::string matrix_library_note();

// The kernel the processor's features call for ("Cooperlake", "SkylakeX"), or empty to leave the
// library's choice.
std::string kernel_for_processor();

}  // namespace w2v
