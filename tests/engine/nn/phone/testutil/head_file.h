#pragma once
// Phone heads written by tests: a safetensors file's bytes with a metadata block (text values)
// and float32 tensors (or a tensor of another dtype, its values left zero), in name order.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace phone_test {

struct tensor {
  std::vector<std::int64_t> shape;
  std::vector<float> values;
  std::string dtype = "F32";
};

inline std::string head_bytes(const std::map<std::string, tensor>& tensors,
                              const std::map<std::string, std::string>& meta) {
  std::string header = "{\"__metadata__\":{";
  bool first = true;
  for (const auto& [k, v] : meta) {
    header += (first ? "\"" : ",\"") + k + "\":\"" + v + "\"";
    first = false;
  }
  header += "}";
  std::string data;
  for (const auto& [name, t] : tensors) {
    const std::size_t width = t.dtype == "F32" ? 4 : 2;
    std::string bytes(t.values.size() * width, '\0');
    if (width == 4) std::memcpy(bytes.data(), t.values.data(), bytes.size());
    std::string shape;
    for (std::int64_t d : t.shape) shape += (shape.empty() ? "" : ",") + std::to_string(d);
    header += ",\"" + name + "\":{\"dtype\":\"" + t.dtype + "\",\"shape\":[" + shape + "],\"data_offsets\":[" +
              std::to_string(data.size()) + "," + std::to_string(data.size() + bytes.size()) + "]}";
    data += bytes;
  }
  header += "}";
  std::string out(8, '\0');
  std::uint64_t n = header.size();
  std::memcpy(out.data(), &n, 8);
  return out + header + data;
}

// The shipped head's phones: the CTC blank, then the dictionary's 39 stress-free phones.
inline const std::vector<std::string>& dictionary_phones() {
  static const std::vector<std::string> phones = {
      "<blank>", "AA", "AE", "AH", "AO", "AW", "AY", "B",  "CH", "D",  "DH", "EH", "ER", "EY",
      "F",       "G",  "HH", "IH", "IY", "JH", "K",  "L",  "M",  "N",  "NG", "OW", "OY", "P",
      "R",       "S",  "SH", "T",  "TH", "UH", "UW", "V",  "W",  "Y",  "Z",  "ZH"};
  return phones;
}

// A linear head over rows one value a phone that hears the phone whose value is 1 in a row (its
// logit `sure` above the others'): rows made by `rows_saying` tell it what was said.
inline std::string sure_head_bytes(const std::string& layer, float sure = 12.0f) {
  const std::vector<std::string>& phones = dictionary_phones();
  const auto n = static_cast<std::int64_t>(phones.size());
  tensor w{{n, n}, std::vector<float>(static_cast<std::size_t>(n * n), 0.0f)};
  for (std::int64_t i = 0; i < n; ++i) w.values[static_cast<std::size_t>(i * n + i)] = sure;
  tensor b{{n}, std::vector<float>(static_cast<std::size_t>(n), 0.0f)};
  std::string names;
  for (const std::string& p : phones) names += (names.empty() ? "" : " ") + p;
  return head_bytes({{"out.weight", w}, {"out.bias", b}}, {{"format", "phone-head-1"}, {"layer", layer}, {"phones", names}});
}

// Rows for sure_head_bytes's head: two blank frames, then each phone said (dictionary names) for
// `frames` frames followed by a blank frame. *count is the number of frames.
inline std::vector<float> rows_saying(const std::vector<std::string>& said, int frames, int* count) {
  const std::vector<std::string>& phones = dictionary_phones();
  const std::size_t width = phones.size();
  std::vector<int> ids = {0, 0};
  for (const std::string& s : said) {
    int id = 0;
    for (std::size_t i = 0; i < width; ++i)
      if (phones[i] == s) id = static_cast<int>(i);
    for (int f = 0; f < frames; ++f) ids.push_back(id);
    ids.push_back(0);
  }
  std::vector<float> rows(ids.size() * width, 0.0f);
  for (std::size_t t = 0; t < ids.size(); ++t) rows[t * width + static_cast<std::size_t>(ids[t])] = 1.0f;
  *count = static_cast<int>(ids.size());
  return rows;
}

}  // namespace phone_test
