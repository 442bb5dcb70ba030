#include "engine/res/models/dbn_res.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/interprocess/file_mapping.hpp>
#include <boost/interprocess/mapped_region.hpp>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <strings.h>
#include <vector>

#include "engine/res/models/network_blob.h"
#include "engine/res/models/text_util.h"
#include "platform/win/file.h"

namespace sres {

namespace bip = boost::interprocess;

struct weight_mapping {
  bip::file_mapping file;
  bip::mapped_region region;
  dev_t dev = 0;
  ino_t ino = 0;
};

namespace {

constexpr std::size_t k_head_line = 1000;  // a head line is read up to 999 bytes

std::int32_t c_int(const std::string& text) {
  return static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 0));
}

bool comment_line(const std::string& l) {
  return l[0] == '#' || l[0] == ';' || (l.size() > 1 && l[0] == '/' && l[1] == '/');
}

// Lines of a small text file, each trimmed of bytes <= 0x20, empty ones dropped. False when the
// file cannot be opened.
bool read_trimmed_lines(const std::string& path, std::vector<std::string>* out) {
  std::FILE* f = res_fopen(path.c_str(), "r");
  if (!f) return false;
  for (std::string l : models::read_lines(f)) {
    res_trim(l);
    if (!l.empty()) out->push_back(l);
  }
  std::fclose(f);
  return true;
}

}  // namespace

int read_head_key(std::FILE* file, const char* key, std::string* value) {
  if (!file || !key || !value) return -1;
  std::rewind(file);
  char buf[k_head_line];
  bool in_head = false;
  while (!in_head && std::fgets(buf, sizeof buf, file)) {
    std::string l(buf);
    res_trim(l);
    in_head = strcasecmp(l.c_str(), "[head]") == 0;
  }
  if (!in_head) return -1;
  while (std::fgets(buf, sizeof buf, file)) {
    std::string l(buf);
    res_trim(l);
    if (l.empty() || comment_line(l)) continue;
    const std::vector<std::string> pieces = models::split_keep(l, '=');
    if (pieces.size() < 2) continue;
    if (pieces[0] == key) {
      *value = pieces[1];
      return 0;
    }
  }
  return -1;
}

weight_res::weight_res(kind k)
    : kind_(k), layout_(k == kind::deep ? k_dbn_res_head : k == kind::online ? k_seqnet_res_head : k_seqnet_res_gpu_head) {}

weight_res::~weight_res() { release_all(); }

int weight_res::query_if(const char* name, void** out, int) {
  if (!out) return -1;
  if (name && strcasecmp(name, this->name()) != 0) return -1;
  *out = static_cast<dbn_res_i*>(this);
  return 0;
}

std::int32_t weight_res::field(int off) const {
  if (off < 0) return 0;
  return models::get_at<std::int32_t>(head_.record(), static_cast<std::size_t>(off));
}

void weight_res::set_field(int off, std::int32_t v) {
  if (off >= 0) models::put_at<std::int32_t>(head_.record(), static_cast<std::size_t>(off), v);
}

void* weight_res::get_data() { return kind_ == kind::online ? static_cast<void*>(holder_) : data_; }

std::int32_t weight_res::get_data_size() {
  return kind_ == kind::online ? static_cast<std::int32_t>(sizeof(nnblob::network_holder)) : data_size_;
}

std::int32_t weight_res::get_mutil_frame() {
  if (kind_ != kind::deep) return 0;
  const std::int32_t v = field(layout_.mutil_frame);
  return v > 0 ? v : 1;
}

void weight_res::free_network() {
  if (holder_ && holder_->kind == nnblob::k_holder_kind_network) nnblob::free_network(holder_->record);
  delete holder_;
  holder_ = nullptr;
}

void weight_res::release_all() {
  free_network();
  drop_buffers();
  map_.reset();
}

void weight_res::drop_buffers() {
  if (!map_) {
    std::free(data_);
    std::free(id_map_);
    std::free(values_);
  }
  data_ = nullptr;
  id_map_ = nullptr;
  values_ = nullptr;
  data_size_ = 0;
  id_count_ = 0;
  value_count_ = 0;
}

int weight_res::FreeItems() {
  // A mapped resource keeps everything (views and the network built from them) until it goes;
  // otherwise the heap data and any network are freed.
  if (map_) return 0;
  std::free(data_);
  data_ = nullptr;
  data_size_ = 0;
  free_network();
  return 0;
}

int weight_res::ClearItems() {
  FreeItems();
  return sr_res_t::ClearItems();
}

int weight_res::load_data_file(const std::string& file) {
  std::FILE* f = res_fopen(file.c_str(), "rb");
  if (!f) return scom::ret_code(scom::ec::fail);
  std::int64_t size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  if (size <= 0) {
    std::fclose(f);
    if (kind_ == kind::deep) log_error("dbn_res::LoadFromTextFile read file \"%s\" is empty.", file.c_str());
    else log_error("feature_buffer<_Type>::test_load_data read file \"%s\" is empty.", file.c_str());
    return scom::ret_code(scom::ec::fail);
  }
  if (size > INT32_MAX) {
    std::fclose(f);
    log_error("%s::LoadFromTextFile file \"%s\" is larger than the format allows.", p(), file.c_str());
    return scom::ret_code(scom::ec::res_data_conflict);
  }
  void* buf = nullptr;
  if (::posix_memalign(&buf, 16, static_cast<std::size_t>(size)) != 0) {
    std::fclose(f);
    return scom::ret_code(scom::ec::alloc_failed);
  }
  std::rewind(f);
  const bool ok = std::fread(buf, 1, static_cast<std::size_t>(size), f) == static_cast<std::size_t>(size);
  std::fclose(f);
  if (!ok) {
    std::free(buf);
    log_error("%s::LoadFromTextFile read file \"%s\" failed.", p(), file.c_str());
    return scom::ret_code(scom::ec::read_file);
  }
  std::free(data_);
  data_ = static_cast<unsigned char*>(buf);
  data_size_ = static_cast<std::int32_t>(size);
  return 0;
}

int weight_res::LoadFromTextFile(const char* path, bool read_head) {
  if (!path || !*path) {
    log_error("%s::LoadFromTextFile The input file name is NULL or empty!", p());
    return scom::ret_code(scom::ec::invalid_arg);
  }
  if (read_head) {
    const int rc = head_.read_txt(path);
    if (rc != 0) {
      log_error("%s::LoadFromTextFile() is error!", p());
      return rc;
    }
  }
  std::FILE* f = res_fopen(path, "r");
  if (!f) return scom::ret_code(scom::ec::fail);
  release_all();
  struct key_default {
    const char* key;
    int off;
    std::int32_t missing;
  };
  const key_default keys[] = {
      {"fea_dim", layout_.fea_dim, 0},         {"hidden_size", layout_.hidden_size, 0},
      {"mutil_frame", layout_.mutil_frame, 1}, {"output_size", layout_.output_size, 0},
      {"window_size", layout_.window_size, 0}, {"use_type", layout_.use_type, 0},
      {"task_delay", layout_.task_delay, 0},   {"task_step", layout_.task_step, 0},
  };
  std::string v;
  for (const auto& k : keys) {
    if (k.off < 0) continue;
    set_field(k.off, read_head_key(f, k.key, &v) == 0 ? c_int(v) : k.missing);
  }
  if (read_head_key(f, "data_file", &v) != 0) {
    std::fclose(f);
    log_error("%s::LoadFromTextFile | can't load %s %s. for get test_str", p(), p(), *name() ? name() : head_.name());
    return -1;
  }
  int rc = load_data_file(models::home_path(v));
  if (rc != 0) {
    std::fclose(f);
    return rc;
  }
  std::string trvd, dbn;
  if (read_head_key(f, "trvd_id_file", &trvd) != 0) {
    std::fclose(f);
    log_error("%s::LoadFromTextFile can't get trvd_id_file name", p());
    release_all();
    return -1;
  }
  if (read_head_key(f, "dbn_id_file", &dbn) != 0) {
    std::fclose(f);
    log_error("%s::LoadFromTextFile can't get dbn_id_file name", p());
    release_all();
    return -1;
  }
  std::fclose(f);
  rc = read_id_map_file(trvd.c_str(), dbn.c_str());
  if (rc != 0) {
    release_all();
    return rc;
  }
  set_data_loaded(true);
  // The online resource hands out its network holder, never the raw blob: a text head naming
  // the blob builds the same network a binary file does.
  build_network("LoadFromTextFile", path);
  return 0;
}

int weight_res::read_id_map_file(const char* trvd_file, const char* dbn_file) {
  if (!map_) {
    std::free(id_map_);
    std::free(values_);
  }
  id_map_ = nullptr;
  values_ = nullptr;
  id_count_ = 0;
  value_count_ = 0;
  set_field(layout_.id_count, 0);
  std::vector<std::string> trvd_lines, dbn_lines;
  if (!trvd_file || !dbn_file || !read_trimmed_lines(models::home_path(trvd_file), &trvd_lines) ||
      !read_trimmed_lines(models::home_path(dbn_file), &dbn_lines)) {
    log_warning("%s::read_id_map_file cannot open id map file.", p());
    return 0;
  }
  const char* file_word = kind_ == kind::deep ? "dbn" : "rnn";
  std::vector<std::string> names;
  for (const auto& l : trvd_lines) {
    const std::vector<std::string> parts = models::split_blank(l);
    if (parts.size() != 2 || c_int(parts[1]) != static_cast<std::int32_t>(names.size())) {
      log_error("%s::read_id_map_file trvd file formate is error[%s].", p(), l.c_str());
      return scom::ret_code(scom::ec::read_file);
    }
    names.push_back(parts[0]);
  }
  const std::int32_t outputs = std::max<std::int32_t>(0, get_output_size());
  std::vector<float> values(static_cast<std::size_t>(outputs), 0.0f);
  std::map<std::string, std::int32_t> ids;
  std::size_t filled = 0;
  for (const auto& l : dbn_lines) {
    const std::vector<std::string> parts = models::split_blank(l);
    // Each line fills the next entry of the value array: a line past output_size has no place.
    if (parts.size() != 3 || ids.count(parts[0]) || filled >= values.size()) {
      log_error("%s::read_id_map_file %s file formate is error[%s].", p(), file_word, l.c_str());
      return scom::ret_code(scom::ec::read_file);
    }
    ids[parts[0]] = c_int(parts[1]);
    values[filled++] = std::strtof(parts[2].c_str(), nullptr);
  }
  auto* value_array = static_cast<float*>(std::calloc(values.size() ? values.size() : 1, sizeof(float)));
  auto* id_map = static_cast<std::int16_t*>(std::malloc(names.size() ? names.size() * 2 : 1));
  if (!value_array || !id_map) {
    std::free(value_array);
    std::free(id_map);
    return scom::ret_code(scom::ec::alloc_failed);
  }
  if (!values.empty()) std::memcpy(value_array, values.data(), values.size() * sizeof(float));
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto it = ids.find(names[i]);
    if (it == ids.end()) {
      log_warning("%s::read_id_map_file Cannot find \"%s\" in %s file.", p(), names[i].c_str(), file_word);
      id_map[i] = -1;
    } else {
      id_map[i] = static_cast<std::int16_t>(it->second);
    }
  }
  values_ = value_array;
  value_count_ = outputs;
  id_map_ = id_map;
  id_count_ = static_cast<std::int32_t>(names.size());
  set_field(layout_.id_count, id_count_);
  return 0;
}

int weight_res::LoadFromBinaryFile(const char* path, bool) {
  if (!path || !*path) {
    log_error("%s::LoadFromBinaryFile The input file name is NULL or empty!", p());
    return scom::ret_code(scom::ec::invalid_arg);
  }
  int rc = head_.read_bin(path);
  if (rc != 0) {
    log_error("read_head_bin");
    return rc;
  }
  set_name(head_.name());
  set_type(head_.res_type_id());
  release_all();
  const std::string file = win::ResolvePath(path);
  // Read-only all the way: a weight file the process may not write still loads. The shared lock
  // is held on the read-only descriptor while the file is mapped.
  auto map = std::make_unique<weight_mapping>();
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  bool ok = fd >= 0;
  if (ok) {
    struct flock lk {};
    lk.l_type = F_RDLCK;
    lk.l_whence = SEEK_SET;
    int r;
    while ((r = ::fcntl(fd, F_SETLKW, &lk)) != 0 && errno == EINTR) {
    }
    struct stat st {};
    ok = r == 0 && ::fstat(fd, &st) == 0;
    map->dev = st.st_dev;
    map->ino = st.st_ino;
    if (ok) {
      try {
        map->file = bip::file_mapping(file.c_str(), bip::read_only);
        map->region = bip::mapped_region(map->file, bip::read_only);
      } catch (const bip::interprocess_exception&) {
        ok = false;
      }
    }
    ::close(fd);  // ends the lock; the mapping keeps its own descriptor
  }
  if (!ok) {
    log_error("binary_data_res::LoadFromBinaryFile Cannot open the binary file %s to load data", path);
    return scom::ret_code(scom::ec::read_file);
  }
  // The data, the id map and the values must lie inside the file.
  const auto* base = static_cast<unsigned char*>(map->region.get_address());
  const std::uint64_t size = map->region.get_size();
  const std::uint64_t hs = head_.head_length();
  const std::int64_t data_size = head_.data_size();
  const std::int64_t ids = field(layout_.id_count), outputs = get_output_size();
  std::uint64_t need = hs + static_cast<std::uint64_t>(data_size < 0 ? 0 : data_size);
  if (ids > 0) need += 2 * static_cast<std::uint64_t>(ids) + 4 * static_cast<std::uint64_t>(outputs < 0 ? 0 : outputs);
  if (data_size < 0 || ids < 0 || (ids > 0 && outputs < 0) || need > size) {
    log_error("%s::LoadFromBinaryFile file %s is damaged: %llu bytes cannot hold the head, %lld data bytes, %lld ids and %lld values.",
              p(), path, static_cast<unsigned long long>(size), static_cast<long long>(data_size),
              static_cast<long long>(ids), static_cast<long long>(outputs));
    return scom::ret_code(scom::ec::res_data_conflict);
  }
  map_ = std::move(map);
  data_ = const_cast<unsigned char*>(base) + hs;
  data_size_ = static_cast<std::int32_t>(data_size);
  id_count_ = static_cast<std::int32_t>(ids);
  if (ids > 0) {
    id_map_ = reinterpret_cast<std::int16_t*>(data_ + data_size_);
    values_ = reinterpret_cast<float*>(data_ + data_size_ + 2 * ids);
    value_count_ = static_cast<std::int32_t>(outputs);
  }
  set_data_loaded(true);
  build_network("LoadFromBinaryFile", path);
  return 0;
}

void weight_res::build_network(const char* op, const char* path) {
  if (kind_ != kind::online) return;
  // The record copies what it needs from the blob, so it outlives a saved or freed data buffer.
  holder_ = new nnblob::network_holder{nullptr, 0};
  const int rc = nnblob::parse_network_blob(data_, static_cast<std::size_t>(data_size_), holder_);
  if (rc == 0) log_info("%s::%s network of %s built.", p(), op, path);
  else log_error("%s::%s the weight blob of %s is not used (%d); the network holder stays empty.", p(), op, path, rc);
}

int weight_res::write_body(std::FILE* f, bool write_head) {
  if (write_head) {
    head_.set_data_size(data_size_);
    head_.set_reserved_size(static_cast<std::int32_t>(head_.head_length()) + data_size_ + 4);
    std::fwrite(head_.record(), 1, head_.head_length(), f);
  }
  if (!data_) return scom::ret_code(scom::ec::fail);
  std::fwrite(data_, 1, static_cast<std::size_t>(data_size_), f);
  if (id_map_) std::fwrite(id_map_, 2, static_cast<std::size_t>(id_count_), f);
  if (values_) std::fwrite(values_, 4, static_cast<std::size_t>(value_count_), f);
  return 0;
}

int weight_res::SaveToBinaryFile(const char* path, bool write_head, bool append) {
  if (!path || !*path) {
    log_error("%s::SaveToBinaryFile The file name is NULL or empty.", p());
    return scom::ret_code(scom::ec::read_file);
  }
  // Rewriting the mapped file itself would cut the pages the data is written from: the new file
  // is written beside it and takes its place.
  const std::string file = win::ResolvePath(path);
  std::string target = file;
  struct stat st {};
  if (map_ && !append && ::stat(file.c_str(), &st) == 0 && st.st_dev == map_->dev && st.st_ino == map_->ino)
    target = file + ".saving";
  std::FILE* f = std::fopen(target.c_str(), append ? "ab" : "wb");
  if (!f) {
    log_error("%s::SaveToBinaryFile Cannot open the file %s to write.", p(), path);
    return scom::ret_code(scom::ec::read_file);
  }
  const int rc = write_body(f, write_head);
  const bool ok = !std::ferror(f);
  const bool closed = std::fclose(f) == 0;
  if (rc != 0) {
    if (target != file) ::unlink(target.c_str());
    return rc;
  }
  if (!ok || !closed || (target != file && std::rename(target.c_str(), file.c_str()) != 0)) {
    if (target != file) ::unlink(target.c_str());
    log_error("%s::SaveToBinaryFile write file %s failed, error %d.", p(), path, errno);
    return scom::ret_code(scom::ec::write_file);
  }
  // Saving consumes heap data; views of a mapping are left alone.
  if (!map_) drop_buffers();
  return 0;
}

}  // namespace sres
