/*
 * Loads, holds and writes the i-vector model data, which stays uninterpreted bytes apart from the
 * dimension words read out of its header. A text load follows the head's data file key and keeps
 * that file whole in raw_; a binary or memory load splits the bytes into header_ and the aligned
 * block data_. data_size_ counts whichever of the two buffers was filled last. The save looks at
 * raw_ first to decide which layout it has to write.
 */
#include "engine/res/models/ivect_data_res.h"

#include <cstdlib>
#include <new>
#include <strings.h>
#include <vector>

#include "engine/res/models/text_load.h"
#include "engine/res/models/text_util.h"

namespace sres {

namespace {

// The value of the head section's "data_file" key, or false when there is none.
bool find_data_file(const char* path, std::string* value) {
  // All lines are read and the file is closed before the search starts, so the early exits below
  // have nothing to release.
  std::FILE* f = res_fopen(path, "r");
  if (!f) return false;
  const std::vector<std::string> lines = models::read_lines(f);
  std::fclose(f);
  for (std::string l : lines) {
    res_trim(l);
    // The search ends where the data section begins, so a key of the same name further down is not
    // taken.
    if (strcasecmp(l.c_str(), "[data]") == 0) break;
    const std::vector<std::string> kv = models::split_keep(l, '=');
    // The line must split into exactly two parts, and the key is matched by case, unlike the
    // section name above.
    if (kv.size() == 2 && kv[0] == "data_file") {
      *value = kv[1];
      return true;
    }
  }
  return false;
}

}  // namespace

// raw_ comes from calloc and data_ from the 16-aligned operator new, so each needs its own
// matching release. Both releases accept null.
ivect_data_res::~ivect_data_res() {
  std::free(raw_);
  ::operator delete(data_, std::align_val_t(16));
}

// A null name asks for the interface without a check. The interface is the second base, so the
// pointer is converted to it before it is stored as void*; the plain object address would be wrong
// for the caller.
int ivect_data_res::query_if(const char* name, void** out, int) {
  if (!out) return -1;
  if (name && strcasecmp(name, this->name()) != 0) return -1;
  *out = static_cast<ivect_data_res_i*>(this);
  return 0;
}

// Word i lies at byte 4 * i of the header: word(8) covers bytes 32 to 35, and get_block0 starts
// right after it at 36.
std::int32_t ivect_data_res::word(int i) const {
  return models::get_at<std::int32_t>(header_, 4 * static_cast<std::size_t>(i));
}

int ivect_data_res::LoadFromTextFile(const char* path, bool read_head) {
  const int rc = models::begin_text_load(path, read_head, head_, "ivect_data_res");
  if (rc != 0) return rc;
  std::string value;
  if (!find_data_file(path, &value)) {
    log_error("err_list_res::LoadExternPropertyFromTextFile | can't load ivect_data_res %s. for get test_str", name());
    return -1;
  }
  // Kept before the file is opened, so data_file_name() names the file even when the load then
  // fails.
  data_file_ = value;
  // A relative name is taken below the engine home, never the current folder.
  const std::string file = models::home_path(value);
  std::FILE* f = res_fopen(file.c_str(), "rb");
  if (!f) {
    log_error("ivect_data_res::LoadFromTextFile Cannot open the binary file %s to load data", file.c_str());
    return scom::ret_code(scom::ec::read_file);
  }
  const std::int64_t size = res_file_size(file.c_str());
  if (size <= 0) {
    std::fclose(f);
    log_error("ivect_data_res::LoadFromTextFile read file \"%s\" is empty.", file.c_str());
    return scom::ret_code(scom::ec::fail);
  }
  // data_size_ is 32 bits wide, so a longer file could not be recorded.
  if (size > INT32_MAX) {
    std::fclose(f);
    log_error("ivect_data_res::LoadFromTextFile file \"%s\" is larger than the format allows.", file.c_str());
    return scom::ret_code(scom::ec::res_data_conflict);
  }
  auto* raw = static_cast<unsigned char*>(std::calloc(1, static_cast<std::size_t>(size)));
  if (!raw) {
    std::fclose(f);
    return scom::ret_code(scom::ec::alloc_failed);
  }
  const bool ok = std::fread(raw, 1, static_cast<std::size_t>(size), f) == static_cast<std::size_t>(size);
  std::fclose(f);
  if (!ok) {
    std::free(raw);
    log_error("ivect_data_res::LoadFromTextFile read file \"%s\" failed.", file.c_str());
    return scom::ret_code(scom::ec::read_file);
  }
  // The old buffers are released only now that the new bytes are complete; a failed open or read
  // above leaves them in place. data_ must become null after its release, or the destructor would
  // free it again.
  std::free(raw_);
  raw_ = raw;
  data_size_ = static_cast<std::int32_t>(size);
  ::operator delete(data_, std::align_val_t(16));
  data_ = nullptr;
  set_data_loaded(true);
  return 0;
}

int ivect_data_res::LoadFromBinaryFile(const char* path, bool) {
  std::FILE* f = path && *path ? res_fopen(path, "rb") : nullptr;
  if (!f) {
    log_error("ivect_data_res::LoadFromBinaryFile Cannot open the binary file %s to load data", path ? path : "");
    return scom::ret_code(scom::ec::read_file);
  }
  const std::int64_t size = res_file_size(path);
  if (size <= 0) {
    std::fclose(f);
    log_error("ivect_data_res::LoadFromBinaryFile read file \"%s\" is empty.", path);
    return scom::ret_code(scom::ec::fail);
  }
  std::vector<unsigned char> buf;
  try {
    buf.assign(static_cast<std::size_t>(size), 0);
  } catch (const std::bad_alloc&) {
    std::fclose(f);
    log_error("ivect_data_res::LoadFromBinaryFile content_ is NULL, malloc failed!");
    return scom::ret_code(scom::ec::alloc_failed);
  }
  const bool ok = std::fread(buf.data(), 1, buf.size(), f) == buf.size();
  std::fclose(f);
  if (!ok) return scom::ret_code(scom::ec::read_file);
  // LoadFromMemory copies what it keeps, so buf may go away at the return.
  const int rc = LoadFromMemory(buf.data(), size, true);
  if (rc != 0) {
    log_error("ivect_data_res::LoadFromBinaryFile file \"%s\" is damaged.", path);
    return rc;
  }
  set_data_loaded(true);
  // raw_ has to go, because the save prefers it over data_ and data_size_ now counts the block.
  std::free(raw_);
  raw_ = nullptr;
  return 0;
}

int ivect_data_res::LoadFromMemory(const void* data, std::int64_t size, bool) {
  const std::size_t hs = head_.head_length();
  if (!data || size < static_cast<std::int64_t>(hs + k_ivect_header) ||
      size - static_cast<std::int64_t>(hs + k_ivect_header) > INT32_MAX) {
    log_error("ivect_data_res::LoadFromMemory %lld bytes cannot hold the head and the i-vector header.",
              static_cast<long long>(size));
    return scom::ret_code(scom::ec::res_data_conflict);
  }
  const auto* p = static_cast<const unsigned char*>(data);
  // The bytes after the head and the 440-byte header are the block: with a 1024-byte head, 2000
  // bytes give a block of 536, and 1464 bytes are the least accepted, with an empty block.
  const std::size_t n = static_cast<std::size_t>(size) - hs - k_ivect_header;
  // At least one byte is requested, so data_ is non-null even for an empty block and the save
  // still sees a loaded resource. Nothing in the object has changed yet if this allocation fails.
  auto* block = static_cast<unsigned char*>(::operator new(n > 0 ? n : 1, std::align_val_t(16), std::nothrow));
  if (!block) return scom::ret_code(scom::ec::alloc_failed);
  if (n) std::memcpy(block, p + hs + k_ivect_header, n);
  head_.take_raw(p, hs);
  std::memcpy(header_, p + hs, k_ivect_header);
  ::operator delete(data_, std::align_val_t(16));
  data_ = block;
  data_size_ = static_cast<std::int32_t>(n);
  return 0;
}

int ivect_data_res::SaveToBinaryFile(const char* path, bool, bool) {
  if (!raw_) {
    // Only a text load holds the data file's bytes; a binary or memory load keeps the header and
    // the block apart, and the file is written from them.
    if (!data_) {
      log_error("ivect_data_res::SaveToBinaryFile no data to write to %s.", path ? path : "");
      return scom::ret_code(scom::ec::fail);
    }
  }
  std::FILE* f = path && *path ? res_fopen(path, "wb") : nullptr;
  if (!f) return scom::ret_code(scom::ec::open_file);
  // The raw bytes already begin with the header, while the separate block needs its 440 bytes
  // added: a block of 536 gives a body of 976.
  const std::int32_t body = raw_ ? data_size_ : data_size_ + static_cast<std::int32_t>(k_ivect_header);
  head_.set_data_size(body);
  const std::size_t hs = head_.head_length();
  bool ok = std::fwrite(head_.record(), 1, hs, f) == hs;
  if (raw_) {
    ok = std::fwrite(raw_, 1, static_cast<std::size_t>(data_size_), f) == static_cast<std::size_t>(data_size_) && ok;
  } else {
    ok = std::fwrite(header_, 1, k_ivect_header, f) == k_ivect_header && ok;
    ok = std::fwrite(data_, 1, static_cast<std::size_t>(data_size_), f) == static_cast<std::size_t>(data_size_) && ok;
  }
  // Buffered bytes may reach the disk only at fclose, so its result counts too. The call stands
  // left of the && so that the file is closed even after a failed write.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    log_error("ivect_data_res::SaveToBinaryFile write file %s failed.", path);
    return scom::ret_code(scom::ec::write_file);
  }
  return 0;
}

}  // namespace sres
