#pragma once
// What the fuzz targets of the acoustic-model resources share with the writer of their seed
// corpora: small sets written by hmmimage and acblob, and the decoder blob cut down to the
// triphone-table entries its phones reach.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/engine/res/acoustic/testutil/acoustic_fixture.h"

namespace acoustic_fuzz {

// A model blob of acblob whose triphone table (the last table) ends after the last entry the
// phones reach with side 92: what the resource needs of it.
inline std::vector<std::uint8_t> reached_blob(const std::string& desc) {
  std::vector<std::uint8_t> blob = acblob::write_blob(acoustic_test::parse_model(desc));
  const auto pd = trvd::rd<std::int32_t>(blob.data(), trvd::AW_PHONE_DATA);
  const auto phones = trvd::rd_at<std::int32_t>(blob.data(), static_cast<std::size_t>(pd) + trvd::AC_PHONE_COUNT_AT);
  const std::int64_t entries = ((phones - 1) * std::int64_t{92} + (phones - 1)) * 92 + phones;
  blob.resize(static_cast<std::size_t>(pd + trvd::AC_PHONE_NAMES_AT + 26 * phones + 4 * entries));
  return blob;
}

inline std::string tiny_desc() { return acoustic_test::small_desc(2); }

inline const char* dict_text() {
  return "Norvane Resource File\n[head]\nname = dict_main\nres_type = 15\ndata_size = 6\n[data]\n"
         "k-ah+t k-ah+t\nsil\nfiller|filler\nb-a1+n b-a1+n\nah-t ah\nsil+1 sil\n";
}

// Small HMM-set text resources over three dimensions: plain definitions (form 0) and shared
// macros (form 2).
inline std::string htk_head(int res_type_ex, int count) {
  return "Norvane Resource File\n[head]\nname = hmm_t\nres_type = 1\nres_type_ex = " + std::to_string(res_type_ex) +
         "\ndata_size = " + std::to_string(count) + "\npacked_vector_size = 4\nvector_size = 3\n[data]\n" +
         "~o\n<STREAMINFO> 1 39\n<VECSIZE> 3<NULLD><MFCC_E_D_A_Z><DIAGC>\n";
}

inline std::string htk_state(double w) {
  return "<NUMMIXES> 1\n<MIXTURE> 1 " + std::to_string(w) +
         "\n<MEAN> 3\n 0.1 0.2 0.3\n<VARIANCE> 3\n 0.5 0.5 0.5\n<GCONST> 1.5\n";
}

inline std::string htk_plain_text() {
  std::string s = htk_head(1, 2);
  for (const char* name : {"k-ah+t", "sil"})
    s += std::string("~h \"") + name + "\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n" + htk_state(1.0) +
         "<TRANSP> 3\n 0 1 0\n 0 0.6 0.4\n 0 0 0\n<ENDHMM>\n";
  return s;
}

inline std::string htk_macro_text() {
  return htk_head(3, 2) + "~t \"T3\"\n<TRANSP> 3\n 0 1 0\n 0 0.6 0.4\n 0 0 0\n~s \"S1\"\n" + htk_state(1.0) +
         "~h \"k-ah+t\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n~s \"S1\"\n~t \"T3\"\n<ENDHMM>\n"
         "~h \"sil\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n" +
         htk_state(1.0) + "~t \"T3\"\n<ENDHMM>\n";
}

}  // namespace acoustic_fuzz
