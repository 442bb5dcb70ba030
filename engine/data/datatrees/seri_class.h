#pragma once
// Base of every engine object that can be sized, written into a flat byte block and read back
// from one: the data trees and the serialisable arrays. Every operation returns an engine code
// (0 "OK" on success). The layouts of the blocks are shared between libraries bit for bit.
#include <cstdint>

#include "engine/framework/if_base.h"

class seri_class : public sr::if_base {
 public:
  ~seri_class() override = default;                                           // 0
  // The exact number of bytes serialize writes.
  virtual int get_serialize_size(std::int32_t* size) = 0;                     // 1
  // Writes the block into buffer; *length: the buffer's size in, the bytes written out.
  virtual int serialize(char* buffer, std::int32_t* length) = 0;              // 2
  // Reads a block of length bytes.
  virtual int unserialize(const char* buffer, std::int32_t length) = 0;       // 3
};
