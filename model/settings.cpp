/*
 * Resets a model's settings to their defaults; the constructor runs it, so a new record starts in
 * this state.
 */
#include "model/settings.h"

namespace zolm {

void TZolmSettings::Clear() {
  FLinking = false;
  FUndoing = true;
  FRptHtml = false;
  FDefBrowser = false;
  FSelectedReports.set();
  FSelectedWeights.set();
  FPageBreak = false;
  // FBadColor and FGoodColor are kept: see the declaration.
  FWeightDec = 0;
  // Zero reads as 5 through GetEvalColumns.
  FEvalColumns = 0;
  FEvalTrim = 0;
  FFncShowWeights = true;
  FFncShowNum = true;
  FFncComplex = true;
  FFncEntered = false;
  FFontSize = 10;
  FFontName = "Arial";
  FOptDataType = odtOne;
  FOptDataAll = true;
  FOptTranspose = false;
  FOptLevels = true;
  FFncDataType = odtOne;
  FFncDataAll = true;
  FFncFormatType = fftCol;
  FFncStatus = false;
  FModelProtect = false;
}

}  // namespace zolm
