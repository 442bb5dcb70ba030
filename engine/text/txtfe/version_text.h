#pragma once
// Helpers the paper parser uses when it writes a binary paper's head: a file's product version as
// a dotted text, and the lookup of a named node head in a node table.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace txtfe {

// The product version of the file (null: the running program) with every space removed and every
// comma turned into a full stop; empty when the file is missing or has no version. At most
// capacity - 1 characters are written, always followed by a zero. Returns out.
// A version text with every space removed and every comma turned into a full stop.
std::string dotted_version(const std::string& text);
char* product_version_dotted(char* out, std::size_t capacity, const char* path);
std::string product_version_text(const char* path);

// A node table: a count and the entries, each beginning with a pointer to its zero-terminated name.
template <class Entry>
struct node_table {
  std::uint32_t count;
  Entry* entries;
};

// The first entry whose name equals the given one byte for byte, or null.
template <class Entry>
Entry* get_node_head(const node_table<Entry>* table, const char* name) {
  if (table == nullptr || name == nullptr) return nullptr;
  for (std::uint32_t i = 0; i < table->count; ++i) {
    Entry* entry = &table->entries[i];
    if (entry->name != nullptr && std::strcmp(entry->name, name) == 0) return entry;
  }
  return nullptr;
}

}  // namespace txtfe
