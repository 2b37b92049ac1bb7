// The program under hostile or unlucky conditions: outputs that name the
// model file, unwritable targets and folders, linked names, a folder that is
// gone, signals and size limits while writing, models too large to hold,
// huge messages, standard output that fails, and input rows that name no
// attribute. Each test runs the real executable on real files.
//
// The model is the car model of tests/data/e2e (see run_e2e_test.cpp):
// Car from Price (3 values) and Comfort; Comfort from Seats and Trunk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e_util.h"

namespace zolm::e2e {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

constexpr uid_t kNobody = 65534;

// An input file of the car model with N options (all values base 1).
std::string CarInput(int N) {
  std::string Head, Price = "Price", Seats = "Seats", Trunk = "Trunk";
  for (int o = 0; o < N; ++o) {
    Head += "\tOption" + std::to_string(o);
    Price += '\t' + std::to_string(o % 3 + 1);
    Seats += '\t' + std::to_string(o % 2 + 1);
    Trunk += '\t' + std::to_string(o / 2 % 2 + 1);
  }
  return Head + "\r\n" + Price + "\r\n" + Seats + "\r\n" + Trunk + "\r\n";
}

// What ZOLmEval writes for CarInput(N) to a tab file (taken from a run into
// a plain new file, so every other kind of target can be compared with it).
class ReliabilityTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    CopyTestData("e2e/car.zlm", "car.zlm");
    Write("in.tab", CarInput(4));
  }

  std::string Expected(int N = 4) {
    const std::string Name = "expected" + std::to_string(N) + ".tab";
    Write("expected_in.tab", CarInput(N));
    const RunResult R = Run({"car.zlm", "expected_in.tab", Name});
    EXPECT_EQ(R.ExitCode, 0) << R.Err;
    const std::string Text = Read(Name);
    fs::remove(Path(Name));
    fs::remove(Path("expected_in.tab"));
    return Text;
  }

  // The names in the folder (links not followed).
  std::set<std::string> Entries(const std::string& Sub = {}) const {
    std::set<std::string> Names;
    for (const auto& E : fs::directory_iterator(Sub.empty() ? Dir : Path(Sub))) {
      Names.insert(E.path().filename().string());
    }
    return Names;
  }

  // Runs a shell command line in the folder; $Z is the program.
  RunResult Shell(const std::string& Script) const {
    return RunProgram("/bin/sh", {"-c", "Z='" + std::string(ZOLMEVAL_EXE) + "'; " + Script}, Dir);
  }

  // Runs ZOLmEval as a user other than root: as nobody through setpriv when
  // this test runs as root, else as the current user. False (with the reason)
  // when that is not possible.
  bool RunAsUser(const Strings& Args, RunResult& R, std::string& Why) const {
    if (::geteuid() != 0) {
      R = Run(Args);
      return true;
    }
    if (!fs::exists("/usr/bin/setpriv")) {
      Why = "running as root without /usr/bin/setpriv to become another user";
      return false;
    }
    Strings Full = {"--reuid=65534", "--regid=65534", "--clear-groups", ZOLMEVAL_EXE};
    Full.insert(Full.end(), Args.begin(), Args.end());
    R = RunProgram("/usr/bin/setpriv", Full, Dir);
    return true;
  }

  // The uid the user of RunAsUser has.
  static uid_t UserUid() { return ::geteuid() == 0 ? kNobody : ::geteuid(); }
  static gid_t UserGid() { return ::geteuid() == 0 ? kNobody : ::getegid(); }

  // Lets another user walk into the folder (and, with Writable, create files).
  void OpenFolder(bool Writable) const {
    fs::permissions(Dir, Writable ? fs::perms::all : fs::perms(0755));
    if (::geteuid() == 0 && !Writable) {
      ASSERT_EQ(::chown(Dir.c_str(), 0, 0), 0);
    }
  }

  mode_t ModeOf(const std::string& Name) const {
    struct stat St {};
    EXPECT_EQ(::stat(Path(Name).c_str(), &St), 0);
    return St.st_mode & 07777;
  }
};

// ---- An output that is the model file ----

TEST_F(ReliabilityTest, AnOutputThatIsTheModelFileIsACommandLineError) {
  const std::string Model = Read("car.zlm");
  fs::create_directory(Path("sub"));
  fs::create_symlink("car.zlm", Path("link.zlm"));
  fs::create_hard_link(Path("car.zlm"), Path("hard.zlm"));
  const std::string Abs = Path("car.zlm").string();
  struct Case {
    const char* What;
    Strings Args;
    std::string Named;  // the output name reported
  };
  const Case Cases[] = {
      {"the same name", {"car.zlm", "in.tab", "car.zlm"}, "car.zlm"},
      {"another spelling", {"car.zlm", "in.tab", "out.tab", "sub/../car.zlm"}, "sub/../car.zlm"},
      {"the absolute name", {"car.zlm", "in.tab", Abs}, Abs},
      {"a link to it", {"car.zlm", "in.tab", "link.zlm"}, "link.zlm"},
      {"a hard link", {"car.zlm", "in.tab", "hard.zlm"}, "hard.zlm"},
      {"the model named through a link", {"link.zlm", "in.tab", "car.zlm"}, "car.zlm"},
      {"with -save, the first output", {"-save", "car.zlm", "car.zlm"}, "car.zlm"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    const RunResult R = Run(C.Args);
    EXPECT_EQ(R.ExitCode, 2);
    EXPECT_EQ(R.Err, "ZOLmEval error: Output file would overwrite the ZOLm model file: \"" +
                         C.Named + "\"\n");
    EXPECT_NE(R.Out.find("Usage: ZOLmEval"), std::string::npos);
    EXPECT_EQ(Read("car.zlm"), Model);
    EXPECT_FALSE(Exists("out.tab")) << "found before anything is written";
  }
}

TEST_F(ReliabilityTest, TheInputFileMayBeEvaluatedInPlace) {
  const std::string Want = Expected();
  const RunResult R = Run({"car.zlm", "in.tab", "in.tab"});
  EXPECT_EQ(R.ExitCode, 0) << R.Err;
  EXPECT_EQ(Read("in.tab"), Want);
}

// Rows of unknown attributes are let through with a warning; writing the table over the data
// file would drop them, so such an output is refused before anything is written.
TEST_F(ReliabilityTest, AnOutputOverADataFileWithUnknownAttributesIsRefused) {
  const std::string Input = CarInput(4) + "Bogus\t1\t1\t1\t1\r\n";
  Write("in.tab", Input);
  fs::create_directory(Path("sub"));
  fs::create_symlink("in.tab", Path("link.tab"));
  fs::create_hard_link(Path("in.tab"), Path("hard.tab"));
  struct Case {
    const char* What;
    Strings Args;
    std::string Named;
  };
  const Case Cases[] = {
      {"the same name", {"car.zlm", "in.tab", "in.tab"}, "in.tab"},
      {"after another output", {"car.zlm", "in.tab", "out.tab", "sub/../in.tab"}, "sub/../in.tab"},
      {"a link to it", {"car.zlm", "in.tab", "link.tab"}, "link.tab"},
      {"a hard link", {"car.zlm", "in.tab", "hard.tab"}, "hard.tab"},
      {"read through a link", {"car.zlm", "link.tab", "in.tab"}, "in.tab"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    const RunResult R = Run(C.Args);
    EXPECT_EQ(R.ExitCode, 2);
    const std::string Refusal =
        "ZOLmEval error: Output file would overwrite the option data file and drop its unknown "
        "attributes: \"" +
        C.Named + "\"\n";
    ASSERT_GE(R.Err.size(), Refusal.size()) << R.Err;
    EXPECT_EQ(R.Err.substr(R.Err.size() - Refusal.size()), Refusal);
    EXPECT_NE(R.Err.find("unknown attributes ignored: \"Bogus\""), std::string::npos) << R.Err;
    EXPECT_NE(R.Out.find("Usage: ZOLmEval"), std::string::npos);
    EXPECT_EQ(Read("in.tab"), Input);
    EXPECT_FALSE(Exists("out.tab")) << "found before anything is written";
  }
}

// Input names are opened as given, so the system resolves a ".." after a linked folder as the
// shell does; the absolute lexical name stays in the log.
TEST_F(ReliabilityTest, InputsAreOpenedByTheNameAsGiven) {
  const std::string Want = Expected();
  fs::create_directories(Path("real/deep"));
  fs::rename(Path("car.zlm"), Path("real/car.zlm"));
  fs::rename(Path("in.tab"), Path("real/in.tab"));
  fs::create_directory_symlink("real/deep", Path("L"));
  const RunResult R = Run({"L/../car.zlm", "L/../in.tab", "out.tab"});
  EXPECT_EQ(R.ExitCode, 0) << R.Err;
  EXPECT_EQ(Read("out.tab"), Want);
  // A missing file through such a name is reported by its absolute lexical name.
  const RunResult Missing = Run({"L/../car.zlm", "L/../none.tab", "out2.tab"});
  EXPECT_EQ(Missing.ExitCode, 1);
  EXPECT_EQ(Missing.Err, "Error: Cannot open file \"" + Path("none.tab").string() +
                             "\". No such file or directory\n");
}

// Option values past the model's option count belong to no option: whether the stored options
// are deleted or kept (-keep), an option from the data file never takes one, on the bulk path
// (scales of up to eight values) as on the general one (a value set out of order).
TEST_F(ReliabilityTest, StrayOptionValuesOfTheModelFileAreDropped) {
  std::string Model = Read("car.zlm");
  // Price holds three values for the model's two options.
  const std::string PriceValues = "<OPTION>2</OPTION>\r\n      <OPTION>0</OPTION>";
  const auto At = Model.find(PriceValues);
  ASSERT_NE(At, std::string::npos);
  Model.insert(At + PriceValues.size(), "\r\n      <OPTION>1</OPTION>");
  Write("stray.zlm", Model);
  const std::string NoPrice = "\tN1\tN2\r\nSeats\t1\t2\r\nTrunk\t1\t2\r\n";
  const std::string OddSet = "\tN1\tN2\r\nSeats\t1\t2;1\r\nTrunk\t1\t2\r\n";
  struct Case {
    const char* What;
    Strings Args;
    std::string Input;
    std::string PriceRow;
  };
  const Case Cases[] = {
      {"bulk path", {"stray.zlm", "in.tab", "out.tab"}, NoPrice, ". Price\t*\t*"},
      {"general path", {"stray.zlm", "in.tab", "out.tab"}, OddSet, ". Price\t*\t*"},
      {"-keep", {"-keep", "stray.zlm", "in.tab", "out.tab"}, NoPrice, ". Price\t3\t1\t*\t*"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    Write("in.tab", C.Input);
    fs::remove(Path("out.tab"));
    const RunResult R = Run(C.Args);
    EXPECT_EQ(R.ExitCode, 0) << R.Err;
    EXPECT_EQ(R.Err, "");
    EXPECT_NE(Read("out.tab").find(C.PriceRow + "\r\n"), std::string::npos) << Read("out.tab");
  }
}

// ---- Replacing an existing output ----

TEST_F(ReliabilityTest, ATargetTheUserMayNotWriteIsRefusedAndUntouched) {
  OpenFolder(true);
  Write("out.tab", "previous");
  fs::permissions(Path("out.tab"), fs::perms(0644));
  if (::geteuid() != 0) fs::permissions(Path("out.tab"), fs::perms(0444));
  RunResult R;
  std::string Why;
  if (!RunAsUser({"car.zlm", "in.tab", "out.tab"}, R, Why)) GTEST_SKIP() << Why;
  EXPECT_EQ(R.ExitCode, 1);
  EXPECT_EQ(R.Err,
            "Error: Cannot create file \"" + Path("out.tab").string() + "\". Permission denied\n");
  EXPECT_EQ(Read("out.tab"), "previous");
  EXPECT_EQ(Entries(), (std::set<std::string>{"car.zlm", "in.tab", "out.tab"}));
}

TEST_F(ReliabilityTest, AWritableTargetInAFolderThatTakesNoNewFileIsWrittenInPlace) {
  const std::string Want = Expected();
  Write("out.tab", "previous");
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(Path("out.tab").c_str(), kNobody, kNobody), 0);
  }
  fs::permissions(Path("out.tab"), fs::perms(0640));
  OpenFolder(false);
  if (::geteuid() != 0) fs::permissions(Dir, fs::perms(0555));
  RunResult R;
  std::string Why;
  const bool Ran = RunAsUser({"car.zlm", "in.tab", "out.tab"}, R, Why);
  fs::permissions(Dir, fs::perms::owner_all);
  if (!Ran) GTEST_SKIP() << Why;
  EXPECT_EQ(R.ExitCode, 0) << R.Err;
  EXPECT_EQ(Read("out.tab"), Want);
  EXPECT_EQ(ModeOf("out.tab"), 0640u);
}

TEST_F(ReliabilityTest, AReplacedTargetKeepsItsPermissionBitsOwnerAndGroup) {
  const std::string Want = Expected();
  Write("out.tab", "previous");
  fs::permissions(Path("out.tab"), fs::perms(0604));
  // As root the program may give the file any owner: another user's file
  // stays theirs.
  const bool Root = ::geteuid() == 0;
  if (Root) {
    ASSERT_EQ(::chown(Path("out.tab").c_str(), kNobody, kNobody), 0);
  }
  const RunResult R = Run({"car.zlm", "in.tab", "out.tab"});
  EXPECT_EQ(R.ExitCode, 0) << R.Err;
  EXPECT_EQ(Read("out.tab"), Want);
  EXPECT_EQ(ModeOf("out.tab"), 0604u);
  struct stat St {};
  ASSERT_EQ(::stat(Path("out.tab").c_str(), &St), 0);
  EXPECT_EQ(St.st_uid, Root ? kNobody : ::geteuid());
  EXPECT_EQ(St.st_gid, Root ? kNobody : ::getegid());
}

// ---- Names as the system resolves them ----

TEST_F(ReliabilityTest, ADotDotAfterALinkedFolderWritesWhereTheShellWould) {
  const std::string Want = Expected();
  fs::create_directories(Path("real/deep"));
  fs::create_directory_symlink("real/deep", Path("L"));
  const RunResult R = Run({"-l", "car.zlm", "in.tab", "L/../out.tab"});
  EXPECT_EQ(R.ExitCode, 0) << R.Err;
  EXPECT_EQ(Read("real/out.tab"), Want);
  EXPECT_FALSE(Exists("out.tab"));
  // The log keeps the lexical absolute name.
  EXPECT_NE(R.Out.find("Saving options to " + Path("out.tab").string() + "\n"), std::string::npos)
      << R.Out;
}

TEST_F(ReliabilityTest, ACurrentFolderThatIsGoneGivesTheSystemsError) {
  fs::create_directory(Path("gone"));
  const RunResult R = Shell("cd gone && rmdir ../gone && exec \"$Z\" '" + Path("car.zlm").string() +
                            "' '" + Path("in.tab").string() + "' out.tab");
  EXPECT_EQ(R.ExitCode, 1);
  EXPECT_EQ(R.Err, "Error: Cannot create file \"/out.tab\". No such file or directory\n");
  EXPECT_FALSE(fs::exists("/out.tab"));
}

TEST_F(ReliabilityTest, LinksAreWrittenThroughAndLoopsAreTheSystemsError) {
  const std::string Want = Expected();
  fs::create_symlink("made.tab", Path("dangling.tab"));
  fs::create_symlink("chain.tab", Path("first.tab"));
  fs::create_symlink("sub/target.tab", Path("chain.tab"));
  fs::create_directory(Path("sub"));
  fs::create_symlink("b.tab", Path("a.tab"));
  fs::create_symlink("a.tab", Path("b.tab"));

  RunResult R = Run({"car.zlm", "in.tab", "dangling.tab", "first.tab"});
  EXPECT_EQ(R.ExitCode, 0) << R.Err;
  EXPECT_TRUE(fs::is_symlink(Path("dangling.tab")));
  EXPECT_EQ(Read("made.tab"), Want);
  EXPECT_TRUE(fs::is_symlink(Path("first.tab")));
  EXPECT_TRUE(fs::is_symlink(Path("chain.tab")));
  EXPECT_EQ(Read("sub/target.tab"), Want);

  R = Run({"car.zlm", "in.tab", "a.tab"});
  EXPECT_EQ(R.ExitCode, 1);
  EXPECT_EQ(R.Err, "Error: Cannot create file \"" + Path("a.tab").string() +
                       "\". Too many levels of symbolic links\n");
  EXPECT_TRUE(fs::is_symlink(Path("a.tab")));
}

// ---- The temporary file ----

TEST_F(ReliabilityTest, EveryLegalNameWorks) {
  const std::string Name(251, 'n');
  const std::string Named = Name + ".tab";  // 255 bytes, the longest a name may be
  const RunResult R = Run({"car.zlm", "in.tab", Named});
  EXPECT_EQ(R.ExitCode, 0) << R.Err;
  EXPECT_EQ(Read(Named), Expected());
}

TEST_F(ReliabilityTest, TheFileSizeLimitFailsTheWriteAndLeavesNoTemporaryFile) {
  Write("in.tab", CarInput(2000));
  Write("out.tab", "previous");
  const RunResult R = Shell("ulimit -f 8 && exec \"$Z\" car.zlm in.tab out.tab");
  EXPECT_EQ(R.Signal, 0);
  EXPECT_EQ(R.ExitCode, 1);
  EXPECT_EQ(R.Err,
            "Error: Cannot create file \"" + Path("out.tab").string() + "\". File too large\n");
  EXPECT_EQ(Read("out.tab"), "previous");
  EXPECT_EQ(Entries(), (std::set<std::string>{"car.zlm", "in.tab", "out.tab"}));
}

TEST_F(ReliabilityTest, ACatchableSignalWhileWritingRemovesTheTemporaryFile) {
  // One output written over and over: nearly all the time a temporary file
  // is there; once it is seen, the run is ended by the signal.
  const std::string Want = Expected(1000);
  Write("in.tab", CarInput(1000));
  for (int Sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(Sig);
    Write("out.tab", "previous");
    std::vector<std::string> Args = {"car.zlm", "in.tab"};
    for (int k = 0; k < 4000; ++k) Args.push_back("out.tab");  // one output, written many times
    const pid_t Pid = fork();
    ASSERT_GE(Pid, 0);
    if (Pid == 0) {
      std::vector<char*> Argv = {const_cast<char*>(ZOLMEVAL_EXE)};
      for (std::string& A : Args) Argv.push_back(A.data());
      Argv.push_back(nullptr);
      const int Null = open("/dev/null", O_RDWR);
      if (Null < 0 || chdir(Dir.c_str()) != 0) _exit(126);
      dup2(Null, 0), dup2(Null, 1), dup2(Null, 2);
      signal(Sig, SIG_DFL);
      alarm(60);
      execv(ZOLMEVAL_EXE, Argv.data());
      _exit(127);
    }
    // Wait until a temporary file is there, then signal.
    bool Seen = false;
    for (int Tries = 0; Tries < 20000 && !Seen; ++Tries) {
      for (const std::string& N : Entries()) Seen = Seen || N.rfind(".zt", 0) == 0;
      if (!Seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    kill(Pid, Sig);
    int Status = 0;
    ASSERT_EQ(waitpid(Pid, &Status, 0), Pid);
    ASSERT_TRUE(Seen) << "no temporary file was ever seen";
    EXPECT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == Sig) << "status " << Status;
    EXPECT_EQ(Entries(), (std::set<std::string>{"car.zlm", "in.tab", "out.tab"}));
    const std::string Now = Read("out.tab");
    EXPECT_TRUE(Now == "previous" || Now == Want) << "never a mix";
  }
}

// ---- Limits ----

// A model of one aggregate "Big" over Small (an aggregate of one two-valued
// input, a function of 2 rules) and Leaves two-valued basic attributes.
std::string BigModel(int Leaves) {
  const std::string Scale =
      "<SCALE><SCALEVALUE><NAME>lo</NAME></SCALEVALUE><SCALEVALUE><NAME>hi</NAME></SCALEVALUE>"
      "</SCALE>\n";
  std::string S = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZOLm>\n<NAME>big</NAME>\n";
  S += "<ATTRIBUTE><NAME>Big</NAME>" + Scale + "<FUNCTION><LOW>0</LOW></FUNCTION>\n";
  S += "<ATTRIBUTE><NAME>Small</NAME>" + Scale + "<FUNCTION><LOW>01</LOW></FUNCTION>\n";
  S += "<ATTRIBUTE><NAME>In</NAME>" + Scale + "</ATTRIBUTE></ATTRIBUTE>\n";
  for (int i = 0; i < Leaves; ++i) {
    S += "<ATTRIBUTE><NAME>L" + std::to_string(i) + "</NAME>" + Scale + "</ATTRIBUTE>\n";
  }
  return S + "</ATTRIBUTE>\n</ZOLm>\n";
}

TEST_F(ReliabilityTest, TheWholeModelHoldsAtMostTheRuleBound) {
  // Big alone has 2^27 rules, the most one function may have; with Small's
  // 2 the model holds too many, and is refused before Big's table is built.
  Write("big.zlm", BigModel(26));
  const RunResult R = Run({"-save", "big.zlm"});
  EXPECT_EQ(R.ExitCode, 1);
  EXPECT_EQ(R.Err,
            "Error: The decision function of \"Big\" is too large: 134217728 rules (at most "
            "134217726)\n");
}

TEST_F(ReliabilityTest, MemoryThatRunsOutIsReportedAsSuch) {
#ifdef ZOLM_SANITIZED
  GTEST_SKIP() << "an address-space limit cannot hold a sanitized program";
#endif
  // 2^25 rules (400 MB) are within the bound but not within 200 MB.
  Write("big.zlm", BigModel(24));
  const RunResult R = Shell("ulimit -v 200000 && exec \"$Z\" -save big.zlm");
  EXPECT_EQ(R.ExitCode, 1);
  EXPECT_EQ(R.Err, "Error: Out of memory\n");
}

// ---- Messages ----

TEST_F(ReliabilityTest, AnErrorMessageIsCutAfterOneThousandCodePoints) {
  const std::string Head = "Data read error: [Attribute 0, Option 0] Value \"";  // 48 code points
  struct Case {
    const char* What;
    std::string Cell;
    std::string Shown;  // what of the message after "Error: " is printed
  };
  const std::string E = "\xC3\xA9";  // one code point, two bytes
  auto Times = [](const std::string& S, int N) {
    std::string R;
    for (int i = 0; i < N; ++i) R += S;
    return R;
  };
  const Case Cases[] = {
      {"exactly 1000", Times("x", 951), Head + Times("x", 951) + "\""},
      {"1001 cut to 1000", Times("x", 952), Head + Times("x", 952) + "..."},
      {"code points, not bytes", Times(E, 951), Head + Times(E, 951) + "\""},
      {"a huge cell", Times(E, 3000000), Head + Times(E, 952) + "..."},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    Write("bad.tab", "\tA\r\nPrice\t" + C.Cell + "\r\n");
    const RunResult R = Run({"car.zlm", "bad.tab", "out.tab"});
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_EQ(R.Err, "Error: " + C.Shown + "\n");
  }
}

TEST_F(ReliabilityTest, StandardOutputErrorsGiveTheirCause) {
  // A full device.
  RunResult R = Shell("exec \"$Z\" car.zlm in.tab /dev/stdout > /dev/full");
  EXPECT_EQ(R.ExitCode, 1);
  EXPECT_EQ(R.Err, "Error: Cannot create file \"/dev/stdout\". No space left on device\n");

  // A pipe whose reader has gone: its read end is closed before the run.
  int Pipe[2];
  ASSERT_EQ(pipe(Pipe), 0);
  close(Pipe[0]);
  const std::string ErrFile = Path("err.txt").string();
  const pid_t Pid = fork();
  ASSERT_GE(Pid, 0);
  if (Pid == 0) {
    const int Err = open(ErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (Err < 0 || dup2(Pipe[1], 1) < 0 || dup2(Err, 2) < 0 || chdir(Dir.c_str()) != 0) _exit(126);
    signal(SIGPIPE, SIG_DFL);  // the program ignores it itself
    alarm(60);
    execl(ZOLMEVAL_EXE, ZOLMEVAL_EXE, "car.zlm", "in.tab", "/dev/stdout",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(Pipe[1]);
  int Status = 0;
  ASSERT_EQ(waitpid(Pid, &Status, 0), Pid);
  ASSERT_TRUE(WIFEXITED(Status)) << "status " << Status;
  EXPECT_EQ(WEXITSTATUS(Status), 1);
  EXPECT_EQ(Read("err.txt"), "Error: Cannot create file \"/dev/stdout\". Broken pipe\n");
}

TEST_F(ReliabilityTest, RowsThatNameNoAttributeAreWarnedAbout) {
  struct Case {
    const char* What;
    Strings Args;
    std::string Input;
    std::string Err;
  };
  const Case Cases[] = {
      {"every row known", {"car.zlm", "in.tab", "out.tab"}, CarInput(2), ""},
      {"a misspelt row and an unnamed one",
       {"car.zlm", "in.tab", "out.tab"},
       "\tA\r\nPrise\t1\r\n\t2\r\nSeats\t1\r\nTrunk;x\t2\r\n",
       "Warning: \"in.tab\": unknown attributes ignored: \"Prise\";\"Trunk;x\"\n"},
      {"transposed: columns",
       {"car.zlm", "-ot", "./in.tab", "out.tab"},
       "\tPrice\tSeats\tTrunc\r\nA\t1\t2\t1\r\n",
       "Warning: \"./in.tab\": unknown attributes ignored: \"Trunc\"\n"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    Write("in.tab", C.Input);
    const RunResult R = Run(C.Args);
    EXPECT_EQ(R.ExitCode, 0);
    EXPECT_EQ(R.Err, C.Err);
    EXPECT_TRUE(Exists("out.tab"));
  }
}

}  // namespace
}  // namespace zolm::e2e
