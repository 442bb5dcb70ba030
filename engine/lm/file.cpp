/*
 * Opens, reads and closes text streams, and converts integers to and from big-endian byte order. A
 * File owns its stream and one growing line buffer: getline fills the buffer and counts lines, and
 * position uses that count in messages. Depending on abortOnError_, failures to open or close are
 * thrown as FileError or left for the caller to notice. The flags for the name "-" are shared by
 * the whole process.
 */
#include "engine/lm/file.h"

#include <unistd.h>

#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ngramkit {

namespace {

// Whether "-" was used for input or output, and whether the second use was reported.
bool inputUsed = false;
bool inputWarned = false;
bool outputUsed = false;
bool outputWarned = false;

constexpr std::uint32_t kInitialBuffer = 128;
// This is the largest doubling of the buffer whose length still fits the int that fgets takes.
constexpr std::uint32_t kLargestBuffer = 1u << 30;

bool isBlank(const char* line) {
  // The cast matters because isspace is undefined for negative char values.
  for (const char* p = line; *p; ++p)
    if (!std::isspace(static_cast<unsigned char>(*p))) return false;
  return true;
}

std::string systemErrorText(const char* name, int error) {
  std::string text = name && *name ? std::string(name) + ": " : std::string();
  return text + std::strerror(error);
}

}  // namespace

bool isStandardName(const char* name) { return name && std::strcmp(name, "-") == 0; }

std::FILE* openFile(const char* mode, const char* name) {
  if (!name || !mode) {
    errno = EINVAL;
    return nullptr;
  }
  if (!isStandardName(name)) return std::fopen(name, mode);
  int fd = 0;
  bool* used = nullptr;
  bool* warned = nullptr;
  const char* warning = nullptr;
  if (mode[0] == 'r') {
    fd = STDIN_FILENO;
    used = &inputUsed;
    warned = &inputWarned;
    warning = "warning: '-' used multiple times for input\n";
  } else if (mode[0] == 'w' || mode[0] == 'a') {
    fd = STDOUT_FILENO;
    used = &outputUsed;
    warned = &outputWarned;
    warning = "warning: '-' used multiple times for output\n";
  } else {
    errno = EINVAL;
    return nullptr;
  }
  if (!*used) {
    *used = true;
  } else if (!*warned) {
    *warned = true;
    std::cerr << warning;
  }
  // Duplicating the descriptor lets the caller fclose the result while the process's own standard
  // input or output stays open.
  const int copy = ::dup(fd);
  if (copy < 0) return nullptr;
  std::FILE* stream = ::fdopen(copy, mode);
  if (!stream) ::close(copy);
  return stream;
}

File::File(const char* name, const char* mode, int abortOnError) : abortOnError_(abortOnError) {
  if (name) {
    name_ = name;
    named_ = true;
  }
  allocateBuffer();
  stream_ = openFile(mode, name);
  if (!stream_ && abortOnError_ != 0) {
    // errno is saved first, as perror may change it. The buffer is freed by hand because a
    // destructor does not run when its constructor throws.
    const int error = errno;
    std::perror(name ? name : "");
    std::free(buffer_);
    buffer_ = nullptr;
    throw FileError(systemErrorText(name, error), abortOnError_);
  }
}

// Takes over the stream: the destructor closes it.
File::File(std::FILE* stream) : abortOnError_(1), stream_(stream) { allocateBuffer(); }

File::~File() {
  try {
    close();
  } catch (const FileError&) {
    // The system error text is printed; a destructor cannot throw.
  }
  std::free(buffer_);
}

void File::allocateBuffer() {
  buffer_ = static_cast<char*>(std::malloc(kInitialBuffer));
  if (!buffer_) throw std::bad_alloc();
  bufferLength_ = kInitialBuffer;
  buffer_[0] = '\0';
}

bool File::close() {
  if (!stream_) return true;
  // A write that failed at an earlier flush left only the stream's error indicator: the close
  // fails then too, as data was lost.
  const bool failedBefore = std::ferror(stream_) != 0;
  errno = 0;
  const bool closed = std::fclose(stream_) == 0;
  // Cleared before any throw, so that a second close, such as the destructor's, does not call
  // fclose again on the same stream.
  stream_ = nullptr;
  if (closed && !failedBefore) return true;
  if (abortOnError_ != 0) {
    // If only an earlier write failed, fclose leaves no useful errno, and EIO stands in.
    const int error = closed || errno == 0 ? EIO : errno;
    errno = error;
    std::perror(named_ ? name_.c_str() : "");
    throw FileError(systemErrorText(name(), error), 1);
  }
  return false;
}

// Returns the next line that is neither blank nor a skipped comment, or null at the end. The
// pointer refers to the shared buffer, so it holds only until the next call. A replayed line is
// not counted again.
char* File::getline() {
  if (replayLine_) {
    replayLine_ = false;
    return buffer_;
  }
  if (!stream_) return nullptr;
  for (;;) {
    // One physical line: a sentinel in the last byte shows whether fgets filled the buffer.
    std::uint32_t used = 0;
    bool any = false;
    for (;;) {
      buffer_[bufferLength_ - 1] = 'X';
      if (!std::fgets(buffer_ + used, static_cast<int>(bufferLength_ - used), stream_)) {
        if (!any) return nullptr;
        buffer_[used] = '\0';
        break;
      }
      any = true;
      // If the last byte is still the sentinel, the line ended early. If it became the terminator,
      // the buffer is full, and the line is complete only when a newline sits just before it.
      if (buffer_[bufferLength_ - 1] != '\0' || buffer_[bufferLength_ - 2] == '\n') break;
      if (bufferLength_ >= kLargestBuffer) throw std::length_error("File: line too long");
      char* grown = static_cast<char*>(std::realloc(buffer_, std::size_t{bufferLength_} * 2));
      if (!grown) throw std::bad_alloc();
      buffer_ = grown;
      // The next piece starts on the old terminator: index 127 when 128 bytes grow to 256.
      used = bufferLength_ - 1;
      bufferLength_ *= 2;
    }
    // Skipped lines count too, so reported numbers match the physical file.
    ++lineNumber;
    if (isBlank(buffer_)) continue;
    if (skipCommentLines && buffer_[0] == '#' && buffer_[1] == '#') continue;
    return buffer_;
  }
}

std::ostream& File::position(std::ostream& out) const {
  if (named_) out << name_ << ": ";
  return out << "line " << lineNumber << ": ";
}

std::ostream& File::offset() const {
  if (named_) std::cerr << name_ << ": ";
  return std::cerr << "offset " << (stream_ ? static_cast<long long>(::ftello(stream_)) : -1LL) << ": ";
}

bool isLittleEndian() { return std::endian::native == std::endian::little; }

void byteSwap(unsigned length, void* bytes) {
  // On a big-endian machine the bytes are already in file order; other lengths are left unchanged.
  if (!isLittleEndian() || (length != 2 && length != 4 && length != 8)) return;
  auto* b = static_cast<unsigned char*>(bytes);
  for (unsigned i = 0; i < length / 2; ++i) {
    const unsigned char t = b[i];
    b[i] = b[length - 1 - i];
    b[length - 1 - i] = t;
  }
}

unsigned writeBigEndian(std::FILE* stream, std::uint32_t value) {
  const unsigned char b[4] = {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
                              static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
  return std::fwrite(b, 1, 4, stream) == 4 ? 4 : 0;
}

// Writes the high half first. A result of 0 may still leave the first 4 bytes written.
unsigned writeBigEndian(std::FILE* stream, std::uint64_t value) {
  if (writeBigEndian(stream, static_cast<std::uint32_t>(value >> 32)) == 0) return 0;
  return writeBigEndian(stream, static_cast<std::uint32_t>(value)) == 0 ? 0 : 8;
}

// Reads no stream: it reinterprets in place the bytes already loaded into value. Bytes 00 00 01 02
// become 258 on either kind of machine.
unsigned readBigEndian(std::uint32_t& value) {
  unsigned char b[4];
  std::memcpy(b, &value, 4);
  value = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
  return 4;
}

unsigned readBigEndian(std::uint64_t& value) {
  unsigned char b[8];
  std::memcpy(b, &value, 8);
  std::uint64_t v = 0;
  for (unsigned char c : b) v = (v << 8) | c;
  value = v;
  return 8;
}

}  // namespace ngramkit
