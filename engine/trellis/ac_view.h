#pragma once
// Reads of the acoustic model by the resource builders. Every table position that a builder
// follows (map entry, triphone record, HMM, state and cost slots) is checked to lie inside the
// model's blob before it is read; a read outside gives false.
#include <cstdint>

#include "engine/trellis/trvd_types.h"

namespace trellisres {

// Relocates a serialized acoustic model in place (the blob is only read): fills the model
// record and the phone table. 515 null arguments; 1026 a size of 0 or less or a head whose
// tables, phone count (1-92), names, triphone map or state table do not fit inside the blob.
int32_t load_ac_mode(const void* blob, int32_t size, trvd::AcModel* model, trvd::AcPhoneTable* phones);

// One triphone's model: its record and its HMM.
struct AcTriphoneModel {
  trvd::AcTriphone tri;
  trvd::AcHmm hmm;
};

class AcView {
 public:
  AcView(const trvd::AcModel* model, const trvd::AcPhoneTable* phones) : m_(model), ph_(phones) {}

  // The model of left-centre+right (phone ids 0 ... 91).
  bool triphone(int32_t left, int32_t centre, int32_t right, AcTriphoneModel* out) const;
  // The HMM-table entry with that index (entry p is phone p's context-independent model).
  bool hmm(int32_t index, trvd::AcHmm* out) const;
  bool state_id(const trvd::AcTriphone& t, int32_t j, uint16_t* out) const;
  bool trans_id(const trvd::AcTriphone& t, int32_t j, uint16_t* out) const;
  bool self_cost(const trvd::AcHmm& h, int32_t j, uint16_t* out) const;
  bool exit_cost(const trvd::AcHmm& h, int32_t j, uint16_t* out) const;

 private:
  template <class T>
  bool read(const void* table, int64_t index, T* out) const;

  const trvd::AcModel* m_;
  const trvd::AcPhoneTable* ph_;
};

}  // namespace trellisres
