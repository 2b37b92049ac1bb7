// The zolm command line: subcommands, help, and the translation of failures into one line on
// standard error and an exit code.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zolm::cli {

// Exit codes of zolm.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;   // the command could not be done
inline constexpr int kExitUsage = 2;     // the command line is wrong
inline constexpr int kExitFindings = 3;  // check: some function is inconsistent or open

// Runs zolm with Args (without the program name), printing on Out and Err; returns the exit
// code. Failures print one line "zolm: error: ..."; usage errors add a hint to the help.
int RunZolm(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err);

// The Levenshtein distance of two texts (bytes).
int EditDistance(const std::string& A, const std::string& B);

}  // namespace zolm::cli
