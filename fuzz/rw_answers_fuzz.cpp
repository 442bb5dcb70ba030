// The read-write page's answers text (PCreg): read into boxes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "client/practice/Write/write_answers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteAnswers::Parse(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
