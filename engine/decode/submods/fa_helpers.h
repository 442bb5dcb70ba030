#pragma once
// Pieces of the forced-alignment sub-modules that need no sub-module state: the label-file line
// of one path record, the per-record sums of per-frame values, the beam kept over the passes of
// one item, and the score row that a frame reads in vector mode.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

#include "engine/decode/search/viterbi_decode.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END
using DOMElement = XERCES_CPP_NAMESPACE::DOMElement;
class heap_mgr;

namespace decinvoke_family {
class decinvoke_decoder_base;
}

namespace fa_helpers {

// "%d %d %s %s %s%d.%03d %d %d\n": frames, names, the score with three decimals ("-" before a
// score strictly between -1 and 0), and the record's "sentence" and "word" values (0 without).
std::string label_line(const TPathLabel& r);

// For each record not named "sil" or "fil" that spans a frame: the sums over its frames (moved by
// offset) of values 0..4 of each frame's entry, stored as sums 0, 1, 3, 4, 2 (the record's five
// sum fields). Frames without an entry of five values add nothing.
void sum_frame_values(std::vector<TPathLabel>* path, const std::vector<std::vector<float>>& table, int offset = 0);
// The same over the five values that value(frame, out) gives for a frame (false: the frame adds
// nothing).
void sum_frame_values(std::vector<TPathLabel>* path, int offset, const std::function<bool(int, float*)>& value);
// The five sums stored in a record's sum fields in the order of sum_frame_values.
void store_sums(TPathLabel* r, const float* sums);

// The label file "<name>_fa_1st.mlf" in `folder` (made when missing): one label line per record.
// An empty path writes nothing; a name that is empty or names another folder gives 6; a file that
// cannot be opened is skipped (0).
int write_label_file(const std::string& folder, const std::string& name, const std::vector<TPathLabel>& path);

// The engine instance's debug folder: the subfolder "fa_0x<thread>" of the engine's log folder
// (of "." without one), so that instances on other threads never write the same files.
std::string instance_log_folder();

// Stores the caller's pointer itself (not a copy) under name on node, typed as raw bytes of
// `size` bytes (a record whose first field is its name reads as that text), neither serialised
// nor written out: 0; 6 "无效参数" for a null node or name, or without a holder and no "heap_mgr"
// on the node.
int put_private_ptr(heap_mgr* holder, DOMElement* node, const char* name, void* pointer, std::int32_t size);

// The beam of this pass: a beam above the recorded one is recorded; otherwise the recorded one is
// adopted and given to the decoder (value code 1). The beam used is returned.
int sync_beam(int beam, int* recorded, decinvoke_family::decinvoke_decoder_base* decoder);

// Whether a whole-item second pass runs: always when its result is not needed; otherwise only
// with a beam above the largest one used on the item, and then as the watched module's flag.
bool check_beam(bool needed_result_of_beam, bool watched_flag, int beam, int recorded);

// The score-vector row of frame `counter`: with DNN skip, the counter made odd (skip flag set) or
// even (clear); without, delay + counter, -1 when outside the vector's `rows`.
int vector_score_row(int counter, bool dnn_skip, bool skip_flag, int delay, int rows);

}  // namespace fa_helpers
