#pragma once
// The decoding module library's hooks for its sub-modules (kept free of their headers).
namespace decinvoke {
// Installs the makers of the alignment sub-modules into the factory's rows (once per library),
// the reading-position tracking ("auto_track") among them.
void install_fa_submods();
void install_track_submod();
// Installs the makers of the recognition sub-modules ("on_1st_rec", "on_2nd_rec",
// "off_1strec_before_adp", "off_1strec_after_adp", "off_2ndrec_after_adp") and of those that work
// on the recognition's frames and papers ("rej", "slt_map_data", "off_ctc_rec").
void install_rec_submods();
// Installs the maker of the Trellis recognition ("trc", engine_decode_trvd_rec).
void install_trc_submod();
// Installs the maker of the book search ("search").
void install_search_submod();
// Installs the maker of the segmenting alignment and recognition ("sfr").
void install_sfr_submod();
// Installs the makers of the sub-modules over the adaptation engine ("adp",
// "tone_evaluate"; engine_decode_adapt_submods).
void install_adapt_submods();
}  // namespace decinvoke
