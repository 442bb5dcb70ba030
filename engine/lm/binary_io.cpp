/*
 * Reads and writes the pieces that binary count and model files are made of: the head, sized nodes
 * and big-endian numbers. A reader is opened on a stream once the text head has been consumed, and
 * from then on its own offset has to move in step with the stream, so the data must be read
 * through it alone. Writers work on the stream directly and go back over a node's length field,
 * which is why they need a stream that can seek.
 */
#include "engine/lm/binary_io.h"

#include <sys/types.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "engine/lm/counts.h"

namespace ngramkit {

namespace {

void systemError(File& file) {
  // Saved first, since the calls that print the prefix may change errno.
  const int error = errno;
  file.offset() << std::strerror(error) << "\n";
}

}  // namespace

bool BinaryReader::open(File& file) {
  file_ = &file;
  std::FILE* stream = file.stream();
  const off_t here = stream ? ::ftello(stream) : -1;
  if (here < 0 || ::fseeko(stream, 0, SEEK_END) != 0) {
    if (stream) systemError(file);
    return false;
  }
  // The size is found by going to the end and coming back, so the stream is left where it was and
  // offsets count from the start of the file, not from the data.
  const off_t end = ::ftello(stream);
  if (end < here || ::fseeko(stream, here, SEEK_SET) != 0) {
    systemError(file);
    return false;
  }
  offset_ = static_cast<std::uint64_t>(here);
  size_ = static_cast<std::uint64_t>(end);
  return true;
}

bool BinaryReader::count(std::uint64_t& value, unsigned* width) {
  // Fewer than two bytes left counts as the end of the data and the stream is not touched.
  if (remaining() < 2) return false;
  const unsigned n = readBinaryCount(file_->stream(), value);
  if (n == 0) return false;
  offset_ += n;
  if (width) *width = n;
  return true;
}

bool BinaryReader::bytes(void* out, std::size_t n) {
  // The size test comes first, so a request larger than the rest of the file reads nothing. After
  // a failed read the offset stays at its old value.
  if (remaining() < n || fread_unlocked(out, 1, n, file_->stream()) != n) return false;
  offset_ += n;
  return true;
}

bool BinaryReader::bigEndian(float& value) {
  std::uint32_t bits = 0;
  if (!bytes(&bits, 4)) return false;
  readBigEndian(bits);
  // The bits are put in order as an integer and then copied, because a float cannot be
  // byte-swapped by arithmetic.
  std::memcpy(&value, &bits, 4);
  return true;
}

bool BinaryReader::bigEndian(double& value) {
  std::uint64_t bits = 0;
  if (!bytes(&bits, 8)) return false;
  readBigEndian(bits);
  std::memcpy(&value, &bits, 8);
  return true;
}

bool BinaryReader::seek(std::uint64_t to) {
  // The end itself is allowed: skipping the last node lands there.
  if (to > size_) return false;
  if (::fseeko(file_->stream(), static_cast<off_t>(to), SEEK_SET) != 0) {
    systemError(*file_);
    return false;
  }
  offset_ = to;
  return true;
}

std::int64_t streamOffset(File& file) {
  const off_t here = file.stream() ? ::ftello(file.stream()) : -1;
  if (here < 0) {
    if (file.stream()) systemError(file);
    return -1;
  }
  return here;
}

bool seekStream(File& file, std::int64_t to) {
  if (::fseeko(file.stream(), static_cast<off_t>(to), SEEK_SET) != 0) {
    systemError(file);
    return false;
  }
  return true;
}

bool writeBinaryHead(File& file, const char* magic, unsigned order, const Vocab& vocab) {
  if (!file.stream()) return false;
  std::fputs(magic, file.stream());
  std::fprintf(file.stream(), "maxorder %u\n", order);
  vocab.writeIndexMapFile(file);
  return streamOffset(file) >= 0;
}

bool readBinaryHead(File& file, const char* magic, Vocab& vocab, bool limitVocab, unsigned& order,
                    Array<WordIndex>& map, BinaryReader& in) {
  const char* line = file.getline();
  if (!line || std::strcmp(line, magic) != 0) {
    file.position(std::cerr) << "bad binary format\n";
    return false;
  }
  line = file.getline();
  if (!line || std::sscanf(line, "maxorder %u", &order) != 1) {
    file.position(std::cerr) << "could not read ngram order\n";
    return false;
  }
  // The reader is opened last because it takes the stream's position after the index map as the
  // start of the data.
  return vocab.readIndexMapFile(file, map, limitVocab) && in.open(file);
}

bool writeSizedNode(File& file, unsigned width, unsigned order, unsigned level, const std::function<bool()>& writeBody) {
  // One pass per field width. writeBody can run more than once, so it must produce the whole body
  // afresh on each call.
  std::FILE* out = file.stream();
  for (;;) {
    const std::int64_t start = streamOffset(file);
    if (start < 0 || writeBinaryCount(out, 0, width) == 0 || !writeBody()) return false;
    const std::int64_t end = streamOffset(file);
    if (end < 0 || !seekStream(file, start)) return false;
    // The length includes the field itself: a 2-byte field and a 10-byte body give 12. If the
    // count takes more than width bytes it has run over the start of the body, so the node is
    // written again from start.
    const unsigned used = writeBinaryCount(out, static_cast<std::uint64_t>(end - start), width);
    if (used == 0) return false;
    if (used <= width) return seekStream(file, end);
    file.offset() << "increasing offset bytes from " << width << " to " << used << " (order " << order << ","
                  << " level " << level << ")\n";
    if (!seekStream(file, start)) return false;
    width = used;
  }
}

bool readFromFirstByte(File& file, const std::function<bool(File&)>& read) {
  const char* name = file.name();
  if (!name || isStandardName(name)) {
    file.pushBackLine();
    return read(file);
  }
  try {
    File binary(name, "rb");
    // The callback gets the second File, with its own position; the caller's file is moved past
    // the binary part only when the read succeeded.
    const bool ok = read(binary);
    // What follows the binary part (a skip model's probabilities) is read on from the file.
    const off_t end = ok ? ::ftello(binary.stream()) : -1;
    if (end >= 0) ::fseeko(file.stream(), end, SEEK_SET);
    return binary.close() && ok;
  } catch (const FileError&) {
    return false;
  }
}

bool writeFloatBigEndian(std::FILE* stream, float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  return writeBigEndian(stream, bits) == 4;
}

bool writeDoubleBigEndian(std::FILE* stream, double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, 8);
  return writeBigEndian(stream, bits) == 8;
}

}  // namespace ngramkit
