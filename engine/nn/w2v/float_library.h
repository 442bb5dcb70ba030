#pragma once
// Which library computes the speech network's float projections: OpenBLAS's sgemm
// (matrix_library.h) with the bias and GELU in the engine's row loops, or oneDNN's matmul
// (packed_matmul.h) with the weights reordered once and the bias, GELU and residual adds inside
// the primitive. Neither wins on every processor, so by default the choice is measured once a
// process, at the first model load: one block of 128 rows through a 768 x 768 product with its bias
// and a 3072 x 768 one with GELU, each library three times in turn, the best of each compared
// (about 20 ms). A load may name the library instead (load_options::float_library). The note
// (the model's products note, in the engine log and the benches) says what was chosen and why.
// A load with a staged copy keeps the measured choice beside it ("float-library", with the
// processor's name and oneDNN's version), so the same machine makes the same products, and so the
// same scores, at every start, whatever its load was when it started: a timing taken while other
// programs ran could otherwise pick the other library in one process and not in the next. Another
// processor or another oneDNN is measured again; removing the file measures again at the next start.
#include <string>

#include "engine/nn/w2v/w2v_model.h"

namespace w2v {

struct float_library_choice {
  bool onednn = false;
  std::string note;  // "float products: oneDNN 2.6.3 matmul (brg:avx512_core), measured ..."
};

// The library for a load that asks for `asked`; oneDNN only where it loads and makes the products.
// keep_folder (the stage folder, may be empty: measured once a process) holds the kept choice.
float_library_choice choose_float_library(float_products asked, const std::string& keep_folder = {});

// The file of the kept choice in a folder.
std::string kept_float_library_path(const std::string& keep_folder);

}  // namespace w2v
