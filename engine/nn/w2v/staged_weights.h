#pragma once
// The staged copy of a model's weights: a safetensors file the network maps and uses in place,
// written once from the source's weights file (the hub cache's model.safetensors stays the source
// of truth). Every tensor lies on a 64-byte boundary in the form the pass reads (F32, the front
// end's kernels tap-major, the positional convolution's weight norm folded), so a load is the map
// and the header's check. Its "__metadata__" records the layout and the source's identity (the
// source's size, modification time and a digest of its header); a copy whose record differs from
// the source, or that is truncated or malformed, is refused and written again.
#include <cstdint>
#include <string>
#include <vector>

namespace w2v {

class safetensors_file;

// What a staged copy records of its source weights file.
struct weights_identity {
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  std::uint64_t header_digest = 0;  // FNV-1a 64 of the 8-byte length and the JSON header
};

// A tensor of the staged copy: its name, shape and values (count = the shape's product).
struct staged_tensor {
  std::string name;
  std::vector<std::int64_t> shape;
  const float* values = nullptr;
};

// The layout's name and version in the copy's metadata ("vek.layout").
extern const char* const k_staged_layout;

// The source's identity (the file at path, links followed). False and *error when it cannot be
// read.
bool read_weights_identity(const std::string& path, weights_identity* out, std::string* error);

// Where the staged copy of the weights file at source_path lies in stage_folder: a name made from
// a digest of the source's canonical path ("w2v-<16 hex>.safetensors").
std::string staged_weights_path(const std::string& stage_folder, const std::string& source_path);

// Writes the copy at path (the folder made when missing) through a temporary file renamed into
// place, so a reader never sees half a copy. False and *error when it cannot be written.
bool write_staged_weights(const std::string& path, const std::vector<staged_tensor>& tensors,
                          const weights_identity& source, std::string* error);

// Whether an opened copy records this layout and the source's identity; false and *why otherwise.
bool staged_weights_match(const safetensors_file& copy, const weights_identity& source, std::string* why);

}  // namespace w2v
