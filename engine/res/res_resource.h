#pragma once
// The resource object framework, first part: the abstract resource SRes_Resource that other
// engine libraries call, and SRes_Resource_T, which holds the head, the load configuration,
// the data access, the names and the use count. res_object.h describes the whole family and is
// the header to include.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>
#include <vector>

#include "engine/framework/codes.h"
#include "engine/framework/if_base.h"
#include "engine/framework/log.h"
#include "engine/framework/log_verbose.h"
#include "engine/framework/ret_code.h"
#include "engine/res/res_cfg.h"
#include "engine/res/res_head.h"

namespace sres {

class SRes_Pack;

// Longest compact record and text line buffer of an item (bytes, terminator included).
constexpr std::size_t k_item_buffer = 102400;

struct res_item_node {
  void* item;
  res_item_node* next;
};
struct res_item_list {
  res_item_node* first = nullptr;
  res_item_node* last = nullptr;
  int count = 0;
};

// Byte-wise complement of length bytes (out may be in). 6 for a null buffer or a negative length.
int res_data_code(void* out, const void* in, std::int64_t length);
// Removes bytes <= 0x20 from both ends.
void res_trim(std::string& s);
// The size of a file, or -1 when it is unknown.
std::int64_t res_file_size(const char* path);
bool res_file_exists(const char* path);

class SRes_Resource : public sr::if_base {
 public:
  virtual int load(sr_res_cfg* cfg) = 0;                                                         // 0
  virtual int unload() = 0;                                                                      // 1
  virtual int reload() = 0;                                                                      // 2
  virtual int save() = 0;                                                                        // 3
  virtual int load_from_memory(const void* data, std::int64_t size) = 0;                         // 4
  virtual void* data() = 0;                                                                      // 5
  virtual int open_data(void** out, const char* path, int access, int mode) = 0;                 // 6
  virtual int close_data(void* handle) = 0;                                                      // 7
  virtual int seek_data(long offset, int origin, void* handle) = 0;                              // 8
  virtual int read_data(void* buffer, std::int64_t* length, std::int64_t offset, void* handle) = 0;   // 9
  virtual int write_data(const void* buffer, std::int64_t* length, std::int64_t offset, void* handle) = 0;  // 10
  virtual char* gets_data(char* buffer, int size, void* handle) = 0;                             // 11
  virtual int add_ref() = 0;                                                                     // 12
  virtual int release() = 0;                                                                     // 13
  virtual int ref_count() const = 0;                                                             // 14
  virtual void set_flag_a(bool on) = 0;                                                          // 15
  virtual bool flag_a() const = 0;                                                               // 16
  virtual void set_data_loaded(bool on) = 0;                                                     // 17
  virtual bool data_loaded() const = 0;                                                          // 18
  virtual void set_flag_b(bool on) = 0;                                                          // 19
  virtual bool flag_b() const = 0;                                                               // 20
  virtual SRes_head* head() = 0;                                                                 // 21
  virtual void set_user_value(int v) = 0;                                                        // 23
  virtual int user_value() const = 0;                                                            // 24
  virtual sr_res_cfg* cfg() = 0;                                                                 // 25
  virtual void set_path(const char* path) = 0;                                                   // 26
  virtual const char* path() const = 0;                                                          // 27
  virtual void set_name(const char* name) = 0;                                                   // 28
  virtual const char* name() const = 0;                                                          // 29
  virtual void set_type(int type) = 0;                                                           // 30
  virtual int type() const = 0;                                                                  // 31
  virtual bool check_a(const void*, const void*, const void*) { return true; }                  // 32
  // True when text equals the resource's name exactly (token ignored).
  virtual bool matches(const char* text, const void* token) const = 0;                           // 33, 34
  virtual bool check_b() const { return false; }                                                 // 35
  virtual int hook_a() { return 0; }                                                             // 36
  virtual int hook_b() { return 0; }                                                             // 37
  virtual int hook_c() { return 0; }                                                             // 38
  virtual int hook_d() { return 0; }                                                             // 39
  // The typed interface when name is null or equals the resource's name ignoring case (0), else -1.
  virtual int query_if(const char* name, void** out, int reserved = 0) = 0;                     // 40
  virtual int SaveToText(char* buffer, int* size) = 0;                                           // 41
  virtual void* data_file(void* handle) = 0;                                                     // 42
  virtual int create(sr_res_cfg* cfg, const char* name) = 0;                                     // 44
  // The package the resource belongs to (kept for the resource manager; null when none).
  virtual void set_package(SRes_Pack* pack) = 0;
  virtual SRes_Pack* package() const = 0;
};

template <class Head, class Cfg, class Base>
class SRes_Resource_T : public Base {
 public:
  SRes_Resource_T() = default;
  SRes_Resource_T(const SRes_Resource_T&) = delete;
  SRes_Resource_T& operator=(const SRes_Resource_T&) = delete;
  ~SRes_Resource_T() override { close_data(nullptr); }

  // Copies the load settings, reads the head, takes path, name and type from it and opens the
  // data (except in mode 4).
  int load(sr_res_cfg* cfg) override {
    if (!cfg) return scom::ret_code(scom::ec::invalid_arg);
    if (cfg != &cfg_) cfg_.copy_load_settings(*cfg);
    const int rc = head_.read(cfg_.file());
    if (rc != 0) return rc;
    path_ = cfg_.file();
    name_ = head_.name();
    type_ = head_.res_type_id();
    if (cfg_.mode() == res_mode_head) return 0;
    close_data(nullptr);
    file_size_ = 0;  // taken again for every load: a reload sees the file as it is now
    return open_data(&data_handle_, cfg_.file(), cfg_.access(), cfg_.mode());
  }
  int unload() override {
    close_data(nullptr);
    return 0;
  }
  int reload() override {
    unload();
    return load(&cfg_);
  }
  int save() override { return 0; }
  int load_from_memory(const void*, std::int64_t) override { return scom::ret_code(scom::ec::not_supported); }
  void* data() override { return data_handle_; }

  int open_data(void** out, const char* path, int access, int mode) override {
    if (!out) return scom::ret_code(scom::ec::invalid_arg);
    if (file_size_ <= 0) file_size_ = res_file_size(path);
    if (mode == res_mode_binary || mode == res_mode_text) {
      std::FILE* f = res_fopen(path, access ? "r+b" : "rb");
      if (!f) return -1;
      *out = f;
      if (out == &data_handle_) data_kind_ = kind_file;
      return 0;
    }
    if (cfg_.mode() != res_mode_image || mode != res_mode_image || file_size_ < 0) return 0;
    std::FILE* f = res_fopen(path, "rb");
    if (!f) return -1;
    const std::int64_t hs = static_cast<std::int64_t>(head_.head_length());
    if (file_size_ < hs) {
      std::fclose(f);
      return -1;
    }
    const std::int64_t body = file_size_ - hs;
    auto* block = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(body) + 32));
    if (!block) {
      std::fclose(f);
      return -1;
    }
    const int offset = 32 - static_cast<int>(reinterpret_cast<std::uintptr_t>(block) % 32);
    const bool ok = std::fseek(f, static_cast<long>(hs), SEEK_SET) == 0 &&
                    std::fread(block + offset, 1, static_cast<std::size_t>(body), f) == static_cast<std::size_t>(body);
    std::fclose(f);
    if (!ok) {
      std::free(block);
      return -1;
    }
    *out = block;
    if (out == &data_handle_) {
      data_kind_ = kind_image;
      image_offset_ = offset;
      image_size_ = body;
    }
    return 0;
  }

  int close_data(void* handle) override {
    int kind = data_kind_;
    if (!handle) {
      handle = data_handle_;
      data_handle_ = nullptr;
      data_kind_ = kind_none;
      image_size_ = 0;
    } else {
      kind = cfg_.mode() == res_mode_image ? kind_image
             : (cfg_.mode() == res_mode_binary || cfg_.mode() == res_mode_text) ? kind_file : kind_none;
      if (handle == data_handle_) {
        data_handle_ = nullptr;
        data_kind_ = kind_none;
        image_size_ = 0;
      }
    }
    if (!handle) return 0;
    if (kind == kind_file) std::fclose(static_cast<std::FILE*>(handle));
    else if (kind == kind_image) std::free(handle);
    return 0;
  }

  int seek_data(long offset, int origin, void* handle) override {
    if (!is_file_mode()) return 0;
    std::FILE* f = static_cast<std::FILE*>(handle ? handle : data_handle_);
    return f ? std::fseek(f, offset, origin) : -1;
  }

  int read_data(void* buffer, std::int64_t* length, std::int64_t offset, void* handle) override {
    if (!buffer || !length || *length < 0) return scom::ret_code(scom::ec::invalid_arg);
    if (is_file_mode()) {
      std::FILE* f = static_cast<std::FILE*>(handle ? handle : data_handle_);
      if (!f) return scom::ret_code(scom::ec::invalid_handle);
      if (offset != 0) std::fseek(f, static_cast<long>(offset), SEEK_SET);
      *length = static_cast<std::int64_t>(std::fread(buffer, 1, static_cast<std::size_t>(*length), f));
      return 0;
    }
    unsigned char* body = image_body();
    const std::int64_t n = image_span(offset, *length);
    if (body && n > 0) std::memcpy(buffer, body + offset, static_cast<std::size_t>(n));
    *length = n;
    return 0;
  }

  int write_data(const void* buffer, std::int64_t* length, std::int64_t offset, void* handle) override {
    if (!buffer || !length || *length < 0) return scom::ret_code(scom::ec::invalid_arg);
    if (is_file_mode()) {
      std::FILE* f = static_cast<std::FILE*>(handle ? handle : data_handle_);
      if (!f) return scom::ret_code(scom::ec::invalid_handle);
      if (offset != 0) std::fseek(f, static_cast<long>(offset), SEEK_SET);
      *length = static_cast<std::int64_t>(std::fwrite(buffer, 1, static_cast<std::size_t>(*length), f));
      return 0;
    }
    if (cfg_.mode() != res_mode_image) {
      *length = 0;
      return 0;
    }
    unsigned char* body = image_body();
    const std::int64_t n = image_span(offset, *length);
    if (body && n > 0) std::memcpy(body + offset, buffer, static_cast<std::size_t>(n));
    *length = n;
    return 0;
  }

  char* gets_data(char* buffer, int size, void* handle) override {
    if (cfg_.mode() != res_mode_text || !buffer || size <= 0) return nullptr;
    std::FILE* f = static_cast<std::FILE*>(handle ? handle : data_handle_);
    return f ? std::fgets(buffer, size, f) : nullptr;
  }

  int add_ref() override {
    use_count_ = use_count_ == -1 ? 1 : use_count_ + 1;
    return use_count_;
  }
  int release() override {
    use_count_ = use_count_ == 1 ? -1 : use_count_ - 1;
    return use_count_;
  }
  int ref_count() const override { return use_count_; }
  void set_flag_a(bool on) override { flag_a_ = on; }
  bool flag_a() const override { return flag_a_; }
  void set_data_loaded(bool on) override { data_loaded_ = on; }
  bool data_loaded() const override { return data_loaded_; }
  void set_flag_b(bool on) override { flag_b_ = on; }
  bool flag_b() const override { return flag_b_; }
  SRes_head* head() override { return &head_; }
  void set_user_value(int v) override { user_value_ = v; }
  int user_value() const override { return user_value_; }
  sr_res_cfg* cfg() override { return &cfg_; }
  void set_path(const char* path) override {
    if (path) path_ = path;
  }
  const char* path() const override { return path_.c_str(); }
  void set_name(const char* name) override {
    if (name) name_ = name;
  }
  const char* name() const override { return name_.c_str(); }
  void set_type(int type) override { type_ = type; }
  int type() const override { return type_; }
  bool matches(const char* text, const void*) const override { return text && name_ == text; }
  int query_if(const char*, void**, int = 0) override { return -1; }
  int SaveToText(char*, int*) override { return 0; }
  void* data_file(void* handle) override { return handle ? handle : data_handle_; }
  int create(sr_res_cfg* cfg, const char* name) override {
    if (cfg && cfg != &cfg_) cfg_.copy_load_settings(*cfg);
    path_ = cfg_.file();
    if (name) name_ = name;
    return 0;
  }

  void set_package(SRes_Pack* pack) override { package_ = pack; }
  SRes_Pack* package() const override { return package_; }

  Head& head_object() { return head_; }
  int image_offset() const { return image_offset_; }
  std::int64_t file_size() const { return file_size_; }

 protected:
  enum { kind_none, kind_file, kind_image };
  bool is_file_mode() const { return cfg_.mode() == res_mode_binary || cfg_.mode() == res_mode_text; }
  unsigned char* image_body() {
    return data_kind_ == kind_image ? static_cast<unsigned char*>(data_handle_) + image_offset_ : nullptr;
  }
  // Bytes of the image body from offset, at most want; 0 at or beyond its end.
  std::int64_t image_span(std::int64_t offset, std::int64_t want) const {
    if (data_kind_ != kind_image || offset < 0 || offset >= image_size_) return 0;
    return std::min(want, image_size_ - offset);
  }

  Head head_;
  Cfg cfg_;
  void* data_handle_ = nullptr;
  int data_kind_ = kind_none;
  std::int64_t file_size_ = 0;
  int user_value_ = 0;
  std::string path_;
  std::string name_;
  int type_ = 0;
  bool flag_a_ = false;
  bool flag_b_ = false;
  int use_count_ = 0;
  int image_offset_ = 0;
  std::int64_t image_size_ = 0;
  bool data_loaded_ = false;
  SRes_Pack* package_ = nullptr;
};

}  // namespace sres
