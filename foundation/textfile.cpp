#include "foundation/textfile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "foundation/errors.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/utils.h"

namespace zolm {

namespace {

std::string OsErrorText(int Err) { return std::error_code(Err, std::generic_category()).message(); }

// The code points of Windows-1252 bytes 0x80..0x9F; the five undefined
// bytes keep their own value as a C1 control.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string DecodeCp1252(std::string_view Bytes) {
  std::string Out;
  Out.reserve(Bytes.size() + Bytes.size() / 4);
  for (char B : Bytes) {
    const auto U = static_cast<unsigned char>(B);
    if (U < 0x80)
      Out += B;
    else if (U < 0xA0)
      AppendUtf8(Out, kCp1252High[U - 0x80]);
    else
      AppendUtf8(Out, U);
  }
  return Out;
}

// UTF-8 with malformed sequences replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view Bytes) {
  std::string Out;
  Out.reserve(Bytes.size());
  for (std::size_t Pos = 0; Pos < Bytes.size();) {
    const auto U = static_cast<unsigned char>(Bytes[Pos]);
    if (U < 0x80) {
      Out += Bytes[Pos++];
      continue;
    }
    const std::size_t Start = Pos;
    const char32_t C = NextCodePoint(Bytes, Pos);
    if (C == 0xFFFD && Pos == Start + 1)
      AppendUtf8(Out, 0xFFFD);
    else
      Out.append(Bytes.substr(Start, Pos - Start));
  }
  return Out;
}

std::string DecodeUtf16(std::string_view Bytes, bool BigEndian) {
  std::string Out;
  Out.reserve(Bytes.size());
  const std::size_t Units = Bytes.size() / 2;
  auto Unit = [&](std::size_t k) -> char32_t {
    const auto B0 = static_cast<unsigned char>(Bytes[2 * k]);
    const auto B1 = static_cast<unsigned char>(Bytes[2 * k + 1]);
    return BigEndian ? (char32_t{B0} << 8 | B1) : (char32_t{B1} << 8 | B0);
  };
  for (std::size_t k = 0; k < Units; ++k) {
    char32_t C = Unit(k);
    if (C >= 0xD800 && C <= 0xDBFF && k + 1 < Units) {
      const char32_t Low = Unit(k + 1);
      if (Low >= 0xDC00 && Low <= 0xDFFF) {
        C = 0x10000 + ((C - 0xD800) << 10) + (Low - 0xDC00);
        ++k;
      }
    }
    AppendUtf8(Out, C);  // a lone surrogate becomes U+FFFD
  }
  if (Bytes.size() % 2 != 0) AppendUtf8(Out, 0xFFFD);
  return Out;
}

bool StartsWith(std::string_view S, std::string_view Prefix) {
  return S.substr(0, Prefix.size()) == Prefix;
}

}  // namespace

std::string DecodeText(std::string_view Bytes) {
  if (StartsWith(Bytes, "\xEF\xBB\xBF")) return SanitizeUtf8(Bytes.substr(3));
  if (StartsWith(Bytes, "\xFF\xFE")) return DecodeUtf16(Bytes.substr(2), false);
  if (StartsWith(Bytes, "\xFE\xFF")) return DecodeUtf16(Bytes.substr(2), true);
  if (IsValidUtf8(Bytes)) return std::string(Bytes);
  return DecodeCp1252(Bytes);
}

std::string DecodeText(std::string&& Bytes) {
  // The common case, plain valid UTF-8, keeps the buffer without a copy.
  const std::string_view View = Bytes;
  if (!StartsWith(View, "\xEF\xBB\xBF") && !StartsWith(View, "\xFF\xFE") &&
      !StartsWith(View, "\xFE\xFF") && IsValidUtf8(View))
    return std::move(Bytes);
  return DecodeText(View);
}

TextLines SplitLines(std::string_view Text) {
  const auto Nul = Text.find('\0');
  if (Nul != std::string_view::npos) Text = Text.substr(0, Nul);
  TextLines Lines;
  const char* const Begin = Text.data();
  const std::size_t N = Text.size();
  // The next CR and the next LF at or after Start, each found with memchr and
  // searched again only once Start has passed it, so every byte is scanned
  // at most once per character whatever the line-end convention.
  auto Next = [&](char C, std::size_t From) -> std::size_t {
    const void* P = From < N ? std::memchr(Begin + From, C, N - From) : nullptr;
    return P ? static_cast<std::size_t>(static_cast<const char*>(P) - Begin) : N;
  };
  std::size_t NextCr = Next('\r', 0);
  std::size_t NextLf = Next('\n', 0);
  std::size_t Start = 0;
  while (Start < N) {
    if (NextCr < Start) NextCr = Next('\r', Start);
    if (NextLf < Start) NextLf = Next('\n', Start);
    const std::size_t Brk = std::min(NextCr, NextLf);
    Lines.emplace_back(Begin + Start, Brk - Start);
    Start = Brk + 1;
    if (Brk == NextCr && Start == NextLf) ++Start;  // CR LF
  }
  return Lines;
}

std::string ReadFileBytes(const std::string& Path) {
  auto Fail = [&](int Err) {
    return EFileError(Format(msg::kCannotOpenFile, Path, OsErrorText(Err)));
  };
  const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) throw Fail(errno);
  std::string Bytes;
  struct stat St {};
  if (::fstat(Fd, &St) == 0 && S_ISREG(St.st_mode) && St.st_size > 0)
    Bytes.reserve(static_cast<std::size_t>(St.st_size));
  // Read until end of file, so pipes and growing files work too.
  constexpr std::size_t kChunk = 1 << 16;
  for (;;) {
    const std::size_t Old = Bytes.size();
    Bytes.resize(Old + std::max(kChunk, Bytes.capacity() - Old));
    const ssize_t Got = ::read(Fd, Bytes.data() + Old, Bytes.size() - Old);
    if (Got < 0) {
      if (errno == EINTR) {
        Bytes.resize(Old);
        continue;
      }
      const int Err = errno;
      ::close(Fd);
      throw Fail(Err);
    }
    Bytes.resize(Old + static_cast<std::size_t>(Got));
    if (Got == 0) break;
  }
  ::close(Fd);
  return Bytes;
}

std::string ReadTextFile(const std::string& Path) { return DecodeText(ReadFileBytes(Path)); }

TextLines ReadTextLines(const std::string& Path) { return SplitLines(ReadTextFile(Path)); }

// ---------------------------------------------------------------------------
// Writing

namespace {

// Temporary files of the writers in progress, for the signal handler: each
// slot points to the (null-terminated) name of one temporary file, or is
// null. A writer that finds no free slot still works; only its temporary
// file may then stay behind after a signal.
constexpr int kTempSlots = 32;
std::atomic<const char*> gTempSlots[kTempSlots];

// Runs on SIGINT, SIGTERM or SIGHUP: removes the temporary files, then lets
// the signal take its default action (the handler was installed with
// SA_RESETHAND, so the re-raised signal, pending until the handler returns,
// ends the process as it would have without the handler). Only
// async-signal-safe calls.
extern "C" void RemoveTempFilesOnSignal(int Sig) {
  const int SavedErrno = errno;
  for (std::atomic<const char*>& Slot : gTempSlots) {
    if (const char* Name = Slot.load(std::memory_order_acquire)) ::unlink(Name);
  }
  ::raise(Sig);
  errno = SavedErrno;
}

// Installed once, on the first writer, and only over default dispositions:
// a program that handles or ignores these signals itself keeps its choice.
// SIGXFSZ is ignored, so a file beyond the size limit makes write fail with
// EFBIG (a failure reported as "File too large") instead of killing the
// process with the temporary file left behind.
void InstallSignalHandlers() {
  static const bool Installed = [] {
    for (int Sig : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction Old {};
      if (::sigaction(Sig, nullptr, &Old) != 0) continue;
      if ((Old.sa_flags & SA_SIGINFO) != 0 || Old.sa_handler != SIG_DFL) continue;
      struct sigaction Act {};
      Act.sa_handler = RemoveTempFilesOnSignal;
      Act.sa_flags = SA_RESETHAND;
      sigemptyset(&Act.sa_mask);
      ::sigaction(Sig, &Act, nullptr);
    }
    struct sigaction Old {};
    if (::sigaction(SIGXFSZ, nullptr, &Old) == 0 && (Old.sa_flags & SA_SIGINFO) == 0 &&
        Old.sa_handler == SIG_DFL) {
      struct sigaction Act {};
      Act.sa_handler = SIG_IGN;
      sigemptyset(&Act.sa_mask);
      ::sigaction(SIGXFSZ, &Act, nullptr);
    }
    return true;
  }();
  (void)Installed;
}

// The folder part of a name, with its closing "/" ("" for a bare name), so
// that folder + name is resolved by the system as the shell would.
std::string FolderOf(const std::string& Name) {
  const std::size_t Slash = Name.rfind('/');
  return Slash == std::string::npos ? std::string() : Name.substr(0, Slash + 1);
}

// The text of symbolic link Name; false with errno set when unreadable.
bool ReadLink(const std::string& Name, std::string& Text) {
  std::string Buf(256, '\0');
  for (;;) {
    const ssize_t N = ::readlink(Name.c_str(), Buf.data(), Buf.size());
    if (N < 0) return false;
    if (static_cast<std::size_t>(N) < Buf.size()) {
      Text.assign(Buf.data(), static_cast<std::size_t>(N));
      return true;
    }
    Buf.resize(Buf.size() * 2);
  }
}

// The most links followed in a row, as the system allows.
constexpr int kMaxLinkHops = 40;

mode_t NewFileMode() {
  const mode_t Mask = ::umask(0);
  ::umask(Mask);
  return 0666 & ~Mask;
}

}  // namespace

struct TextFileWriter::Impl {
  std::string Target;  // the path as given, for messages
  std::string Final;   // where the file ends up (symbolic links followed)
  std::string Temp;    // the temporary file; empty when writing directly
  int Slot = -1;       // the signal handler's slot naming Temp, if any
  int Fd = -1;
  std::string Buffer;
  bool Done = false;
  bool AtomicOnly = false;  // refuse to write a target directly or in place
  bool Declined = false;    // AtomicOnly and the target is not written atomically

  [[noreturn]] void Fail(int Err) {
    Abandon();
    throw EFileError(Format(msg::kCannotCreateFile, Target, OsErrorText(Err)));
  }
  // Offers Temp (whose characters mkstemp fills in place) to the signal
  // handler before the file exists, so no moment is left uncovered.
  void ClaimSlot() {
    for (int i = 0; i < kTempSlots; ++i) {
      const char* Free = nullptr;
      if (gTempSlots[i].compare_exchange_strong(Free, Temp.c_str(), std::memory_order_acq_rel)) {
        Slot = i;
        return;
      }
    }
  }
  void ReleaseSlot() {
    if (Slot >= 0) gTempSlots[Slot].store(nullptr, std::memory_order_release);
    Slot = -1;
  }
  void Abandon() {
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
    if (!Temp.empty()) ::unlink(Temp.c_str());
    ReleaseSlot();
    Temp.clear();
    Done = true;
  }
  void WriteAll(std::string_view Bytes) {
    std::size_t Off = 0;
    while (Off < Bytes.size()) {
      const ssize_t Put = ::write(Fd, Bytes.data() + Off, Bytes.size() - Off);
      if (Put < 0) {
        if (errno == EINTR) continue;
        Fail(errno);
      }
      Off += static_cast<std::size_t>(Put);
    }
  }
  void Flush() {
    WriteAll(Buffer);
    Buffer.clear();
  }
  void Open();
};

// Names are used as given, so the system resolves them as the shell would
// (a ".." after a linked folder, a relative name in the current folder).
void TextFileWriter::Impl::Open() {
  if (Target.empty()) Fail(ENOENT);
  InstallSignalHandlers();

  // Follow symbolic links to the file they name, also when it does not
  // exist yet: the link stays and its target is written.
  Final = Target;
  struct stat St {};
  bool Exists = false;
  for (int Hops = 0;; ++Hops) {
    if (::lstat(Final.c_str(), &St) != 0) {
      if (errno != ENOENT) Fail(errno);
      break;
    }
    if (!S_ISLNK(St.st_mode)) {
      Exists = true;
      break;
    }
    if (Hops == kMaxLinkHops) Fail(ELOOP);
    std::string Link;
    if (!ReadLink(Final, Link)) Fail(errno);
    Final = !Link.empty() && Link[0] == '/' ? Link : FolderOf(Final) + Link;
  }

  if (Exists && !S_ISREG(St.st_mode)) {
    // A device, FIFO or the like: there is nothing to rename over.
    if (AtomicOnly) {
      Declined = true;
      return;
    }
    Fd = ::open(Final.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (Fd < 0) Fail(errno);
    return;
  }

  // An existing target must be writable by the user, as the shell's ">"
  // demands; otherwise it stays untouched. Opening it without truncation
  // asks exactly that and changes nothing.
  int TargetFd = -1;
  if (Exists) {
    TargetFd = ::open(Final.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (TargetFd < 0) Fail(errno);
  }

  // A short name of its own, so every legal target name leaves room for it.
  Temp = FolderOf(Final) + ".ztXXXXXX";
  ClaimSlot();
  Fd = ::mkstemp(Temp.data());
  if (Fd < 0) {
    const int Err = errno;
    ReleaseSlot();
    Temp.clear();
    if (TargetFd >= 0 && (Err == EACCES || Err == EPERM)) {
      if (AtomicOnly) {
        ::close(TargetFd);
        Declined = true;
        return;
      }
      // The folder takes no new file but the target is writable: write it
      // in place, as the shell would.
      if (::ftruncate(TargetFd, 0) != 0) {
        const int TruncErr = errno;
        ::close(TargetFd);
        Fail(TruncErr);
      }
      Fd = TargetFd;
      const int Flags = ::fcntl(Fd, F_GETFL);
      if (Flags >= 0) ::fcntl(Fd, F_SETFL, Flags & ~O_NONBLOCK);
      return;
    }
    if (TargetFd >= 0) ::close(TargetFd);
    Fail(Err);
  }
  if (TargetFd >= 0) ::close(TargetFd);

  // mkstemp creates the file private: give it what the target has (owner
  // and group where allowed, then the permission bits, which a change of
  // owner may have cleared), or what a new file would get.
  if (Exists) {
    if (::fchown(Fd, St.st_uid, St.st_gid) != 0 &&
        ::fchown(Fd, static_cast<uid_t>(-1), St.st_gid) != 0) {
      // Neither owner nor group may be given: the user's own stay.
    }
    ::fchmod(Fd, St.st_mode & 07777);
  } else {
    ::fchmod(Fd, NewFileMode());
  }
  Buffer.reserve(1 << 16);
}

TextFileWriter::TextFileWriter(const std::string& Path) : FImpl(std::make_unique<Impl>()) {
  FImpl->Target = Path;
  FImpl->Open();
}

TextFileWriter::TextFileWriter(const std::string& Path, bool AtomicOnly)
    : FImpl(std::make_unique<Impl>()) {
  FImpl->Target = Path;
  FImpl->AtomicOnly = AtomicOnly;
  FImpl->Open();
}

std::unique_ptr<TextFileWriter> TextFileWriter::OpenAtomic(const std::string& Path) {
  std::unique_ptr<TextFileWriter> W;
  try {
    W.reset(new TextFileWriter(Path, true));
  } catch (const EFileError&) {
    return nullptr;
  }
  if (W->FImpl->Declined) {
    W->FImpl->Done = true;
    return nullptr;
  }
  return W;
}

TextFileWriter::~TextFileWriter() {
  if (!FImpl->Done) FImpl->Abandon();
}

void TextFileWriter::Write(std::string_view Bytes) {
  Impl& W = *FImpl;
  if (W.Done) return;
  if (W.Buffer.size() + Bytes.size() > (1 << 16)) {
    W.Flush();
    if (Bytes.size() >= (1 << 16)) {
      // A large piece goes out as it is, without a copy.
      W.WriteAll(Bytes);
      return;
    }
  }
  W.Buffer.append(Bytes);
}

void TextFileWriter::WriteLine(std::string_view Line) {
  Write(Line);
  Write("\r\n");
}

void TextFileWriter::Commit() {
  Impl& W = *FImpl;
  if (W.Done) return;
  W.Flush();
  const int Fd = W.Fd;
  W.Fd = -1;
  if (::close(Fd) != 0) {
    const int Err = errno;
    W.Fail(Err);
  }
  if (!W.Temp.empty() && ::rename(W.Temp.c_str(), W.Final.c_str()) != 0) W.Fail(errno);
  W.ReleaseSlot();
  W.Temp.clear();
  W.Done = true;
}

void WriteTextLines(const std::string& Path, const TextLines& Lines) {
  TextFileWriter W(Path);
  for (const std::string& Line : Lines) W.WriteLine(Line);
  W.Commit();
}

void WriteTextFile(const std::string& Path, std::string_view Content) {
  TextFileWriter W(Path);
  W.Write(Content);
  W.Commit();
}

// ---------------------------------------------------------------------------
// File names

std::string ExpandFileName(const std::string& Name) {
  if (Name.empty()) return Name;
  std::string Full;
  if (Name[0] != '/') {
    std::error_code Ec;
    Full = std::filesystem::current_path(Ec).string();
    if (Ec) Full.clear();  // no current folder: start from the root
    Full += '/';
  }
  Full += Name;
  // Rebuild from the segments, dropping "", "." and resolving "..".
  std::vector<std::string_view> Parts;
  std::string_view Rest = Full;
  while (!Rest.empty()) {
    std::string_view Seg = NextField(Rest, "/");
    if (Seg.empty() || Seg == ".") continue;
    if (Seg == "..") {
      if (!Parts.empty()) Parts.pop_back();
      continue;
    }
    Parts.push_back(Seg);
  }
  std::string Out;
  for (std::string_view Seg : Parts) {
    Out += '/';
    Out += Seg;
  }
  if (Out.empty()) return "/";
  // A name written as a folder ("dir/") keeps its closing "/".
  if (Name.back() == '/') Out += '/';
  return Out;
}

bool IsSameFile(const std::string& A, const std::string& B) {
  if (A.empty() || B.empty()) return false;
  struct stat SA {};
  struct stat SB {};
  // Special files (a terminal, /dev/null) are shared by inputs and outputs
  // without harm; only regular files are compared by identity.
  if (::stat(A.c_str(), &SA) == 0 && ::stat(B.c_str(), &SB) == 0 && S_ISREG(SA.st_mode) &&
      S_ISREG(SB.st_mode) && SA.st_dev == SB.st_dev && SA.st_ino == SB.st_ino) {
    return true;
  }
  return ExpandFileName(A) == ExpandFileName(B);
}

}  // namespace zolm
