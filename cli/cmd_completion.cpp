// zolm completion: the bash completion script, made from the commands and options themselves,
// so it never lists a command or option that zolm does not have.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "cli/commands.h"

namespace zolm::cli {

namespace {

// The long option names of a command, each with "--".
std::string LongOptions(const CLI::App& Cmd) {
  std::string Out;
  for (const CLI::Option* O : Cmd.get_options()) {
    // Example: options with long names "from" and "json" give "--from --json".
    for (const std::string& L : O->get_lnames()) Out += (Out.empty() ? "--" : " --") + L;
  }
  return Out;
}

// Quotes a word for a bash script in single quotes.
std::string Quoted(const std::string& Word) {
  std::string Out = "'";
  // Each single quote becomes '\'' (close the quote, an escaped quote, reopen), so "it's" gives
  // 'it'\''s'.
  for (const char C : Word) Out += C == '\'' ? std::string("'\\''") : std::string(1, C);
  return Out + "'";
}

// Builds the script. The first word completes command names and zolm's own long options. Later
// words choose their options by a case on the command word. After --from or --to, the format names
// are offered. Words starting with "-" complete the command's options, and anything else completes
// file names.
std::string Script(const CLI::App& App) {
  std::string Commands;
  std::string Cases;
  // An empty filter lists every registered subcommand, including "completion" and "help".
  for (const CLI::App* Sub : App.get_subcommands({})) {
    Commands += (Commands.empty() ? "" : " ") + Sub->get_name();
    // Names and option lists are quoted, so an odd name cannot break the generated case statement.
    Cases += "    " + Quoted(Sub->get_name()) + ") opts=" + Quoted(LongOptions(*Sub)) + " ;;\n";
  }
  return "# bash completion for zolm: commands, their options, model formats and file names.\n"
         "# Made by `zolm completion`; installed as share/bash-completion/completions/zolm.\n"
         "_zolm() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} opts\n"
         "  if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
         "    COMPREPLY=($(compgen -W " +
         Quoted(Commands + " " + LongOptions(App)) +
         " -- \"$cur\"))\n"
         "    return\n"
         "  fi\n"
         "  case \"${COMP_WORDS[1]}\" in\n" +
         Cases +
         "    *) opts='' ;;\n"
         "  esac\n"
         "  case \"$prev\" in\n"
         "    --from|--to) COMPREPLY=($(compgen -W 'zlm kel murn json' -- \"$cur\")); return ;;\n"
         "  esac\n"
         "  if [[ $cur == -* ]]; then\n"
         "    COMPREPLY=($(compgen -W \"$opts\" -- \"$cur\"))\n"
         "  else\n"
         "    compopt -o filenames 2>/dev/null\n"
         "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
         "  fi\n"
         "}\n"
         "complete -F _zolm zolm\n";
}

}  // namespace

void RegisterCompletion(CLI::App& App, TCommandContext& Ctx) {
  auto Output = std::make_shared<std::string>();
  CLI::App* Cmd = App.add_subcommand("completion", "Print the bash completion script of zolm");
  Cmd->add_option("-o,--output", *Output, "Write the script to FILE instead of standard output")
      ->type_name("FILE");
  Cmd->footer(
      "Installed with zolm as share/bash-completion/completions/zolm; for a zolm run from its "
      "build folder: source <(zolm completion)");
  // App is captured by reference and read only when the callback runs. By then every command is
  // registered, including those added after this one.
  Cmd->callback([&App, &Ctx, Output] { WriteOutput(*Output, Script(App), Ctx); });
}

}  // namespace zolm::cli
