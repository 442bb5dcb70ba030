#include "engine/text/normalise/fe_xml.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/text/normalise/output.h"

namespace {

struct level_record {
  std::int32_t level;
  char text[fe_level_max];
};

struct accumulator {
  char text[fe_level_max];
  int length;
};

struct xml_state {
  char unit_text[fe_unit_max];
  char unit_pinyin[fe_unit_max];
  accumulator texts[6];
  accumulator pinyins[2];
  int record_count;
  std::uint32_t position;
  bool overflow;
};

xml_state* state = nullptr;
level_record* records = nullptr;
char* pinyins = nullptr;  // fe_record_max x fe_level_max, parallel to the records
char* document = nullptr;

bool append(accumulator& acc, const char* bytes, int length) {
  if (acc.length + length >= fe_level_max) return false;
  std::memcpy(acc.text + acc.length, bytes, static_cast<std::size_t>(length));
  acc.length += length;
  acc.text[acc.length] = '\0';
  return true;
}

void write_raw(const char* bytes, std::size_t length) {
  if (state->overflow) return;
  if (state->position + length >= fe_document_max) {
    state->overflow = true;
    return;
  }
  std::memcpy(document + state->position, bytes, length);
  state->position += static_cast<std::uint32_t>(length);
  document[state->position] = '\0';
}

void write_text(const char* text) { write_raw(text, std::strlen(text)); }

void write_escaped(const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    switch (*p) {
      case '&': write_raw("&amp;", 5); break;
      case '<': write_raw("&lt;", 4); break;
      case '>': write_raw("&gt;", 4); break;
      case '"': write_raw("&quot;", 6); break;
      default: write_raw(p, 1); break;
    }
  }
}

void write_indent(int level) {
  static const char spaces[] = "        ";
  write_raw(spaces, static_cast<std::size_t>(8 - level));
}

}  // namespace

bool fe_xml_open() {
  fe_xml_close();
  state = static_cast<xml_state*>(std::calloc(1, sizeof(xml_state)));
  records = static_cast<level_record*>(std::calloc(fe_record_max, sizeof(level_record)));
  pinyins = static_cast<char*>(std::calloc(fe_record_max, fe_level_max));
  document = static_cast<char*>(std::calloc(fe_document_max, 1));
  if (state == nullptr || records == nullptr || pinyins == nullptr || document == nullptr) {
    fe_xml_close();
    return false;
  }
  return true;
}

void fe_xml_close() {
  std::free(document);
  std::free(pinyins);
  std::free(records);
  std::free(state);
  document = nullptr;
  pinyins = nullptr;
  records = nullptr;
  state = nullptr;
}

void fe_xml_reset() {
  if (state == nullptr) return;
  std::memset(state, 0, sizeof(xml_state));
  document[0] = '\0';
}

int fe_on_unit(void*, std::uint16_t type, const char* text, int text_length, const char* pinyin, int pinyin_length) {
  if (state == nullptr || state->overflow) return 0;
  switch (type) {
    case fe_unit_text: {
      if (text_length < 0 || pinyin_length < 0 || text_length >= fe_unit_max || pinyin_length >= fe_unit_max ||
          (text_length > 0 && text == nullptr) || (pinyin_length > 0 && pinyin == nullptr)) {
        state->overflow = true;
        return 0;
      }
      std::memcpy(state->unit_text, text, static_cast<std::size_t>(text_length));
      std::memcpy(state->unit_pinyin, pinyin, static_cast<std::size_t>(pinyin_length));
      bool ok = true;
      for (auto& acc : state->texts) ok = ok && append(acc, state->unit_text, text_length);
      for (auto& acc : state->pinyins) ok = ok && append(acc, state->unit_pinyin, pinyin_length);
      if (!ok) {
        state->overflow = true;
        return 0;
      }
      std::memset(state->unit_text, 0, sizeof state->unit_text);
      std::memset(state->unit_pinyin, 0, sizeof state->unit_pinyin);
      fe_store_level(0);
      break;
    }
    case fe_event_level1:
      fe_store_level(1);
      break;
    case fe_event_level3:
      for (int l = 1; l <= 3; ++l) fe_store_level(l);
      break;
    case fe_event_level5:
      for (int l = 1; l <= 5; ++l) fe_store_level(l);
      break;
    default:
      break;
  }
  return 0;
}

void fe_store_level(int level) {
  if (state == nullptr || state->overflow || level < 0 || level > 5) return;
  if (state->record_count >= fe_record_max) {
    state->overflow = true;
    return;
  }
  level_record& rec = records[state->record_count];
  rec.level = level;
  accumulator& acc = state->texts[level];
  std::memcpy(rec.text, acc.text, static_cast<std::size_t>(acc.length));
  rec.text[acc.length] = '\0';
  acc.length = 0;
  acc.text[0] = '\0';
  if (level <= 1) {
    accumulator& py = state->pinyins[level];
    char* out = pinyins + static_cast<std::size_t>(state->record_count) * fe_level_max;
    std::memcpy(out, py.text, static_cast<std::size_t>(py.length));
    out[py.length] = '\0';
    py.length = 0;
    py.text[0] = '\0';
  }
  ++state->record_count;
}

void fe_xml_begin() {
  if (state == nullptr) return;
  write_text("<?xml version=\"1.0\"?>\n");
  write_text(" <smeta outmod=\"PseudoEnd\" env=\"65536\">\n");
  write_text("  <stree>\n");
}

void fe_xml_end() {
  if (state == nullptr) return;
  write_text("  </stree>\n");
  write_text("  <sinst vidlang=\"1\">\n");
  write_text("  </sinst>\n");
  write_text(" </smeta>\n");
}

void fe_xml_open_node(int record) {
  if (state == nullptr || record < 0 || record >= state->record_count) return;
  const level_record& rec = records[record];
  write_indent(rec.level);
  char head[32];
  std::snprintf(head, sizeof head, "<snode level=\"%d\"", rec.level);
  write_text(head);
  if (rec.level <= 1) {
    write_text("  py=\"");
    write_escaped(pinyins + static_cast<std::size_t>(record) * fe_level_max);
    write_text("\"");
  }
  if (rec.level == 1 || rec.level == 3) write_text("  levelscore=\"1.0000\"");
  write_text(">");
  write_escaped(rec.text);
  write_text("\n");
}

void fe_xml_close_node(int level) {
  if (state == nullptr) return;
  write_indent(level);
  write_text("</snode>\n");
}

void fe_xml_write_levels(int level, int first, int last) {
  if (state == nullptr || level < 0) return;
  int next = first;
  for (;;) {
    int i = next;
    while (i <= last && records[i].level != level) ++i;
    if (i > last) return;
    fe_xml_open_node(i);
    if (level > 0) fe_xml_write_levels(level - 1, next, i);
    fe_xml_close_node(level);
    next = i + 1;
    if (next >= last) return;
  }
}

const char* fe_xml_document() {
  if (state == nullptr || state->overflow) return nullptr;
  return document;
}

int fe_xml_record_count() { return state == nullptr ? 0 : state->record_count; }
