/*
 * Tests decoding, line splitting, reading, writing and the same-file check of the text-file layer.
 * Each TEST_F works in a fresh temporary folder from the fixture. Files are set up and checked
 * with plain binary streams, so expected bytes do not depend on the layer under test. Failures are
 * matched by the exact EFileError message, and Entries lists the folder to prove that no temporary
 * file stays behind. Where a test changes process-wide state (umask, the SIGXFSZ action,
 * RLIMIT_FSIZE), it restores that state right after the call it tests.
 */
#include "foundation/textfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/errors.h"

namespace zolm {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string Templ = (fs::temp_directory_path() / "zolm_textfile_XXXXXX").string();
    // mkdtemp creates the folder and rewrites the XXXXXX in Templ's own buffer with the unique
    // name it chose.
    ASSERT_NE(::mkdtemp(Templ.data()), nullptr);
    Dir = Templ;
  }
  void TearDown() override {
    std::error_code Ec;
    // Owner rights are restored first so remove_all can enter and empty the folder even if its
    // mode was narrowed. The error_code overloads keep TearDown from throwing.
    fs::permissions(Dir, fs::perms::owner_all, Ec);
    fs::remove_all(Dir, Ec);
  }
  std::string PathOf(const std::string& Name) const { return Dir + "/" + Name; }
  static std::string Slurp(const std::string& Path) {
    // Binary mode keeps CR LF and every other byte exactly as stored.
    std::ifstream In(Path, std::ios::binary);
    std::ostringstream Out;
    Out << In.rdbuf();
    return Out.str();
  }
  static void Spit(const std::string& Path, std::string_view Bytes) {
    std::ofstream Out(Path, std::ios::binary);
    Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> Names;
    for (const auto& E : fs::directory_iterator(Dir)) Names.push_back(E.path().filename().string());
    // Sorting makes the comparison independent of directory order.
    std::sort(Names.begin(), Names.end());
    return Names;
  }
  std::string Dir;
};

// Returns the message of the EFileError that Fn raises, or "no error". Exceptions of any other
// type pass through and fail the test.
template <class F>
std::string FileErrorOf(F&& Fn) {
  try {
    Fn();
  } catch (const EFileError& E) {
    return E.what();
  }
  return "no error";
}

TEST(DecodeTextTest, EncodingsAndByteOrderMarks) {
  struct Case {
    const char* What;
    std::string Bytes;
    std::string Text;
  };
  using namespace std::string_literals;
  // The s suffix makes a std::string that keeps embedded zero bytes; a plain literal would end at
  // the first zero.
  const Case Cases[] = {
      {"UTF-8 without mark", "Aé€", "Aé€"},
      {"UTF-8 mark dropped",
       "\xEF\xBB\xBF"
       "Aé",
       "Aé"},
      {"UTF-8 mark, malformed byte",
       "\xEF\xBB\xBF"
       "a\xE9z",
       "a\uFFFDz"},
      {"UTF-16LE",
       "\xFF\xFE"
       "A\0\xE9\0\xAC\x20"s,
       "Aé€"},
      {"UTF-16BE",
       "\xFE\xFF"
       "\0A\0\xE9\x20\xAC"s,
       "Aé€"},
      {"UTF-16LE surrogate pair",
       "\xFF\xFE"
       "\x3D\xD8\x00\xDE"s,
       "\U0001F600"},
      {"UTF-16LE lone surrogate",
       "\xFF\xFE"
       "\x3D\xD8"
       "A\0"s,
       "\uFFFDA"},
      {"UTF-16BE odd last byte",
       "\xFE\xFF"
       "\0A\0"s,
       "A\uFFFD"},
      {"Windows-1252", "caf\xE9 \x80 \x9F", "café € Ÿ"},
      {"Windows-1252 undefined bytes", "\x81\x8D\x8F\x90\x9D", "\u0081\u008D\u008F\u0090\u009D"},
      {"almost UTF-8", "\xC3\xA9\xC3", "Ã©Ã"},
      {"empty", "", ""},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(DecodeText(std::string_view(C.Bytes)), C.Text) << C.What;
    // Both overloads get the same bytes and must give the same text.
    EXPECT_EQ(DecodeText(std::string(C.Bytes)), C.Text) << C.What;
  }
}

TEST(SplitLinesTest, LineEnds) {
  using namespace std::string_literals;
  using L = TextLines;
  struct Case {
    std::string Text;
    TextLines Lines;
  };
  // "a\r\r\nb" shows a lone CR followed by a CR LF, which makes an empty middle line. The cases
  // with a zero show that everything after it is dropped, line ends included.
  const Case Cases[] = {
      {"a\r\nb\rc\nd", L{"a", "b", "c", "d"}},
      {"a\n", L{"a"}},
      {"a\r\n\r\n", L{"a", ""}},
      {"\n", L{""}},
      {"", L{}},
      {"\n\r", L{"", ""}},  // LF then a lone CR
      {"a\r\r\nb", L{"a", "", "b"}},
      {"a\0b\nc"s, L{"a"}},
      {"x\ny\0"s, L{"x", "y"}},
      {"\0abc"s, L{}},
  };
  for (const Case& C : Cases) EXPECT_EQ(SplitLines(C.Text), C.Lines) << C.Text;
}

TEST_F(TextFileTest, ReadsFilesInTheirEncoding) {
  using namespace std::string_literals;
  // A file with the UTF-16LE mark: its CR LF, encoded as 16-bit units, must still end one line.
  Spit(PathOf("le.txt"),
       "\xFF\xFE"
       "a\0\r\0\n\0\xE9\0"s);
  EXPECT_EQ(ReadTextLines(PathOf("le.txt")), (TextLines{"a", "é"}));
  Spit(PathOf("ansi.tab"), "\tA\r\nPreis\t\xE9\r\n");
  EXPECT_EQ(ReadTextLines(PathOf("ansi.tab")), (TextLines{"\tA", "Preis\té"}));
  // ReadTextFile keeps line ends; only ReadTextLines removes them.
  EXPECT_EQ(ReadTextFile(PathOf("ansi.tab")), "\tA\r\nPreis\té\r\n");
  Spit(PathOf("empty"), "");
  EXPECT_EQ(ReadTextLines(PathOf("empty")), TextLines{});
  // Larger than one read chunk, with a character split across chunks.
  std::string Big(100000, 'x');
  // The two bytes sit on either side of the 65536-byte mark.
  Big[65535] = '\xC3';
  Big[65536] = '\xA9';
  Spit(PathOf("big"), Big);
  EXPECT_EQ(ReadTextFile(PathOf("big")), Big);
}

TEST_F(TextFileTest, ReadFailuresNameTheFileAndTheReason) {
  // The message carries the path exactly as given, followed by the system's reason.
  EXPECT_EQ(FileErrorOf([&] { ReadTextLines(PathOf("missing.zlm")); }),
            "Cannot open file \"" + PathOf("missing.zlm") + "\". No such file or directory");
  EXPECT_EQ(FileErrorOf([&] { ReadTextFile(Dir); }),
            "Cannot open file \"" + Dir + "\". Is a directory");
}

TEST_F(TextFileTest, WritesUtf8WithCrLfAndReplacesTheTarget) {
  const std::string Target = PathOf("out.tab");
  // Each line, the last included, is followed by CR LF.
  WriteTextLines(Target, {"\tA\tB", "Preis\t1\t2", "é"});
  EXPECT_EQ(Slurp(Target), "\tA\tB\r\nPreis\t1\t2\r\né\r\n");
  ::chmod(Target.c_str(), 0640);
  // The target now has a mode other than the default, so the check below shows that the
  // replacement copies the mode over.
  WriteTextFile(Target, "exact\nbytes");
  EXPECT_EQ(Slurp(Target), "exact\nbytes");
  struct stat St {};
  ASSERT_EQ(::stat(Target.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0640u);  // the replaced file keeps its mode
  // An empty list still creates the file, with no bytes in it.
  WriteTextLines(PathOf("none"), {});
  EXPECT_EQ(Slurp(PathOf("none")), "");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"none", "out.tab"}));  // no temporary left

  // A new file gets the usual mode, not the private one of a temporary.
  const mode_t Mask = ::umask(022);
  // With the mask fixed at 022, a new file is expected to get 0644 whatever mask the test run had.
  WriteTextFile(PathOf("new"), "x");
  ::umask(Mask);
  ASSERT_EQ(::stat(PathOf("new").c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0644u);
}

TEST_F(TextFileTest, WritingThroughASymbolicLinkReplacesTheLinkedFile) {
  Spit(PathOf("real"), "old");
  // The relative target "real" resolves against the link's own folder.
  ASSERT_EQ(::symlink("real", PathOf("link").c_str()), 0);
  WriteTextFile(PathOf("link"), "new");
  // The link is still a link, so the new content went to the file it names.
  EXPECT_TRUE(fs::is_symlink(PathOf("link")));
  EXPECT_EQ(Slurp(PathOf("real")), "new");
}

TEST_F(TextFileTest, FailedWritesLeaveNoPartialFile) {
  // Folder missing, target is a folder.
  EXPECT_EQ(FileErrorOf([&] { WriteTextLines(PathOf("no/such/dir.tab"), {"x"}); }),
            "Cannot create file \"" + PathOf("no/such/dir.tab") + "\". No such file or directory");
  ASSERT_EQ(::mkdir(PathOf("sub").c_str(), 0755), 0);
  EXPECT_EQ(FileErrorOf([&] { WriteTextFile(PathOf("sub"), "x"); }),
            "Cannot create file \"" + PathOf("sub") + "\". Is a directory");
  EXPECT_TRUE(fs::is_directory(PathOf("sub")));

  // The disk fills up in the middle of the write: the old content stays and
  // the temporary file is gone.
  const std::string Target = PathOf("data.csv");
  Spit(Target, "previous");
  // Ignored here as well, so passing the size limit makes a write fail instead of ending the test
  // process.
  struct sigaction Ignore {
  }, Old{};
  Ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &Ignore, &Old);
  rlimit Saved{};
  ::getrlimit(RLIMIT_FSIZE, &Saved);
  rlimit Small = Saved;
  // Only the soft limit is lowered, so setting it back to Saved is allowed. The write needs 50,000
  // × 12 = 600,000 bytes and must fail partway.
  Small.rlim_cur = 100000;
  ::setrlimit(RLIMIT_FSIZE, &Small);
  const std::string Message =
      FileErrorOf([&] { WriteTextLines(Target, TextLines(50000, "0123456789")); });
  ::setrlimit(RLIMIT_FSIZE, &Saved);
  ::sigaction(SIGXFSZ, &Old, nullptr);
  EXPECT_EQ(Message, "Cannot create file \"" + Target + "\". File too large");
  EXPECT_EQ(Slurp(Target), "previous");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"data.csv", "sub"}));

  // A writer dropped without Commit leaves nothing behind either.
  {
    // W leaves scope without Commit.
    TextFileWriter W(PathOf("abandoned"));
    W.WriteLine("half");
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"data.csv", "sub"}));
}

TEST_F(TextFileTest, NonRegularTargetsAreWrittenDirectly) {
  // A FIFO stands for /dev/stdout and the like: it must stay a FIFO and
  // receive the bytes.
  const std::string Fifo = PathOf("pipe");
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  // Opening the read end first, without blocking, gives the FIFO a reader so that opening it for
  // writing can go ahead.
  const int Reader = ::open(Fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(Reader, 0);
  WriteTextLines(Fifo, {"a", "b"});
  char Buf[64];
  // Six bytes fit in the pipe, so one read gets them all.
  const ssize_t Got = ::read(Reader, Buf, sizeof Buf);
  ::close(Reader);
  ASSERT_GT(Got, 0);
  EXPECT_EQ(std::string(Buf, static_cast<std::size_t>(Got)), "a\r\nb\r\n");
  EXPECT_TRUE(fs::is_fifo(Fifo));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"pipe"}));

  // A device that fails every write reports it.
  if (fs::exists("/dev/full")) {
    // Every write to /dev/full fails with ENOSPC. The check is skipped where the device does not
    // exist.
    EXPECT_EQ(FileErrorOf([] { WriteTextFile("/dev/full", "x"); }),
              "Cannot create file \"/dev/full\". No space left on device");
  }
}

// OpenAtomic: a writer only where the target is replaced at Commit, so a
// caller may write long before it knows whether the target is wanted.
TEST_F(TextFileTest, AtomicWritersTouchTheTargetOnlyAtCommit) {
  const std::string Target = PathOf("out.tab");
  Spit(Target, "previous");
  {
    std::unique_ptr<TextFileWriter> W = TextFileWriter::OpenAtomic(Target);
    ASSERT_NE(W, nullptr);
    W->Write(std::string(200000, 'x'));  // past the buffer: on disk already
    // The bytes went to the temporary file, so the target is untouched.
    EXPECT_EQ(Slurp(Target), "previous");
  }
  // The writer was destroyed without Commit.
  EXPECT_EQ(Slurp(Target), "previous");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"out.tab"}));
  std::unique_ptr<TextFileWriter> W = TextFileWriter::OpenAtomic(Target);
  ASSERT_NE(W, nullptr);
  W->WriteLine("new");
  // Commit puts the new content in place of the target.
  W->Commit();
  EXPECT_EQ(Slurp(Target), "new\r\n");

  // Written directly, or not at all: no writer, nothing created.
  ASSERT_EQ(::mkfifo(PathOf("pipe").c_str(), 0600), 0);
  // A FIFO, a missing folder and a device each yield null; Entries shows that nothing was created.
  EXPECT_EQ(TextFileWriter::OpenAtomic(PathOf("pipe")), nullptr);
  EXPECT_EQ(TextFileWriter::OpenAtomic(PathOf("no/such/file")), nullptr);
  EXPECT_EQ(TextFileWriter::OpenAtomic("/dev/null"), nullptr);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"out.tab", "pipe"}));
}

TEST_F(TextFileTest, SameFileByNameLinkOrInode) {
  Spit(PathOf("m.zlm"), "model");
  Spit(PathOf("other.zlm"), "model");
  fs::create_directory(PathOf("x"));
  ASSERT_EQ(::link(PathOf("m.zlm").c_str(), PathOf("hard.zlm").c_str()), 0);
  ASSERT_EQ(::symlink("m.zlm", PathOf("soft.json").c_str()), 0);
  ASSERT_EQ(::symlink("x", PathOf("dirlink").c_str()), 0);
  struct Case {
    std::string B;
    bool Same;
  };
  const Case Cases[] = {
      {PathOf("m.zlm"), true},
      {PathOf("x/../m.zlm"), true},
      {Dir + "//./m.zlm", true},
      {PathOf("hard.zlm"), true},
      {PathOf("soft.json"), true},
      // Through a symbolic link to a folder, ".." leaves the folder linked to.
      {PathOf("dirlink/../m.zlm"), true},
      {PathOf("other.zlm"), false},
      {PathOf("new.zlm"), false},
      {"-", false},
      {"", false},
  };
  // Each case is checked in both orders because the result must not depend on argument order.
  for (const Case& C : Cases) {
    EXPECT_EQ(IsSameFile(PathOf("m.zlm"), C.B), C.Same) << C.B;
    EXPECT_EQ(IsSameFile(C.B, PathOf("m.zlm")), C.Same) << C.B;
  }
  // A name of a file not there yet equals itself.
  EXPECT_TRUE(IsSameFile(PathOf("new.zlm"), PathOf("x/../new.zlm")));
  // Special files are no one's input.
  EXPECT_FALSE(IsSameFile("/dev/null", "/dev/zero"));
}

TEST(ExpandFileNameTest, LexicalAbsolutePaths) {
  const std::string Cwd = fs::current_path().string();
  struct Case {
    std::string Name;
    std::string Expected;
  };
  // When the current directory sits just below the root, Parent is "/" and the expected name is
  // "/x.tab", not "//x.tab".
  const std::string Parent = fs::path(Cwd).parent_path().string();
  const Case Cases[] = {
      {"./m.zlm", Cwd + "/m.zlm"},
      {"m.zlm", Cwd + "/m.zlm"},
      {"../x.tab", (Parent == "/" ? "" : Parent) + "/x.tab"},
      {"/a/b/../c", "/a/c"},
      {"/a//b/./c", "/a/b/c"},
      {"/..", "/"},
      {"/../../a", "/a"},
      {"/", "/"},
      {"/a/b/", "/a/b/"},
      {"/a/b/..", "/a"},
      {"", ""},
  };
  for (const Case& C : Cases) EXPECT_EQ(ExpandFileName(C.Name), C.Expected) << C.Name;
}

}  // namespace
}  // namespace zolm
