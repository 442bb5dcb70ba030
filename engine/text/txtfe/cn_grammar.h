#pragma once
// The prosodic word grammar of a Chinese run: a depth-first search walks the grammar from every
// word of the run, scores each path by the grammar letters of the words and keeps the best rule;
// the rule rewrites the prosodic word structure of its group (and may tag it). Groups longer than
// four syllables are cut into prosodic words of two and three syllables.
//
// Section {41005f49-…}: u16 (not used), u16 root entry count, the root list from byte 4. An entry
// is 4 bytes: byte 0 the category letter, bits 8-14 its child count, bit 15 a rule result, bits
// 16-31 the offset of its child part (the result R first when bit 15 is set, then the children).
// R: low 16 bits the threshold, byte 2 the group's tag, byte 3 low nibble the position (from 1)
// of the group's first word on the path, high nibble the group's word count.
#include <cstdint>

#include "engine/text/txtfe/cn_phrase.h"

namespace txtfe {

bool fe_cn_grammar_load(fe_context* context, fe_stream_set* streams, fe_cn_res* res);
// Runs the search from every word of the run starting at `first` and applies the best rules.
void fe_cn_grammar(fe_context* context, fe_cn_res* res, fe_cn_phrase* phrase, int first);
// Joins the one-character word after position `index` of a prosodic structure to the word there.
void fe_cn_prosodic_split(std::int8_t* structure, int index);

}  // namespace txtfe
