// zolm report MODEL [DATA] -o OUT: the model, its functions and the options as one HTML
// document, or as PDF printed from that document by headless Chromium.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "cli/commands.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/textfile.h"
#include "model/lookup.h"
#include "model/model.h"
#include "optdata/data_file.h"
#include "toolkit/option_data.h"
#include "toolkit/report.h"

extern char** environ;

namespace zolm::cli {

namespace {

// Holds the parsed report arguments. MaxRules starts at 1000, and RunReport refuses anything below
// 1.
struct TReportArgs {
  std::string Model;
  std::string Data;
  std::string Output;
  std::string Sections;
  std::vector<std::string> Options;
  int MaxRules = 1000;
  std::string From;
  TDataFileArgs DataArgs;
};

// How long Chromium may take to print a report.
constexpr int kPrintSeconds = 180;

// Compares case-insensitively: "Out.PDF" counts as PDF, while a file named just "pdf" has no
// extension and does not.
bool EndsWithPdf(const std::string& FN) {
  std::string Ext = std::filesystem::path(FN).extension().string();
  for (char& C : Ext) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return Ext == ".pdf";
}

// The chromium executable on the search path, empty when there is none.
std::string FindChromium() {
  const char* Path = std::getenv("PATH");
  std::string Dirs = Path != nullptr ? Path : "";
  std::size_t Start = 0;
  // Walks PATH one colon-separated entry at a time. The condition Start <= size lets the last
  // entry be visited too. "/usr/bin::/bin" tries /usr/bin/chromium and then /bin/chromium, and the
  // empty entry is skipped by End > Start. An unset PATH gives no candidate.
  while (Start <= Dirs.size()) {
    // find returns npos when no colon is left, and min clamps that to the end of the string.
    const std::size_t End = std::min(Dirs.find(':', Start), Dirs.size());
    const std::filesystem::path Candidate =
        std::filesystem::path(Dirs.substr(Start, End - Start)) / "chromium";
    if (End > Start && access(Candidate.c_str(), X_OK) == 0) return Candidate.string();
    Start = End + 1;
  }
  return {};
}

// Prints the HTML file AHtml to the PDF file APdf with headless Chromium as a child process
// (its own output discarded, a fresh profile so runs side by side do not share one).
void PrintToPdf(const std::string& AHtml, const std::string& APdf) {
  const std::string Chromium = FindChromium();
  if (Chromium.empty()) throw EZolmError(std::string(msg::kRptNoChromium));
  // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array, and Profile
  // points into it.
  char ProfileTemplate[] = "/tmp/zolm-chromium-XXXXXX";
  const char* Profile = mkdtemp(ProfileTemplate);
  if (Profile == nullptr) {
    throw EZolmError(Format(msg::kRptChromiumFailed, APdf, std::strerror(errno)));
  }
  // A file URL needs an absolute path, and the PDF path is made absolute the same way.
  const std::string Url = "file://" + std::filesystem::absolute(AHtml).string();
  std::vector<std::string> Args{Chromium,
                                "--headless",
                                "--no-sandbox",
                                "--disable-gpu",
                                "--no-first-run",
                                "--disable-background-networking",
                                "--no-pdf-header-footer",
                                std::string("--user-data-dir=") + Profile,
                                "--print-to-pdf=" + std::filesystem::absolute(APdf).string(),
                                Url};
  // Argv points into the strings of Args, so Args must stay alive until posix_spawn has run.
  std::vector<char*> Argv;
  for (std::string& A : Args) Argv.push_back(A.data());
  Argv.push_back(nullptr);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  // The child's stdin reads from /dev/null, and its stdout and stderr are discarded.
  posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t Pid = 0;
  // posix_spawn returns an error number rather than setting errno, which is why Rc is given to
  // strerror below.
  const int Rc = posix_spawn(&Pid, Chromium.c_str(), &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  int Status = 0;
  bool TimedOut = false;
  if (Rc == 0) {
    // A browser that hangs must not hang zolm: it gets kPrintSeconds, then it is stopped.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kPrintSeconds);
    // Polls every 50 ms. waitpid returns 0 while the child runs; once it reports the child, or
    // fails, the loop ends.
    while (waitpid(Pid, &Status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > Deadline) {
        kill(Pid, SIGKILL);
        // A blocking wait reaps the killed child so no zombie is left behind.
        waitpid(Pid, &Status, 0);
        TimedOut = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  // The profile folder is removed on every path, and errors are ignored through Ec.
  std::error_code Ec;
  std::filesystem::remove_all(Profile, Ec);
  if (Rc != 0) throw EZolmError(Format(msg::kRptChromiumFailed, APdf, std::strerror(Rc)));
  if (TimedOut) {
    // A half-written PDF from the stopped browser is removed before the error.
    std::filesystem::remove(APdf, Ec);
    throw EZolmError(
        Format(msg::kRptChromiumFailed, APdf, Format(msg::kRptTimedOut, kPrintSeconds)));
  }
  // Success needs a normal exit with status 0 and the PDF on disk. A child killed by a signal is
  // reported as exit code -1.
  if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0 || !std::filesystem::exists(APdf)) {
    throw EZolmError(
        Format(msg::kRptChromiumFailed, APdf,
               Format(msg::kRptExitCode, WIFEXITED(Status) ? WEXITSTATUS(Status) : -1)));
  }
}

// Checks the arguments, loads the model and any data file, resolves the what-if options, builds
// the HTML, and then either writes it or prints it to PDF.
void RunReport(const TReportArgs& Args, TCommandContext& Ctx) {
  toolkit::TReportOptions Options;
  if (!Args.Sections.empty()) Options.Sections = toolkit::ParseReportSections(Args.Sections);
  // Checked after --sections has been parsed, so a bad section list is reported first.
  if (Args.MaxRules < 1) throw EUsageError(std::string(msg::kRptMaxRules));
  Options.MaxRules = Args.MaxRules;
  const bool Pdf = EndsWithPdf(Args.Output);
  // Said before anything is read, so a missing printer costs no work.
  if (Pdf && FindChromium().empty()) throw EZolmError(std::string(msg::kRptNoChromium));

  RefuseOutputsOverInputs({Args.Output}, {Args.Model, Args.Data});
  const zolm::TDataReadOptions ReadOptions = DataReadOptions(Args.DataArgs);
  auto Model = LoadModelFile(Args.Model, Args.From, Ctx);
  if (!Args.Data.empty()) {
    std::vector<std::string> Warnings;
    zolm::LoadDataFileOptions(*Model, Args.Data, ReadOptions, Warnings);
    for (const std::string& W : Warnings) Ctx.Warn(W);
  }
  // The file named in errors about unknown option names: the data file when given, else the model.
  const std::string Source = Args.Data.empty() ? Args.Model : Args.Data;
  for (const std::string& Name : Args.Options) {
    // Each --option becomes an option index in the order given, and an unknown name stops the
    // command before any HTML is built.
    Options.WhatIfOptions.push_back(toolkit::RequireOption(*Model, Name, Source));
  }
  const std::string Html = toolkit::ReportHtml(*Model, Options);
  if (!Pdf) {
    WriteOutput(Args.Output, Html, Ctx);
    return;
  }
  // The page beside the PDF, so relative paths in it would resolve as in the PDF's folder;
  // the PDF is printed to a file of its own and renamed over the output only when whole.
  const std::string Temp = Args.Output + ".tmp.html";
  const std::string TempPdf = Args.Output + ".tmp.pdf";
  std::error_code Ec;
  WriteTextFile(Temp, Html);
  try {
    // A stale .tmp.pdf is removed first, so the exists check in PrintToPdf cannot be satisfied by
    // an old file.
    std::filesystem::remove(TempPdf, Ec);
    PrintToPdf(Temp, TempPdf);
    // The output is replaced only after a successful print.
    std::filesystem::rename(TempPdf, Args.Output);
  } catch (...) {
    std::filesystem::remove(Temp, Ec);
    std::filesystem::remove(TempPdf, Ec);
    throw;
  }
  // After success only the HTML page is left to remove, since the PDF was renamed.
  std::filesystem::remove(Temp, Ec);
}

}  // namespace

// Registers report. Parsing fills the shared TReportArgs, and the callback hands it to RunReport.
void RegisterReport(CLI::App& App, TCommandContext& Ctx) {
  auto Args = std::make_shared<TReportArgs>();
  CLI::App* Cmd = App.add_subcommand(
      "report", "Write the model, its functions and the options as one HTML or PDF document");
  Cmd->add_option("MODEL", Args->Model, "Model file")->required();
  Cmd->add_option("DATA", Args->Data,
                  "Option data file (.tab, or .csv); default: the model's options");
  Cmd->add_option("-o,--output", Args->Output, "The document: .html, or .pdf (printed by Chromium)")
      ->type_name("FILE")
      ->required();
  Cmd->add_option("--sections", Args->Sections,
                  "Sections, comma-separated: model, scales, functions, weights, options, "
                  "status (default: the report kinds the model selects)")
      ->type_name("LIST");
  // Repeated --option values collect into Options in command-line order.
  Cmd->add_option("--option", Args->Options, "An option to analyse with what-if (repeatable)")
      ->type_name("NAME");
  Cmd->add_option("--max-rules", Args->MaxRules,
                  "Rows of a function's rule listing shown before it is cut (default 1000)")
      ->type_name("N");
  AddFromOption(*Cmd, Args->From);
  Cmd->footer(
      "The document is self-contained: styles and pictures inline, no script. It follows the "
      "model's report settings: page breaks, font, bad and good colours, decimals of weights, "
      "evaluation columns per table, trimming of value names, and how functions are shown "
      "(compact listing or full table, entered rules only, rule numbers, weights). A .pdf "
      "output needs the package chromium.");
  AddDataOptions(*Cmd, Args->DataArgs);
  Cmd->callback([Args, &Ctx] { RunReport(*Args, Ctx); });
}

}  // namespace zolm::cli
