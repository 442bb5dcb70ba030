#pragma once
// The HTK text forms of an HMM set (the subset of HTK's definition language that its tools write
// in master macro files), read into one image (see hmm_set.h):
//   plain   every HMM written out: "~h", <BEGINHMM>, <NUMSTATES>, per state <STATE> and
//           <NUMMIXES>, per mixture <MIXTURE>, <MEAN>, <VARIANCE>, <GCONST>, then <TRANSP> and
//           <ENDHMM>; the image is laid out sequentially (per HMM: record, matrix, states).
//   macro   top-level "~o" (options), "~t" (shared transition matrix), "~s" (shared state) and
//           "~h" definitions; inside an HMM a state may be a "~s" reference and the matrix must
//           be a "~t" reference. Shared records are stored once.
// Both readers parse the whole text first and place the records in a second step (count, then
// fill), so that a text that does not match leaves nothing behind.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/res/acoustic/hmm_set.h"

namespace sres::htk_text {

struct read_in {
  const char* path = "";        // stored as the set's name
  std::int32_t hmm_count = 0;   // the head's "data_size": HMM definitions to read
  std::int32_t packed = 0;      // floats per stored vector
  std::uint32_t vec_size = 0;   // the head's vector size (the plain reader checks <VECSIZE>)
};

struct read_out {
  hmm_set_head* set = nullptr;  // an image (alloc_block) with its pair table; the caller owns it
  std::int32_t size = 0;        // bytes of the image
  std::uint32_t state_count = 0;
  std::map<std::string, hmm_state*> state_macros;  // macro reader: named states
  std::map<std::string, float*> transp_macros;     // macro reader: named matrices
};

// 0, or a code with a log line; on failure `out` holds nothing. The plain reader gives 1281 for a
// definition that does not match and 0x80000000 for a "<VECSIZE>" that differs from the head's or
// is missing. The macro reader gives 1281 for a text that does not match (undefined or repeated
// macro, state without "<NUMMIXES>", "~h" count other than "data_size"), 6 for a value count that
// differs from its "<MEAN>"/"<VARIANCE>" count or exceeds the packed size, more "<STATE>" than
// N - 2 or a 10,000th state, and 0x80000000 for "~t" without "<TRANSP>" or "~o" without a vector
// size.
int read_plain(std::FILE* f, const read_in& in, read_out* out);
int read_macro(std::FILE* f, const read_in& in, read_out* out);

}  // namespace sres::htk_text
