#pragma once
// Filler analysis of Chinese recognition papers. Chinese readings hold hesitation sounds
// (fillers, "fil") and quiet stretches the decoder took for speech. Before the recognition paper
// is written, remove_abnormal_dp turns recognised syllables that are far too quiet into silence
// and marks their alignment steps as missing syllables; after it is written, filler_process
// merges neighbouring fillers, lets short fillers join the speech syllable beside them and
// extends speech syllables over short fillers at their edges (word bounds follow).
//
// Loudness comes from the item's per-frame amplitude values (one int32 a frame, the speech
// module's list; not owned). A range's mean amplitude is taken over the part of it the list
// holds (indices clamped to the list; an empty part is 0). Without amplitude values no syllable
// is silenced: there is nothing to measure it by.
//
// Positions are frames. Syllables of the recognition paper are "syll" nodes; speech syllables are
// those of the paper kind, a filler is a syllable whose content is exactly "fil".
#include <cstddef>
#include <cstdint>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

#include "engine/decode/decinvoke/decoded_unit.h"
#include "engine/text/paper/string_dp.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END
using DOMElement = XERCES_CPP_NAMESPACE::DOMElement;
class heap_mgr;
class paper_info_mgr_i;

namespace decinvoke {

// The roles of decoded units in a Chinese label sequence, by the built-in phone codes: fillers,
// silence, voiced silence, short pause and another non-speech unit; 0 for speech. Two speech
// units in a row (initial, final) make one syllable.
enum cn_role : int {
  cn_speech = 0,
  cn_filler = 33,
  cn_filler_v = 35,
  cn_sil = 72,
  cn_silv = 73,
  cn_sp = 74,
  cn_other = 131,
};
inline bool cn_non_speech(int role) { return role != cn_speech; }

class fil_analysis {
 public:
  // The item's amplitude values (count of them; null or 0 for none), kept until the next call.
  void set_amplitude(const std::int32_t* values, std::size_t count);
  std::size_t amplitude_count() const { return count_; }

  // Mean amplitude over frames start <= f < end, clamped to the values held; 0 for an empty range.
  float mean_amplitude(std::int64_t start, std::int64_t end) const;

  // Silences syllables too quiet for speech. The steps follow the speech units: every step but a
  // missing syllable (16) covers the next two speech units. A syllable aligned to the paper (0,
  // 128) quieter than 80 or than an eighth of the reference loudness (the mean of the aligned
  // syllables louder than 95; 0 when none is) has its units renamed "sil" and its step made a
  // missing syllable (a substitution's expected key moved into its text); an inserted syllable (32,
  // 64) quieter than half the reference has its units renamed and its step removed. Roles are
  // updated with the names. 0 always (also without labels or steps).
  int remove_abnormal_dp(std::vector<decoded_unit>* labels, std::vector<int>* roles,
                         std::vector<dp::align_entry>* steps) const;

  // The clean-up of a written recognition paper (gap step, then edge step over its speech
  // syllables); new values come from heap. 0, or the failing code of the first gap step.
  int filler_process(paper_info_mgr_i* paper, heap_mgr* heap);

  // Merges fillers in a row and places short fillers (under 10 frames) in the stretch strictly
  // between first and last (a missing first: from the paper's first syllable; a missing last:
  // through its last one). 0, or 0x80000000 when both are missing.
  int proc_words_between_fil(DOMElement* last, DOMElement* first);

 private:
  bool absorbable(DOMElement* speech, DOMElement* filler, DOMElement* edge_phone) const;
  void edge_absorption(DOMElement* left, DOMElement* right);
  // The filler joins the speech syllable: after it (at_end) or before it.
  void absorb(DOMElement* speech, DOMElement* filler, bool at_end);
  DOMElement* next_read(DOMElement* syll) const;
  DOMElement* next_speech(DOMElement* syll) const;
  DOMElement* prev_speech(DOMElement* syll) const;

  const std::int32_t* amplitude_ = nullptr;
  std::size_t count_ = 0;
  paper_info_mgr_i* tree_ = nullptr;
  heap_mgr* heap_ = nullptr;
};

}  // namespace decinvoke
