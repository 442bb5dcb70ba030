#pragma once
// The binary paper: the parsed paper as the decoding module reads it, written by
// pxe_utility::initialize after the node parsers have run. Layout (little-endian 32-bit
// integers, offsets from the first byte):
//   head (208 bytes): 0 end of the directory, 4 version text of "Norvutil.dll" beside the control
//   module (64), 68 format text (64), 132 tag text (64), 196 0, 200 data offset, 204 entry count;
//   directory: 72-byte entries (binary_paper_layout.h): "NEW_WORDS", the two language-model
//   entries when training is on, then one per parser that asks for one;
//   data: NEW_WORDS and language-model blocks, the parsers' blocks, the parsers' text sections
//   (from the data offset), the map sections "number_replace", "vocabulary",
//   "repword_vocabulary", and the MD5 digest of every byte before it.
// Every block must end strictly before the capacity (36 "缓冲区大小不够"); only the digest may
// fill the buffer exactly (else 521 "缓冲区大小不足").
#include <cstdint>
#include <string>
#include <vector>

#include "engine/text/paper/isu_paper_base.h"

struct paper_parse_context;
class paper_info_mgr_i;

namespace paper_bin {
inline constexpr const char* k_format_text = "PEXA_EN 6.5: 1.0";
inline constexpr const char* k_tag_text = "Norvane pexa paper";
inline constexpr std::int32_t k_version_at = 4, k_format_at = 68, k_tag_at = 132, k_zero_at = 196,
                              k_data_offset_at = 200;

// The directory entry of that name (its 72 bytes), or null; only entries inside the buffer and
// the directory are searched.
char* find_entry(char* buffer, std::int32_t capacity, const char* name);
// Sets an entry's data offset and size.
void set_entry(char* entry, std::int32_t offset, std::int32_t size);
// The version text the head carries: the "ProductVersion" of the file without spaces, commas
// turned into periods; empty without the file.
std::string head_version(const std::string& path);
}  // namespace paper_bin

namespace pxe_utility {

// Paper type numbers that change what is written.
inline constexpr std::int32_t k_word_paper = 4;
inline constexpr std::int32_t k_sentence_paper = 6;

// Runs the node parsers over the paper-information tree and writes the binary paper (capacity
// *bin_size in, bytes written out) and the new-word list (*words_size likewise). Sizes change
// only on success.
int initialize(std::int32_t* bin_size, char* words, paper_parse_context* utility, paper_info_mgr_i* tree,
               std::int32_t paper_type, std::int32_t number_forecast, std::int32_t lm_switch, char* bin,
               std::int32_t* words_size);

// "[" name "]" CR LF and one line per key ("key/v1 | v2/" CR LF) when the map has keys.
int write_map_section(const char* name, const pron_map& map, char* buffer, std::int32_t capacity,
                      std::int32_t* position);
int write_number_replace_section(isu_paper_base* paper, char* buffer, std::int32_t capacity, std::int32_t* position);
int write_vocabulary_section(isu_paper_base* paper, char* buffer, std::int32_t capacity, std::int32_t* position);
// repword_prons without the values word_prons lists for the same key, sorted and unique; keys
// left without values are dropped.
int write_repword_section(isu_paper_base* paper, char* buffer, std::int32_t capacity, std::int32_t* position);
// The map lines of new_words into buffer; its length must stay below *size (36), then stored there.
int write_new_word_list(isu_paper_base* paper, char* buffer, std::int32_t* size);
// The values of repword_prons that the section writes.
pron_map repword_section_map(const isu_paper_base& paper);

}  // namespace pxe_utility

class tree_node_factory;

namespace output_forest {
// Makes the parser of every "node" of the standard paper (a word paper's "word" text must hold
// only letters, digits, blanks, "-", "'", ".", TAB, CR and LF: 28682) and runs them from the
// highest priority down, in production order within a priority. 28693 without nodes.
int parse_nodes(paper_info_mgr_i* tree, std::int32_t paper_type, tree_node_factory* factory);
// The tokeniser of sentence papers: lower-cased words, numbers with their separators, "(...)"
// marks and "(lm)" for a colon that is not between digits. 0.
int do_split(const std::string& text, std::vector<std::string>* tokens);
}  // namespace output_forest
