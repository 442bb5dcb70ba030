/*
 * Moves evaluation data between the tree, one held protobuf message and a flat byte container.
 * Saving runs build and then serialize; loading runs unserialize and then parse. The two
 * directions share the held message, so parse writes back whatever the last build or unserialize
 * left in it. The context is passed to the filter at the start of build and parse, so a new data
 * manager or heap takes effect from the next such call.
 */
#include "engine/data/inner/inner_data_operator.h"

#include <cstring>

#include "engine/framework/crc32.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"

namespace {

// Copying through memcpy puts no alignment demand on p; the value is in the byte order of the
// host.
std::uint32_t get_u32(const unsigned char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void put_u32(unsigned char* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

}  // namespace

inner_data_operator::inner_data_operator()
    : pb_inner_data_(std::make_unique<data_format::inner_data>()),
      filter_(std::make_unique<com_data_fmt::inner_elem_filter>()) {}

// The wrappers hand their objects back to the heap while they are destroyed, so the heap has to
// outlive this operator.
inner_data_operator::~inner_data_operator() { filter_.reset(); }

int inner_data_operator::build(const char* names) {
  pb_inner_data_->Clear();
  // This reset still works with the context the wrappers took earlier; the new one reaches them
  // when each is constructed.
  filter_->reset_all();
  filter_->set_context(context_);
  if (names && *names) return filter_->execute_construct(names, pb_inner_data_.get());
  return filter_->construct_all(pb_inner_data_.get());
}

int inner_data_operator::parse(const char* names) {
  // The message is not cleared, so one unserialize can be followed by several parses with
  // different names.
  filter_->set_context(context_);
  if (names && *names) return filter_->execute_parsing(names, pb_inner_data_.get());
  return filter_->parse_all(pb_inner_data_.get());
}

std::int64_t inner_data_operator::serialize_size() {
  return static_cast<std::int64_t>(pb_inner_data_->ByteSizeLong()) + k_head_size;
}

int inner_data_operator::serialize(void* buffer, int* size) {
  if (!buffer || !size) return scom::ret_code(scom::ec::invalid_arg);
  const std::size_t n = pb_inner_data_->ByteSizeLong();
  const std::int64_t total = static_cast<std::int64_t>(n) + k_head_size;
  if (*size < total) {
    log_error("inner_data_operator::serialize buffer size is not enough!");
    return scom::ret_code(scom::ec::buffer_too_small);
  }
  *size = static_cast<int>(total);
  auto* p = static_cast<unsigned char*>(buffer);
  // The partial form encodes even when required fields are unset; unserialize is where their
  // absence is refused.
  if (!pb_inner_data_->SerializePartialToArray(p + k_head_size, static_cast<int>(n))) {
    log_error("inner_data_operator::serialize serialize pb_inner_data_ failed!");
    return scom::ret_code(scom::ec::fail);
  }
  // The payload has to be in place first, because the head holds its CRC. Complementing comes
  // last, since that CRC covers the plain bytes.
  int rc = build_head(p, static_cast<int>(total));
  if (rc != 0) {
    log_error("inner_data_operator::serialize build_head failed!");
    return rc;
  }
  rc = code_data(p, static_cast<int>(total), p);
  if (rc != 0) {
    log_error("inner_data_operator::serialize code data failed!");
    return rc;
  }
  return 0;
}

int inner_data_operator::unserialize(void* buffer, int length) {
  if (!buffer) return scom::ret_code(scom::ec::invalid_arg);
  auto* p = static_cast<unsigned char*>(buffer);
  // Complementing twice gives the original bytes, so the encoding routine also decodes.
  if (length > 0) code_data(p, length, p);
  int rc = check_head(p, length);
  if (rc != 0) {
    log_error("inner_data_operator::serialize check_head failed!");
    return rc;
  }
  if (!pb_inner_data_->ParsePartialFromArray(p + k_head_size, length - k_head_size) ||
      !pb_inner_data_->IsInitialized()) {
    log_error("inner_data_operator::serialize parse pb_inner_data_ failed!");
    return scom::ret_code(scom::ec::fail);
  }
  return 0;
}

int inner_data_operator::check_head(const void* buffer, int length) {
  const auto* p = static_cast<const unsigned char*>(buffer);
  // Tested before any field is read, so a buffer shorter than the head is never touched. The
  // stored length must match exactly: 116 bytes need a stored 100, and a bare 16-byte head is
  // refused.
  if (!p || length - k_head_size <= 0 ||
      static_cast<std::int32_t>(get_u32(p + 12)) != length - k_head_size) {
    log_error("inner_data_operator::check_head data size is invalid.");
    return -1;
  }
  const std::uint32_t version = get_u32(p + 4);
  if (version != k_version) {
    log_error("inner_data_operator::check_head does not support this version(0x%x), illegal version(0x%x).", version,
              k_version);
    return -1;
  }
  if (get_u32(p + 8) != k_special_code) {
    log_error("inner_data_operator::check_head special code is error.");
    return -1;
  }
  crc_32 crc;
  if (crc.calc(p + k_head_size, static_cast<std::size_t>(length - k_head_size)) != get_u32(p)) {
    log_error("inner_data_operator::check_head data is damaged.");
    return -1;
  }
  return 0;
}

// Offsets in the head are 0 for the CRC, 4 for the version, 8 for the special code and 12 for the
// payload length.
int inner_data_operator::build_head(void* buffer, int total_length) {
  auto* p = static_cast<unsigned char*>(buffer);
  const int payload = total_length - k_head_size;
  put_u32(p + 12, static_cast<std::uint32_t>(payload));
  put_u32(p + 4, k_version);
  put_u32(p + 8, k_special_code);
  crc_32 crc;
  put_u32(p, crc.calc(p + k_head_size, payload > 0 ? static_cast<std::size_t>(payload) : 0));
  return 0;
}

int inner_data_operator::code_data(void* destination, int length, const void* source) {
  auto* d = static_cast<unsigned char*>(destination);
  const auto* s = static_cast<const unsigned char*>(source);
  // Each output byte depends on the input byte at the same index, so both pointers may name one
  // buffer; 0x10 becomes 0xEF.
  for (int i = 0; i < length; ++i) d[i] = static_cast<unsigned char>(~s[i]);
  return 0;
}

void inner_data_operator::reset() {
  pb_inner_data_->Clear();
  filter_->reset_all();
}
