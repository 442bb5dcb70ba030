/*
 * Checks the small building blocks under the count files: debug levels, text totals, log
 * probabilities, the line reader and the big-endian number encodings. Most tests feed literal
 * bytes through a temporary stream and compare results, positions and messages with values written
 * out in full. Standard error is captured right around the call that should print, and a capture
 * has to be fetched before the next one starts. Two kinds of state belong to the whole process:
 * toolkitState(), which the debug test resets before and after changing it, and the flags for the
 * name "-", which are exercised in a forked child.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/lm/counts.h"
#include "engine/lm/debug.h"
#include "engine/lm/file.h"
#include "engine/lm/prob.h"
#include "engine/lm/text_stats.h"

namespace ngramkit {
namespace {

// A stream over bytes, rewound for reading.
std::FILE* streamOf(const std::string& bytes) {
  // The stream belongs to the caller, which hands it to a File or closes it with fclose. The
  // temporary file disappears when it is closed.
  std::FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

// The rewind is also what allows reading after writing on the same stream. The position is left at
// the end, so callers that go on using the stream rewind it again.
std::string bytesOf(std::FILE* f) {
  std::rewind(f);
  std::string s;
  // The character is kept as an int, so that a 0xFF byte (255) is not taken for EOF.
  for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) s += static_cast<char>(c);
  return s;
}

class TempFile {
 public:
  explicit TempFile(const std::string& bytes) {
    // This has to be a writable array, because mkstemp replaces the X characters with the name it
    // chose.
    char pattern[] = "/tmp/vek-lm-file-XXXXXX";
    const int fd = ::mkstemp(pattern);
    ::close(fd);
    path_ = pattern;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes it.
    // The bytes are therefore in the file before the constructor returns.
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

TEST(ToolkitDebug, NewObjectIsQuietOnStandardError) {
  // The state is shared by the whole process, so a level left by another test would change the
  // answers below.
  toolkitState().reset();
  Debug d;
  EXPECT_EQ(d.debugLevel(), 0u);
  EXPECT_FALSE(d.traceOn(1));
  EXPECT_TRUE(d.traceOn(0));
  EXPECT_EQ(&d.debugStream(), &std::cerr);
  EXPECT_FALSE(d.debugOn(1));
  toolkitState().debugLevel = 1;  // the process-wide level opens every object's output
  EXPECT_TRUE(d.debugOn(1));
  // traceOn goes by the object's own level, still 0 here, while debugOn also accepts the
  // process-wide level.
  EXPECT_FALSE(d.traceOn(1));
  // Silencing wins over the process-wide level, which is still 1 at this point.
  d.silence(true);
  EXPECT_FALSE(d.debugOn(1));
  toolkitState().reset();
  d.silence(false);
  d.setDebugLevel(2);
  EXPECT_TRUE(d.debugOn(2));
  std::ostringstream out;
  d.setDebugStream(out);
  EXPECT_EQ(&d.debugStream(), &out);
}

TEST(ToolkitTextStats, Print) {
  // The fields are the log probability sum, zero probabilities, sentences, words and OOVs. ppl
  // divides by words - OOVs - zeroprobs + sentences, ppl1 leaves out the sentences. In the second
  // case that is 10^(3/3) = 10 and 10^(3/2) = 31.6228. In the last, ppl is 10^(2/1) = 100, while
  // ppl1 would divide by 1 - 1 = 0 and is printed as undefined.
  const struct {
    TextStats stats;
    const char* text;
  } cases[] = {
      {{}, "0 sentences, 0 words, 0 OOVs\n"},
      {{-3.0f, 0, 1, 2, 0}, "1 sentences, 2 words, 0 OOVs\n0 zeroprobs, logprob= -3 ppl= 10 ppl1= 31.6228\n"},
      // Everything scored was unknown or impossible: no perplexity.
      {{0.0f, 1, 0, 2, 1}, "0 sentences, 2 words, 1 OOVs\n1 zeroprobs, logprob= 0 ppl= undefined ppl1= undefined\n"},
      {{-2.0f, 0, 1, 1, 1}, "1 sentences, 1 words, 1 OOVs\n0 zeroprobs, logprob= -2 ppl= 100 ppl1= undefined\n"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    c.stats.print(out);
    EXPECT_EQ(out.str(), c.text);
  }
  TextStats sum{-1.0f, 1, 2, 3, 4};
  sum += TextStats{-2.0f, 1, 1, 1, 1};
  EXPECT_EQ(sum.logProbSum, -3.0f);
  EXPECT_EQ(sum.oovTotal, 5u);
  sum.reset();
  EXPECT_EQ(sum.wordTotal, 0u);
}

TEST(ToolkitProb, ConversionsAndParsing) {
  EXPECT_EQ(log10ProbToProb(kLog10ProbZero), 0.0);
  EXPECT_EQ(probToLog10Prob(0.0), kLog10ProbZero);
  EXPECT_EQ(probToLog10Prob(1.0), kLog10ProbOne);
  EXPECT_DOUBLE_EQ(log10ProbToProb(-2.0f), 0.01);
  // Mixing is done on plain probabilities: 0.5 * 0.1 + 0.5 * 0 = 0.05. Two equal values give the
  // same value back for any weight, as the next line shows with 0.3.
  EXPECT_FLOAT_EQ(mixLog10Probs(-1.0f, kLog10ProbZero, 0.5), probToLog10Prob(0.05));
  EXPECT_FLOAT_EQ(mixLog10Probs(-1.0f, -1.0f, 0.3), -1.0f);

  const float inf = std::numeric_limits<float>::infinity();
  // An empty text and a lone minus are accepted as zero, but a minus followed by a letter that
  // starts no number is refused.
  const struct {
    const char* text;
    bool ok;
    float value;
  } cases[] = {
      {"-9.5", true, -9.5f},          {"+2.25", true, 2.25f},         {"12345678", true, 12345678.0f},
      {"-0.0001", true, -0.0001f},    {"", true, 0.0f},               {"-", true, 0.0f},
      {"-Inf", true, -inf},           {"-infinity", true, -inf},      {"inf", true, inf},
      {"1e-5", true, 1e-5f},          {"-1.23456789", true, -1.23456789f},  // 9 digits: through %f
      {"123456789", true, 123456789.0f}, {"abc", false, 0.0f},         {"-x", false, 0.0f},
  };
  for (const auto& c : cases) {
    // The start value 42 is in none of the cases, so a parse that returns true without storing a
    // result is noticed.
    float out = 42.0f;
    EXPECT_EQ(parseLog10Prob(c.text, out), c.ok) << c.text;
    if (c.ok) {
      EXPECT_FLOAT_EQ(out, c.value) << c.text;
    }
  }
}

TEST(ToolkitFile, LinesOfAnyLengthComeBackWhole) {
  // 127 bytes and a line feed fill the first buffer exactly.
  for (std::size_t n : {1u, 126u, 127u, 128u, 129u, 255u, 256u, 1u << 20}) {
    std::string line(n, 'a');
    // A different last letter shows that the end of the line arrived, not just the right number of
    // equal letters.
    line[n - 1] = 'z';
    File file(streamOf(line + "\nnext\n"));
    const char* got = file.getline();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::string(got), line + "\n") << n;
    EXPECT_STREQ(file.getline(), "next\n");
    EXPECT_EQ(file.getline(), nullptr);
    // The call that meets the end of the file does not count as a line.
    EXPECT_EQ(file.lineNumber, 2u);
  }
  // A last line without a line feed, of either length.
  for (std::size_t n : {5u, 127u, 300u}) {
    // With 127 bytes and no line feed the text and its terminating zero fill 128 bytes, so the end
    // of the file falls right at the buffer's edge.
    const std::string line(n, 'b');
    File file(streamOf("first\n" + line));
    EXPECT_STREQ(file.getline(), "first\n");
    EXPECT_EQ(std::string(file.getline()), line) << n;
    EXPECT_EQ(file.getline(), nullptr);
  }
}

TEST(ToolkitFile, BlankAndCommentLinesAreSkippedButCounted) {
  TempFile temp("## header\n\n  \t\r\nword\n##x\n#single\n");
  File file(temp.path(), "r", 0);
  EXPECT_STREQ(file.getline(), "word\n");
  std::ostringstream where;
  file.position(where) << "here";
  EXPECT_EQ(where.str(), std::string(temp.path()) + ": line 4: here");
  // A line pushed back is returned again without being counted twice, which the line number 6
  // further down confirms.
  file.pushBackLine();
  EXPECT_STREQ(file.getline(), "word\n");
  EXPECT_STREQ(file.getline(), "#single\n");
  EXPECT_EQ(file.lineNumber, 6u);
  EXPECT_EQ(file.getline(), nullptr);

  // The binary position prefix: the byte offset reached, on the standard error stream.
  File binary(temp.path(), "r", 0);
  binary.getline();
  testing::internal::CaptureStderr();
  binary.offset() << "bad count\n";
  // The offset covers all bytes consumed, skipped lines included: 10 + 1 + 5 + 5 = 21.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(temp.path()) + ": offset 21: bad count\n");

  File keep(streamOf("##kept\n"));
  keep.skipCommentLines = false;
  EXPECT_STREQ(keep.getline(), "##kept\n");
  std::ostringstream unnamed;
  keep.position(unnamed);
  EXPECT_EQ(unnamed.str(), "line 1: ");
  EXPECT_EQ(keep.name(), nullptr);
}

TEST(ToolkitFile, OpenAndCloseFailures) {
  // Without abortOnError the caller sees a file without a stream.
  File missing("/nonexistent/vek-lm/none", "r", 0);
  EXPECT_TRUE(missing.error());
  EXPECT_EQ(missing.getline(), nullptr);
  // Without a stream there is nothing to flush or close, so the close succeeds.
  EXPECT_TRUE(missing.close());

  // With it: the system error text, then FileError carrying the status (never the process's end).
  testing::internal::CaptureStderr();
  try {
    File failing("/nonexistent/vek-lm/none", "r", 3);
    ADD_FAILURE() << "opened";
  } catch (const FileError& e) {
    EXPECT_EQ(e.status(), 3);
    EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "/nonexistent/vek-lm/none: No such file or directory\n");

  // A close that cannot flush what was written fails; with abortOnError it throws status 1.
  testing::internal::CaptureStderr();
  // On Linux a write to /dev/full fails for lack of space. The text first stays in the stream's
  // buffer, so opening and writing succeed and the error appears at the flush during close.
  File full("/dev/full", "w", 1);
  std::fputs("lost", full.stream());
  // The inner handler checks the status and throws again, since EXPECT_THROW looks at the type
  // alone.
  EXPECT_THROW(
      {
        try {
          full.close();
        } catch (const FileError& e) {
          EXPECT_EQ(e.status(), 1);
          throw;
        }
      },
      FileError);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "/dev/full: No space left on device\n");
  // The stream is given up even though the close threw.
  EXPECT_EQ(full.stream(), nullptr);
  // A write that failed at an earlier flush fails the close as well.
  File quiet("/dev/full", "w", 0);
  std::fputs("lost", quiet.stream());
  EXPECT_NE(std::fflush(quiet.stream()), 0);
  EXPECT_FALSE(quiet.close());
  File flushed("/dev/full", "w", 1);
  std::fputs("lost", flushed.stream());
  // The error already happened in this flush, so the close learns of it later and reports an
  // input/output error instead of the lack of space.
  std::fflush(flushed.stream());
  testing::internal::CaptureStderr();
  EXPECT_THROW(flushed.close(), FileError);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "/dev/full: Input/output error\n");

  // A mode that is neither reading nor writing gives an error even for "-", as it selects no
  // standard stream.
  File unknownMode("-", "x", 0);
  EXPECT_TRUE(unknownMode.error());
}

// The "-" flags are process-wide and never reset: a child process opens "-" three times for
// output and twice for input and reports its standard error.
TEST(ToolkitFile, StandardNameWarnsOncePerDirection) {
  char pattern[] = "/tmp/vek-lm-dash-XXXXXX";
  const int fd = ::mkstemp(pattern);
  ASSERT_GE(fd, 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(fd, 2);
    {
      // "w" and "a" share the output direction, so the three opens give one warning at the second,
      // and the two reads give one more.
      File a("-", "w", 0);
      File b("-", "w", 0);
      File c("-", "a", 0);
      File d("-", "r", 0);
      File e("-", "r", 0);
      // _exit ends the child without running exit handlers or flushing buffers copied from the
      // parent, which would print test output twice.
      if (a.error() || b.error() || c.error() || d.error() || e.error()) ::_exit(3);
      a.close();
    }
    // The process's own standard output survived the closes.
    ::_exit(std::fputs("", stdout) < 0 || ::fcntl(1, F_GETFD) < 0 ? 4 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // The exit status has a meaning only if the child ended normally. Status 3 then stands for an
  // open that failed and 4 for a standard output lost after the closes.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(pattern);
  const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ::close(fd);
  std::remove(pattern);
  EXPECT_EQ(err, "warning: '-' used multiple times for output\nwarning: '-' used multiple times for input\n");
  EXPECT_TRUE(isStandardName("-"));
  EXPECT_FALSE(isStandardName("--"));
}

TEST(ToolkitEncodings, BinaryCounts) {
  // The top two bits of the first byte give the size: 0x means 2 bytes, 10 means 4 and 11 means 8,
  // leaving 15, 30 and 62 bits for the value. So 32767 is 7f ff and 32768 becomes 80 00 80 00.
  // minBytes forces a longer form for a small value. Strings with zero bytes need their length
  // spelled out.
  const struct {
    std::uint64_t count;
    unsigned minBytes;
    std::string bytes;
  } cases[] = {
      {0, 0, std::string("\x00\x00", 2)},
      {32767, 0, "\x7f\xff"},
      {32768, 0, std::string("\x80\x00\x80\x00", 4)},
      {(1u << 30) - 1, 0, "\xbf\xff\xff\xff"},
      {1u << 30, 0, std::string("\xc0\x00\x00\x00\x40\x00\x00\x00", 8)},
      {(std::uint64_t{1} << 62) - 1, 0, "\xff\xff\xff\xff\xff\xff\xff\xff"},
      {1, 4, std::string("\x80\x00\x00\x01", 4)},
      {1, 8, std::string("\xc0\x00\x00\x00\x00\x00\x00\x01", 8)},
  };
  for (const auto& c : cases) {
    std::FILE* f = std::tmpfile();
    EXPECT_EQ(writeBinaryCount(f, c.count, c.minBytes), c.bytes.size()) << c.count;
    EXPECT_EQ(bytesOf(f), c.bytes) << c.count;
    std::rewind(f);
    // The start value differs from every case, so even a count of 0 proves that the result was
    // stored.
    std::uint64_t back = 12345;
    EXPECT_EQ(readBinaryCount(f, back), c.bytes.size());
    EXPECT_EQ(back, c.count);
    EXPECT_EQ(readBinaryCount(f, back), 0u);  // the clean end
    std::fclose(f);
  }

  std::FILE* f = std::tmpfile();
  testing::internal::CaptureStderr();
  // 2^62 is the first value that does not fit beside the two size bits. It returns 0 and leaves
  // the stream without a byte.
  EXPECT_EQ(writeBinaryCount(f, std::uint64_t{1} << 62), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "writeBinaryCount: count 4611686018427387904 is too large\n");
  EXPECT_EQ(bytesOf(f), "");
  // A 32-bit count keeps the low 32 bits of what was written.
  std::rewind(f);
  // 2^33 + 5 takes the 8-byte form. The narrow read still consumes all 8 bytes, so the stream
  // stays in step, and keeps 5.
  writeBinaryCount(f, (std::uint64_t{1} << 33) + 5);
  std::rewind(f);
  std::uint32_t low = 0;
  EXPECT_EQ(readBinaryCount(f, low), 8u);
  EXPECT_EQ(low, 5u);
  std::fclose(f);

  // The first byte tells how many bytes must follow, and so which message appears. A clean end
  // also returns 0 but prints nothing, so the message is what tells the two apart.
  const struct {
    std::string bytes;
    const char* message;
  } truncated[] = {
      {"", ""},
      {std::string("\x80\x00", 2), "readBinaryCount: incomplete long count\n"},
      {std::string("\x80\x00\x01", 3), "readBinaryCount: incomplete long count\n"},
      {std::string("\xc0\x00\x00\x00\x00\x00", 6), "readBinaryCount: incomplete long long count\n"},
  };
  for (const auto& t : truncated) {
    std::FILE* s = streamOf(t.bytes);
    std::uint64_t count = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(readBinaryCount(s, count), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), t.message);
    std::fclose(s);
  }
}

TEST(ToolkitEncodings, BigEndianWords) {
  std::FILE* f = std::tmpfile();
  EXPECT_EQ(writeBigEndian(f, std::uint32_t{0x01020304}), 4u);
  EXPECT_EQ(writeBigEndian(f, std::uint64_t{0x0A0B0C0D0E0F1011}), 8u);
  EXPECT_EQ(bytesOf(f), "\x01\x02\x03\x04\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11");
  std::rewind(f);
  std::uint32_t word = 0;
  std::uint64_t wide = 0;
  // The raw bytes go into the variables in file order, and readBigEndian then turns them into host
  // order in place, returning the size.
  ASSERT_EQ(std::fread(&word, 4, 1, f), 1u);
  ASSERT_EQ(std::fread(&wide, 8, 1, f), 1u);
  EXPECT_EQ(readBigEndian(word), 4u);
  EXPECT_EQ(readBigEndian(wide), 8u);
  EXPECT_EQ(word, 0x01020304u);
  EXPECT_EQ(wide, 0x0A0B0C0D0E0F1011u);
  std::fclose(f);

  unsigned char two[2] = {1, 2};
  byteSwap(2, two);
  // The swap takes place on little-endian machines alone; on a big-endian one the bytes already
  // stand in file order and stay as they are.
  EXPECT_EQ(two[0], isLittleEndian() ? 2 : 1);
}

}  // namespace
}  // namespace ngramkit
