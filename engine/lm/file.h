#pragma once
// File: the toolkit's line reader and writer over a C stream, with a name for messages, a line
// counter, a line buffer that grows to any line length, and "-" standing for the standard input
// or output. Beside it the big-endian helpers of the binary formats.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>

namespace ngramkit {

// Where a file opened (or wrapped) with a non-zero abortOnError cannot be opened or closed: the
// system error text has been printed; status is the exit status a program reports for it.
class FileError : public std::runtime_error {
 public:
  FileError(const std::string& what, int status) : std::runtime_error(what), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

// Whether name is exactly "-".
bool isStandardName(const char* name);
// Opens a file by name with the C mode, or "-": a duplicate of the standard input (mode "r...")
// or output (mode "w..." or "a...") handle, so closing it never closes the process's own
// stream. A second use of "-" for input, or for output, warns once per process. Null on failure.
std::FILE* openFile(const char* mode, const char* name);

class File {
 public:
  // Opens name with the C mode. When that fails and abortOnError is not 0, prints the system
  // error text for the name and throws FileError with abortOnError as the status; otherwise the
  // file has no stream (error() is true, getline() gives null).
  File(const char* name, const char* mode, int abortOnError = 1);
  // Wraps an open stream, unnamed, with abortOnError set; the file closes it.
  explicit File(std::FILE* stream);
  // Closes the stream when still open (with abortOnError a failure is printed, never thrown).
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // The next line (line feed kept) in the file's buffer, valid until the next call, or null at
  // the end. Lines of white space only, and with skipCommentLines lines beginning with "##", are
  // skipped but counted in lineNumber.
  char* getline();
  // Makes the next getline() return the current line again.
  void pushBackLine() { replayLine_ = true; }

  // Writes "name: " (when named) and "line N: " to out; returns out.
  std::ostream& position(std::ostream& out = std::cerr) const;
  // Writes "name: " (when named) and "offset N: " (the stream's byte offset) to the standard
  // error stream; returns it.
  std::ostream& offset() const;

  // True without a stream or when the stream's error indicator is set.
  bool error() const { return !stream_ || std::ferror(stream_); }
  std::FILE* stream() const { return stream_; }
  // The name given at opening, or null.
  const char* name() const { return named_ ? name_.c_str() : nullptr; }
  // Closes the stream if open; false when closing failed or an earlier write had failed (the
  // stream's error indicator). With abortOnError a failure prints the system error text and throws
  // FileError with status 1.
  bool close();

  // Lines read so far, skipped ones included.
  std::uint32_t lineNumber = 0;
  bool skipCommentLines = true;

 private:
  void allocateBuffer();

  std::string name_;
  bool named_ = false;
  int abortOnError_ = 1;
  std::FILE* stream_ = nullptr;
  char* buffer_ = nullptr;
  std::uint32_t bufferLength_ = 0;
  bool replayLine_ = false;
};

// Binary numbers in files are big-endian; these helpers convert by explicit shifts.
bool isLittleEndian();
// Reverses a 2, 4 or 8-byte value in place on a little-endian host; nothing on a big-endian one.
void byteSwap(unsigned length, void* bytes);
// Writes the value big-endian: 4 (or 8), or 0 when the write fails.
unsigned writeBigEndian(std::FILE* stream, std::uint32_t value);
unsigned writeBigEndian(std::FILE* stream, std::uint64_t value);
// Turns a value whose bytes were read from a file (big-endian) into host order in place: 4 or 8.
unsigned readBigEndian(std::uint32_t& value);
unsigned readBigEndian(std::uint64_t& value);

}  // namespace ngramkit
