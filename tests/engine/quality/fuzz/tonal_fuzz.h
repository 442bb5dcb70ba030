#pragma once
// The input layout of the tonal_intake fuzz target, shared with its seed writer:
//   byte 0  switches: 1 rate 8000, 2 remove leading zeros, 4 remove leading one-signed audio,
//           8 high-pass filter, 16 external segments
//   byte 1  tonal_remove_front_max_frame_cnt
//   bytes 2-3  length of the first piece (little-endian), then the first piece (a wav head and
//           samples), then pieces each led by a byte n of length 4n + 1.
#include <cstdint>
#include <string>

namespace tonal_fuzz {

inline std::string intake_input(uint8_t switches, uint8_t zero_frames, const std::string& first,
                                const std::string& rest) {
  std::string s;
  s.push_back(static_cast<char>(switches));
  s.push_back(static_cast<char>(zero_frames));
  s.push_back(static_cast<char>(first.size() & 0xFF));
  s.push_back(static_cast<char>((first.size() >> 8) & 0xFF));
  return s + first + rest;
}

}  // namespace tonal_fuzz
