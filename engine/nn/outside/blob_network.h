#pragma once
// A block-RNN network parsed from a weight blob and owned: the network holder (kind 12) the
// float form runs, freed with the object.
#include <cstddef>

#include "engine/res/models/network_record.h"

namespace outside {

class blob_network {
 public:
  blob_network() = default;
  ~blob_network();
  blob_network(const blob_network&) = delete;
  blob_network& operator=(const blob_network&) = delete;

  // Parses size bytes of blob: 0, or the parser's code (3 no tag, 6 another model, 1290 damaged).
  int parse(const void* blob, std::size_t size);
  sres::nnblob::network_holder* holder() { return holder_.record ? &holder_ : nullptr; }

 private:
  sres::nnblob::network_holder holder_{nullptr, 0};
};

}  // namespace outside
