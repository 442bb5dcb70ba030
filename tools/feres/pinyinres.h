#pragma once
// The text-processing module's "pinyin_res": one item per toneless Mandarin syllable of the front
// end's pinyin table (first row of each text), its initial and its final by the front end's phone
// names (a syllable without initial has the empty phone "XX"). Written in the resource text form
// (head, then "key<TAB>initial<TAB>final" lines).
#include <string>

namespace feres {

std::string pinyin_res_text();

}  // namespace feres
