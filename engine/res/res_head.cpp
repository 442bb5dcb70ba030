/*
 * Keeps a resource head as raw record bytes and moves it between that record and a binary or text
 * file. Reading first sniffs the form and stores the answer in text_form_, which later decides the
 * form that write produces. Binary input is checked in a local buffer before it replaces record
 * bytes, while text input goes line by line through apply_key into the ordinary setters. Neither
 * reader calls reset, so whatever the input does not supply keeps its earlier value. The free
 * functions at the end parse version and date text, tell text from binary and find the data
 * section.
 */
#include "engine/res/res_head.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <vector>

#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "platform/win/file.h"

namespace sres {

namespace {

// The constant default of the first 392 bytes of every new head.
struct default_record {
  // Starts all zero, so each text copied in below is followed by zeros up to the end of its field.
  unsigned char bytes[k_common_head_size] = {};
  default_record() {
    // A new head claims the full 1024 bytes, so write_bin writes the whole record even for a type
    // whose bin_size_ is smaller, until set_head_size or a read changes it.
    const std::uint16_t size = k_head_buffer;
    std::memcpy(bytes + head_off::head_size, &size, 2);
    std::memcpy(bytes + head_off::magic, k_res_magic, sizeof k_res_magic);
    // The top byte is the first version part, so this word reads as 1.0.0 when write_txt splits
    // it.
    const std::uint32_t version = 0x01000000u;
    std::memcpy(bytes + head_off::version, &version, 4);
    // The counts include the terminating NUL: 12 characters and one zero here, 8 and one for the
    // owner, 5 and one for the description.
    std::memcpy(bytes + head_off::author, "Norvane Lab.", 13);
    std::memcpy(bytes + head_off::owner, "Norvane.", 9);
    std::memcpy(bytes + head_off::description, "desc.", 6);
  }
};
const default_record k_default;

// Text fields of the record: offset, width.
constexpr std::size_t k_text_fields[][2] = {
    {head_off::magic, head_width::magic},   {head_off::name, head_width::name},
    {head_off::bundle, head_width::bundle}, {head_off::author, head_width::author},
    {head_off::owner, head_width::owner},   {head_off::description, head_width::description},
};

// Takes an unsigned char because bytes from 0x80 up would be negative in a signed char and be
// trimmed as blanks.
bool is_blank_or_control(unsigned char c) { return c <= 0x20; }

// A string of blanks alone ends with b equal to e and becomes empty.
void trim_controls(std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && is_blank_or_control(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && is_blank_or_control(static_cast<unsigned char>(s[e - 1]))) --e;
  s = s.substr(b, e - b);
}

void trim_char(std::string& s, char c) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == c) ++b;
  while (e > b && s[e - 1] == c) --e;
  s = s.substr(b, e - b);
}

// Changes only A to Z, independent of locale, so bytes of multi-byte characters pass through
// untouched.
void lower_ascii(std::string& s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

// Cuts at '=' outside single or double quotes (quotes dropped), trims, drops empty pieces.
std::vector<std::string> split_key_value(const std::string& line) {
  std::vector<std::string> pieces;
  std::string cur;
  char quote = 0;
  for (char c : line) {
    // Inside quotes only the same quote character ends the run, so name = "a=b" gives the pieces
    // name and a=b. An unclosed quote takes in the rest of the line.
    if (quote) {
      if (c == quote) quote = 0;
      else cur += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '=') {
      pieces.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  pieces.push_back(cur);
  std::vector<std::string> out;
  for (auto& p : pieces) {
    trim_controls(p);
    // Dropping empties means "name =" yields one piece and "a = b = c" three. read_txt accepts
    // exactly two, so both lines are ignored.
    if (!p.empty()) out.push_back(p);
  }
  return out;
}

// Cuts at any character of delims, empty pieces kept.
std::vector<std::string> cut_keep_empty(const char* text, const char* delims) {
  // Starts with one empty piece, so empty text still returns one element. "1..3" returns "1", ""
  // and "3", which keeps later parts in their positions.
  std::vector<std::string> out(1);
  for (const char* p = text; *p; ++p) {
    // strchr would also match the terminator of delims, but the loop ends before *p can be zero.
    if (std::strchr(delims, *p)) out.emplace_back();
    else out.back() += *p;
  }
  return out;
}

}  // namespace

std::FILE* res_fopen(const char* path, const char* mode) {
  if (!path || !*path) return nullptr;
  // The resolved path is a temporary that lives until fopen has returned, so no pointer to it may
  // be kept.
  return std::fopen(win::ResolvePath(path).c_str(), mode);
}

// Capping bin_size at 1024 keeps the fread in read_bin within its stack buffer. data_size_offset
// is not checked and must leave four bytes inside the record.
SRes_head::SRes_head(std::size_t bin_size, std::size_t data_size_offset)
    : bin_size_(std::min(bin_size, k_head_buffer)), data_size_off_(data_size_offset) {
  reset();
}

void SRes_head::reset() {
  // Clears all 1025 bytes, including the guard byte, before the 392 default bytes go in, so the
  // type head from offset 392 on becomes zero.
  std::memset(rec_, 0, sizeof rec_);
  std::memcpy(rec_, k_default.bytes, k_common_head_size);
  text_form_ = false;
  // Comes after the default copy, which would otherwise set this word back to zero.
  put_u32(head_off::extra_1, 1);
}

// No bounds check is made: off + 4 must stay within the 1024-byte record.
std::uint32_t SRes_head::get_u32(std::size_t off) const {
  std::uint32_t v;
  std::memcpy(&v, rec_ + off, 4);
  return v;
}
void SRes_head::put_u32(std::size_t off, std::uint32_t v) { std::memcpy(rec_ + off, &v, 4); }

// Stores text cut to width - 1 characters, with null treated as empty. For the 16-byte author
// field a 20-character text is logged and cut to 15. The text must not point into the same field,
// because the field is cleared before the copy.
void SRes_head::set_text(std::size_t off, std::size_t width, const char* text, const char* field) {
  if (!text) text = "";
  std::size_t n = std::strlen(text);
  if (n >= width) {
    log_warning("sr_res_head::set_%s | text of %zu characters cut to %zu.", field, n, width - 1);
    n = width - 1;
  }
  // Clearing the whole width supplies the terminator and removes the tail of a longer earlier
  // value.
  std::memset(rec_ + off, 0, width);
  std::memcpy(rec_ + off, text, n);
}

void SRes_head::terminate_texts() {
  for (const auto& f : k_text_fields) {
    // A field with no NUL in its width loses its last byte to one. For name, at 36 with width 32,
    // that is byte 67.
    if (!std::memchr(rec_ + f[0], 0, f[1])) rec_[f[0] + f[1] - 1] = 0;
  }
  rec_[k_head_buffer] = 0;
}

void SRes_head::take_raw(const unsigned char* bytes, std::size_t n) {
  // Record bytes from n on are left as they were, so a short input does not clear the rest.
  std::memcpy(rec_, bytes, std::min(n, k_head_buffer));
  terminate_texts();
}

void SRes_head::set_head_size(std::uint16_t size) { std::memcpy(rec_ + head_off::head_size, &size, 2); }
std::uint16_t SRes_head::head_size() const {
  std::uint16_t v;
  std::memcpy(&v, rec_ + head_off::head_size, 2);
  return v;
}
// Bounds a count taken from file data before it is used to read or write rec_: a stored 2000 gives
// 1024.
std::size_t SRes_head::head_length() const { return std::min<std::size_t>(head_size(), k_head_buffer); }
std::uint16_t SRes_head::set_marker(bool on) {
  const std::uint16_t v = on ? 0xFFFF : 0;
  std::memcpy(rec_ + head_off::marker, &v, 2);
  return v;
}
// Only the exact value 0xFFFF counts as set; a stored 1 reads as false.
bool SRes_head::marker() const {
  std::uint16_t v;
  std::memcpy(&v, rec_ + head_off::marker, 2);
  return v == 0xFFFF;
}
void SRes_head::set_name(const char* t) { set_text(head_off::name, head_width::name, t, "name"); }
const char* SRes_head::name() const { return reinterpret_cast<const char*>(rec_ + head_off::name); }
void SRes_head::set_bundle(const char* t) { set_text(head_off::bundle, head_width::bundle, t, "bundle"); }
const char* SRes_head::bundle() const { return reinterpret_cast<const char*>(rec_ + head_off::bundle); }
void SRes_head::set_version(std::uint32_t v) { put_u32(head_off::version, v); }
std::uint32_t SRes_head::version() const { return get_u32(head_off::version); }
void SRes_head::set_create_time(std::uint32_t t) { put_u32(head_off::create_time, t); }
std::uint32_t SRes_head::create_time() const { return get_u32(head_off::create_time); }
void SRes_head::set_modify_time(std::uint32_t t) { put_u32(head_off::modify_time, t); }
std::uint32_t SRes_head::modify_time() const { return get_u32(head_off::modify_time); }
void SRes_head::set_author(const char* t) { set_text(head_off::author, head_width::author, t, "author"); }
const char* SRes_head::author() const { return reinterpret_cast<const char*>(rec_ + head_off::author); }
void SRes_head::set_owner(const char* t) { set_text(head_off::owner, head_width::owner, t, "owner"); }
const char* SRes_head::owner() const { return reinterpret_cast<const char*>(rec_ + head_off::owner); }
void SRes_head::set_description(const char* t) {
  set_text(head_off::description, head_width::description, t, "description");
}
const char* SRes_head::description() const {
  return reinterpret_cast<const char*>(rec_ + head_off::description);
}
void SRes_head::set_build(std::uint32_t b) { put_u32(head_off::build, b); }
std::uint32_t SRes_head::build() const { return get_u32(head_off::build); }
unsigned char* SRes_head::record() { return rec_; }
void SRes_head::set_res_type_id(std::int32_t t) { put_u32(head_off::res_type_id, static_cast<std::uint32_t>(t)); }
std::int32_t SRes_head::res_type_id() const { return static_cast<std::int32_t>(get_u32(head_off::res_type_id)); }
void SRes_head::set_extra_1(std::uint32_t v) { put_u32(head_off::extra_1, v); }
std::uint32_t SRes_head::extra_1() const { return get_u32(head_off::extra_1); }
void SRes_head::set_extra_2(std::uint32_t v) { put_u32(head_off::extra_2, v); }
std::uint32_t SRes_head::extra_2() const { return get_u32(head_off::extra_2); }
void SRes_head::set_res_type(std::int32_t t) { put_u32(head_off::res_type, static_cast<std::uint32_t>(t)); }
std::int32_t SRes_head::res_type() const { return static_cast<std::int32_t>(get_u32(head_off::res_type)); }
void SRes_head::set_extra_3(std::uint32_t v) { put_u32(head_off::extra_3, v); }
std::uint32_t SRes_head::extra_3() const { return get_u32(head_off::extra_3); }
void SRes_head::set_extra_5(std::uint32_t v) { put_u32(head_off::extra_5, v); }
std::uint32_t SRes_head::extra_5() const { return get_u32(head_off::extra_5); }
void SRes_head::set_extra_4(std::uint32_t v) { put_u32(head_off::extra_4, v); }
std::uint32_t SRes_head::extra_4() const { return get_u32(head_off::extra_4); }
// The offset comes from the head traits, so types with different layouts share this accessor.
std::int32_t SRes_head::data_size() const { return static_cast<std::int32_t>(get_u32(data_size_off_)); }
void SRes_head::set_data_size(std::int32_t v) { put_u32(data_size_off_, static_cast<std::uint32_t>(v)); }
std::int32_t SRes_head::reserved_size() const { return static_cast<std::int32_t>(get_u32(head_off::reserved_size)); }
void SRes_head::set_reserved_size(std::int32_t v) { put_u32(head_off::reserved_size, static_cast<std::uint32_t>(v)); }
std::int32_t SRes_head::res_type_ex() const { return static_cast<std::int32_t>(get_u32(head_off::res_type_ex)); }
void SRes_head::set_res_type_ex(std::int32_t v) { put_u32(head_off::res_type_ex, static_cast<std::uint32_t>(v)); }

// A file that cannot be opened counts as not text, so read_bin reports the failure. An empty file
// counts as text and reads as success with no field changed.
int SRes_head::read(const char* path) {
  text_form_ = is_text_file(path);
  return text_form_ ? read_txt(path) : read_bin(path);
}

int SRes_head::write(const char* path) { return text_form_ ? write_txt(path) : write_bin(path); }

int SRes_head::read_bin(const char* path) {
  std::FILE* f = res_fopen(path, "rb");
  if (!f) {
    log_error("sr_res_head::read_bin | open file %s for reading failed, error %d.", path ? path : "", errno);
    return scom::ret_code(scom::ec::res_not_exist);
  }
  // Zero filling makes a file too short to hold the magic text fail the comparison below instead
  // of comparing leftover stack bytes.
  unsigned char buf[k_head_buffer] = {};
  const std::size_t got = std::fread(buf, 1, bin_size_, f);
  std::fclose(f);
  // The compared length includes the NUL, so a longer text that merely begins with the magic is
  // refused.
  if (std::memcmp(buf + head_off::magic, k_res_magic, k_res_magic_compared) != 0) {
    log_error("sr_res_head::read_bin | unknown resource, bad format.");
    return scom::ret_code(scom::ec::res_data_conflict);
  }
  // The body starts at head_size: a head that claims more than its buffer, or less than its
  // common part, cannot be laid over the file.
  std::uint16_t size;
  std::memcpy(&size, buf + head_off::head_size, 2);
  if (size > k_head_buffer || size < k_common_head_size) {
    log_error("sr_res_head::read_bin | resource %s has a head length of %u, bad format.", path, size);
    return scom::ret_code(scom::ec::res_data_conflict);
  }
  // Takes the smaller of the two counts. With 524 bytes read and a head size of 392, only 392 are
  // copied and body bytes stay out of the record; with a head size of 1024, the 524 bytes read are
  // copied.
  take_raw(buf, std::min<std::size_t>(got, size));
  return 0;
}

int SRes_head::write_bin(const char* path) {
  std::FILE* f = res_fopen(path, "wb");
  if (!f) {
    log_error("sr_res_head::write_bin | open file %s for writing failed, error %d.", path ? path : "", errno);
    return -1;
  }
  const std::size_t n = head_length();
  const bool ok = std::fwrite(rec_, 1, n, f) == n;
  // fclose flushes buffered data and can be the first call to see a full disk, so its result
  // counts too. Standing first in the condition, it runs even after a failed fwrite.
  if (std::fclose(f) != 0 || !ok) {
    log_error("sr_res_head::write_bin | write file %s failed, error %d.", path, errno);
    return -1;
  }
  return 0;
}

int SRes_head::write_txt(const char* path) {
  std::FILE* f = res_fopen(path, "w");
  if (!f) {
    log_error("sr_res_head::write_txt | open file %s for writing failed, error %d.", path ? path : "", errno);
    return -1;
  }
  const std::uint32_t v = version();
  std::fprintf(f, "%s\n", k_res_magic);
  std::fprintf(f, "[HEAD]\n");
  std::fprintf(f, "name = %s \n", name());
  std::fprintf(f, "res_type = %d\n", res_type());
  std::fprintf(f, "version = %d.%d.%d.%d\n", static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 0xFF),
               static_cast<int>(v & 0xFFFF), static_cast<int>(build()));
  std::fprintf(f, "bundle = %s\n", bundle());
  const bool ok = !std::ferror(f);
  if (std::fclose(f) != 0 || !ok) {
    log_error("sr_res_head::write_txt | write file %s failed, error %d.", path, errno);
    return -1;
  }
  return 0;
}

// Expects the key in lower case, as read_txt delivers it, and ignores unknown keys. read_txt
// lowers the whole line, so values such as the name arrive in lower case as well.
void SRes_head::apply_key(const std::string& key, const std::string& value) {
  const char* v = value.c_str();
  if (key == "name") set_name(v);
  else if (key == "bundle") set_bundle(v);
  else if (key == "author") set_author(v);
  else if (key == "description") set_description(v);
  else if (key == "version") {
    std::uint32_t ver = 0, b = 0;
    parse_version(v, &ver, &b);
    set_version(ver);
    set_build(b);
  } else if (key == "create_time") set_create_time(parse_time(v));
  else if (key == "modify_time") set_modify_time(parse_time(v));
  else if (key == "res_type") {
    // The type is kept at two offsets, and both are set so that res_type and res_type_id agree
    // after a text read.
    const std::int32_t t = scom::str_to_int(v);
    set_res_type(t);
    set_res_type_id(t);
  } else if (key == "res_type_ex") set_res_type_ex(scom::str_to_int(v));
  else if (key == "data_size") set_data_size(scom::str_to_int(v));
  else if (key == "reserved_size") set_reserved_size(scom::str_to_int(v));
}

int SRes_head::read_txt(const char* path) {
  std::FILE* f = res_fopen(path, "r");
  if (!f) {
    log_error("sr_res_head::read_bin | open file %s for reading failed, error %d.", path ? path : "", errno);
    return scom::ret_code(scom::ec::res_not_exist);
  }
  char buf[1024];
  int lines = 0;
  bool in_head = false;
  while (std::fgets(buf, sizeof buf, f)) {
    // At most 49 lines are looked at, which bounds the work on a file without a data section.
    // Comments and blank lines count too, so head keys must come early.
    if (++lines >= 50) break;
    std::string line(buf);
    trim_controls(line);
    // The magic line is matched before lowering, without regard to case, and is skipped but not
    // required.
    if (strcasecmp(line.c_str(), k_res_magic) == 0) continue;
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    lower_ascii(line);
    if (line[0] == '[') {
      std::string section = line;
      trim_controls(section);
      trim_char(section, '[');
      trim_char(section, ']');
      // "[data]" stops the loop only after "[head]" has been seen. Any other section line leaves
      // in_head as it is.
      if (section == "head") in_head = true;
      else if (in_head && section == "data") break;
      continue;
    }
    if (!in_head) continue;
    const auto pieces = split_key_value(line);
    if (pieces.size() == 2) apply_key(pieces[0], pieces[1]);
  }
  std::fclose(f);
  return 0;
}

void parse_version(const char* text, std::uint32_t* version, std::uint32_t* build) {
  // Missing parts stay zero. Base 0 in strtoul accepts prefixes, so "0x10" is 16 and "010" is 8,
  // and the masks keep the low bits, so a first part of 257 becomes 1.
  std::uint32_t part[4] = {0, 0, 0, 0};
  const auto pieces = cut_keep_empty(text ? text : "", ".");
  for (std::size_t i = 0; i < 4 && i < pieces.size(); ++i)
    part[i] = static_cast<std::uint32_t>(std::strtoul(pieces[i].c_str(), nullptr, 0));
  *version = (part[0] & 0xFF) << 24 | (part[1] & 0xFF) << 16 | (part[2] & 0xFFFF);
  *build = part[3];
}

std::uint32_t parse_time(const char* text) {
  // The parts are year, month, day, hour, minute and second. Each delimiter cuts once, so
  // "2020-03-05 10:20:30" fills all six, while a doubled space adds an empty part and shifts the
  // later ones.
  std::uint16_t part[6] = {0, 0, 0, 0, 0, 0};
  const auto pieces = cut_keep_empty(text ? text : "", "/:- ");
  for (std::size_t i = 0; i < 6 && i < pieces.size(); ++i)
    part[i] = static_cast<std::uint16_t>(std::atoi(pieces[i].c_str()));
  auto cap = [](std::uint16_t v, std::uint16_t limit) { return v > limit ? limit : v; };
  std::tm tm{};
  // struct tm counts years from 1900 and months from 0, so 2020 and 3 become 120 and 2.
  tm.tm_year = cap(static_cast<std::uint16_t>(part[0] - 1900), 3000);
  tm.tm_mon = cap(static_cast<std::uint16_t>(part[1] - 1), 11);
  tm.tm_mday = part[2];
  tm.tm_hour = cap(part[3], 24);
  tm.tm_min = cap(part[4], 60);
  tm.tm_sec = cap(part[5], 60);
  tm.tm_isdst = 0;
  const std::time_t t = std::mktime(&tm);
  // Keeps the low 32 bits; the -1 that mktime returns on failure becomes 0xFFFFFFFF.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(t)));
}

bool is_text_file(const char* path) {
  std::FILE* f = res_fopen(path, "rb");
  if (!f) return false;
  unsigned char buf[k_head_buffer];
  const std::size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = buf[i];
    // A binary head fails here on the zero bytes that pad its magic text. Bytes from 0x80 up are
    // accepted, so text in other encodings passes.
    if (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) return false;
  }
  return true;
}

int find_data_section(std::FILE* file, const char* section) {
  if (!file) return 0;
  if (!section) section = "[data]";
  // Starts over whatever was read before, and also clears an end-of-file state left on the stream.
  std::rewind(file);
  char buf[1000];
  while (std::fgets(buf, sizeof buf, file)) {
    std::string line(buf);
    trim_controls(line);
    if (line.empty() || line[0] == '#' || line[0] == ';' || line.compare(0, 2, "//") == 0) continue;
    // The whole trimmed line must match, so "[data] x" is not a section line. The result is 0
    // whether or not a match was found; a caller sees a missing section only as end of file.
    if (strcasecmp(line.c_str(), section) == 0) break;
  }
  return 0;
}

}  // namespace sres
