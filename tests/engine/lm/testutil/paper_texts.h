#pragma once
// Paper texts as the engine hands them to the n-gram toolkit: one sentence per line, lower case,
// punctuation split off; a prose paper, a picture description and a story.
namespace lm_test {

inline const char* const kPapers[] = {
    "my name is tom\ni am a student\ni like english very much\nmy english teacher is miss li\n"
    "she is very kind to us\nwe all like her\n",
    "look at the picture\nthere is a cat under the tree\nthe cat is black and white\n"
    "a bird is in the tree\nthe cat wants to catch the bird\nbut the bird flies away\n",
    "yesterday was sunday\ni got up at seven\nafter breakfast i went to the park with my friends\n"
    "we played football there\nin the afternoon we went to the library\nwe read many books\n"
    "we were tired but happy\n"};

}  // namespace lm_test
