#pragma once
// Named values on evaluation-tree nodes that the element wrappers read and write: the score
// record "score_struct", 32-bit floats and integers, and parameter sets. Values are pooled copies
// from the element heap (the given heap, else the node's "heap_mgr").
//
// Getters: 0 "OK"; 0x807 "找不到数据" (2055) when the node has no such value (out untouched);
// 6 "无效参数" without node, name or out. Stores: 0 "OK"; 6 "无效参数" without node, name or heap;
// 0x208 "内存不足" when a pool has no room.
#include <cstdint>

#include "engine/data/pools/heap_mgr.h"

class eva_data_mgr_i;
class param_set;

// The score record of fifteen 32-bit words; words 0 (total), 4 (fluency), 7 (integrity) and 8
// (accuracy) are the scores the engine data model moves; the others stay 0.
struct tagPXEScoreResult {
  float words[15] = {};
};
static_assert(sizeof(tagPXEScoreResult) == 60, "the score record is 60 bytes");

constexpr int k_score_total = 0, k_score_fluency = 4, k_score_integrity = 7, k_score_accuracy = 8;
constexpr const char* k_score_attr = "score_struct";

int get_score_result(const char* name, DOMElement* node, eva_data_mgr_i* dm, tagPXEScoreResult* out);
int put_score_result(heap_mgr* heap, DOMElement* node, const char* name, const tagPXEScoreResult& words,
                     std::int32_t flags);

// A stored 32-bit float (an integer value is converted).
int get_private_attr_float(const char* name, DOMElement* node, eva_data_mgr_i* dm, float* out);
// A stored 32-bit integer (a float value is truncated).
int get_private_attr_int(eva_data_mgr_i* dm, DOMElement* node, const char* name, std::int32_t* out, bool notify);
int put_heap_float(heap_mgr* heap, DOMElement* node, const char* name, float value, std::int32_t flags);

// A copy of the parameter set stored under name.
int get_param_set(DOMElement* node, const char* name, param_set* set, heap_mgr* heap);
int put_param_set(const char* name, heap_mgr* heap, std::int32_t flags, const param_set& set, DOMElement* node);
