/*
 * Turns arrays of strings, floats, ints, string pairs and nested float arrays into flat byte
 * blocks and back. Each serialize first goes through check_output, which asks the object for its
 * own size and compares it with the caller's capacity; the loops then write without bounds checks,
 * so get_serialize_size and the writing must agree byte for byte. *length is the capacity on entry
 * and, on success, the bytes written. Each unserialize goes through check_input, then moves a
 * cursor over the block and appends what it reads.
 */
#include "engine/text/textproc/seri_arrays.h"

#include <cstring>

#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"

namespace seri {
namespace {

constexpr const char* k_bad_length = "seri::str_arr::unserialize string size is invald - %d, buf_len = %d";

// The log texts of one array kind.
struct texts {
  const char* serialize_null;
  const char* serialize_short;
  const char* unserialize_null;
  const char* unserialize_empty;
  bool empty_is_warning;
};

constexpr texts k_str{"seri::str_arr::serialize-->buf is NULL!", "seri::str_arr::serialize buf_len(%d) < size(%d)",
                      "seri::str_arr::unserialize-->buf is NULL!", "seri::string::serialize buf_len(%d) <= 0", false};
constexpr texts k_float{"seri::float_arr::serialize-->buf is NULL!", "seri::float_arr::serialize buf_len(%d) < size(%d)",
                        "seri::float_arr::unserialize-->buf is NULL!", "seri::float_arr::serialize buf_len(%d) <= 0",
                        false};
constexpr texts k_int{"seri::seri_arr::serialize-->buf is NULL!", "seri::seri_arr::serialize buf_len(%d) < size(%d)",
                      "seri::seri_arr::unserialize-->buf is NULL!", "seri::seri_arr::serialize buf_len(%d) <= 0", false};
constexpr texts k_pair{"seri::str_pair_arr::serialize-->buf is NULL!", "seri::str_arr::serialize buf_len(%d) < size(%d)",
                       "seri::str_pair_arr::unserialize-->buf is NULL!", "seri::string::serialize buf_len(%d) <= 0",
                       true};
constexpr texts k_nested{"_Myt::serialize-->buf is NULL!", "elem##_arr::serialize buf_len(%d) < size(%d)",
                         "_Myt::unserialize-->buf is NULL!", "elem##_arr::serialize buf_len(%d) <= 0", false};

// The checks serialize makes before writing: 0, or the failure (logged).
int check_output(seri_class* self, const texts& t, const char* buffer, std::int32_t* length, std::int32_t* size) {
  // The virtual call gives the size of the concrete array, so one check serves all kinds; it runs
  // before the pointer checks, and size is filled even when they fail.
  const int rc = self->get_serialize_size(size);
  if (rc != 0) return rc;
  if (!buffer) {
    log_error("%s", t.serialize_null);
    return scom::ret_code(scom::ec::invalid_pointer);
  }
  // A null length counts as capacity 0 and fails even for an empty array. The strings "ab" and ""
  // need 4 + 2 + 4 + 0 = 10 bytes: a capacity of 10 passes, 9 is refused. *length is left as it
  // was on failure, so the needed size has to come from get_serialize_size.
  if (!length || *length < *size) {
    log_error(t.serialize_short, length ? *length : 0, *size);
    return scom::ret_code(scom::ec::invalid_arg);
  }
  return 0;
}

// Refuses a block of 0 bytes as well as a null one. An array without elements serializes to 0
// bytes, so its block is answered here with an error, not with an empty array.
int check_input(const texts& t, const char* buffer, std::int32_t length) {
  if (!buffer) {
    log_error("%s", t.unserialize_null);
    return scom::ret_code(scom::ec::invalid_arg);
  }
  if (length <= 0) {
    if (t.empty_is_warning)
      log_warning(t.unserialize_empty, length);
    else
      log_error(t.unserialize_empty, length);
    return scom::ret_code(scom::ec::invalid_arg);
  }
  return 0;
}

void put_i32(char* buffer, std::int32_t* pos, std::int32_t value) {
  // memcpy, because pos need not be aligned: after a 3-byte string at the start of a block the
  // next length field sits at offset 7. The bytes go out in the machine's own order, so the
  // little-endian layout needs a little-endian machine.
  std::memcpy(buffer + *pos, &value, 4);
  *pos += 4;
}

void put_str(char* buffer, std::int32_t* pos, const std::string& s) {
  put_i32(buffer, pos, static_cast<std::int32_t>(s.size()));
  if (!s.empty()) std::memcpy(buffer + *pos, s.data(), s.size());
  *pos += static_cast<std::int32_t>(s.size());
}

// Must match what put_str writes, since check_output's capacity test is built from these sums.
std::int32_t str_size(const std::string& s) { return 4 + static_cast<std::int32_t>(s.size()); }

// Reads one length field at *pos and checks it against the bytes left after it: 0 and the
// length, or 40 (logged).
int read_length(const char* buffer, std::int32_t length, std::int32_t* pos, std::int32_t* out) {
  if (length - *pos < 4) {
    log_error("seri::str_arr::unserialize length field cut short at %d, buf_len = %d", *pos, length);
    return scom::ret_code(scom::ec::illegal_data);
  }
  std::int32_t n;
  std::memcpy(&n, buffer + *pos, 4);
  *pos += 4;
  // *pos is already past the field, so n is held against the bytes that follow it: in a 10-byte
  // block with the field at 0, n = 6 fits exactly and 7 is refused. This keeps every later move by
  // n inside the block.
  if (n < 0 || n > length - *pos) {
    log_error(k_bad_length, n, length);
    return scom::ret_code(scom::ec::illegal_data);
  }
  *out = n;
  return 0;
}

// One stored string at *pos: up to its first zero byte.
int read_str(const char* buffer, std::int32_t length, std::int32_t* pos, std::string* out) {
  std::int32_t n = 0;
  const int rc = read_length(buffer, length, pos, &n);
  if (rc != 0) return rc;
  const char* p = buffer + *pos;
  // The bound n keeps the scan inside the stored bytes when they hold no zero byte.
  out->assign(p, ::strnlen(p, static_cast<std::size_t>(n)));
  *pos += n;
  return 0;
}

}  // namespace

// ---- str_arr --------------------------------------------------------------------------------------

int str_arr::get_serialize_size(std::int32_t* size) {
  std::int32_t total = 0;
  for (const std::string& s : items) total += str_size(s);
  if (size) *size = total;
  // Has to be 0: check_output takes any other value from here for a failure.
  return scom::ret_code(scom::ec::ok);
}

int str_arr::serialize(char* buffer, std::int32_t* length) {
  std::int32_t size = 0;
  if (const int rc = check_output(this, k_str, buffer, length, &size)) return rc;
  std::int32_t pos = 0;
  for (const std::string& s : items) put_str(buffer, &pos, s);
  *length = size;
  return scom::ret_code(scom::ec::ok);
}

int str_arr::unserialize(const char* buffer, std::int32_t length) {
  if (const int rc = check_input(k_str, buffer, length)) return rc;
  std::int32_t pos = 0;
  // Ends exactly at length: each read_str that succeeds moves pos by at least 4 bytes and never
  // past the end.
  while (pos < length) {
    std::string s;
    if (const int rc = read_str(buffer, length, &pos, &s)) return rc;
    items.push_back(std::move(s));
  }
  return scom::ret_code(scom::ec::ok);
}

// ---- float_arr ------------------------------------------------------------------------------------

int float_arr::get_serialize_size(std::int32_t* size) {
  if (size) *size = static_cast<std::int32_t>(items.size() * 4);
  return scom::ret_code(scom::ec::ok);
}

int float_arr::serialize(char* buffer, std::int32_t* length) {
  std::int32_t size = 0;
  if (const int rc = check_output(this, k_float, buffer, length, &size)) return rc;
  // An empty vector may give a null data(), which memcpy must not receive even for 0 bytes.
  if (!items.empty()) std::memcpy(buffer, items.data(), items.size() * 4);
  *length = size;
  return scom::ret_code(scom::ec::ok);
}

int float_arr::unserialize(const char* buffer, std::int32_t length) {
  if (const int rc = check_input(k_float, buffer, length)) return rc;
  std::int32_t pos = 0;
  // Leaves pos on the first byte that no longer makes a whole value: 10 bytes give two floats and
  // pos 8, which the test below turns into an error with both floats kept.
  for (; length - pos >= 4; pos += 4) {
    float v;
    std::memcpy(&v, buffer + pos, 4);
    items.push_back(v);
  }
  if (pos != length) {
    log_error("seri::float_arr::unserialize buf_len(%d) is no multiple of 4", length);
    return scom::ret_code(scom::ec::illegal_data);
  }
  return scom::ret_code(scom::ec::ok);
}

// ---- seri_arr -------------------------------------------------------------------------------------

template <class T>
int seri_arr<T>::get_serialize_size(std::int32_t* size) {
  if (size) *size = static_cast<std::int32_t>(items.size() * 4);
  return scom::ret_code(scom::ec::ok);
}

template <class T>
int seri_arr<T>::serialize(char* buffer, std::int32_t* length) {
  std::int32_t size = 0;
  if (const int rc = check_output(this, k_int, buffer, length, &size)) return rc;
  std::int32_t pos = 0;
  for (const T v : items) put_i32(buffer, &pos, static_cast<std::int32_t>(v));
  *length = size;
  return scom::ret_code(scom::ec::ok);
}

template <class T>
int seri_arr<T>::unserialize(const char* buffer, std::int32_t length) {
  if (const int rc = check_input(k_int, buffer, length)) return rc;
  for (std::int32_t pos = 0; length - pos >= 4; pos += 4) {
    std::int32_t v;
    std::memcpy(&v, buffer + pos, 4);
    items.push_back(static_cast<T>(v));
  }
  return scom::ret_code(scom::ec::ok);
}

// Pairs with the extern template in the header. The member bodies are visible only here, so
// another T needs its own line.
template class seri_arr<int>;

// ---- str_pair_arr ---------------------------------------------------------------------------------

int str_pair_arr::get_serialize_size(std::int32_t* size) {
  std::int32_t total = 0;
  for (const auto& p : items) total += str_size(p.first) + str_size(p.second);
  if (size) *size = total;
  return scom::ret_code(scom::ec::ok);
}

int str_pair_arr::serialize(char* buffer, std::int32_t* length) {
  std::int32_t size = 0;
  if (const int rc = check_output(this, k_pair, buffer, length, &size)) return rc;
  std::int32_t pos = 0;
  for (const auto& p : items) {
    put_str(buffer, &pos, p.first);
    put_str(buffer, &pos, p.second);
  }
  *length = size;
  return scom::ret_code(scom::ec::ok);
}

int str_pair_arr::unserialize(const char* buffer, std::int32_t length) {
  if (const int rc = check_input(k_pair, buffer, length)) return rc;
  std::int32_t pos = 0;
  while (pos < length) {
    // Both halves are read before anything is appended, so a block that ends after a first string
    // adds no half pair.
    std::string first, second;
    if (const int rc = read_str(buffer, length, &pos, &first)) return rc;
    if (const int rc = read_str(buffer, length, &pos, &second)) return rc;
    items.emplace_back(std::move(first), std::move(second));
  }
  return scom::ret_code(scom::ec::ok);
}

}  // namespace seri

namespace alg {

int flt_arr_arr::get_serialize_size(std::int32_t* size) {
  std::int32_t total = 0;
  for (seri::float_arr& inner : items) {
    std::int32_t n = 0;
    if (const int rc = inner.get_serialize_size(&n)) return rc;
    // 4 bytes for the inner block's length field. Inner arrays of 2 and 1 floats give (4 + 8) + (4
    // + 4) = 20.
    total += 4 + n;
  }
  if (size) *size = total;
  return scom::ret_code(scom::ec::ok);
}

int flt_arr_arr::serialize(char* buffer, std::int32_t* length) {
  std::int32_t size = 0;
  if (const int rc = seri::check_output(this, seri::k_nested, buffer, length, &size)) return rc;
  std::int32_t pos = 0;
  for (seri::float_arr& inner : items) {
    std::int32_t n = 0;
    if (const int rc = inner.get_serialize_size(&n)) return rc;
    seri::put_i32(buffer, &pos, n);
    std::int32_t written = n;
    if (const int rc = inner.serialize(buffer + pos, &written)) return rc;
    pos += n;
  }
  *length = size;
  return scom::ret_code(scom::ec::ok);
}

int flt_arr_arr::unserialize(const char* buffer, std::int32_t length) {
  if (const int rc = seri::check_input(seri::k_nested, buffer, length)) return rc;
  std::int32_t pos = 0;
  while (pos < length) {
    std::int32_t n = 0;
    if (const int rc = seri::read_length(buffer, length, &pos, &n)) return rc;
    seri::float_arr inner;
    // Handing over n as the whole length keeps the inner reading from running into the next
    // array's length field; pos moves on only after it succeeds.
    if (const int rc = inner.unserialize(buffer + pos, n)) return rc;
    items.push_back(std::move(inner));
    pos += n;
  }
  return scom::ret_code(scom::ec::ok);
}

}  // namespace alg
