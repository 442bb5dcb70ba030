#pragma once
// The head of an engine resource file and the two file forms.
//
// Every resource file starts with one head: in the binary form a 1024-byte little-endian record
// (below), in the text form a "[head]" section of "key = value" lines before a "[data]" line.
// The head object keeps the record in a 1024-byte buffer and remembers which form it was read
// from, so that it is written back in the same form. Every field is read and written with memcpy
// at its offset; nothing in the record is trusted to be aligned or terminated.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace sres {

constexpr std::size_t k_head_buffer = 1024;      // the record's buffer, in memory and on disk
constexpr std::size_t k_common_head_size = 392;  // the common part, copied from the default record
constexpr char k_res_magic[] = "Norvane Resource File";
constexpr std::size_t k_res_magic_compared = 22;  // the 21 characters and their NUL

// Field offsets and widths of the record.
namespace head_off {
constexpr std::size_t marker = 0, head_size = 2, magic = 4, name = 36, bundle = 68, version = 100,
                      build = 104, create_time = 108, modify_time = 112, author = 116, owner = 132,
                      description = 164, extra_1 = 320, res_type = 324, extra_2 = 328, extra_3 = 332,
                      extra_4 = 336, res_type_id = 340, extra_5 = 344, data_size = 380,
                      reserved_size = 384, res_type_ex = 388, type_head = 392, type_text_1 = 396,
                      type_text_2 = 460;
}  // namespace head_off
namespace head_width {
constexpr std::size_t magic = 32, name = 32, bundle = 32, author = 16, owner = 32, description = 156,
                      type_text = 64;
}  // namespace head_width

// Binary head sizes of the type heads (common part plus type head).
constexpr std::size_t k_head_generic = 392;
constexpr std::size_t k_head_common_type = 524;
constexpr std::size_t k_head_cart_matrix = 528;
constexpr std::size_t k_head_deep_net = 548;
constexpr std::size_t k_head_svm = 592;
constexpr std::size_t k_head_err_list = 596;

// Head traits: the generic head (no type head).
struct SRes_head_t {
  static constexpr std::size_t bin_size = k_head_generic;
  static constexpr std::size_t data_size_offset = head_off::data_size;
};
// Head traits of most types (a 132-byte type head from 392).
struct SRes_type_head_t {
  static constexpr std::size_t bin_size = k_head_common_type;
  static constexpr std::size_t data_size_offset = head_off::data_size;
};

class SRes_head_com {
 public:
  virtual ~SRes_head_com() = default;
};

// The head object. bin_size is the type's binary head size (what read_bin reads and checks);
// data_size_offset is where "data_size" lives (380, or 392 for the binary-data and i-vector types).
class SRes_head : public SRes_head_com {
 public:
  SRes_head(std::size_t bin_size, std::size_t data_size_offset);
  ~SRes_head() override = default;

  // Accessors in the order of the head's operations.
  virtual void set_head_size(std::uint16_t size);                 // 0
  virtual std::uint16_t head_size() const;                        // 1
  virtual std::uint16_t set_marker(bool on);                      // 2: 0xFFFF or 0
  virtual bool marker() const;                                    // 3: set only when 0xFFFF
  virtual void set_name(const char* text);                        // 4
  virtual const char* name() const;                               // 5
  virtual void set_bundle(const char* text);                      // 6
  virtual const char* bundle() const;                             // 7
  virtual void set_version(std::uint32_t v);                      // 8
  virtual std::uint32_t version() const;                          // 9
  virtual void set_create_time(std::uint32_t t);                  // 10
  virtual std::uint32_t create_time() const;                      // 11
  virtual void set_modify_time(std::uint32_t t);                  // 12
  virtual std::uint32_t modify_time() const;                      // 13
  virtual void set_author(const char* text);                      // 14
  virtual const char* author() const;                             // 15
  virtual void set_owner(const char* text);                       // 16
  virtual const char* owner() const;                              // 17
  virtual void set_description(const char* text);                 // 18
  virtual const char* description() const;                        // 19
  virtual void set_build(std::uint32_t b);                        // 20
  virtual std::uint32_t build() const;                            // 21
  virtual unsigned char* record();                                // 22
  virtual int read(const char* path);                             // 23
  virtual int write(const char* path);                            // 24
  virtual void set_res_type_id(std::int32_t t);                   // 25: the copy at 340
  virtual std::int32_t res_type_id() const;                       // 26
  virtual void set_extra_1(std::uint32_t v);                      // 27
  virtual std::uint32_t extra_1() const;                          // 28
  virtual void set_extra_2(std::uint32_t v);                      // 29
  virtual std::uint32_t extra_2() const;                          // 30
  virtual void set_res_type(std::int32_t t);                      // 31: the word at 324
  virtual std::int32_t res_type() const;                          // 32
  virtual void set_extra_3(std::uint32_t v);                      // 33
  virtual std::uint32_t extra_3() const;                          // 34
  virtual void set_extra_5(std::uint32_t v);                      // 35
  virtual std::uint32_t extra_5() const;                          // 36
  virtual void set_extra_4(std::uint32_t v);                      // 37
  virtual std::uint32_t extra_4() const;                          // 38

  const unsigned char* record() const { return rec_; }
  std::int32_t data_size() const;
  void set_data_size(std::int32_t v);
  std::int32_t reserved_size() const;
  void set_reserved_size(std::int32_t v);
  std::int32_t res_type_ex() const;
  void set_res_type_ex(std::int32_t v);
  void* type_text_1() { return rec_ + head_off::type_text_1; }
  void* type_text_2() { return rec_ + head_off::type_text_2; }

  bool text_form() const { return text_form_; }
  void set_text_form(bool on) { text_form_ = on; }
  std::size_t bin_size() const { return bin_size_; }
  // The head length as a byte count the record can hold: head_size, at most 1024.
  std::size_t head_length() const;

  // Form readers and writers (result codes: 0, 1290 bad magic or head length, 1294 no file).
  int read_bin(const char* path);
  int read_txt(const char* path);
  int write_bin(const char* path);  // 0 or -1
  int write_txt(const char* path);  // 0 or -1

  // Copies raw head bytes (from a body loader) into the record, at most 1024, and makes every
  // text field end inside its width.
  void take_raw(const unsigned char* bytes, std::size_t n);

  // Back to the defaults of a new head.
  void reset();

 protected:
  std::uint32_t get_u32(std::size_t off) const;
  void put_u32(std::size_t off, std::uint32_t v);
  void set_text(std::size_t off, std::size_t width, const char* text, const char* field);
  void terminate_texts();
  void apply_key(const std::string& key, const std::string& value);

  unsigned char rec_[k_head_buffer + 1];  // one zero byte past the record guards every text
  bool text_form_ = false;
  std::size_t bin_size_;
  std::size_t data_size_off_;
};

template <class H>
class SRes_Head_Com_T : public SRes_head {
 public:
  SRes_Head_Com_T() : SRes_head(H::bin_size, H::data_size_offset) {}
};

template <class H>
class SRes_Head_T : public SRes_Head_Com_T<H> {};

// The head of a resource type with head traits H.
template <class H>
class sr_res_head : public SRes_Head_T<H> {};

// True when the first min(size, 1024) bytes of the file are all tab, LF, CR or >= 0x20 (an empty
// file is text); false when the file cannot be opened.
bool is_text_file(const char* path);

// Positions the file just behind its data section line (section, "[data]" by default, compared
// without regard to letter case), reading from the start; at the end of the file when none.
int find_data_section(std::FILE* file, const char* section = "[data]");

// fopen of an engine path ('\' or '/', found in another letter case when it exists so).
std::FILE* res_fopen(const char* path, const char* mode);

// Version text "a.b.c.d" -> version word and build number; date text -> local seconds, low 32 bits.
void parse_version(const char* text, std::uint32_t* version, std::uint32_t* build);
std::uint32_t parse_time(const char* text);

}  // namespace sres
