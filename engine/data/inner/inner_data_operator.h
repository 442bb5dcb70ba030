#pragma once
// The inner-data container: the binary form of the engine's binary results ("inner_data"), user
// model files ("%s.irp") and instance snapshots. A 16-byte little-endian head (CRC of the
// payload, version 0x00040100, special code 0x821FDF8A, payload length) and the payload, an
// inner_data message; every byte of head and payload stored complemented. The CRC is the
// engine's crc_32 (polynomial 0x04C10DB7): containers already stored carry it.
//
// build / parse move data between the evaluation tree and the held message through the element
// filter; serialize / unserialize move the message to and from a container.
#include <cstdint>
#include <memory>

#include "engine/data/com_data_fmt/inner_data.pb.h"
#include "engine/data/inner/inner_elem_filter.h"

// Element lists of the three containers (leading bars and blanks are part of the syntax).
// Binary result "inner_data":
constexpr const char* k_inner_data_elements =
    "| rec_paper| score_eftr_NODE_REC_PAPER| rej_eftr_NODE_REC_PAPER| NODE_RESULT| NODE_WAV_AMPLITUDE| NODE_AUDIO_INFO";
// Instance snapshot (restored with "| ATTR_PARAMETERS" first, the rest later with no names):
constexpr const char* k_snapshot_elements =
    "| ATTR_PARAMETERS| NODE_PAPER| rec_paper| score_eftr_NODE_REC_PAPER| rej_eftr_NODE_REC_PAPER| NODE_RESULT| "
    "NODE_WAV_AMPLITUDE| NODE_AUDIO_INFO";
constexpr const char* k_snapshot_first_elements = "| ATTR_PARAMETERS";
// User model ("%s.irp"), built and restored with the same list:
constexpr const char* k_user_model_elements = "| NODE_USER_MODEL";

class inner_data_operator {
 public:
  static constexpr std::uint32_t k_version = 0x00040100u;
  static constexpr std::uint32_t k_special_code = 0x821FDF8Au;
  static constexpr int k_head_size = 16;

  inner_data_operator();
  ~inner_data_operator();
  inner_data_operator(const inner_data_operator&) = delete;
  inner_data_operator& operator=(const inner_data_operator&) = delete;

  void set_data_mgr(eva_data_mgr_i* dm) { context_.data_mgr = dm; }
  void set_heap_mgr(pool_map* heap) { context_.heap = heap; }

  // Clears the message and every wrapper, then builds the named elements (all of them for a null
  // or empty list): the filter's result.
  int build(const char* names);
  // Writes the named elements (all for a null or empty list) back into the tree.
  int parse(const char* names);

  // The exact container size.
  std::int64_t serialize_size();
  // Writes the container into buffer; size: capacity in, container size out. 521 when the
  // capacity is short (size unchanged), 0x80000000 when the message cannot be encoded.
  int serialize(void* buffer, int* size);
  // Reads a container. The buffer is complemented in place and stays plain afterwards, whatever
  // the outcome. -1 for a refused head (logged), 0x80000000 for a payload that does not parse.
  int unserialize(void* buffer, int length);
  // Tests of a plain head and payload, in order: size, version, special code, CRC. 0 or -1.
  int check_head(const void* buffer, int length);
  int build_head(void* buffer, int total_length);
  int code_data(void* destination, int length, const void* source);
  void reset();

  data_format::inner_data& message() { return *pb_inner_data_; }
  com_data_fmt::inner_elem_filter& filter() { return *filter_; }

 private:
  data_format::inner_elem_context context_;
  std::unique_ptr<data_format::inner_data> pb_inner_data_;
  std::unique_ptr<com_data_fmt::inner_elem_filter> filter_;  // destroyed first
};
