#pragma once
// The front end's XML result: the unit callback collects unit events into level records, which
// are written as nested "snode" elements of levels 5 (sentence) down to 0 (one unit):
//   <?xml version="1.0"?>
//    <smeta outmod="PseudoEnd" env="65536">
//     <stree>
//      … node lines, 8 - level spaces before each, py on levels 0 and 1, levelscore on 1 and 3 …
//     </stree>
//     <sinst vidlang="1">
//     </sinst>
//    </smeta>
// Unit texts and pinyin are written with &, <, > and " escaped. The buffers are process-wide,
// made by fe_xml_open and released by fe_xml_close.
#include <cstdint>

inline constexpr int fe_unit_max = 128;
inline constexpr int fe_level_max = 4096;
inline constexpr int fe_record_max = 8192;
inline constexpr std::uint32_t fe_document_max = 33554432;
inline constexpr int fe_input_max = 4096;

bool fe_xml_open();
void fe_xml_close();
// Empties the records, accumulators and the document for a new text.
void fe_xml_reset();

int fe_on_unit(void* user, std::uint16_t type, const char* text, int text_length, const char* pinyin,
               int pinyin_length);
void fe_store_level(int level);
void fe_xml_begin();
void fe_xml_end();
void fe_xml_open_node(int record);
void fe_xml_close_node(int level);
void fe_xml_write_levels(int level, int first, int last);

// The document so far (zero-terminated), or null once a limit was passed.
const char* fe_xml_document();
// Number of level records stored.
int fe_xml_record_count();
