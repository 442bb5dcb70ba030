#pragma once
// The table of Trellis decoder libraries: five variants indexed by the decoder type ("trvd_type"
// of the recognition sub-module's "trc\strategy"), built once per process on first use and shared
// by every wrapper of every engine instance. Rows 0, 1, 3 and 4 load their own file from the
// engine's bin folder when it is there; row 2 borrows row 1's library on a processor with SSE3 and
// SSSE3 and row 0's otherwise.
#include <cstdint>

#include "engine/decode/trellis_dec/trvd_lib.h"

// A constant row of the table (76 bytes).
struct trvd_dll_row {
  int id;
  int alias;      // -1: the row loads its own file; else the earlier row whose library it shares
  int alias_low;  // not -1: the row shared instead on a processor without SSE3 or SSSE3
  char file_name[64];
};
static_assert(sizeof(trvd_dll_row) == 76);

// A run-time row: the constant row, the library (owned when alias is -1, borrowed otherwise;
// null when nothing was loaded) and whether it is loaded with every procedure bound.
struct trvd_rt_row {
  trvd_dll_row row;
  sres::trvd_lib* library;
  bool loaded;
};

class trvd_factory {
 public:
  static constexpr int k_row_count = 5;
  static const trvd_dll_row k_rows[k_row_count];

  // The run-time table; the first call in the process builds it (register_product) and arranges
  // its release at exit (unregister_product). Thread-safe.
  static trvd_rt_row* rows();
  // Builds the table anew (a table held is released first).
  static void register_product();
  // Deletes the libraries the rows own, frees the table and clears the pointer.
  static void unregister_product();
  // True when the processor lacks SSE3 or SSSE3 (CPUID leaf 1); logs one line per feature.
  static bool is_low_cpu_instr();
};
