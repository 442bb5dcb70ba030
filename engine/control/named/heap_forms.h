#pragma once
// Private attributes on data-tree nodes in the forms the engine's text modules use: copies of
// texts, 32-bit values and bools with the caller's flags, pointer records, and the reads of
// values, pointers and texts. Values come from the heap given, else the node's "heap_mgr".
// Codes: 0; 6 "无效参数" for a missing node or name or no heap; 0x208 when a pool cannot grow;
// reads 0x807 "找不到数据" (2055) when the node has no such attribute.
#include <cstdint>
#include <string>

#include "engine/data/pools/heap_mgr.h"

int put_heap_string(heap_mgr* heap, const char* text, DOMElement* node, const char* name, std::int32_t flags);
int put_heap_value(heap_mgr* heap, const char* name, DOMElement* node, std::int32_t value, std::int32_t flags);
int put_heap_value(heap_mgr* heap, const char* name, DOMElement* node, std::uint32_t value, std::int32_t flags);
int put_heap_bool(heap_mgr* heap, const char* name, DOMElement* node, bool value);
// The caller's pointer under "ATTR_BIN_PAPER_DATA" (not copied).
int put_bin_paper_data(heap_mgr* heap, DOMElement* node, const void* data);
// The caller's record as the node's content (slot), replacing an earlier pointer unread.
int set_node_error_info(heap_mgr* heap, DOMElement* node, const char* slot, void* record);
int get_heap_value(const char* name, DOMElement* node, std::int32_t* out);
int get_attr_pointer(const char* name, DOMElement* node, void** out);
// The text stored under name without its terminator.
int read_node_text(const char* name, std::string* out, DOMElement* node);
