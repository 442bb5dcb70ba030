#pragma once
// A safetensors weights file mapped read-only: an 8-byte little-endian header length, a JSON
// header naming each tensor's dtype, shape and byte range within the data that follows, then
// the data. The header is checked as a whole when the file opens (ranges inside the file, no two
// tensors overlapping, sizes that fit their shapes); the data is never read at open when it
// lies on 64-byte boundaries. A file whose data starts off such a boundary (the hub's files: the
// header's length is whatever its JSON takes) has its data read once into an aligned block of
// memory and the map released, since the matrix library reads its floats only from aligned places.
// Data used in place is faulted in when the file opens (one call, not a fault a page during the
// first pass).
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace w2v {

class safetensors_file {
 public:
  struct tensor {
    std::string dtype;  // "F32", "F16", "BF16", ...
    std::vector<std::int64_t> shape;
    std::size_t begin = 0, end = 0;  // byte range from the start of the data
  };

  safetensors_file() = default;
  ~safetensors_file();
  safetensors_file(const safetensors_file&) = delete;
  safetensors_file& operator=(const safetensors_file&) = delete;

  // Maps the file and checks its header. False and *error (naming the file, and the tensor
  // where one is at fault) otherwise.
  bool open(const std::string& path, std::string* error);

  const std::map<std::string, tensor>& tensors() const { return tensors_; }
  // The header's "__metadata__" (text to text; values of other kinds are left out).
  const std::map<std::string, std::string>& metadata() const { return metadata_; }
  const tensor* find(const std::string& name) const;
  // The first byte of a tensor's data in the map (not aligned in general).
  const unsigned char* data(const tensor& t) const { return data_ + t.begin; }
  std::size_t file_size() const { return size_; }
  // Whether the data is read in place from the map (true) or was read into memory at open.
  bool mapped_in_place() const { return base_ != nullptr; }

 private:
  bool check_header(const char* header, std::size_t length, std::string* error);
  bool read_aligned(int fd, std::string* error);

  const unsigned char* base_ = nullptr;
  std::size_t size_ = 0;
  std::size_t data_start_ = 0;
  const unsigned char* data_ = nullptr;  // the data's first byte: in the map or in owned_
  unsigned char* owned_ = nullptr;
  std::size_t owned_size_ = 0;
  std::map<std::string, tensor> tensors_;
  std::map<std::string, std::string> metadata_;
};

// The bytes of one element of a safetensors dtype, 0 when unknown.
int safetensors_dtype_size(const std::string& dtype);

}  // namespace w2v
