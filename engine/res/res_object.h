#pragma once
// The resource object framework.
//
// A resource object owns its file head, its load configuration, the open file or memory image of
// its data and, for most types, a list of items read from text lines or from coded binary
// records. The class family, from the interface the resource manager sees down to a type:
//   SRes_Resource                      abstract resource (what other engine libraries call)
//   SRes_Resource_T<Head, Cfg, Base>   head, configuration, data access, names, use count
//   sr_res_t<Head, Cfg>                item list, item forms (text, binary stream, memory)
//   sr_res<H>                          load / unload / save dispatch by load mode
//   sr_res_if<I, H>                    joins the resource with its typed interface I
// A type derives from sr_res_if and overrides the item hooks (item_size, LoadOneItemFromText,
// ConvertOneItemToText, AdjustItem, AdjustResource, ...). Items are heap blocks of item_size
// bytes made with alloc_item and freed with std::free; a type whose items own further memory
// overrides FreeItems and calls ClearItems from its own destructor.
//
// A resource object takes no locks: one thread at a time loads, saves or unloads it.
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

template <class Head, class Cfg>
class sr_res_t : public SRes_Resource_T<Head, Cfg, SRes_Resource> {
  using base = SRes_Resource_T<Head, Cfg, SRes_Resource>;

 public:
  ~sr_res_t() override { sr_res_t::ClearItems(); }

  virtual int item_size() const { return 32; }                                                   // 46
  virtual void* GetOneItemImp(int index) {                                                       // 47
    if (index < 0) {
      log_error("sr_res_t::GetOneItemImp() | The input parameters is error.");
      return nullptr;
    }
    if (index >= items_.count) return nullptr;
    res_item_node* n = items_.first;
    for (int i = 0; i < index && n; ++i) n = n->next;
    return n ? n->item : nullptr;
  }
  virtual void* GetOneItemImp(const char* key) {                                                 // 48
    if (!key) {
      log_error("sr_res_t::GetOneItemImp() | The input parameters is error.");
      return nullptr;
    }
    for (res_item_node* n = items_.first; n; n = n->next)
      if (std::strcmp(static_cast<const char*>(n->item), key) == 0) return n->item;
    return nullptr;
  }
  virtual int items(res_item_list** out) {                                                       // 49
    if (out) *out = &items_;
    return 0;
  }

  virtual int LoadFromTextFile(const char* path, bool read_head) {                               // 50
    if (!path || !*path) {
      log_error("sr_res_t::LoadFromTextFile() | The input parameters is error.");
      return scom::ret_code(scom::ec::invalid_arg);
    }
    if (read_head) {
      int rc = this->head_.read_txt(path);
      if (rc == 0) rc = LoadExternPropertyFromTextFile(static_cast<std::FILE*>(this->data_file(nullptr)));
      if (rc != 0) {
        log_error("abc");
        return rc;
      }
    }
    std::FILE* f = res_fopen(path, "r");
    if (!f) {
      log_error("sr_res_t::LoadFromTextFile() | fopen file \"%s\" error %d.", path, errno);
      return scom::ret_code(scom::ec::open_file);
    }
    find_data_section(f);
    std::vector<char> buf(k_item_buffer);
    while (std::fgets(buf.data(), static_cast<int>(buf.size()), f)) {
      std::string line(buf.data());
      res_trim(line);
      if (line.empty()) continue;
      void* item = nullptr;
      int rc = LoadOneItemFromText(&item, line.c_str());
      if (rc != 0 || !item) {
        log_error("sr_res_t::LoadFromTextFile() | LoadOneItemFromText return error %d[0x%x] or res_item is null. The text is \"%s\". ",
                  rc, static_cast<unsigned>(rc), line.c_str());
        free_item(item);
        std::fclose(f);
        return rc;
      }
      rc = AdjustItem(item);
      if (rc != 0) {
        log_error("sr_res_t::LoadFromTextFile() | AdjustItem error %d[0x%x].", rc, static_cast<unsigned>(rc));
        free_item(item);
        std::fclose(f);
        return rc;
      }
      rc = append_item(item);
      if (rc != 0) {
        std::fclose(f);
        return rc;
      }
    }
    std::fclose(f);
    this->data_loaded_ = true;
    return 0;
  }

  virtual int SaveToTextFile(const char* path, bool write_head) {                                // 51
    if (!path || !*path) {
      log_error("sr_res_t::SaveToTextFile() | The input parameters is error.");
      return scom::ret_code(scom::ec::invalid_arg);
    }
    std::FILE* f = nullptr;
    if (write_head) {
      int rc = this->head_.write_txt(path);
      if (rc != 0) {
        log_error("sr_res_t::SaveToTextFile() | write_txt error %d[0x%x].", rc, static_cast<unsigned>(rc));
        return rc;
      }
      f = res_fopen(path, "a");
      if (f) {
        rc = SaveExternPropertyToTextFile(f);
        if (rc != 0) {
          log_error("sr_res_t::SaveToTextFile() | SaveExternPropertyToTextFile error %d[0x%x].", rc,
                    static_cast<unsigned>(rc));
          std::fclose(f);
          return rc;
        }
      }
    } else {
      f = res_fopen(path, "w");
    }
    if (!f) {
      log_error("sr_res_t::SaveToTextFile() | fopen file \"%s\" error %d[0x%x].", path, errno,
                static_cast<unsigned>(errno));
      return scom::ret_code(scom::ec::open_file);
    }
    std::fputs("\n[DATA]\n", f);
    std::vector<char> buf(k_item_buffer);
    for (res_item_node* n = this->items_.first; n; n = n->next) {
      std::memset(buf.data(), 0, buf.size());
      const int rc = ConvertOneItemToText(n->item, buf.data(), buf.size());
      if (rc != 0) {
        log_error("sr_res_t::SaveToTextFile() | ConvertOneItemToText error %d[0x%x]. pResItem.key : %s", rc,
                  static_cast<unsigned>(rc), static_cast<const char*>(n->item));
        std::fclose(f);
        return rc;
      }
      buf.back() = '\0';
      std::fprintf(f, "%s\n", buf.data());
    }
    return close_written(f, path);
  }

  virtual int LoadFromBinaryFile(const char* path, bool read_head) {                             // 52
    if (!path || !*path) {
      log_error("sr_res_t::LoadFromBinaryFile() | The input parameters is error.");
      return scom::ret_code(scom::ec::invalid_arg);
    }
    std::FILE* f = res_fopen(path, "rb");
    if (!f) {
      log_error("sr_res_t::LoadFromBinaryFile() | fopen file \"%s\" error.", path);
      return scom::ret_code(scom::ec::open_file);
    }
    std::int64_t left = res_file_size(path);
    if (read_head) {
      unsigned char raw[k_head_buffer];
      const std::size_t got = std::fread(raw, 1, this->head_.head_length(), f);
      this->head_.take_raw(raw, got);
      left -= static_cast<std::int64_t>(got);
    }
    std::vector<unsigned char> buf(k_item_buffer + 1);
    for (;;) {
      unsigned char len_bytes[4];
      if (std::fread(len_bytes, 1, 4, f) != 4) break;
      left -= 4;
      res_data_code(len_bytes, len_bytes, 4);
      std::uint32_t len;
      std::memcpy(&len, len_bytes, 4);
      if (len > k_item_buffer || static_cast<std::int64_t>(len) > left) {
        log_error("sr_res_t::LoadFromBinaryFile() | record of %u bytes in \"%s\" exceeds the record limit or the file.",
                  len, path);
        std::fclose(f);
        return scom::ret_code(scom::ec::load_res_package);
      }
      if (std::fread(buf.data(), 1, len, f) != len) break;
      left -= len;
      const int rc = take_record(buf.data(), len, "sr_res_t::SaveToTextFile() | LoadOneItemFromCompressBinary error %d[0x%x] or res_item is null",
                                 "sr_res_t::SaveToTextFile() | AdjustItem error %d[0x%x].");
      if (rc != 0) {
        std::fclose(f);
        return rc;
      }
    }
    std::fclose(f);
    this->data_loaded_ = true;
    return 0;
  }

  virtual int SaveToBinaryFile(const char* path, bool write_head, bool append) {                 // 53
    if (!path || !*path) {
      log_error("sr_res_t::SaveToBinaryFile() | The input parameters is error.");
      return scom::ret_code(scom::ec::invalid_arg);
    }
    // Appending opens for update at the end, so that the head written first can be rewritten
    // with the final data size in place.
    std::FILE* f = nullptr;
    if (append) {
      f = res_fopen(path, "r+b");
      if (f) std::fseek(f, 0, SEEK_END);
    }
    if (!f) f = res_fopen(path, "wb");
    if (!f) {
      log_error("sr_res_t::SaveToBinaryFile() | fopen file \"%s\" error %d[0x%x].", path, errno,
                static_cast<unsigned>(errno));
      return scom::ret_code(scom::ec::open_file);
    }
    const std::size_t hs = this->head_.head_length();
    long head_pos = 0;
    if (write_head) {
      head_pos = std::ftell(f);
      std::fwrite(this->head_.record(), 1, hs, f);
    }
    std::vector<unsigned char> rec(k_item_buffer + 4);
    std::int64_t total = 0;
    for (res_item_node* n = items_.first; n; n = n->next) {
      int len = 0;
      const int rc = make_record(n->item, rec.data(), &len);
      if (rc != 0) {
        log_error("sr_res_t::SaveToBinaryFile() | ConvertOneItemToCompressBinary error %d[0x%x]. pResItem.key:%s", rc,
                  static_cast<unsigned>(rc), static_cast<const char*>(n->item));
        std::fclose(f);
        return scom::ret_code(scom::ec::load_res_package);
      }
      std::fwrite(rec.data(), 1, static_cast<std::size_t>(len) + 4, f);
      total += len + 4;
    }
    if (write_head) {
      this->head_.set_data_size(static_cast<std::int32_t>(total));
      std::fseek(f, head_pos, SEEK_SET);
      std::fwrite(this->head_.record(), 1, hs, f);
    }
    return close_written(f, path);
  }

  virtual int LoadFromMemory(const void* data, std::int64_t size, bool read_head) {              // 54
    if (!data || size < 0) {
      log_error("sr_res_t::LoadFromMemory() | The input parameters is error.");
      return scom::ret_code(scom::ec::invalid_arg);
    }
    const auto* p = static_cast<const unsigned char*>(data);
    std::int64_t pos = 0;
    if (read_head) {
      const std::int64_t hs = static_cast<std::int64_t>(this->head_.head_length());
      if (size < hs) {
        log_error("sr_res_t::LoadFromMemory() | %lld bytes cannot hold a head of %lld bytes.",
                  static_cast<long long>(size), static_cast<long long>(hs));
        return scom::ret_code(scom::ec::load_res_package);
      }
      this->head_.take_raw(p, static_cast<std::size_t>(hs));
      pos = std::min<std::int64_t>(this->head_.head_length(), size);
    }
    std::vector<unsigned char> buf(k_item_buffer + 1);
    while (size - pos >= 4) {
      unsigned char len_bytes[4];
      res_data_code(len_bytes, p + pos, 4);
      std::uint32_t len;
      std::memcpy(&len, len_bytes, 4);
      if (len > k_item_buffer || static_cast<std::int64_t>(len) > size - pos - 4) {
        log_error("sr_res_t::LoadFromMemory() | record of %u bytes exceeds the record limit or the data.", len);
        return scom::ret_code(scom::ec::load_res_package);
      }
      std::memcpy(buf.data(), p + pos + 4, len);
      const int rc = take_record(buf.data(), len, "sr_res_t::LoadFromMemory() | LoadOneItemFromCompressBinary error %d[0x%x].",
                                 "sr_res_t::LoadFromMemory() | AdjustItem error %d[0x%x].");
      if (rc != 0) return rc;
      pos += 4 + len;
    }
    this->data_loaded_ = true;
    return 0;
  }

  virtual int SaveToText(char*, int*, int) { return 0; }                                         // 55
  int SaveToText(char* buffer, int* size) override { return SaveToText(buffer, size, 0); }

  // size: the buffer's capacity in; the record bytes (head not counted) out. A buffer that cannot
  // hold the head and every record gives 521 and is left as far as it was written.
  virtual int SaveToMemory(void* buffer, int* size, bool write_head) {                           // 56
    if (!buffer || !size || *size < 0) {
      log_error("sr_res_t::SaveToMemory() | The input parameters is error.");
      return scom::ret_code(scom::ec::invalid_arg);
    }
    auto* out = static_cast<unsigned char*>(buffer);
    const std::int64_t cap = *size;
    const std::int64_t hs = write_head ? static_cast<std::int64_t>(this->head_.head_length()) : 0;
    if (cap < hs) return too_small(hs, cap);
    std::int64_t pos = hs;
    std::vector<unsigned char> rec(k_item_buffer + 4);
    for (res_item_node* n = items_.first; n; n = n->next) {
      int len = 0;
      const int rc = make_record(n->item, rec.data(), &len);
      if (rc != 0) {
        log_error("sr_res_t::SaveToMemory() | ConvertOneItemToCompressBinary error %d[0x%x].", rc,
                  static_cast<unsigned>(rc));
        return rc;
      }
      if (cap - pos < len + 4) return too_small(pos + len + 4, cap);
      std::memcpy(out + pos, rec.data(), static_cast<std::size_t>(len) + 4);
      pos += len + 4;
    }
    this->head_.set_data_size(static_cast<std::int32_t>(pos - hs));
    if (write_head) std::memcpy(out, this->head_.record(), static_cast<std::size_t>(hs));
    *size = static_cast<int>(pos - hs);
    return 0;
  }

  virtual int LoadExternPropertyFromTextFile(std::FILE*) { return 0; }                           // 57
  virtual int SaveExternPropertyToTextFile(std::FILE*) { return 0; }                             // 58

  // Writes the item's line (without line end) into text, at most cap bytes with the terminator.
  virtual int ConvertOneItemToText(const void* item, char* text, std::size_t cap) {              // 59
    if (!item || !text || cap == 0) {
      log_error("sr_res_t::ConvertOneItemToText() | The input parameters is error.");
      return scom::ret_code(scom::ec::invalid_arg);
    }
    const auto* key = static_cast<const char*>(item);
    const std::size_t n = strnlen(key, std::min<std::size_t>(cap - 1, static_cast<std::size_t>(item_size()) - 1));
    std::memcpy(text, key, n);
    text[n] = '\0';
    return 0;
  }
  virtual int LoadOneItemFromText(void** item, const char* text) {                               // 60
    if (!item || *item || !text) {
      log_error("sr_res_t::ConvertOneItemToText() | The input parameters is error.");
      return scom::ret_code(scom::ec::invalid_arg);
    }
    char* key = static_cast<char*>(alloc_item());
    if (!key) return scom::ret_code(scom::ec::alloc_failed);
    std::strncpy(key, text, 31);
    key[31] = '\0';
    *item = key;
    return 0;
  }
  // bytes hold length bytes and a terminating zero behind them.
  virtual int LoadOneItemFromCompressBinary(void** item, const unsigned char* bytes, int length) {  // 61
    if (!item || *item || !bytes || length < 0) {
      log_error("sr_res_t::LoadOneItemFromCompressBinary() | The input parameters is error.");
      return scom::ret_code(scom::ec::invalid_arg);
    }
    return LoadOneItemFromText(item, reinterpret_cast<const char*>(bytes));
  }
  virtual int ConvertOneItemToCompressBinary(const void* item, unsigned char* buffer, int* length,
                                             std::size_t cap) {                                  // 62
    if (!item || !buffer || !length || cap == 0) {
      log_error("sr_res_t::ConvertOneItemToCompressBinary() | The input parameters is error.");
      return scom::ret_code(scom::ec::invalid_arg);
    }
    char* text = reinterpret_cast<char*>(buffer);
    const int rc = ConvertOneItemToText(item, text, cap);
    *length = static_cast<int>(strnlen(text, cap - 1)) + 1;
    return rc;
  }
  virtual int AdjustItem(void*) { return 0; }                                                    // 63
  virtual int AdjustResource() { return 0; }                                                     // 64
  int reload() override { return base::reload(); }                                               // 65
  virtual int DataCode(void* out, const void* in, std::int64_t length) {                         // 66
    return res_data_code(out, in, length);
  }
  virtual int DataDecode(void* out, const void* in, std::int64_t length) { return DataCode(out, in, length); }  // 67
  virtual int hook_e() { return 0; }                                                             // 68
  virtual int ClearItems() {                                                                     // 69
    sr_res_t::FreeItems();
    for (res_item_node* n = items_.first; n;) {
      res_item_node* next = n->next;
      delete n;
      n = next;
    }
    items_ = res_item_list{};
    return 0;
  }
  virtual int FreeItems() {                                                                      // 70
    for (res_item_node* n = items_.first; n; n = n->next) {
      std::free(n->item);
      n->item = nullptr;
    }
    return 0;
  }
  virtual int accepts_one(int value) {                                                           // 71
    return value == 1 ? 0 : scom::ret_code(scom::ec::not_supported);
  }
  virtual int is_head_named(const char* text) {                                                  // 72
    return text && std::strcmp(text, this->head_.name()) == 0 ? 1 : 0;
  }

  int item_count() const { return items_.count; }

 protected:
  // A zeroed block of item_size bytes.
  void* alloc_item() { return std::calloc(1, static_cast<std::size_t>(item_size() > 0 ? item_size() : 1)); }
  void free_item(void* item) { std::free(item); }
  // Appends an owned item; 513 (the item freed) when no list node can be had.
  int append_item(void* item) {
    auto* node = new (std::nothrow) res_item_node{item, nullptr};
    if (!node) {
      std::free(item);
      return scom::ret_code(scom::ec::alloc_failed);
    }
    if (items_.last) items_.last->next = node;
    else items_.first = node;
    items_.last = node;
    ++items_.count;
    return 0;
  }

 private:
  // Decodes one record payload (len bytes in buf, which has room for a terminator) into an item.
  int take_record(unsigned char* buf, std::uint32_t len, const char* convert_msg, const char* adjust_msg) {
    DataDecode(buf, buf, len);
    buf[len] = 0;
    void* item = nullptr;
    int rc = LoadOneItemFromCompressBinary(&item, buf, static_cast<int>(len));
    if (rc != 0 || !item) {
      log_error(convert_msg, rc, static_cast<unsigned>(rc));
      free_item(item);
      return scom::ret_code(scom::ec::load_res_package);
    }
    rc = AdjustItem(item);
    if (rc != 0) {
      log_error(adjust_msg, rc, static_cast<unsigned>(rc));
      free_item(item);
      return scom::ret_code(scom::ec::load_res_package);
    }
    return append_item(item) == 0 ? 0 : scom::ret_code(scom::ec::load_res_package);
  }
  // The coded record of an item (u32 length, payload) into rec (k_item_buffer + 4 bytes).
  int make_record(const void* item, unsigned char* rec, int* len) {
    std::memset(rec, 0, k_item_buffer + 4);
    *len = 0;
    const int rc = ConvertOneItemToCompressBinary(item, rec + 4, len, k_item_buffer);
    if (rc != 0) return rc;
    if (*len < 0 || static_cast<std::size_t>(*len) > k_item_buffer) return scom::ret_code(scom::ec::invalid_arg);
    const std::uint32_t l = static_cast<std::uint32_t>(*len);
    std::memcpy(rec, &l, 4);
    return DataCode(rec, rec, static_cast<std::int64_t>(l) + 4);
  }
  int too_small(std::int64_t need, std::int64_t cap) {
    log_error("sr_res_t::SaveToMemory() | buffer of %lld bytes cannot hold %lld bytes.", static_cast<long long>(cap),
              static_cast<long long>(need));
    return scom::ret_code(scom::ec::buffer_too_small);
  }
  // Closes a file that was written; a write the system did not take gives 771.
  int close_written(std::FILE* f, const char* path) {
    const bool ok = !std::ferror(f);
    if (std::fclose(f) != 0 || !ok) {
      log_error("sr_res_t | write file \"%s\" failed, error %d.", path, errno);
      return scom::ret_code(scom::ec::write_file);
    }
    return 0;
  }

  res_item_list items_;
};

// The generic resource over head traits H: load, unload, save and memory load by load mode.
template <class H>
class sr_res : public sr_res_t<sr_res_head<H>, sr_res_cfg> {
  using base = sr_res_t<sr_res_head<H>, sr_res_cfg>;
  using root = SRes_Resource_T<sr_res_head<H>, sr_res_cfg, SRes_Resource>;

 public:
  int load(sr_res_cfg* cfg) override {
    if (!cfg) {
      log_error("sr_res::load | invalid cfg to load.");
      return scom::ret_code(scom::ec::invalid_arg);
    }
    const std::string file = cfg->file();
    if (!res_file_exists(file.c_str())) {
      log_error("sr_res::load | resource file %s not exist.", file.c_str());
      return scom::ret_code(scom::ec::open_file);
    }
    if (cfg->mode() == res_mode_binary && is_text_file(file.c_str())) {
      log_warning("sr_res::load | resource %s is text file, set mode to text.", file.c_str());
      cfg->set_mode(res_mode_text);
    }
    int rc = root::load(cfg);
    if (rc != 0) {
      log_error("sr_res::load | parent load resource %s failed, ret = %d.", file.c_str(), rc);
      return rc;
    }
    const int mode = this->cfg_.mode();
    if (mode == res_mode_binary) rc = this->LoadFromBinaryFile(file.c_str(), true);
    else if (mode == res_mode_text) rc = this->LoadFromTextFile(file.c_str(), true);
    else if (mode != res_mode_image && mode != res_mode_head) {
      log_error("sr_res::load | load mode of resource %s not support!", file.c_str());
      return scom::ret_code(scom::ec::not_supported);
    }
    if (rc != 0) {
      log_error("sr_res::load | load resource %s failed, ret = %d.", file.c_str(), rc);
      return rc;
    }
    rc = this->AdjustResource();
    if (rc != 0) {
      log_error("sr_res::load | AdjustResource resource %s failed, ret = %d.", file.c_str(), rc);
      this->ClearItems();
      return scom::ret_code(scom::ec::init_failed);
    }
    log_verbose("sr_res::load | resource %s loaded.", file.c_str());
    return 0;
  }

  int unload() override {
    this->close_data(nullptr);
    this->ClearItems();
    this->data_loaded_ = false;
    log_verbose("sr_res::unload | resource %s unloaded.", this->name());
    return 0;
  }

  int reload() override {
    unload();
    return load(&this->cfg_);
  }

  int save() override {
    const char* file = this->cfg_.file();
    if (this->cfg_.access() == 0) {
      log_error("sr_res::save | resource %s readonly, cannot save.", file);
      return -1;
    }
    int rc = 0;
    switch (this->cfg_.mode()) {
      case res_mode_binary: rc = this->SaveToBinaryFile(file, true, false); break;
      case res_mode_text: rc = this->SaveToTextFile(file, true); break;
      case res_mode_image:
      case res_mode_head: return 0;
      default:
        log_error("sr_res::save | load mode of resource %s not support!", file);
        return scom::ret_code(scom::ec::not_supported);
    }
    if (rc != 0) {
      log_error("sr_res::save | save resource %s failed, ret = %d.", file, rc);
      return scom::ret_code(scom::ec::write_file);
    }
    return 0;
  }

  int load_from_memory(const void* data, std::int64_t size) override {
    int rc = this->LoadFromMemory(data, size, true);
    if (rc != 0) {
      log_error("sr_res::load | load resource from memory failed, ret = %d.", rc);
      return rc;
    }
    rc = this->AdjustResource();
    if (rc != 0) {
      log_error("sr_res::load | AdjustResource resource from memory failed, ret = %d.", rc);
      this->ClearItems();
      return scom::ret_code(scom::ec::init_failed);
    }
    log_verbose("sr_res::load | resource from memory loaded.");
    return 0;
  }
};

// Entries every typed interface starts with.
class res_if : public sr::if_base {
 public:
  virtual void* head_text_2() = 0;                  // the head area type_text_2
  virtual void* head_text_1() = 0;                  // the head area type_text_1
  virtual void* item_at(int index) = 0;             // null past the end
  virtual void* item_by_key(const char* key) = 0;   // first item with that key, or null
  virtual res_item_list* item_list() = 0;
};

// A resource joined with its typed interface I (I derives from res_if).
template <class I, class H>
class sr_res_if : public sr_res<H>, public I {
 public:
  int query_if(const char* name, void** out, int = 0) override {
    if (!out) return -1;
    if (name && strcasecmp(name, this->name()) != 0) return -1;
    *out = static_cast<I*>(this);
    return 0;
  }
  void* head_text_2() override { return this->head_.type_text_2(); }
  void* head_text_1() override { return this->head_.type_text_1(); }
  void* item_at(int index) override { return this->GetOneItemImp(index); }
  void* item_by_key(const char* key) override { return this->GetOneItemImp(key); }
  res_item_list* item_list() override {
    res_item_list* l = nullptr;
    this->items(&l);
    return l;
  }
};

}  // namespace sres
