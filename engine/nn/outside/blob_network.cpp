/*
 * Owns at most one parsed network record: a new parse frees the earlier record first, and the
 * destructor frees the last.
 */
#include "engine/nn/outside/blob_network.h"

#include "engine/res/models/network_blob.h"

namespace outside {

blob_network::~blob_network() { sres::nnblob::free_network(holder_.record); }

int blob_network::parse(const void* blob, std::size_t size) {
  sres::nnblob::free_network(holder_.record);
  // Cleared before parsing, so a parse that stores nothing leaves no freed record for the
  // destructor to free again.
  holder_ = {nullptr, 0};
  return sres::nnblob::parse_network_blob(static_cast<const unsigned char*>(blob), size, &holder_);
}

}  // namespace outside
