// The output and parsing operations of the node-parser base.
#include "engine/text/paper/tree_node_parser.h"

#include <algorithm>
#include <cstring>

#include "engine/framework/ret_code.h"
#include "engine/text/paper/binary_paper_layout.h"

int tree_node_parser_base::out_to_head(char* buffer, std::int32_t capacity, std::int32_t* position) {
  if (!buffer || !position || *position < 0) return scom::ret_code(scom::ec::invalid_arg);
  // The sum is taken in 64 bits so it cannot overflow. At position 0 a 72-byte record needs a
  // capacity of at least 73.
  if (static_cast<std::int64_t>(*position) + paper_bin::k_entry_size >= capacity)
    return scom::ret_code(scom::ec::caller_buffer_too_small);
  char record[paper_bin::k_entry_size] = {};
  // A long name is cut one byte short of the field, so a zero from the cleared record always ends
  // it.
  std::memcpy(record, name_.data(), std::min<std::size_t>(name_.size(), paper_bin::k_entry_name_size - 1));
  std::memcpy(buffer + *position, record, sizeof record);
  *position += paper_bin::k_entry_size;
  return scom::ret_code(scom::ec::ok);
}

int tree_node_parser_base::out_to_bin(char*, std::int32_t, std::int32_t*) { return scom::ret_code(scom::ec::ok); }

int tree_node_parser_base::out_to_text(char* buffer, std::int32_t capacity, std::int32_t* position) {
  if (!buffer || !position || *position < 0) return scom::ret_code(scom::ec::invalid_arg);
  // Name "a" and text "b" give 8 bytes, so position 0 needs a capacity of at least 9.
  const std::string block = "[" + name_ + "]\r\n" + text_ + "\r\n";
  if (static_cast<std::int64_t>(*position) + static_cast<std::int64_t>(block.size()) >= capacity)
    return scom::ret_code(scom::ec::caller_buffer_too_small);
  std::memcpy(buffer + *position, block.data(), block.size());
  *position += static_cast<std::int32_t>(block.size());
  return scom::ret_code(scom::ec::ok);
}

// Fills the text that out_to_text writes, so it or set_text has to run first.
int tree_node_parser_base::process() { return get_private_attr_text("content", node_, &text_); }
