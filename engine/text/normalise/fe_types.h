#pragma once
// Shared record types of the text normalisation front end: every object of the front end is a
// plain record whose first field points to a constant table of operations (slot 0 destroys it).
// Operations share one signature so that a forwarding object (the output gate) can pass any call
// on unchanged; the meaning of the argument words is given by each table.
#include <cstddef>
#include <cstdint>

struct tfe_env;
struct tfe_instance;

using fe_word = std::intptr_t;
using fe_op = fe_word (*)(tfe_env* env, void* self, fe_word a, fe_word b, fe_word c, fe_word d, fe_word e,
                         fe_word f);

// The common head of every front end object.
struct fe_object {
  const fe_op* ops;
};

// Calls slot `slot` of an object's operations table; an empty slot answers 0.
inline fe_word fe_call(tfe_env* env, void* object, int slot, fe_word a = 0, fe_word b = 0, fe_word c = 0,
                       fe_word d = 0, fe_word e = 0, fe_word f = 0) {
  auto* o = static_cast<fe_object*>(object);
  if (o == nullptr || o->ops == nullptr || o->ops[slot] == nullptr) return 0;
  return o->ops[slot](env, object, a, b, c, d, e, f);
}

// A 16-byte id in the layout of a GUID: uint32, uint16, uint16, 8 bytes (held in host order; the
// resource file stores the three numbers little-endian).
struct fe_id {
  std::uint32_t d1;
  std::uint16_t d2;
  std::uint16_t d3;
  std::uint8_t d4[8];
};

// True when the two ids are the same 16 bytes.
bool id_equal(const fe_id* a, const fe_id* b);
// Reads an id from its printed form "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" (braces optional);
// false when the text is not such a form.
bool id_parse(const char* text, std::size_t length, fe_id* out);
