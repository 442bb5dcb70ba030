/*
 * Turns the cell vector into one flat byte block and back. Both directions go through the same
 * pair of byte helpers, so integers come out alike whatever the host's byte order, and a score
 * travels as its bit pattern. serialize measures first and writes after its checks have passed;
 * unserialize walks the buffer cell by cell and appends as it goes.
 */
#include "engine/decode/rectree/cn_cell_arr.h"

#include <cstring>

#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"

namespace seri {
namespace {

// Lowest byte first: 36 in 4 bytes gives 24 00 00 00 in hex. With bytes = 2 the upper half of v is
// dropped.
void put_le(char* out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// The step through unsigned char matters: where char is signed, a byte of 0x80 or more would
// otherwise extend its sign over the higher bytes.
std::uint32_t get_le(const char* in, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  return v;
}

}  // namespace

void cn_cell::set_text(const char* t) {
  // The whole field is cleared because serialize copies all 24 bytes, whatever the length of the
  // text.
  std::memset(text, 0, sizeof text);
  if (!t) return;
  std::size_t n = std::strlen(t);
  if (n > k_text - 1) n = k_text - 1;
  std::memcpy(text, t, n);
}

int seri_cn_cell_arr::get_serialize_size(std::int32_t* size) {
  if (!size) return scom::ret_code(scom::ec::invalid_arg);
  *size = static_cast<std::int32_t>(cells.size()) * k_cell_size;
  return 0;
}

int seri_cn_cell_arr::serialize(char* buffer, std::int32_t* length) {
  std::int32_t size = 0;
  if (const int rc = get_serialize_size(&size)) return rc;
  if (!buffer) {
    log_error("seri::str_arr::serialize-->buf is NULL!");
    return scom::ret_code(scom::ec::invalid_pointer);
  }
  if (!length || *length < size) {
    log_error("seri::str_arr::serialize buf_len(%d) < size(%d)", length ? *length : 0, size);
    return scom::ret_code(scom::ec::invalid_arg);
  }
  char* out = buffer;
  for (const cn_cell& c : cells) {
    put_le(out, 36, 4);
    std::memcpy(out + 4, c.text, cn_cell::k_text);
    put_le(out + 28, static_cast<std::uint16_t>(c.value1), 2);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &c.score, 4);
    put_le(out + 30, bits, 4);
    put_le(out + 34, static_cast<std::uint16_t>(c.value2), 2);
    put_le(out + 36, static_cast<std::uint32_t>(c.word_id), 4);
    out += k_cell_size;
  }
  *length = size;
  return 0;
}

int seri_cn_cell_arr::unserialize(const char* buffer, std::int32_t length) {
  if (!buffer) {
    log_error("seri::str_arr::unserialize-->buf is NULL!");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  if (length <= 0) {
    log_error("seri::string::serialize buf_len(%d) <= 0", length);
    return scom::ret_code(scom::ec::invalid_arg);
  }
  std::int32_t pos = 0;
  while (pos < length) {
    if (length - pos < k_cell_size) {
      log_error("seri::str_arr::unserialize string size is invald - %d, buf_len = %d", length - pos, length);
      return scom::ret_code(scom::ec::illegal_data);
    }
    const char* in = buffer + pos;
    const auto word = static_cast<std::int32_t>(get_le(in, 4));
    // For a buffer of one cell (length 40) the largest accepted word is 36.
    if (word < 0 || word > length - 4) {
      log_error("seri::str_arr::unserialize string size is invald - %d, buf_len = %d", word, length);
      return scom::ret_code(scom::ec::illegal_data);
    }
    cn_cell c;
    std::memcpy(c.text, in + 4, cn_cell::k_text);
    // A text that fills all 24 bytes loses its last one, so readers can treat the field as a C
    // string.
    c.text[cn_cell::k_text - 1] = 0;
    // The cast restores the sign: bytes ff ff read as 65535 and become -1.
    c.value1 = static_cast<std::int16_t>(get_le(in + 28, 2));
    const std::uint32_t bits = get_le(in + 30, 4);
    std::memcpy(&c.score, &bits, 4);
    c.value2 = static_cast<std::int16_t>(get_le(in + 34, 2));
    c.word_id = static_cast<std::int32_t>(get_le(in + 36, 4));
    cells.push_back(c);
    pos += k_cell_size;
  }
  return 0;
}

}  // namespace seri
