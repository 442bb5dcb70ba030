#pragma once
// What the fuzz targets of the acoustic-model resources share with the writer of their seed
// corpora: small sets written by hmmimage and acblob, and the decoder blob cut down to the
// triphone-table entries its phones reach.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/res/acoustic/testutil/acoustic_fixture.h"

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

}  // namespace acoustic_fuzz
