#pragma once
// The mixture model of the voice-activity model check: a blob of little-endian values with an
// 1136-byte head (22 offsets from the blob's start, six values whose int16 at byte 108 is the
// class count), checked whole at load, and its int16 scorer. Classes 0 ... C-2 are competitors,
// class C-1 is speech.
#include <cstddef>
#include <cstdint>

namespace tonal {

inline constexpr size_t gmm_head_bytes = 1136;
inline constexpr int gmm_dims = 16;
inline constexpr int32_t gmm_score_floor = -0x78000000;

struct gmm_model {
  const uint8_t* blob = nullptr;  // the caller's bytes, which must outlive the model
  size_t size = 0;
  int16_t classes = 0;
  const uint8_t* group_counts = nullptr;  // slot 0: 4-byte entries, int16 groups of a class
  const uint8_t* class_table = nullptr;   // slot 4: 16-byte entries
  const uint8_t* group_list = nullptr;    // slot 5: int16 group numbers
  const uint8_t* groups = nullptr;        // slot 7: 8-byte entries
  const uint8_t* gaussians = nullptr;     // slot 9: 96-byte entries
};

// Checks every offset, count and index the scorer will follow against the blob's size: 0, or 3
// (nothing kept) for a short blob, a class count below 1, or anything pointing outside.
int32_t gmm_load(gmm_model* m, const void* blob, size_t size);
// The log-likelihood of each class (out: `classes` values) for one frame of 16 values, in the
// scorer's unit (about 7476 a nat): per Gaussian (constant - sum ((x - mean) s >> 15)^2) / 2,
// log-added over the class's groups' Gaussians from -0x78000000.
void gmm_score(const gmm_model& m, const int16_t x[gmm_dims], int32_t* out);
int32_t gmm_class_score(const gmm_model& m, int c, const int16_t x[gmm_dims]);
// Adds b to a in the log domain with the 16-entry correction table.
int32_t gmm_log_add(int32_t a, int32_t b);
// The frame passes when the speech class scores at least the best competitor + threshold.
bool gmm_frame_passes(const gmm_model& m, const int16_t x[gmm_dims], int32_t threshold);

}  // namespace tonal
