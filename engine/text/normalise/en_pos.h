#pragma once
// English part-of-speech tagging: the 34 tags (0 the sentence boundary), the 143 ambiguity
// classes a word enters with, and a second-order hidden Markov tagger over a trigram cost section
// {8f65c611-…} of 34 x 34 x 34 bytes (cost of t0 after t2, t1 at (t2 x 34 + t1) x 34 + t0; lower is
// better). Back pointers of ambiguous runs live in the utterance's string pool.
#include <cstdint>

#include "engine/text/normalise/fe_types.h"

struct fe_stream;
struct section_set;
struct tfe_env;
struct utterance;

inline constexpr int en_tag_count = 34;
inline constexpr int en_class_rows = 143;

enum en_tag : std::uint8_t {
  en_tag_boundary = 0, en_tag_cc, en_tag_cd, en_tag_dt, en_tag_ex, en_tag_fw, en_tag_in, en_tag_jj, en_tag_jjr,
  en_tag_jjs, en_tag_md, en_tag_nn, en_tag_nnp, en_tag_nnps, en_tag_nns, en_tag_of, en_tag_pdt, en_tag_pos,
  en_tag_prp, en_tag_rb, en_tag_rbr, en_tag_rbs, en_tag_rp, en_tag_sym, en_tag_to, en_tag_uh, en_tag_vb,
  en_tag_vbd, en_tag_vbg, en_tag_vbn, en_tag_vbz, en_tag_wdt, en_tag_wp, en_tag_wrb
};

extern const fe_id en_pos_trigram_id;

// The tag name ("SM_E_NN"; "boundary" for 0), null outside 0..33.
const char* en_tag_name(int tag);
// The tags of an ambiguity-class row (ascending; row 0 and rows outside the table: none).
int en_class_tags(int row, const std::uint8_t** tags);

fe_stream* en_pos_load(tfe_env* env, section_set* sections);
void en_pos_unload(tfe_env* env, fe_stream* stream);
// Replaces each word's class row by its tag.
void en_pos_tag(tfe_env* env, fe_stream* stream, utterance* utt);
