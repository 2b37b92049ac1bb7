// Reading and writing whole text files.
//
// Reading: a byte-order mark (EF BB BF, FF FE, FE FF) selects UTF-8,
// UTF-16LE or UTF-16BE and is dropped; without one, valid UTF-8 is taken as
// it is and anything else is read as Windows-1252. Malformed sequences
// become U+FFFD. Lines end at CR LF, a lone CR or a lone LF; a line break at
// the very end makes no extra line; a character with code 0 ends the text.
//
// Writing: UTF-8 without byte-order mark. A regular target is written to a
// temporary file of its own short name beside it which is then renamed over
// it, so a failed or interrupted write never leaves a partial target: the
// target holds the old or the new content. The temporary file is removed on
// every failure and, through a handler installed over the default action, on
// SIGINT, SIGTERM and SIGHUP (the process then ends as the signal asks);
// SIGXFSZ is ignored, so a file beyond the size limit fails with "File too
// large". Names are used as given and resolved by the system; a symbolic
// link is written through to the file it names, which is created when
// missing. An existing target keeps its permission bits and, where allowed,
// its owner and group; one the user may not write is refused and left
// untouched; one in a folder that takes no new file is written in place. A
// target that exists and is not a regular file (a terminal, /dev/stdout, a
// FIFO) is written directly.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zolm {

// The lines of a text, without line ends.
using TextLines = std::vector<std::string>;

// Raw bytes of a file as UTF-8 text (see the file comment).
std::string DecodeText(std::string_view Bytes);
std::string DecodeText(std::string&& Bytes);
// Cuts a text into lines at CR LF, CR or LF; stops at a character 0.
TextLines SplitLines(std::string_view Text);

// Reads and decodes a whole file. A file that cannot be opened or read
// raises EFileError "Cannot open file "%s". %s" (path as given, OS reason).
std::string ReadTextFile(const std::string& Path);
// The bytes of a whole file as they are (same errors as ReadTextFile).
std::string ReadFileBytes(const std::string& Path);
TextLines ReadTextLines(const std::string& Path);

// Writes every line followed by CR LF.
void WriteTextLines(const std::string& Path, const TextLines& Lines);
// Writes the bytes of Content exactly.
void WriteTextFile(const std::string& Path, std::string_view Content);

// Streams a file out piecewise: Write appends bytes (buffered), Commit
// finishes the file (renaming the temporary over the target). Destroyed
// without Commit, the temporary file is removed and the target is untouched.
// Failures raise EFileError "Cannot create file "%s". %s".
class TextFileWriter {
 public:
  explicit TextFileWriter(const std::string& Path);
  // A writer whose text reaches Path only at Commit, through a temporary
  // file; null, with nothing changed, where Path would be written directly
  // or in place, or cannot be written at all. For callers that write a
  // target long before they know whether it is to be replaced.
  static std::unique_ptr<TextFileWriter> OpenAtomic(const std::string& Path);
  ~TextFileWriter();
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  void Write(std::string_view Bytes);
  // A line followed by CR LF.
  void WriteLine(std::string_view Line);
  void Commit();

 private:
  struct Impl;
  TextFileWriter(const std::string& Path, bool AtomicOnly);
  std::unique_ptr<Impl> FImpl;
};

// Absolute form of a file name, found lexically: relative names are taken
// from the current directory, "." and ".." segments and repeated "/" are
// removed, symbolic links are not resolved. "" stays "".
std::string ExpandFileName(const std::string& Name);

// Whether the names A and B reach one file: both reach one existing regular
// file (same device and inode, so through hard and symbolic links and ".."
// alike), or their absolute forms (ExpandFileName) are equal. An output
// that is the same file as an input would destroy the input.
bool IsSameFile(const std::string& A, const std::string& B);

}  // namespace zolm
