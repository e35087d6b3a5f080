// The input layer: file plug-in, line stream, memory stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage.h"
#include "ppd/file_io_plugin.h"
#include "ppd/funct_io.h"
#include "ppd/mem_io.h"
#include "tests/ppd/ppd_test_util.h"

namespace {

using namespace PPDParser;
using ppd_test::ScratchDir;
using ppd_test::U;

// One delivered line as ReadLine reports it; the defaulted == lets EXPECT_EQ compare whole vectors
// of lines and print the first difference.
struct Line {
  std::u16string text;  // with terminator characters
  int length;           // bytes, terminator excluded
  bool operator==(const Line&) const = default;
};

// Every line ReadLine delivers, and the status it stops with.
std::vector<Line> ReadAllLines(CFunctIO& stream, int* finalStatus = nullptr) {
  std::vector<Line> lines;
  // The buffer holds 258 characters while ReadLine is given a limit of 256: a 255-byte line plus
  // up to two terminator characters plus the closing NUL is 255 + 2 + 1 = 258.
  char16_t buffer[258];
  int length = -1;
  while (stream.ReadLine(buffer, 256, &length, 1252)) lines.push_back({buffer, length});
  // The status is read after the loop, so it is the one that made ReadLine return 0; at the end of
  // the data the tests expect kIOIncomplete.
  if (finalStatus) *finalStatus = stream.GetStatus();
  return lines;
}

// Writes the bytes to a fresh scratch file and reads them back through the file plug-in; the
// stream and plug-in are destroyed before the ScratchDir, so the file exists for as long as it is
// read.
std::vector<Line> ReadFileLines(const std::string& bytes, int* finalStatus = nullptr) {
  ScratchDir dir;
  CFileIOPlugIn plugIn(U(dir.Write("lines.ppd", bytes)));
  CFunctIO stream(&plugIn);
  // The stream opens its plug-in in the constructor, so a file that cannot be read shows up here
  // as a status other than kIOOk.
  EXPECT_EQ(stream.GetStatus(), kIOOk);
  return ReadAllLines(stream, finalStatus);
}

// Each terminator and each pair of terminators stays in the delivered text, while length counts
// only the bytes before it; an unterminated last line is still delivered, and an empty source
// delivers nothing.
TEST(LineStream, EachTerminatorEndsOneLine) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<Line> lines;
  };
  const std::vector<Case> cases = {
      {"CR", "a\rbc\r", {{u"a\r", 1}, {u"bc\r", 2}}},
      {"LF", "a\nbc\n", {{u"a\n", 1}, {u"bc\n", 2}}},
      {"CR LF", "a\r\nbc\r\n", {{u"a\r\n", 1}, {u"bc\r\n", 2}}},
      {"LF CR", "a\n\rbc\n\r", {{u"a\n\r", 1}, {u"bc\n\r", 2}}},
      {"CR CR is two lines", "a\r\rb", {{u"a\r", 1}, {u"\r", 0}, {u"b", 1}}},
      {"last line without terminator", "a\nlast", {{u"a\n", 1}, {u"last", 4}}},
      {"empty lines", "\r\n\n", {{u"\r\n", 0}, {u"\n", 0}}},
      {"empty source", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int status = -1;
    EXPECT_EQ(ReadFileLines(c.bytes, &status), c.lines);
    // Running out of data ends the loop with kIOIncomplete in every case, including the empty
    // source.
    EXPECT_EQ(status, kIOIncomplete);
  }
}

// Lines are found a word at a time: a terminator at any place in a word, after bytes one
// above or below it or with the high bit set, ends the line exactly there.
TEST(LineStream, TheFirstTerminatorEndsTheLineWhereverItFallsInAWord) {
  const std::string fillers[] = {"a",    "\x0B", "\x0C", "\x0E", "\x09",
                                 "\x8A", "\x8D", "\xFF", "\x80"};
  for (const std::string& filler : fillers) {
    for (const char* terminator : {"\r", "\n"}) {
      std::string bytes;
      std::vector<Line> expected;
      // Lengths 0 to 19 move the terminator through each offset of a word, and the filler sits at
      // every third position; for example, length 5 with filler "a" gives "xaxxa".
      for (int length = 0; length < 20; ++length) {
        std::string line;
        for (int i = 0; i < length; ++i) line += i % 3 == 1 ? filler : std::string("x");
        bytes += line + terminator + "y\n";  // a terminator again soon after
        std::u16string wide;
        // The expected text is converted with code page 1252, as ReadAllLines does, so lines
        // holding high-bit fillers compare as characters.
        ASSERT_TRUE(platform::MultiByteToWide(1252, line, wide));
        // The expected terminator is a single character because the byte after it is 'y', not the
        // other terminator.
        expected.push_back({wide + (terminator[0] == '\r' ? u"\r" : u"\n"), length});
        expected.push_back({u"y\n", 1});
      }
      SCOPED_TRACE(testing::Message() << "filler " << static_cast<int>(filler[0] & 0xFF)
                                      << (terminator[0] == '\r' ? " CR" : " LF"));
      EXPECT_EQ(ReadFileLines(bytes), expected);
    }
  }
}

// The code page is passed on each ReadLine call, so the same stream can be read with another code
// page from one line to the next.
TEST(LineStream, LinesAreConvertedFromTheCodePage) {
  ScratchDir dir;
  CFileIOPlugIn plugIn(U(dir.Write("cp.ppd", "\x93\x8C\x8B\x9E\r\n")));  // Tokyo in CP932
  CFunctIO stream(&plugIn);
  char16_t buffer[258];
  int length = 0;
  ASSERT_EQ(stream.ReadLine(buffer, 256, &length, 932), 1);
  EXPECT_EQ(std::u16string(buffer), u"\u6771\u4eac\r\n");
  // The length counts the 4 source bytes, although they convert to only two UTF-16 characters
  // before the CR LF.
  EXPECT_EQ(length, 4);
}

TEST(LineStream, A255ByteLineIsDeliveredAnd256BytesAreSkippedWhole) {
  const std::string ok(255, 'x');
  const std::string tooLong(256, 'y');
  ScratchDir dir;
  CFileIOPlugIn plugIn(U(dir.Write("long.ppd", ok + "\n" + tooLong + "\r\nafter\n")));
  CFunctIO stream(&plugIn);
  char16_t buffer[258];
  int length = 0;
  // 255 bytes is the longest line the limit of 256 lets through.
  ASSERT_EQ(stream.ReadLine(buffer, 256, &length, 1252), 1);
  EXPECT_EQ(length, 255);
  EXPECT_EQ(std::u16string(buffer), std::u16string(255, u'x') + u"\n");

  // A 256-byte line is refused with status kIOLineTooLong, and all of it is consumed together with
  // its terminator: 255 + 1 for the first line, then 256 + 2.
  EXPECT_EQ(stream.ReadLine(buffer, 256, &length, 1252), 0);
  EXPECT_EQ(stream.GetStatus(), kIOLineTooLong);
  EXPECT_EQ(stream.Consumed(), 256 + 256 + 2);  // the skipped line and its CR LF

  // The stream stays usable; the parser chooses to stop there.
  stream.ReadLine(buffer, 256, &length, 1252);
  // Reading resumes at the line after the skipped one.
  EXPECT_EQ(std::u16string(buffer), u"after\n");
}

TEST(LineStream, AnOverLongLineIsSkippedAcrossRefills) {
  // The line runs for more than three buffer fills, so the skip must go on across several refills
  // without delivering any part of it.
  const std::string huge(3 * CFunctIO::kBufferSize + 17, 'z');
  ScratchDir dir;
  CFileIOPlugIn plugIn(U(dir.Write("huge.ppd", "first\n" + huge + "\nnext\n")));
  CFunctIO stream(&plugIn);
  char16_t buffer[258];
  int length = 0;
  ASSERT_EQ(stream.ReadLine(buffer, 256, &length, 1252), 1);
  EXPECT_EQ(stream.ReadLine(buffer, 256, &length, 1252), 0);
  EXPECT_EQ(stream.GetStatus(), kIOLineTooLong);
  // "first\n" is 6 bytes, then the whole long line, then its single LF.
  EXPECT_EQ(stream.Consumed(), static_cast<int64_t>(6 + huge.size() + 1));
  ASSERT_EQ(stream.ReadLine(buffer, 256, &length, 1252), 1);
  EXPECT_EQ(std::u16string(buffer), u"next\n");
}

// 39 × 256 = 9984 = kBufferSize − 256 (checked below) gives kBufferSize 10240; here 102 lines of
// 100 bytes fill 10200, and a line of 39 'b' plus LF makes exactly 10240, so 103 lines.
TEST(LineStream, AFileOfExactlyOneBufferIsReadToItsEnd) {
  std::string bytes;
  const std::string line(99, 'a');
  while (bytes.size() + 100 <= static_cast<size_t>(CFunctIO::kBufferSize)) bytes += line + "\n";
  bytes += std::string(CFunctIO::kBufferSize - bytes.size() - 1, 'b') + "\n";
  ASSERT_EQ(bytes.size(), static_cast<size_t>(CFunctIO::kBufferSize));
  int status = -1;
  const auto lines = ReadFileLines(bytes, &status);
  EXPECT_EQ(lines.size(), 103u);
  EXPECT_EQ(status, kIOIncomplete);  // the end of the data, not a failed refill
}

// The line that ends exactly where the buffered bytes end: consuming its terminator
// refills the buffer, and the line must come out intact all the same.
TEST(LineStream, ALineEndingAtTheBufferEndSurvivesTheRefill) {
  std::string bytes;
  // 39 lines of 255 letters plus LF come to 9984 bytes, leaving 256 bytes before the buffer end
  // for the boundary line of 255 bytes and its LF.
  for (int i = 0; i < 39; ++i) bytes += std::string(255, static_cast<char>('a' + i % 26)) + "\n";
  ASSERT_EQ(bytes.size(), static_cast<size_t>(CFunctIO::kBufferSize - 256));
  // The last byte is 'E', not 'Q', so a line that loses or repeats its final byte across the
  // refill would no longer compare equal.
  const std::string boundary = std::string(254, 'Q') + "E";
  bytes += boundary + "\n" + "tail\n";
  const auto lines = ReadFileLines(bytes);
  // 39 filler lines, then the boundary line, then "tail".
  ASSERT_EQ(lines.size(), 41u);
  EXPECT_EQ(lines[39].text, U(boundary) + u"\n");
  EXPECT_EQ(lines[40].text, u"tail\n");
}

TEST(LineStream, ConsumedCountsEveryByteHandedOut) {
  ScratchDir dir;
  CFileIOPlugIn plugIn(U(dir.Write("pos.ppd", "ab\r\ncde\nf")));
  CFunctIO stream(&plugIn);
  char16_t buffer[258];
  std::vector<int64_t> starts;
  // The do-while records Consumed before each read, including the final read that returns 0: 0,
  // then 4 after "ab\r\n", then 8 after "cde\n", then 9 after "f"; a null length pointer is
  // accepted.
  do starts.push_back(stream.Consumed());
  while (stream.ReadLine(buffer, 256, nullptr, 1252));
  EXPECT_EQ(starts, (std::vector<int64_t>{0, 4, 8, 9}));
}

// A failed open in the constructor leaves the stream closed with kIOOpenRefused; a later read
// fails and replaces that status with kIONotReady.
TEST(LineStream, AMissingSourceLeavesTheStreamClosed) {
  CFileIOPlugIn plugIn(u"/nonexistent/dir/file.ppd");
  CFunctIO stream(&plugIn);
  EXPECT_EQ(stream.GetState(), kIOClosed);
  EXPECT_EQ(stream.GetStatus(), kIOOpenRefused);
  char16_t buffer[258];
  EXPECT_EQ(stream.ReadLine(buffer, 256, nullptr, 1252), 0);
  EXPECT_EQ(stream.GetStatus(), kIONotReady);
}

// A second Open does not reopen: it returns 0, records kIOAlreadyOpen and leaves the stream
// closed.
TEST(LineStream, OpenOnAnOpenStreamClosesIt) {
  ScratchDir dir;
  CFileIOPlugIn plugIn(U(dir.Write("x.ppd", "line\n")));
  CFunctIO stream(&plugIn);
  ASSERT_EQ(stream.GetState(), kIOReady);
  EXPECT_EQ(stream.Open(), 0);
  EXPECT_EQ(stream.GetStatus(), kIOAlreadyOpen);
  EXPECT_EQ(stream.GetState(), kIOClosed);
}

// Seek moves Consumed directly; ReadBytes returns 1 while it delivers at least one byte and 0,
// with got set to 0, once nothing is left.
TEST(LineStream, SeekAndReadBytesGoStraightToThePlugIn) {
  ScratchDir dir;
  CFileIOPlugIn plugIn(U(dir.Write("bytes.bin", "0123456789")));
  CFunctIO stream(&plugIn);
  ASSERT_EQ(stream.Seek(6), 1);
  EXPECT_EQ(stream.Consumed(), 6);
  char out[8] = {};
  uint32_t got = 0;
  EXPECT_EQ(stream.ReadBytes(out, 3, &got), 1);
  EXPECT_EQ(std::string(out, got), "678");
  EXPECT_EQ(stream.ReadBytes(out, 3, &got), 1);  // a short read still delivered a byte
  EXPECT_EQ(std::string(out, got), "9");
  EXPECT_EQ(stream.ReadBytes(out, 3, &got), 0);  // nothing left
  EXPECT_EQ(got, 0u);
}

TEST(FileIOPlugIn, ModesAndOpenState) {
  ScratchDir dir;
  const std::u16string path = U(dir.Path("rw.bin"));
  CFileIOPlugIn plugIn(path);
  EXPECT_EQ(plugIn.Open(kOpenRead), 0);  // does not exist yet
  // Modes other than the named ones are refused.
  EXPECT_EQ(plugIn.Open(3), 0);
  EXPECT_EQ(plugIn.Open(-1), 0);

  ASSERT_EQ(plugIn.Open(kOpenWrite), 1);
  EXPECT_EQ(plugIn.Write("hello", 5), 5u);
  // Open on an open plug-in fails and leaves it closed.
  EXPECT_EQ(plugIn.Open(kOpenWrite), 0);
  // The failed reopen closed the plug-in, so writing fails and Close then reports 0 because
  // nothing was open.
  EXPECT_EQ(plugIn.Write("x", 1), 0u);
  EXPECT_EQ(plugIn.Close(), 0);

  ASSERT_EQ(plugIn.Open(kOpenReadWrite), 1);
  ASSERT_EQ(plugIn.Seek(4), 1);
  // Writing "O!" at offset 4 overwrites the final 'o' and extends the file by one byte: "hell" +
  // "O!" is 6 bytes.
  EXPECT_EQ(plugIn.Write("O!", 2), 2u);
  ASSERT_EQ(plugIn.Seek(0), 1);
  char out[16] = {};
  EXPECT_EQ(plugIn.Read(out, sizeof out), 6u);
  EXPECT_EQ(std::string(out, 6), "hellO!");
  // ReachedEnd stays false after a read that returned bytes, even a short one; only a read that
  // returns 0 at the end sets it.
  EXPECT_FALSE(plugIn.ReachedEnd());
  EXPECT_EQ(plugIn.Read(out, sizeof out), 0u);
  EXPECT_TRUE(plugIn.ReachedEnd());
  EXPECT_EQ(plugIn.Close(), 1);

  // Mode 0 truncates.
  ASSERT_EQ(plugIn.Open(kOpenWrite), 1);
  plugIn.Close();
  ASSERT_EQ(plugIn.Open(kOpenRead), 1);
  EXPECT_EQ(plugIn.Read(out, sizeof out), 0u);
  EXPECT_TRUE(plugIn.ReachedEnd());
}

// A closed plug-in returns 0 without setting ReachedEnd, so a caller can tell a failure from the
// end of the data.
TEST(FileIOPlugIn, ReadOnAClosedPlugInIsAFailureNotTheEnd) {
  CFileIOPlugIn plugIn(u"whatever");
  char out[4];
  EXPECT_EQ(plugIn.Read(out, 4), 0u);
  EXPECT_FALSE(plugIn.ReachedEnd());
}

TEST(FileIOPlugIn, PathsTheSystemCannotTakeAreRefused) {
  // The empty path, a 5000-character path and a 300-character final component are refused, and a
  // plug-in without a path cannot open even for writing.
  EXPECT_FALSE(CFileIOPlugIn(u"").HasPath());
  EXPECT_FALSE(CFileIOPlugIn(std::u16string(5000, u'a')).HasPath());
  EXPECT_FALSE(CFileIOPlugIn(u"dir/" + std::u16string(300, u'n')).HasPath());
  EXPECT_TRUE(CFileIOPlugIn(u"dir/file.ppd").HasPath());
  CFileIOPlugIn none;
  EXPECT_EQ(none.Open(kOpenWrite), 0);
}

TEST(FileIOPlugIn, CreateInstanceMakesAFilePlugInForTheName) {
  ScratchDir dir;
  const std::string path = dir.Write("sibling.ppd", "abc");
  const CFileIOPlugIn parent;
  // The new plug-in is bound to the given name, even though the parent it comes from has no path.
  const auto sibling = parent.CreateInstance(U(path), 0x411);
  ASSERT_NE(sibling, nullptr);
  ASSERT_EQ(sibling->Open(kOpenRead), 1);
  char out[4] = {};
  EXPECT_EQ(sibling->Read(out, 4), 3u);
}

TEST(MemIO, ReadBytesAndSeekOverABlock) {
  const uint8_t block[] = {1, 2, 3, 4, 5};
  CMemIO memory(block, sizeof block);
  uint8_t out[8] = {};
  uint32_t got = 0;
  EXPECT_EQ(memory.ReadBytes(out, 2, &got), 1);
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(out[1], 2);
  // Only 5 − 2 = 3 bytes were left, so the read is short but still returns 1.
  EXPECT_EQ(memory.ReadBytes(out, 8, &got), 1);  // short, but bytes were left
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(memory.ReadBytes(out, 8, &got), 0);
  EXPECT_EQ(got, 0u);

  EXPECT_EQ(memory.Seek(4), 1);
  EXPECT_EQ(memory.Consumed(), 4);
  EXPECT_EQ(memory.ReadBytes(out, 1, &got), 1);
  EXPECT_EQ(out[0], 5);
  // Seek accepts 0 to size − 1, so 4 works for a 5-byte block and 5 does not.
  EXPECT_EQ(memory.Seek(5), 0);  // not below the size
  EXPECT_EQ(memory.Seek(-1), 0);
  EXPECT_EQ(memory.ReadBytes(out, 0, &got), 0);
  // After the refused seeks and the zero-byte read, the status is kIONotReady.
  EXPECT_EQ(memory.GetStatus(), kIONotReady);

  // A null block with a non-zero size is refused for both reads and seeks.
  CMemIO none(nullptr, 10);
  EXPECT_EQ(none.ReadBytes(out, 1, &got), 0);
  EXPECT_EQ(none.Seek(0), 0);
}

}  // namespace
