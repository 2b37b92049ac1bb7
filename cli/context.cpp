#include "cli/context.h"

#include <algorithm>
#include <filesystem>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/textfile.h"
#include "foundation/utils.h"
#include "model/model.h"
#include "modelfiles/kel.h"
#include "modelfiles/model_file.h"
#include "modelfiles/murn.h"

namespace zolm::cli {

void TCommandContext::Warn(std::string_view AText) const {
  Err << Format(msg::kCliWarningLine, AText) << '\n';
}

namespace {

std::string Lower(std::string S) {
  std::transform(S.begin(), S.end(), S.begin(),
                 [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
  return S;
}

}  // namespace

std::unique_ptr<TZolmModel> LoadModelFile(const std::string& FN, const std::string& AFormat,
                                          const TCommandContext& Ctx) {
  std::string Name = Lower(AFormat);
  if (Name.empty()) {
    Name = Lower(std::filesystem::path(FN).extension().string());
    if (!Name.empty()) Name.erase(0, 1);
    if (Name != "zlm" && Name != "kel" && Name != "murn") {
      throw EUsageError(Format(msg::kCliUnknownModelExtension, FN));
    }
  }
  auto Model = std::make_unique<TZolmModel>();
  if (Name == "zlm") {
    LoadFromFile(*Model, FN);
  } else if (Name == "kel") {
    std::string Warn;
    LoadFromKelFile(*Model, FN, Warn);
    // The reader ends every warning with a carriage return.
    std::size_t Start = 0;
    while (Start < Warn.size()) {
      std::size_t End = Warn.find('\r', Start);
      if (End == std::string::npos) End = Warn.size();
      if (End > Start) Ctx.Warn(std::string_view(Warn).substr(Start, End - Start));
      Start = End + 1;
    }
    Model->LinkAttributes();
  } else if (Name == "murn") {
    LoadFromMurnFile(*Model, FN);
  } else {
    throw EUsageError(Format(msg::kCliUnknownFormatName, AFormat));
  }
  return Model;
}

void WriteOutput(const std::string& FN, std::string_view Bytes, const TCommandContext& Ctx) {
  if (FN.empty() || FN == "-") {
    Ctx.Out << Bytes;
    Ctx.Out.flush();
    return;
  }
  WriteTextFile(FN, Bytes);
}

std::string JoinLines(const std::vector<std::string>& Lines) {
  std::string Text;
  for (const std::string& L : Lines) {
    Text += L;
    Text += '\n';
  }
  return Text;
}

}  // namespace zolm::cli
