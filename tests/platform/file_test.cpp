/*
 * Tests the File wrapper and the path helpers around it against a fresh scratch directory. It
 * covers open modes and the access each allows, refusal of non-regular files and unusable paths,
 * modification times, whole-file reads and the temporary-file scheme. Temporaries are named
 * "<target name>.tmp-<pid>-<n>" beside the target. TempFileWriter parses the pid back out, and
 * RemoveStaleTempFiles deletes those whose writer has ended. ReplaceFileContent renames a fresh
 * file over the target and leaves no extra directory entry.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/error_text.h"
#include "tests/platform/child_process.h"
#include "tests/platform/scratch_directory.h"

namespace platform {
namespace {

class FileTest : public ScratchDirectoryTest {
 protected:
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // The temporary ofstream is destroyed at the end of the statement, so the data is flushed and
  // closed before the test goes on.
  void Put(const std::string& name, const std::string& content) const {
    std::ofstream(Path(name), std::ios::binary) << content;
  }
};

TEST_F(FileTest, WriteThenReadBack) {
  File file;
  ASSERT_TRUE(file.Open(Path("a.bin"), File::Mode::CreateTruncate));
  // A second Open on an already open File fails, and the first descriptor stays usable for the
  // writes below.
  EXPECT_FALSE(file.Open(Path("a.bin"), File::Mode::Read));  // already open
  // These are nine bytes with a NUL at index 4: "head" at 0 to 3 and "tail" at 5 to 8. The sizes
  // and the later Seek(5) prove that nothing cuts the data at the NUL.
  const std::string content("head\0tail", 9);
  EXPECT_EQ(file.Write(content.data(), content.size()), 9);
  EXPECT_EQ(file.Size(), 9u);
  char byte;
  EXPECT_EQ(file.Read(&byte, 1), -1);  // opened for writing only
  file.Close();
  EXPECT_FALSE(file.IsOpen());

  ASSERT_TRUE(file.Open(Path("a.bin"), File::Mode::Read));
  char buffer[16] = {};
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 9);  // a short count means the end
  EXPECT_EQ(std::string(buffer, 9), content);
  // At end of file Read returns 0, not -1.
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0);
  ASSERT_TRUE(file.Seek(5));
  EXPECT_EQ(file.Read(buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "tail");
  EXPECT_EQ(file.Write("x", 1), -1);  // opened for reading only
}

TEST_F(FileTest, CreateTruncateEmptiesAndReadWriteKeeps) {
  Put("f", "0123456789");
  File file;
  ASSERT_TRUE(file.Open(Path("f"), File::Mode::ReadWrite));
  // ReadWrite keeps the existing content, so writing "ab" at offset 2 overwrites bytes 2 and 3 and
  // gives "01ab456789".
  ASSERT_TRUE(file.Seek(2));
  EXPECT_EQ(file.Write("ab", 2), 2);
  file.Close();
  EXPECT_EQ(ReadWholeFile(Path("f")), "01ab456789");
  ASSERT_TRUE(file.Open(Path("f"), File::Mode::CreateTruncate));
  EXPECT_EQ(file.Size(), 0u);
}

TEST_F(FileTest, BadCallsFailCleanly) {
  // Read, Write, Seek and Size on a File never opened all fail.
  File file;
  char buffer[4];
  EXPECT_EQ(file.Read(buffer, 4), -1);
  EXPECT_EQ(file.Write(buffer, 4), -1);
  EXPECT_FALSE(file.Seek(0));
  EXPECT_FALSE(file.Size());
  EXPECT_FALSE(file.Open(Path("missing"), File::Mode::Read));
  EXPECT_FALSE(file.Open(Path("missing"), File::Mode::ReadWrite));
  EXPECT_FALSE(file.Open(dir_, File::Mode::Read));  // a directory is not a file
  ASSERT_TRUE(file.Open(Path("g"), File::Mode::CreateTruncate));
  // Once the file is open, a null buffer with a non-zero length is refused, while a zero length
  // writes nothing and returns 0.
  EXPECT_EQ(file.Write(nullptr, 4), -1);
  EXPECT_EQ(file.Write(nullptr, 0), 0);
  EXPECT_EQ(file.Read(nullptr, 4), -1);
  // UINT64_MAX lies beyond any offset a signed 64-bit file position can hold, so Seek refuses it.
  EXPECT_FALSE(file.Seek(UINT64_MAX));
}

// A device or a FIFO named where a file is expected must neither block nor read forever.
TEST_F(FileTest, OnlyRegularFilesOpen) {
  const std::string fifo = Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    File file;
    EXPECT_FALSE(file.Open(path, File::Mode::Read));
    EXPECT_FALSE(file.Open(path, File::Mode::ReadWrite));
    // ReadWholeFile applies the same regular-file rule as Open.
    EXPECT_FALSE(ReadWholeFile(path));
  }
}

TEST_F(FileTest, MoveHandsTheDescriptorOver) {
  Put("m", "moved");
  File first;
  ASSERT_TRUE(first.Open(Path("m"), File::Mode::Read));
  File second(std::move(first));
  // The moved-from objects report closed, and only third ends up reading the five bytes.
  EXPECT_FALSE(first.IsOpen());
  File third;
  third = std::move(second);
  char buffer[5];
  EXPECT_EQ(third.Read(buffer, 5), 5);
  EXPECT_FALSE(second.IsOpen());
}

TEST_F(FileTest, PathsThatDoNotFitAreRefusedNotCut) {
  const std::string longName(NAME_MAX + 1, 'n');
  // longPath grows by "/d" until it has at least PATH_MAX characters, which is more than a usable
  // path may hold.
  std::string longPath = dir_;
  while (longPath.size() < PATH_MAX) longPath += "/d";
  // An embedded NUL would cut the name at "x" if it reached a C string call. The check that "x"
  // does not exist below shows the name was refused rather than cut.
  const std::string withNul = Path("x") + std::string("\0y", 2);
  // A name cut to NAME_MAX characters must not be created either.
  const std::string fitting(NAME_MAX, 'n');

  // The empty string is refused like the others. Every helper must fail, and CanonicalPath hands
  // the input back unchanged.
  for (const std::string& bad : {longPath, Path(longName), withNul, std::string()}) {
    EXPECT_FALSE(IsUsablePath(bad));
    File file;
    EXPECT_FALSE(file.Open(bad, File::Mode::CreateTruncate));
    EXPECT_FALSE(FileExists(bad));
    EXPECT_FALSE(FileModifiedTime(bad));
    EXPECT_FALSE(ReadWholeFile(bad));
    EXPECT_FALSE(RemoveFile(bad));
    EXPECT_EQ(CanonicalPath(bad), bad);
  }
  // Neither the NAME_MAX-length prefix of the long name nor the part before the NUL may have been
  // created.
  EXPECT_FALSE(FileExists(Path(fitting)));
  EXPECT_FALSE(FileExists(Path("x")));
  EXPECT_TRUE(IsUsablePath(Path(fitting)));
  // The limit counts the terminating NUL, so PATH_MAX - 1 characters fit and PATH_MAX do not.
  EXPECT_TRUE(IsUsablePath(std::string(PATH_MAX - 1, '/')));
  EXPECT_FALSE(IsUsablePath(std::string(PATH_MAX, '/')));
}

TEST_F(FileTest, ModifiedTimeAndExistence) {
  Put("t", "x");
  // utimensat takes the access time and then the modification time. Only the second, 1234567890 s
  // plus 999999999 ns, should be read back.
  const timespec times[2] = {{1000000000, 0}, {1234567890, 999999999}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Path("t").c_str(), times, 0), 0);
  EXPECT_EQ(FileModifiedTime(Path("t")), 1234567890);
  // FileModifiedTime gives whole seconds, while FileModifiedTimeExact keeps the nanoseconds.
  EXPECT_EQ(FileModifiedTimeExact(Path("t")), (FileTime{1234567890, 999999999}));
  // FileTime orders by seconds first, so 5 s 999999999 ns still comes before 6 s 0 ns.
  EXPECT_LT((FileTime{5, 999999999}), (FileTime{6, 0}));
  EXPECT_FALSE(FileModifiedTime(Path("none")));
  EXPECT_FALSE(FileModifiedTimeExact(Path("none")));
  EXPECT_TRUE(FileExists(Path("t")));
  EXPECT_FALSE(FileExists(Path("none")));
  // FileExists is false for a directory, not only for a missing path.
  EXPECT_FALSE(FileExists(dir_));
  EXPECT_TRUE(RemoveFile(Path("t")));
  // Removing an already removed file reports failure.
  EXPECT_FALSE(RemoveFile(Path("t")));
}

TEST_F(FileTest, ReadWholeFileTakesOnlyRegularFiles) {
  const std::string big(200000, 'b');
  // 200000 bytes followed by a NUL and "end" check that long content with embedded NULs comes back
  // whole.
  Put("big", big + std::string("\0end", 4));
  EXPECT_EQ(ReadWholeFile(Path("big")), big + std::string("\0end", 4));
  Put("empty", "");
  // An empty regular file yields an empty string, which is distinct from the failure value.
  EXPECT_EQ(ReadWholeFile(Path("empty")), "");
  EXPECT_FALSE(ReadWholeFile(Path("missing")));
  EXPECT_FALSE(ReadWholeFile(dir_));
  EXPECT_FALSE(ReadWholeFile("/dev/zero"));  // would never end
}

TEST_F(FileTest, TempFileBeside) {
  Put("cache.PBJ", "old");
  const auto temp = CreateTempFileBeside(Path("cache.PBJ"));
  ASSERT_TRUE(temp);
  EXPECT_EQ(std::filesystem::path(*temp).parent_path(), std::filesystem::path(dir_));
  const std::string name = std::filesystem::path(*temp).filename().string();
  // The name must start with the target's file name, ".tmp-", this process's pid and "-".
  // TempFileWriter recovers that same pid from it.
  EXPECT_EQ(name.rfind("cache.PBJ.tmp-" + std::to_string(::getpid()) + "-", 0), 0u) << name;
  EXPECT_EQ(TempFileWriter(Path("cache.PBJ"), name), ::getpid());
  EXPECT_EQ(ReadWholeFile(*temp), "");
  // A second call in the same process gets a different name, and neither call touches the target's
  // content.
  const auto other = CreateTempFileBeside(Path("cache.PBJ"));
  ASSERT_TRUE(other);
  EXPECT_NE(*temp, *other);
  EXPECT_EQ(ReadWholeFile(Path("cache.PBJ")), "old");
  EXPECT_FALSE(CreateTempFileBeside(Path("no-such-dir/file")));
}

TEST_F(FileTest, ReplaceFileContentSwapsInTheWholeFileAndLeavesNothingElse) {
  const auto entries = [this] {
    return std::distance(std::filesystem::directory_iterator(dir_),
                         std::filesystem::directory_iterator());
  };
  // The target need not exist beforehand.
  EXPECT_TRUE(ReplaceFileContent(Path("cache.PBJ"), "first", 5));  // made when absent
  EXPECT_TRUE(ReplaceFileContent(Path("cache.PBJ"), "second", 6));
  EXPECT_EQ(ReadWholeFile(Path("cache.PBJ")), "second");
  EXPECT_TRUE(ReplaceFileContent(Path("cache.PBJ"), nullptr, 0));
  EXPECT_EQ(ReadWholeFile(Path("cache.PBJ")), "");
  // Only cache.PBJ is left in the directory, so no temporary survived the replacements.
  EXPECT_EQ(entries(), 1);
  std::string whyNot;
  const FileTime stamp{1234567890, 123456789};
  // The optional stamp becomes the new file's exact modification time.
  EXPECT_TRUE(ReplaceFileContent(Path("cache.PBJ"), "third", 5, &stamp));
  EXPECT_EQ(FileModifiedTimeExact(Path("cache.PBJ")), stamp);
  EXPECT_EQ(ReadWholeFile(Path("cache.PBJ")), "third");

  // On failure the reason is the error text of the failing call, here ENOENT for the missing
  // directory.
  EXPECT_FALSE(ReplaceFileContent(Path("no-such-dir/file"), "x", 1, nullptr, &whyNot));
  EXPECT_EQ(whyNot, ErrorText(ENOENT));
  // A directory in the way of the name: the rename fails and the new file is removed.
  std::filesystem::create_directory(Path("taken"));
  std::filesystem::create_directory(Path("taken/inside"));
  EXPECT_FALSE(ReplaceFileContent(Path("taken"), "x", 1, nullptr, &whyNot));
  EXPECT_EQ(whyNot, ErrorText(EISDIR));
  EXPECT_TRUE(std::filesystem::is_directory(Path("taken")));
  // Two entries remain, cache.PBJ and taken, so the file written for the failed rename is gone.
  EXPECT_EQ(entries(), 2);
}

TEST_F(FileTest, TempFileBesideARelativeNameLandsInTheWorkingDirectory) {
  const auto cwd = std::filesystem::current_path();
  // The working directory is restored before any assertion, because a failed ASSERT returns early
  // and would leave later tests running inside dir_.
  std::filesystem::current_path(dir_);
  const auto temp = CreateTempFileBeside("plain-name");
  std::filesystem::current_path(cwd);
  ASSERT_TRUE(temp);
  // A bare name yields a relative temporary name, so it is looked up under dir_.
  EXPECT_TRUE(FileExists(dir_ + "/" + *temp));
}

TEST_F(FileTest, CanonicalPathResolvesLinksAndDots) {
  Put("real", "r");
  std::filesystem::create_directory(Path("sub"));
  std::filesystem::create_symlink(Path("real"), Path("sub/link"));
  const std::string canonical = std::filesystem::canonical(Path("real")).string();
  // sub/../sub/link is resolved by folding the dots and then following the link to real. The
  // result is compared with std::filesystem's canonical form.
  EXPECT_EQ(CanonicalPath(Path("sub/../sub/link")), canonical);
  // A path that cannot be resolved comes back as given.
  EXPECT_EQ(CanonicalPath(Path("missing")), Path("missing"));
}

TEST(TempFileWriter, OnlyTheTemporariesOfTheTarget) {
  struct Case {
    const char* name;
    std::optional<int> writer;
  };
  // A match needs the target's exact file name with its directory ignored, then ".tmp-", a
  // positive decimal pid, "-", a non-empty counter and nothing after. The writer returned is that
  // pid.
  const Case cases[] = {
      {"Model.PBJ.tmp-123-0", 123},
      {"Model.PBJ.tmp-7-42", 7},
      {"Model.PBJ", std::nullopt},
      {"Model.PBJ.tmp-123", std::nullopt},
      {"Model.PBJ.tmp-123-", std::nullopt},
      {"Model.PBJ.tmp--1-0", std::nullopt},
      {"Model.PBJ.tmp-0-0", std::nullopt},
      {"Model.PBJ.tmp-12x-0", std::nullopt},
      {"Model.PBJ.tmp-123-0.old", std::nullopt},
      {"Other.PBJ.tmp-123-0", std::nullopt},
      {"xModel.PBJ.tmp-123-0", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TempFileWriter("/some/dir/Model.PBJ", c.name), c.writer) << c.name;
  }
}

TEST_F(FileTest, StaleTemporariesOfDeadWritersAreRemoved) {
  // dead is the id of a process that has ended, and live is this test's parent, which is still
  // running.
  const std::string dead = std::to_string(platform_test::EndedProcessId());
  const std::string live = std::to_string(::getppid());
  Put("Model.PBJ", "cache");
  Put("Model.PBJ.tmp-" + dead + "-0", "half");
  Put("Model.PBJ.tmp-" + dead + "-1", "half");
  Put("Model.PBJ.tmp-" + live + "-0", "in progress");
  Put("Other.PBJ.tmp-" + dead + "-0", "another target's");
  // Besides the two dead-writer temporaries, the directory holds the target, another target's
  // temporary, a live writer's temporary, a name with no counter and this process's own temporary.
  Put("Model.PBJ.tmp-" + dead, "not ours");
  const auto own = CreateTempFileBeside(Path("Model.PBJ"));
  ASSERT_TRUE(own);

  // Only the two Model.PBJ temporaries whose writer is gone are removed, and the returned count
  // says so.
  EXPECT_EQ(RemoveStaleTempFiles(Path("Model.PBJ")), 2);
  EXPECT_FALSE(FileExists(Path("Model.PBJ.tmp-" + dead + "-0")));
  EXPECT_FALSE(FileExists(Path("Model.PBJ.tmp-" + dead + "-1")));
  for (const std::string& name :
       std::vector<std::string>{"Model.PBJ", "Other.PBJ.tmp-" + dead + "-0",
                                "Model.PBJ.tmp-" + live + "-0", "Model.PBJ.tmp-" + dead}) {
    EXPECT_TRUE(FileExists(Path(name))) << name;
  }
  EXPECT_TRUE(FileExists(*own));
  // A missing directory removes nothing and reports zero.
  EXPECT_EQ(RemoveStaleTempFiles(Path("no-such-dir/Model.PBJ")), 0);
}

TEST(EscapeFileName, KeepsDistinctNamesDistinct) {
  // '/' becomes %2F and '%' itself becomes %25, so "a/b" and the literal "a%2Fb" never map to the
  // same name. NUL becomes %00, and other characters stay as they are.
  EXPECT_EQ(EscapeFileName("ctl:{01581BEB}"), "ctl:{01581BEB}");
  EXPECT_EQ(EscapeFileName("a/b"), "a%2Fb");
  EXPECT_EQ(EscapeFileName("a%2Fb"), "a%252Fb");
  EXPECT_EQ(EscapeFileName(std::string("a\0b", 3)), "a%00b");
  EXPECT_EQ(EscapeFileName(".."), "..");
}

}  // namespace
}  // namespace platform
