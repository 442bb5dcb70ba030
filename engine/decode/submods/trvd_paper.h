#pragma once
// The binary paper as the Trellis recognition reads it: the directory (the paper's size at byte
// 200, the entry count at 204, 72-byte entries from 208: a name NUL-terminated within 64 bytes,
// then the data's offset from the paper's start and its size), the paper's new words and its two
// language models, loaded into the recogniser's private resources.
#include <cstdint>

namespace sres {
class trvd_lm_res_i;
class trvd_lexnet_res_i;
}  // namespace sres

namespace trvd_paper {

struct block {
  const char* data = nullptr;
  std::int32_t size = 0;
  bool found = false;
};

struct blocks {
  block new_words, forward, backward;
};

// The new words and the two model blocks: the sentence models "SENT_FORWARD_LM" and
// "SENT_BACKWARD_LM" with sentence_models, else "FORWARD_LM" and "BACKWARD_LM"; the last entry
// of a name wins. 0; 7 "数据大小" when the size field differs from size; 28693 "试卷格式有误"
// when the directory or an entry's data leaves the paper, a name has no NUL within its 64 bytes,
// an entry is missing or a model entry is empty. Each refusal is logged.
int find_blocks(const char* paper, std::int32_t size, bool sentence_models, blocks* out);

// The block of the last entry named `name`: false when there is none or the directory leaves the
// paper (or the paper is shorter than its head).
bool find_entry(const char* paper, std::int32_t size, const char* name, block* out);

// Whether the directory names "NEW_WORDS", "SENT_FORWARD_LM" and "SENT_BACKWARD_LM" (only their
// presence counts; false for a directory that leaves the paper).
bool has_sentence_models(const char* paper, std::int32_t size);

// The paper's models loaded from their blocks into forward and backward (the models then point
// into the paper, which must outlive them) and its new words added to the lexicon tree through
// its dictionary: 0, or the code of find_blocks or of the first load that fails (logged).
int load_bin_paper(const char* paper, std::int32_t size, bool sentence_models, sres::trvd_lm_res_i* forward,
                   sres::trvd_lm_res_i* backward, sres::trvd_lexnet_res_i* lexnet);

}  // namespace trvd_paper
