#pragma once
// A safetensors weights file: an 8-byte little-endian header length, a JSON header naming each
// tensor's dtype, shape and byte range within the data that follows, then the data. The header
// is checked as a whole when the file opens (ranges inside the file, no two tensors overlapping,
// sizes that fit their shapes) and the data is read once into private memory (anon_block:
// page-aligned, so a tensor on a 64-byte boundary of the data lies on one in memory, whatever
// the header's length; huge pages asked for once it is filled), a large file's by a few threads at
// once (piece_reader.h). No map of the file stays: a file truncated or rewritten while a network
// uses its weights cannot reach them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/nn/xfmr/anon_block.h"

namespace xfmr {

class safetensors_file {
 public:
  struct tensor {
    std::string dtype;  // "F32", "F16", "BF16", ...
    std::vector<std::int64_t> shape;
    std::size_t begin = 0, end = 0;  // byte range from the start of the data
  };
  // Sees the file's bytes in order as they are read, the first byte first; data is true for the
  // bytes of the data region (after the header).
  using read_observer = std::function<void(const unsigned char* bytes, std::size_t n, bool data)>;

  // The largest header read (the hub's model has 25 KB).
  static constexpr std::uint64_t k_max_header = 64u << 20;
  // The most threads that read a large file's data at once (piece_reader.h).
  static constexpr unsigned k_max_readers = 4;

  safetensors_file() = default;
  safetensors_file(const safetensors_file&) = delete;
  safetensors_file& operator=(const safetensors_file&) = delete;
  safetensors_file(safetensors_file&&) = default;
  safetensors_file& operator=(safetensors_file&&) = default;

  // Reads the file and checks its header. False and *error (naming the file, and the tensor
  // where one is at fault) otherwise. observe, when given, sees every byte read.
  bool open(const std::string& path, std::string* error, const read_observer& observe = nullptr);
  // Reads and checks only the header (the data's size from the file's size): a cheap look at a
  // file's structure. data() is not to be called after it.
  bool open_header(const std::string& path, std::string* error);
  // Takes over an image in memory that holds a file's bytes (a staged copy made here).
  bool adopt(anon_block image, std::string* error);

  const std::map<std::string, tensor>& tensors() const { return tensors_; }
  // The header's "__metadata__" (text to text; values of other kinds are left out).
  const std::map<std::string, std::string>& metadata() const { return metadata_; }
  const tensor* find(const std::string& name) const;
  // The first byte of a tensor's data (aligned as its offset in the data region is).
  const unsigned char* data(const tensor& t) const { return data_ + t.begin; }
  // The data region's first byte and size (every tensor lies inside it).
  const unsigned char* data_region() const { return data_; }
  std::size_t data_size() const { return size_ - data_start_; }
  std::size_t file_size() const { return size_; }

 private:
  bool read_head(int fd, const std::string& path, std::string* error, const read_observer& observe);
  bool check_header(const char* header, std::size_t length, std::string* error);
  bool read_data(int fd, std::string* error, const read_observer& observe);

  std::size_t size_ = 0;
  std::size_t data_start_ = 0;
  const unsigned char* data_ = nullptr;  // the data's first byte, in block_
  anon_block block_;
  std::map<std::string, tensor> tensors_;
  std::map<std::string, std::string> metadata_;
};

// The bytes of one element of a safetensors dtype, 0 when unknown.
int safetensors_dtype_size(const std::string& dtype);
// An IEEE half (F16) as a float, subnormals, infinities and NaNs included.
float half_to_float(std::uint16_t h);
// A tensor's shape as the messages write it: "[768, 3072]".
std::string shape_text(const std::vector<std::int64_t>& shape);

}  // namespace xfmr
