#pragma once
// Word errors of a hypothesis against a reference by edit distance: a substitution costs 4, a
// deletion (a reference word left out) or an insertion (a hypothesis word too many) 3, a match 0;
// of equal costs the diagonal step wins, then the insertion.
#include "engine/lm/map.h"

namespace ngramkit {

// Both lists end with NoIndex. Returns substitutions + deletions + insertions of the cheapest
// alignment, each count through its argument.
unsigned countWordErrors(const WordIndex* hyp, const WordIndex* ref, unsigned& sub, unsigned& del, unsigned& ins);

}  // namespace ngramkit
