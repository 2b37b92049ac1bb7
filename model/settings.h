// Settings that travel with a model in its model file.
#pragma once

#include <string>
#include <utility>

#include "foundation/utils.h"

namespace zolm {

// Value text form of option data and function text files: value indices counted from 0,
// counted from 1, or value names.
enum TOptDataType : int { odtZero = 0, odtOne = 1, odtText = 2 };

// Layout of function text files.
enum TFncFormatType : int { fftTab = 0, fftCol = 1, fftSgn = 2 };

// TZolmSettings is the record of settings a model carries: linking of same-named attributes,
// the option data file form (value form, which attributes, orientation, indentation), the
// function text file form and presentation preferences that are only kept in model files.
//
// It is a plain value owned by the model (exactly one per model); it is not a model object
// and is not in the registry of live objects. Every field is public under its own name and is
// also reachable through a getter/setter pair named after the property (`Linking()`,
// `SetLinking(v)`). Only `EvalColumns` reads differently from its field.
class TZolmSettings {
 public:
  // Every field starts at its default (the colours at 0).
  TZolmSettings() { Clear(); }

  // Resets every field to its default except the two colours, which keep their value: they
  // come from a model file and are never written back, so a reset must not lose them.
  void Clear();

  // Field by field, the colours included.
  bool operator==(const TZolmSettings&) const = default;

  // The number of evaluation columns: the field when it is positive, otherwise 5.
  int GetEvalColumns() const { return FEvalColumns > 0 ? FEvalColumns : 5; }
  int EvalColumns() const { return GetEvalColumns(); }
  // Stores the value unchanged (0 or a negative value then reads as 5).
  void SetEvalColumns(int Value) { FEvalColumns = Value; }

  bool Linking() const { return FLinking; }
  void SetLinking(bool Value) { FLinking = Value; }
  bool Undoing() const { return FUndoing; }
  void SetUndoing(bool Value) { FUndoing = Value; }
  bool RptHtml() const { return FRptHtml; }
  void SetRptHtml(bool Value) { FRptHtml = Value; }
  bool DefBrowser() const { return FDefBrowser; }
  void SetDefBrowser(bool Value) { FDefBrowser = Value; }
  const TByteSet& SelectedReports() const { return FSelectedReports; }
  void SetSelectedReports(const TByteSet& Value) { FSelectedReports = Value; }
  const TByteSet& SelectedWeights() const { return FSelectedWeights; }
  void SetSelectedWeights(const TByteSet& Value) { FSelectedWeights = Value; }
  bool PageBreak() const { return FPageBreak; }
  void SetPageBreak(bool Value) { FPageBreak = Value; }
  int BadColor() const { return FBadColor; }
  void SetBadColor(int Value) { FBadColor = Value; }
  int GoodColor() const { return FGoodColor; }
  void SetGoodColor(int Value) { FGoodColor = Value; }
  int WeightDec() const { return FWeightDec; }
  void SetWeightDec(int Value) { FWeightDec = Value; }
  int EvalTrim() const { return FEvalTrim; }
  void SetEvalTrim(int Value) { FEvalTrim = Value; }
  bool FncShowWeights() const { return FFncShowWeights; }
  void SetFncShowWeights(bool Value) { FFncShowWeights = Value; }
  bool FncShowNum() const { return FFncShowNum; }
  void SetFncShowNum(bool Value) { FFncShowNum = Value; }
  bool FncComplex() const { return FFncComplex; }
  void SetFncComplex(bool Value) { FFncComplex = Value; }
  bool FncEntered() const { return FFncEntered; }
  void SetFncEntered(bool Value) { FFncEntered = Value; }
  int FontSize() const { return FFontSize; }
  void SetFontSize(int Value) { FFontSize = Value; }
  const std::string& FontName() const { return FFontName; }
  void SetFontName(std::string Value) { FFontName = std::move(Value); }
  TOptDataType OptDataType() const { return FOptDataType; }
  void SetOptDataType(TOptDataType Value) { FOptDataType = Value; }
  bool OptDataAll() const { return FOptDataAll; }
  void SetOptDataAll(bool Value) { FOptDataAll = Value; }
  bool OptTranspose() const { return FOptTranspose; }
  void SetOptTranspose(bool Value) { FOptTranspose = Value; }
  bool OptLevels() const { return FOptLevels; }
  void SetOptLevels(bool Value) { FOptLevels = Value; }
  TOptDataType FncDataType() const { return FFncDataType; }
  void SetFncDataType(TOptDataType Value) { FFncDataType = Value; }
  bool FncDataAll() const { return FFncDataAll; }
  void SetFncDataAll(bool Value) { FFncDataAll = Value; }
  TFncFormatType FncFormatType() const { return FFncFormatType; }
  void SetFncFormatType(TFncFormatType Value) { FFncFormatType = Value; }
  bool FncStatus() const { return FFncStatus; }
  void SetFncStatus(bool Value) { FFncStatus = Value; }
  bool ModelProtect() const { return FModelProtect; }
  void SetModelProtect(bool Value) { FModelProtect = Value; }

  // Fields in their stored order. Defaults are set by Clear().
  bool FLinking = false;
  bool FUndoing = false;
  bool FRptHtml = false;
  bool FDefBrowser = false;
  TByteSet FSelectedReports;
  TByteSet FSelectedWeights;
  bool FPageBreak = false;
  int FBadColor = 0;
  int FGoodColor = 0;
  int FWeightDec = 0;
  int FEvalColumns = 0;
  int FEvalTrim = 0;
  bool FFncShowWeights = false;
  bool FFncShowNum = false;
  bool FFncComplex = false;
  bool FFncEntered = false;
  int FFontSize = 0;
  std::string FFontName;
  TOptDataType FOptDataType = odtZero;
  bool FOptDataAll = false;
  bool FOptTranspose = false;
  bool FOptLevels = false;
  TOptDataType FFncDataType = odtZero;
  bool FFncDataAll = false;
  TFncFormatType FFncFormatType = fftTab;
  bool FFncStatus = false;
  bool FModelProtect = false;
};

}  // namespace zolm
