#pragma once
// The staged copy of a model's weights: the one form the network binds (every tensor used in
// place), made once by the staging step (weights_stager.h) from the source's weights file (the
// hub cache's model.safetensors, or a folder's) and kept in the user's cache, or in memory when
// no cache can be written. It is a safetensors file whose tensors each start on a 64-byte
// boundary of a 64-byte-aligned data region, in the forms the pass reads (F32, the front end's
// kernels tap-major, the positional convolution's weight norm folded). Its "__metadata__" holds
// the layout ("vek.layout"), the SHA-256 of the source it was made from ("source.sha256") and a
// digest of its whole data region ("data.digest", data_digest.h): whatever sections the region
// holds, every byte of it is checked at each start, so a copy damaged on disk is refused.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/nn/xfmr/anon_block.h"

namespace xfmr {
class safetensors_file;
}

namespace w2v {

// The layout's name and version in the copy's metadata ("vek.layout"). A copy of another (an
// earlier version's) is made again.
extern const char* const k_staged_layout;

// A tensor of the staged copy: its name, dtype and shape, and how its bytes are made (fill writes
// bytes() of them into place). from names the source's tensor(s) for messages.
struct staged_tensor {
  std::string name;
  std::string dtype = "F32";
  std::vector<std::int64_t> shape;
  std::string from;
  std::function<void(unsigned char* to)> fill;

  std::size_t bytes() const;
};

// Where the staged copy of a model lies in stage_folder: a name made from a digest of the
// model's key (model_source.h, model_key: one copy a model, whatever its revision), and the
// record of its source beside it (staged_record.h).
std::string staged_weights_path(const std::string& stage_folder, const std::string& model_key);

// The copy's image in memory: the header, then every tensor filled at its 64-byte boundary, its
// data's digest put into the header; each F32 value checked to be a finite number. False and
// *error (naming the source's tensor) otherwise.
bool build_staged_image(const std::vector<staged_tensor>& tensors, const std::string& source_sha256,
                        xfmr::anon_block* image, std::string* error);

// The header of a staged form: its text (the 8-byte length not included; "__metadata__" holds
// the given keys and then "data.digest", a placeholder at byte digest_at of the file), where each
// tensor begins in the data region (64-byte boundaries) and the region's length.
struct staged_header {
  std::string text;
  std::size_t digest_at = 0;
  std::vector<std::size_t> begin;
  std::size_t data_bytes = 0;
};
staged_header lay_out_staged(const std::vector<staged_tensor>& tensors,
                             const std::vector<std::pair<std::string, std::string>>& metadata);

// Writes an image to path: a temporary file beside it ("<path>.part-<pid>"), synced to the disk,
// renamed into place and the folder synced, so neither a reader nor a crash ever finds half a
// copy. False and *error (the temporary file removed) when it cannot be written.
bool write_staged_image(const std::string& path, const xfmr::anon_block& image, std::string* error);
// The same for a file given as pieces of memory written one after another.
bool write_staged_pieces(const std::string& path, const std::vector<std::pair<const void*, std::size_t>>& pieces,
                         std::string* error);

// Whether an opened copy is whole and fits the source: this layout (or the one named), made from the source of
// this SHA-256, its data's digest as read (digest) the one it carries, every tensor on a 64-byte
// boundary. False and *why otherwise.
bool staged_copy_fits(const xfmr::safetensors_file& copy, const std::string& digest, const std::string& source_sha256,
                      std::string* why, const char* layout = k_staged_layout);

}  // namespace w2v
