/*
 * Adds up how many bytes a weight blob claims to span, from its own descriptor and without
 * touching the variables' data. blob_head_bytes tells how much must be readable first; blob_extent
 * then checks the tag, reads the descriptor and sums the variables. Both answer 0 for a blob they
 * cannot measure.
 */
#include "engine/nn/outside/blob_extent.h"

#include <cstdint>
#include <cstring>

#include "engine/res/models/network_blob.h"

namespace outside {

namespace nb = sres::nnblob;

std::size_t blob_head_bytes(const unsigned char* blob, std::size_t size) {
  if (!blob || size < 2) return 0;
  std::uint16_t off = 0;
  std::memcpy(&off, blob, sizeof off);
  const std::size_t need = static_cast<std::size_t>(off) + nb::k_descriptor_size;
  // With a small offset the descriptor can end before the tag does, so the larger end counts and
  // check_tag has its bytes.
  return need < nb::k_tag_offset + sizeof nb::k_tag ? nb::k_tag_offset + sizeof nb::k_tag : need;
}

std::size_t blob_extent(const unsigned char* blob, std::size_t size) {
  const std::size_t head = blob_head_bytes(blob, size);
  if (head == 0 || size < head || nb::check_tag(blob, size) != 0) return 0;
  std::uint16_t off = 0;
  std::memcpy(&off, blob, sizeof off);
  nb::descriptor d;
  if (!d.assign(blob + off, nb::k_descriptor_size)) return 0;
  std::uint64_t total = static_cast<std::uint64_t>(off) + nb::k_descriptor_size;
  for (int i = 0; i < d.count(); ++i) {
    const std::int64_t r = d.rows(i), c = d.cols(i);
    if (r < 0 || c < 0) return 0;
    const int type = d.datatype_at(i);
    const int bytes = nb::datatype_size(type);
    if (bytes <= 0) return 0;
    // An 8-bit matrix of 64 rows and 32 columns adds 64 x 32 = 2048 bytes here and 12 x 32 = 384
    // for its row records.
    total += static_cast<std::uint64_t>(r) * static_cast<std::uint64_t>(c) * static_cast<std::uint64_t>(bytes);
    // An 8-bit matrix is followed by one row record (three int32) per column.
    if (type == nb::dt_char) total += 12u * static_cast<std::uint64_t>(c);
    // Tested after each variable, so the sum enters the next round at no more than 2^40.
    if (total > (std::uint64_t{1} << 40)) return 0;
  }
  return static_cast<std::size_t>(total);
}

}  // namespace outside
