#pragma once
// What the fuzz targets of the decoder resources read against, shared with the writer of their
// seed corpora: the CMU phone names, a small acoustic model written by acblob, a dictionary and
// ARPA texts over it.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/trellis/ac_view.h"
#include "engine/trellis/lm_dict.h"
#include "tools/acblob/acblob.h"

namespace trellis_fuzz {

// The 39 CMU phones and "sil", names only (the dictionary needs no more of the phone table).
inline const trvd::AcPhoneTable& cmu_phone_table() {
  static const char names[40][trvd::PHONE_NAME_BYTES] = {
      "AA", "AE", "AH", "AO", "AW", "AY", "B",  "CH", "D",  "DH", "EH", "ER", "EY", "F",
      "G",  "HH", "IH", "IY", "JH", "K",  "L",  "M",  "N",  "NG", "OW", "OY", "P",  "R",
      "S",  "SH", "T",  "TH", "UH", "UW", "V",  "W",  "Y",  "Z",  "ZH", "sil"};
  static const trvd::AcPhoneTable table{40, nullptr, names};
  return table;
}

inline const char* dict_text() {
  return "a AH\nat AE T\ncat K AE T\ncat K AH T\ntack T AE K\nthe DH AH\nthe DH IY\n";
}

inline const char* small_desc() {
  return "dims 2\n"
         "phone AE 0 0.5 1 0.6 2 0.7\n"
         "phone AH 3 0.5 4 0.6 5 0.7\n"
         "phone DH 6 0.5 7 0.6 8 0.7\n"
         "phone IY 9 0.5\n"
         "phone K 10 0.5 11 0.6 12 0.7\n"
         "phone T 13 0.5 14 0.6 15 0.7\n"
         "phone sil 16 0.5 17 0.6 18 0.7\n"
         "tri K AE T 19 20 21\n"
         "state 0 1 0 0 1 1\nstate 1 1 0 0 1 1\nstate 2 1 0 0 1 1\nstate 3 1 0 0 1 1\nstate 4 1 0 0 1 1\n"
         "state 5 1 0 0 1 1\nstate 6 1 0 0 1 1\nstate 7 1 0 0 1 1\nstate 8 1 0 0 1 1\nstate 9 1 0 0 1 1\n"
         "state 10 1 0 0 1 1\nstate 11 1 0 0 1 1\nstate 12 1 0 0 1 1\nstate 13 1 0 0 1 1\n"
         "state 14 1 0 0 1 1\nstate 15 1 0 0 1 1\nstate 16 1 0 0 1 1\nstate 17 1 0 0 1 1\n"
         "state 18 1 0 0 1 1\nstate 19 0.5 0.1 0.1 1 1 0.5 -0.1 0 1 1\nstate 20 1 0 0 1 1\nstate 21 1 0 0 1 1\n";
}

// The small model, mapped in place.
struct SmallModel {
  std::vector<uint8_t> blob;
  trvd::AcModel ac{};
  trvd::AcPhoneTable phones{};
  SmallModel() {
    acblob::Model m;
    std::string error;
    if (!acblob::parse_desc(small_desc(), &m, &error)) return;
    blob = acblob::write_blob(m);
    trellisres::load_ac_mode(blob.data(), static_cast<int32_t>(blob.size()), &ac, &phones);
  }
};

// A dictionary text read through a memory stream.
inline int32_t load_dict_text(trellisres::LmDict& d, const std::string& text) {
  if (text.empty()) return -1;
  std::FILE* f = ::fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (!f) return -1;
  const int32_t rc = d.LoadFromTextStream(f);
  std::fclose(f);
  return rc;
}

}  // namespace trellis_fuzz
