#pragma once
// The byte level of the toolkit's binary count and model files. BinaryReader reads from a File's
// stream the variable-length counts of counts.h, big-endian floats and doubles and host-order
// words, keeping the byte offset itself; it knows the stream's size, so every length, offset and
// number of entries a file gives is checked against the bytes there are before it is used (a
// damaged file ends a read, it never makes one run past the data or allocate for it).
// BinaryWriter is the writing side with the same encodings.
#include <cstdint>
#include <cstdio>
#include <functional>

#include "engine/lm/array.h"
#include "engine/lm/file.h"
#include "engine/lm/vocab.h"

namespace ngramkit {

class BinaryReader {
 public:
  // Starts at the stream's current offset. False, with the offset prefix and the system error text
  // on the standard error stream, when the stream cannot tell its offset or size (a pipe).
  bool open(File& file);

  std::uint64_t offset() const { return offset_; }
  std::uint64_t size() const { return size_; }
  // Bytes from the current offset to the end of the stream.
  std::uint64_t remaining() const { return size_ - offset_; }

  // One variable-length count; width (optional) receives its bytes. False at the end of the data
  // or for a truncated count (that one with its message, counts.h).
  bool count(std::uint64_t& value, unsigned* width = nullptr);
  bool bigEndian(float& value);
  bool bigEndian(double& value);
  // n bytes as they are (the host-order files).
  bool bytes(void* out, std::size_t n);
  // Moves to an offset inside the data; false (with the system error text) when the seek fails.
  bool seek(std::uint64_t to);

 private:
  File* file_ = nullptr;
  std::uint64_t offset_ = 0;
  std::uint64_t size_ = 0;
};

// The stream's current offset as the writers use it; -1 (with the offset prefix and the system
// error text) when the stream cannot tell it.
std::int64_t streamOffset(File& file);
// Seeks the stream to an offset; false with the same message.
bool seekStream(File& file, std::int64_t to);
// Big-endian IEEE numbers: 4 and 8 bytes, false when the write fails.
bool writeFloatBigEndian(std::FILE* stream, float value);
bool writeDoubleBigEndian(std::FILE* stream, double value);

// The head of a binary count or single-file model: the magic line, "maxorder N" and the
// vocabulary's index map; false when the stream cannot tell its offset after it.
bool writeBinaryHead(File& file, const char* magic, unsigned order, const Vocab& vocab);
// Reads that head: the magic line ("bad binary format" otherwise), the order ("could not read
// ngram order"), the index map into map (file words the vocabulary lacks map to NoIndex with
// limitVocab, else they join it), then opens the reader at the data.
bool readBinaryHead(File& file, const char* magic, Vocab& vocab, bool limitVocab, unsigned& order,
                    Array<WordIndex>& map, BinaryReader& in);

// Writes a node that begins with its own byte length as a variable-length count of at least
// width bytes: a placeholder of that width, then writeBody, then the length over the
// placeholder. A length that needs more bytes is reported ("increasing offset bytes from W to U
// (order O, level L)") and the node written again with the wider field. False when a write or
// seek fails.
bool writeSizedNode(File& file, unsigned width, unsigned order, unsigned level, const std::function<bool()>& writeBody);

// Reads a binary file from its first byte, whose first line the caller has already read: a
// named file is opened again for binary reading, a stream without a name ("-", a wrapped one) is
// read on with that line given back; either way the file goes on after the binary part. False
// when the file cannot be opened again (the system error text printed).
bool readFromFirstByte(File& file, const std::function<bool(File&)>& read);

}  // namespace ngramkit
