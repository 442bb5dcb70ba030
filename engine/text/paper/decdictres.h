#pragma once
// The paper's own decoding resources: its new words go into working copies of the decoder
// dictionary and lexical network, the words that were really new are listed in the binary
// paper's NEW_WORDS block, and, when training is on, forward and backward n-gram models trained
// on the paper's sentences are stored as resource images in the language-model blocks. The
// working resources exist only during the call; each is released on every exit.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/text/paper/isu_paper_base.h"

struct paper_parse_context;
namespace seri {
class str_pair_arr;
}
namespace sres {
class SRes_head;
class SRes_Resource;
class hmm_res_i;
class trvd_dict_res_i;
class trvd_lexnet_res_i;
class trvd_lm_res_i;
}  // namespace sres

namespace pxe_utility {

// Longest list of pronunciations a word brings into the dictionary.
inline constexpr std::size_t k_max_dict_prons = 20;

// Writes NEW_WORDS (and the language-model blocks) at *position of the binary paper of that
// capacity, advancing the position.
int output_decdictres(std::int32_t* position, paper_parse_context* utility, isu_paper_base* paper, char* bin,
                      std::int32_t capacity, std::int32_t lm_switch);

// Adds the words of vocabulary (those in filter when it is not empty), each with its first 20
// pronunciations cleaned, to dict; the words the dictionary did not know go to new_words as
// (word, pronunciations joined with "|"). The last word added finishes the dictionary.
int lv_dict_add_word(seri::str_pair_arr* new_words, sres::trvd_dict_res_i* dict, const pron_map& vocabulary,
                     const std::vector<std::string>& filter);
// A pronunciation as the dictionary takes it: "-", "'" and "," as blanks, runs of blanks as one,
// no blank at either end.
std::string clean_dict_pron(const std::string& pron);

// A new language-model resource ("trvd_lm", type 24) in the package "en" with five head values of
// head and the name: 0, or a code.
int create_new_res(sres::SRes_head* head, const char* name, sres::SRes_Resource** out);

// Exchanges "<s>" and "</s>" in an ARPA text (lines without them stay as they are).
int swap_two_word(const char* text, std::string* out);
// The file form: the file's lines exchanged and written back; 769 "打开文件" when it cannot be
// read or written.
int swap_two_word(const char* path, const char* first, const char* second);

}  // namespace pxe_utility

// The words of a sentence in reverse order, joined by single blanks.
std::string reverse_words(const std::string& sentence);

// Resource lookups through the cached package manager (null when absent); the language model is
// always looked up in "en".
sres::hmm_res_i* find_hmm_res(const char* package, const char* name);
sres::trvd_dict_res_i* find_trvd_dict_res(const char* package, const char* name);
sres::trvd_lexnet_res_i* find_trvd_lexnet_res(const char* package, const char* name);
sres::trvd_lm_res_i* find_trvd_lm_res(const char* name);

// Empty working copies in the source's package: 0, or -1 without a resource.
int dict_res_clone_head(sres::trvd_dict_res_i* source, const char* name, sres::trvd_dict_res_i** out);
int lexnet_res_clone_head(sres::trvd_lexnet_res_i* source, const char* name, sres::trvd_lexnet_res_i** out);
