#pragma once
// What the stress sub-modules (syll_stress, word_stress) share: the item's frame amplitudes
// (content of "NODE_WAV_AMPLITUDE", 32-bit integers per frame) and pitch track (content of
// "NODE_PITCH", read through its reader "for_stress"), the energy and pitch means of a frame range
// and the vowel energy norms.
//
// first_run binds the current item's signals every time (an earlier item's may be gone with it):
// without an amplitude node there are no amplitudes (every energy reads 0, "frame is out of
// range "); without "NODE_PITCH", data on it or its reader the step fails with 0x80000000 "FAIL"
// (the module then stops its chain), a failed amplitude read with that read's code.
//
// A measure that cannot be had is absent (std::nullopt, logged): a vowel outside the norm table,
// a word whose "pitch" text cannot be read or holds fewer numbers than pitch_end - pitch_beg. The
// detectors leave such a vowel out of their features.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/checks/detectcalc/sub_module_base.h"
#include "engine/data/data_buffer.h"
#include "engine/data/heap/element_heap.h"

namespace sres {
class svm_res_i;
}

namespace detectcalc {

// Log texts of one detector.
struct stress_lines {
  const char* magnitude_failed;  // "...::first_run get magnitude_ failed! return 0x%x."
  const char* no_pitch_node;     // "...The ED_PITCH_NODE is NULL!"
  const char* no_pitch_data;     // "...There has no data on ED_PITCH_NODE!"
  const char* no_reader;         // the reader "for_stress" missing
  const char* pitch_read_failed;  // the word's "pitch" unreadable ("%x" of the code)
};

class stress_base : public sub_module_base {
 public:
  stress_base(const char* name, const stress_lines& lines, const std::array<const char*, 3>& names)
      : sub_module_base(name), lines_(lines), names_(names) {}

  int first_run(int pass) override;

  // The mean of the up to 10 largest amplitudes of frames [start, end); end is handed back as
  // min(start + 10, end). 0 (end unchanged, logged) when start or end lie outside the amplitudes;
  // 0 for an empty range.
  float top_energy_mean(std::int32_t start, std::int32_t* end);
  // The mean of the up to 10 highest pitch values of the word's frames [start, end) (clipped to
  // the word's pitch_beg, pitch_end; a frame outside reads 0); start and end handed back as
  // clipped and shortened. Absent when the word's pitch cannot be read (above).
  std::optional<float> top_pitch_mean(DOMElement* word, std::int32_t* start, std::int32_t* end);
  // The energy norm of a vowel; absent (logged) for a name outside the table.
  std::optional<float> vowel_energy_norm(const std::string& name);

  // The features of every syllable or word judged by the last final_run, in paper order (what the
  // model saw; the model fitter reads them).
  const std::vector<std::array<float, 3>>& judged() const { return judged_; }

  const int32_list* amplitudes() const { return amplitudes_; }
  data_buffer<float>* pitch_track() const { return pitch_; }

 protected:
  // Judges three features with the model of that name in package "en": *unstressed when the
  // decision value is below 0. Features that are not finite are not judged (logged); without the
  // model nothing is judged (missing_line). 0, or the classifier's code after classify_line.
  // Every judged item's features are kept (judged()) and, at the debug level, logged with the
  // item's content (blanks as "_") as "detectcalc::<name>::judged <content> <verdict> <n1>=<v> <n2>=<v> <n3>=<v>"
  // (verdict 1 stressed, -1 unstressed, 0 without a model; the names those of `names`): the model
  // fitter reads them from the log.
  int judge(const float* features, DOMElement* item, const char* model_name, const char* missing_line,
            const char* classify_line, bool* unstressed);

  std::vector<std::array<float, 3>> judged_;

 private:
  stress_lines lines_;
  std::array<const char*, 3> names_;
  const int32_list* amplitudes_ = nullptr;
  data_buffer<float>* pitch_ = nullptr;
  data_buffer<float>::reader* pitch_reader_ = nullptr;
  bool norms_loaded_ = false;
  std::map<std::string, float> norms_;
};

}  // namespace detectcalc
