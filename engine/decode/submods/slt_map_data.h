#pragma once
// Selected-data mapping ("slt_map_data"): picks the well-recognised sentences of the item (mean
// phone gwpp above [slt_map_data] slt_thred) and turns them into training material for a model
// update outside the engine: a master-label-file text, a script of frame ranges and a
// language-model text (sel_label_str, sel_mfcc_scp, sel_lm_text), and HTK parameter-file images of
// the item's MFCC and bottleneck buffers (mfcc_htk_data / mfcc_size, bottleneck_htk_data /
// bottleneck_size), all stored on the root of the selection paper. slt_paper_type 0 reads and
// writes the last registered recognition paper that has sentences; 1 the record's selection pair.
//
// The images live in the evaluation tree's registry (the tree owns them); a pointer attribute
// holds each. first_run opens both readers ("for_sel_data"), final_run selects.
#include <cstdint>
#include <string>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

#include "engine/decode/decinvoke/sub_module_base.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END
using DOMElement = XERCES_CPP_NAMESPACE::DOMElement;
class heap_mgr;
class paper_info_mgr_i;
template <class T>
class ring_reader;

namespace decinvoke {

// One sentence as the selection sees it: its frame span, words and label lines.
struct slt_sentence {
  std::int32_t begin = 0;
  std::int32_t end = 0;
  std::vector<std::string> words;
  std::vector<std::string> labels;
  bool selected = false;
};

// The selection record of a recognition paper's sentence at threshold: leading and trailing
// pauses kept to at most 50 frames, words coded 16 left out, a "silv"/"filv" word ending the
// words, selected when the mean gwpp of its phones is above the threshold.
slt_sentence select_sentence(paper_info_mgr_i* paper, DOMElement* sentence, float threshold);

// The HTK parameter-file image of a reader's buffer (big-endian head: frames, 100000, the frame's
// bytes, 0x2B06; then the whole frames' floats big-endian), its storage taken from heap. 0 with
// *out and *size; 513 when the image cannot be had (no heap, or beyond 2 GiB); 6 without reader.
int htk_image(ring_reader<float>* reader, heap_mgr* heap, void** out, std::int32_t* size);

class slt_map_data : public sub_module_base {
 public:
  explicit slt_map_data(const char* name = "slt_map_data");
  ~slt_map_data() override;

  int init() override;
  int fini() override;
  int reset() override;
  int clear() override;
  int first_run(int pass) override;
  int run(int pass) override;
  int final_run(int pass) override;
  // Opens the readers of NODE_WORKED_MFCC and of the record's bottleneck buffer.
  int update_worked_data() override;

  // The papers for the type: 0 or FAIL (no item, another type).
  int get_slt_paper(paper_info_mgr_i** rec_paper, paper_info_mgr_i** slt_paper);
  int slt_farec_map_data(paper_info_mgr_i* rec_paper, paper_info_mgr_i* slt_paper);

 private:
  int paper_type_ = 0;
  float threshold_ = 0.0f;
  ring_reader<float>* mfcc_reader_ = nullptr;
  ring_reader<float>* bn_reader_ = nullptr;
};

}  // namespace decinvoke
