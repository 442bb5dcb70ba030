#pragma once
// The tensors a network takes from its safetensors weights, each checked by name, shape and
// dtype before it is bound: float tensors as F32 rows, read in place where the file holds them as
// F32 on the boundary the network asks for, or widened from F16 and BF16 (and copied when
// unaligned) into copies the reader keeps. A reader that only reads in place (the speech
// network's staged copy, every tensor F32 on a 64-byte boundary) refuses any other.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "engine/nn/xfmr/safetensors_file.h"

namespace xfmr {

class tensor_reader {
 public:
  struct rules {
    // The file as the messages name it ("model.safetensors").
    std::string file = "model.safetensors";
    // F16 and BF16 widened and unaligned F32 copied; false: F32 in place only.
    bool widen = true;
    // The boundary a tensor read in place lies on (bytes, a power of two).
    std::size_t alignment = alignof(float);
  };

  // file must outlive the reader and what it gives.
  tensor_reader(const safetensors_file& file, rules how);
  tensor_reader(const tensor_reader&) = delete;
  tensor_reader& operator=(const tensor_reader&) = delete;

  // The tensor of this name and shape, of a float dtype (F32, F16, BF16); null and *error
  // ("<file>: no tensor ...", "<file>: tensor ... has the shape [8, 12]; the config gives [12,
  // 8]", "... has the dtype I32; only F32, F16 and BF16 are read") otherwise. The name counts as
  // taken.
  const safetensors_file::tensor* find(const std::string& name, const std::vector<std::int64_t>& shape,
                                       std::string* error);
  // The same tensor's values as F32 (rows in the file's order); null and *error when find refuses
  // it, or when it cannot be read in place and the rules do not widen.
  const float* f32(const std::string& name, const std::vector<std::int64_t>& shape, std::string* error);

  // The names taken so far.
  const std::set<std::string>& taken() const { return taken_; }

 private:
  const safetensors_file& file_;
  rules how_;
  std::set<std::string> taken_;
  std::deque<std::vector<float>> owned_;  // widened or realigned copies
};

// Why a weights file's tensors cannot be used: a value of an F32, F16 or BF16 tensor that is not
// a finite number (naming the tensor and the element). Empty when every value is finite.
std::string not_finite_tensor(const safetensors_file& file);

}  // namespace xfmr
