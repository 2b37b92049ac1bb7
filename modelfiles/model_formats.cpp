#include "modelfiles/model_formats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/textfile.h"
#include "foundation/utils.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/model.h"
#include "model/scale.h"
#include "modelfiles/format_support.h"
#include "modelfiles/kel.h"
#include "modelfiles/model_file.h"
#include "modelfiles/model_json.h"
#include "modelfiles/murn.h"

namespace zolm {

namespace {

std::string JoinLines(const TextLines& Lines) {
  std::size_t Size = 0;
  for (const std::string& L : Lines) Size += L.size() + kCrLf.size();
  std::string Out;
  Out.reserve(Size);
  for (const std::string& L : Lines) {
    Out += L;
    Out += kCrLf;
  }
  return Out;
}

// The KEL reader's warnings: each ends with a carriage return.
void AddKelWarnings(const std::string& Warn, std::vector<std::string>* Warnings) {
  if (Warnings == nullptr) return;
  std::string_view Rest = Warn;
  while (!Rest.empty()) {
    const auto End = Rest.find('\r');
    std::string_view One = Rest.substr(0, End);
    if (!One.empty()) Warnings->emplace_back(One);
    if (End == std::string_view::npos) break;
    Rest.remove_prefix(End + 1);
  }
}

// The text of a JSON model from the bytes of its file. JSON is UTF-8 (or UTF-16 with a
// byte-order mark): a byte that is not UTF-8 is an error the parser reports with its line
// and column, never a reason to read the whole document in another encoding.
std::string JsonText(std::string Bytes) {
  auto Starts = [&](std::string_view Mark) { return Bytes.compare(0, Mark.size(), Mark) == 0; };
  if (Starts("\xFF\xFE") || Starts("\xFE\xFF")) return DecodeText(std::move(Bytes));
  if (Starts("\xEF\xBB\xBF")) Bytes.erase(0, 3);
  return Bytes;
}

// The decoded text of a model's bytes in format F.
std::string TextOf(std::string Bytes, TModelFormat F) {
  return F == TModelFormat::mfJson ? JsonText(std::move(Bytes)) : DecodeText(std::move(Bytes));
}

// Reads the lines of a text in format F (the JSON form takes the text
// whole); SourceName stands for the file in format errors.
void LoadDecoded(TZolmModel& AModel, const std::string& Text, TModelFormat F,
                 const std::string& SourceName, std::vector<std::string>* Warnings) {
  switch (F) {
    case TModelFormat::mfZlm:
      LoadAllFromStringList(AModel, SplitLines(Text), Warnings);
      break;
    case TModelFormat::mfKel: {
      std::string Warn;
      LoadFromKelStrings(AModel, SplitLines(Text), Warn, SourceName);
      AddKelWarnings(Warn, Warnings);
      // The KEL reader leaves linking to its caller; every format here
      // gives a linked model.
      AModel.Modify();
      AModel.SetModified(false);
      break;
    }
    case TModelFormat::mfMurn:
      LoadMurnFromStringList(AModel, SplitLines(Text), SourceName);
      break;
    case TModelFormat::mfJson:
      LoadModelFromJson(AModel, Text, Warnings);
      break;
  }
}

std::string_view DisplayName(TModelFormat F) {
  switch (F) {
    case TModelFormat::mfZlm:
      return "The model file";
    case TModelFormat::mfKel:
      return "KEL";
    case TModelFormat::mfMurn:
      return "MURN";
    default:
      return "JSON";
  }
}

// ---- What a format lost ----

enum TLoss : int {
  lossModelText,
  lossTree,
  lossAttNames,
  lossAttDescriptions,
  lossValueNames,
  lossValueDescriptions,
  lossScaleOrders,
  lossInterval,
  lossFunctions,
  lossFunctionDescriptions,
  lossRuleIntervals,
  lossEntered,
  lossWeights,
  lossFunctionSettings,
  lossOptionNames,
  lossOptionValues,
  lossSettings,
  lossCount
};

// The texts live in the message table of another file: a constant, not a constant expression.
const std::array<std::string_view, lossCount> kLossText = {
    msg::kLossModelText,     msg::kLossTree,
    msg::kLossAttNames,      msg::kLossAttDescriptions,
    msg::kLossValueNames,    msg::kLossValueDescriptions,
    msg::kLossScaleOrders,   msg::kLossInterval,
    msg::kLossFunctions,     msg::kLossFunctionDescriptions,
    msg::kLossRuleIntervals, msg::kLossEntered,
    msg::kLossWeights,       msg::kLossFunctionSettings,
    msg::kLossOptionNames,   msg::kLossOptionValues,
    msg::kLossSettings,
};

using TLosses = std::array<bool, lossCount>;

std::vector<std::pair<TZolmAttribute*, int>> PreOrder(const TZolmModel& M) {
  std::vector<std::pair<TZolmAttribute*, int>> Atts;
  M.ForEachAttribute([&](TZolmAttribute* A, int Depth) { Atts.emplace_back(A, Depth); });
  return Atts;
}

// "" and "*" both stand for every value of the scale.
std::string OptionValueOf(const TZolmAttribute& A, int Opt) {
  std::string V = A.GetOptVal(Opt);
  return V == "*" ? std::string() : V;
}

void CompareScales(const TZolmAttribute& A, const TZolmAttribute& B, TLosses& Lost) {
  const TZolmScale* SA = A.Scale();
  const TZolmScale* SB = B.Scale();
  if ((SA == nullptr) != (SB == nullptr)) {
    Lost[lossScaleOrders] = true;
    return;
  }
  if (SA == nullptr) return;
  if (SA->IsInterval() != SB->IsInterval()) Lost[lossInterval] = true;
  if (SA->Order() != SB->Order()) Lost[lossScaleOrders] = true;
  const TZolmDiscreteScale* DA = A.DiscreteScale();
  const TZolmDiscreteScale* DB = B.DiscreteScale();
  if (DA == nullptr || DB == nullptr) return;
  if (DA->Count() != DB->Count()) {
    Lost[lossValueNames] = true;
    return;
  }
  for (int v = 0; v < DA->Count(); ++v) {
    if (DA->GetNames(v) != DB->GetNames(v)) Lost[lossValueNames] = true;
    if (DA->GetDescriptions(v) != DB->GetDescriptions(v)) Lost[lossValueDescriptions] = true;
    if (DA->IsBad(v) != DB->IsBad(v) || DA->IsGood(v) != DB->IsGood(v)) {
      Lost[lossScaleOrders] = true;
    }
  }
}

// Weights written with 15 significant digits count as kept.
bool SameWeights(const floatarray& A, const floatarray& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i) {
    if (A[i] == B[i]) continue;  // also infinities
    if (!(std::fabs(A[i] - B[i]) <= 1e-12 * std::max(std::fabs(A[i]), std::fabs(B[i])))) {
      return false;
    }
  }
  return true;
}

void CompareFunctions(const TZolmAttribute& A, const TZolmAttribute& B, TLosses& Lost) {
  const TZolmFunction* FA = A.Funct();
  const TZolmFunction* FB = B.Funct();
  // A function without rules carries nothing a reader could rebuild.
  const bool HasA = FA != nullptr && FA->Count() > 0;
  const bool HasB = FB != nullptr && FB->Count() > 0;
  if (HasA != HasB) {
    Lost[lossFunctions] = true;
    return;
  }
  if (FA == nullptr || FB == nullptr) return;
  if (FA->Description() != FB->Description()) Lost[lossFunctionDescriptions] = true;
  if (FA->UseConsist() != FB->UseConsist() || FA->Rounding() != FB->Rounding()) {
    Lost[lossFunctionSettings] = true;
  }
  if (FA->UseWeights() != FB->UseWeights() ||
      (FA->UseWeights() && !SameWeights(FA->RequiredWeights, FB->RequiredWeights))) {
    Lost[lossWeights] = true;
  }
  if (FA->Count() != FB->Count()) {
    Lost[lossRuleIntervals] = true;
    return;
  }
  for (int r = 0; r < FA->Count(); ++r) {
    const TRuleValue& RA = FA->Rules()[static_cast<std::size_t>(r)];
    const TRuleValue& RB = FB->Rules()[static_cast<std::size_t>(r)];
    if (RA.Low != RB.Low || RA.High != RB.High) Lost[lossRuleIntervals] = true;
    if (RA.Entered != RB.Entered) Lost[lossEntered] = true;
  }
}

// The kinds of content in which Back differs from Orig.
TLosses CompareModels(TZolmModel& Orig, TZolmModel& Back) {
  TLosses Lost{};
  if (Orig.Name() != Back.Name() || Orig.Description() != Back.Description()) {
    Lost[lossModelText] = true;
  }
  if (Orig.Options().Count() != Back.Options().Count()) {
    Lost[lossOptionNames] = true;
  } else {
    for (int i = 0; i < Orig.Options().Count(); ++i) {
      if (Orig.Options().Strings(i) != Back.Options().Strings(i)) Lost[lossOptionNames] = true;
    }
  }
  // Settings are compared in their JSON form, which holds every field.
  const auto SettingsOf = [](TZolmModel& M) {
    TZolmModel Shell;
    Shell.Settings() = M.Settings();
    return nlohmann::json::parse(SaveModelToJson(Shell))["settings"];
  };
  if (SettingsOf(Orig) != SettingsOf(Back)) Lost[lossSettings] = true;

  const auto AttsA = PreOrder(Orig);
  const auto AttsB = PreOrder(Back);
  bool SameTree = AttsA.size() == AttsB.size();
  for (std::size_t i = 0; SameTree && i < AttsA.size(); ++i) {
    SameTree = AttsA[i].second == AttsB[i].second &&
               AttsA[i].first->InpCount() == AttsB[i].first->InpCount();
  }
  if (!SameTree) {
    Lost[lossTree] = true;
    return Lost;
  }
  for (std::size_t i = 0; i < AttsA.size(); ++i) {
    const TZolmAttribute& A = *AttsA[i].first;
    const TZolmAttribute& B = *AttsB[i].first;
    if (A.Name() != B.Name()) Lost[lossAttNames] = true;
    if (A.Description() != B.Description()) Lost[lossAttDescriptions] = true;
    CompareScales(A, B, Lost);
    CompareFunctions(A, B, Lost);
    const int Opts = std::max(A.OptCount(), B.OptCount());
    for (int o = 0; o < Opts; ++o) {
      if (OptionValueOf(A, o) != OptionValueOf(B, o)) Lost[lossOptionValues] = true;
    }
  }
  return Lost;
}

// Text is what AModel was written as in format F: it is read back and each
// kind of content that differs gives a warning.
void WarnLosses(TZolmModel& AModel, const std::string& Text, TModelFormat F,
                std::vector<std::string>& Warnings) {
  TZolmModel Back;
  try {
    std::vector<std::string> Ignored;
    LoadDecoded(Back, DecodeText(Text), F, std::string(msg::kMemoryName), &Ignored);
  } catch (const Exception& E) {
    // A file that cannot be read back is of no use to anyone: nothing is written.
    throw EZolmError(Format(msg::kFormatReadBack, DisplayName(F), E.what()));
  }
  const TLosses Lost = CompareModels(AModel, Back);
  for (int k = 0; k < lossCount; ++k) {
    if (Lost[static_cast<std::size_t>(k)]) {
      Warnings.push_back(
          Format(msg::kFormatLoses, DisplayName(F), kLossText[static_cast<std::size_t>(k)]));
    }
  }
}

// The JSON form carries every kind of content, so its text is not read back
// (which would take a document tree many times the size of a large model):
// the writer's own check finds beforehand what the reader would refuse.
void CheckJson(TZolmModel& AModel, std::vector<std::string>* Warnings) {
  const TJsonCheck Check = CheckModelForJson(AModel);
  if (!Check.Refusal.empty()) {
    throw EZolmError(
        Format(msg::kFormatReadBack, DisplayName(TModelFormat::mfJson), Check.Refusal));
  }
  if (Check.Replaced && Warnings != nullptr) {
    Warnings->push_back(
        Format(msg::kFormatLoses, DisplayName(TModelFormat::mfJson), msg::kLossMalformedText));
  }
}

}  // namespace

TModelFormat ModelFormatFromFileName(const std::string& FN, std::optional<TModelFormat> Default) {
  const auto Slash = FN.find_last_of('/');
  const auto Dot = FN.find_last_of('.');
  if (Dot != std::string::npos && (Slash == std::string::npos || Dot > Slash)) {
    if (auto F = ModelFormatFromName(std::string_view(FN).substr(Dot + 1))) return *F;
  }
  if (Default) return *Default;
  throw EZolmError(Format(msg::kUnknownModelFormat, FN));
}

std::optional<TModelFormat> ModelFormatFromName(std::string_view Name) {
  for (TModelFormat F :
       {TModelFormat::mfZlm, TModelFormat::mfKel, TModelFormat::mfMurn, TModelFormat::mfJson}) {
    if (SameText(Name, ModelFormatName(F))) return F;
  }
  return std::nullopt;
}

std::string_view ModelFormatName(TModelFormat F) {
  switch (F) {
    case TModelFormat::mfZlm:
      return "zlm";
    case TModelFormat::mfKel:
      return "kel";
    case TModelFormat::mfMurn:
      return "murn";
    default:
      return "json";
  }
}

void LoadModel(TZolmModel& AModel, const std::string& FN, TModelFormat F,
               std::vector<std::string>* Warnings) {
  // The model file's own reader names the file in its format error.
  if (F == TModelFormat::mfZlm) {
    LoadFromFile(AModel, FN, Warnings);
    return;
  }
  LoadDecoded(AModel, TextOf(ReadFileBytes(FN), F), F, FN, Warnings);
}

void LoadModelFromText(TZolmModel& AModel, std::string_view Bytes, TModelFormat F,
                       std::vector<std::string>* Warnings) {
  LoadDecoded(AModel, TextOf(std::string(Bytes), F), F, std::string(msg::kMemoryName), Warnings);
}

void WriteModel(TZolmModel& AModel, TModelFormat F, const TJsonSink& Sink,
                std::vector<std::string>* Warnings) {
  if (F != TModelFormat::mfJson) {
    Sink(SaveModelToText(AModel, F, Warnings));
    return;
  }
  CheckJson(AModel, Warnings);
  WriteModelJson(AModel, Sink);
}

std::string SaveModelToText(TZolmModel& AModel, TModelFormat F,
                            std::vector<std::string>* Warnings) {
  if (F == TModelFormat::mfJson) {
    CheckJson(AModel, Warnings);
    return SaveModelToJson(AModel);
  }
  std::string Text;
  TextLines Lines;
  switch (F) {
    case TModelFormat::mfZlm:
      SaveModelFileToStringList(AModel, Lines);
      Text = JoinLines(Lines);
      break;
    case TModelFormat::mfJson:  // above
      break;
    case TModelFormat::mfKel:
      SaveToKelStrings(AModel, Lines);
      Text = JoinLines(Lines);
      break;
    case TModelFormat::mfMurn:
      SaveMurnToStringList(AModel, Lines);
      Text = JoinLines(Lines);
      break;
  }
  // Even the model file loses the line breaks at the ends of descriptions,
  // so every format is checked. KEL and MURN texts are always read back:
  // one that cannot be is refused.
  std::vector<std::string> Unasked;
  if (Warnings != nullptr || F == TModelFormat::mfKel || F == TModelFormat::mfMurn) {
    WarnLosses(AModel, Text, F, Warnings != nullptr ? *Warnings : Unasked);
  }
  return Text;
}

void SaveModel(TZolmModel& AModel, const std::string& FN, TModelFormat F,
               std::vector<std::string>* Warnings) {
  TextFileWriter W(FN);
  WriteModel(
      AModel, F, [&W](std::string_view Bytes) { W.Write(Bytes); }, Warnings);
  W.Commit();
  // The model is saved as far as the format goes; KEL's writer leaves the
  // flag alone, as KEL files are exports.
  if (F != TModelFormat::mfKel) AModel.SetModified(false);
}

}  // namespace zolm
