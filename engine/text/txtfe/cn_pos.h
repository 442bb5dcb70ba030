#pragma once
// Part-of-speech tagging of a finished Chinese phrase: a first-order Viterbi search over the tags
// the lexicon lists for each word, with transition costs between 14 tag classes.
//
// Transition section {26508d1f-…}: a default class byte, a pair count n, n pairs (tag code,
// class), then 14 x 14 u16 costs (row the previous tag's class, column the current one's). A tag
// outside the pairs has the default class; a class of 14 or more costs 65535.
// Tags (code letter): 1 a, 2 c, 3 d, 4 f, 5 m, 6 n, 7 |, 8 p, 9 q, 10 s, 11 t, 12 u, 13 v, 14 h,
// 15 k, 16 o, 17 r, 18 R, 19 y, 20 } (6 the default, 12 auxiliary, 13 verb, 20 person name).
#include <cstdint>

#include "engine/text/txtfe/cn_phrase.h"

namespace txtfe {

std::uint8_t fe_cn_pos_code(std::uint8_t letter);   // 6 for a byte that is no tag letter
std::uint8_t fe_cn_pos_letter(std::uint8_t code);   // 0 for a code that is no tag

struct fe_cn_pos_map {
  std::uint8_t default_class;
  std::uint8_t count;
  std::uint8_t pairs[2 * 255];
  std::uint32_t matrix;  // offset of the matrix in the section
};

bool fe_cn_pos_load(fe_context* context, fe_stream_set* streams, fe_cn_res* res);
std::uint8_t fe_cn_pos_class(std::uint8_t tag, const fe_cn_pos_map* map);
std::uint16_t fe_cn_pos_trans(std::uint8_t previous, fe_stream* stream, const fe_cn_pos_map* map, fe_context* context,
                              std::uint8_t current);
void fe_cn_pos_tag(fe_context* context, fe_cn_res* res, fe_cn_phrase* phrase);

}  // namespace txtfe
