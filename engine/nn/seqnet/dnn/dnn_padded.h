#pragma once
// The feed-forward record as the decoder computes it: a copy of the caller's DnnModelRes with every
// product's input width a multiple of 16 and every row count even (the kernels' layout), zeros in
// the added rows and columns, every array 16-byte aligned. Built at SeqnetStart, once per record:
// the handles started on one record share it, and it goes with the last of them (so a record freed
// and another built at its address is never read through a stale copy). The added rows of a hidden
// layer meet zero columns in the next layer and the added outputs are not handed out, so the scores
// are those of the caller's record.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/nn/seqnet/dnn/dnn_model.h"

namespace seqnet {

struct dnn_padded {
  DnnModelRes model{};         // padded sizes, pointing into the arrays below
  std::int32_t in_dim = 0;     // the caller's values per task
  std::int32_t out_dim = 0;    // the caller's scores per task
  std::int32_t first_dim = 0;  // the caller's dims[0] (an adaptation record must match it)
  DnnFloatBlock float_block{};
  DnnFix16Block fix16{};
  DnnFix8Block fix8{};
  std::vector<std::unique_ptr<unsigned char[]>> store;
};

// The shared padded copy of a record; null (and *why set) when its sizes cannot be laid out.
std::shared_ptr<const dnn_padded> dnn_padded_of(const DnnModelRes* m, const char** why);
// Drops the cache's expired entries (the copies themselves go with their last handle).
void release_dnn_copies();

}  // namespace seqnet
