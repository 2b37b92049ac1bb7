/*
 * Draws options against attributes as a standalone SVG table. Column widths are estimated from
 * character counts before any markup is written, each cell's fill comes from the goodness of the
 * option's values through GoodnessColor, and DefaultChartAttributes supplies a column set for
 * callers that have none. Every text passes through MarkupText before it goes into the markup.
 */
#include "toolkit/option_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/utils.h"
#include "model/attribute.h"
#include "model/model.h"
#include "toolkit/dot_export.h"
#include "toolkit/values.h"

namespace zolm::toolkit {

namespace {

// Layout in SVG user units; text width is estimated from the number of characters, since the
// browser's font is not known here.
constexpr int kCharWidth = 7;
constexpr int kPadding = 10;
constexpr int kRowHeight = 26;
constexpr int kFontSize = 12;

// Width of a cell holding S: 7 units per code point plus padding on both sides, so "Price" (5 code
// points) gives 5*7+20 = 55. Counting code points rather than bytes keeps multi-byte names from
// being sized too wide.
int TextWidth(const std::string& S) {
  return static_cast<int>(CodePointCount(S)) * kCharWidth + 2 * kPadding;
}

// Colour components on the 0..255 scale, held as doubles so the blend is rounded only once at the
// end.
struct TRgb {
  double R, G, B;
};

}  // namespace

std::string GoodnessColor(double AGoodness) {
  // A negative goodness marks a cell with no value to place on a scale, and it gets neutral grey.
  if (AGoodness < 0) return "#dddddd";
  // Red through yellow to green.
  constexpr TRgb Bad{0xe7, 0x4c, 0x3c};
  constexpr TRgb Middle{0xf7, 0xdc, 0x6f};
  constexpr TRgb Good{0x52, 0xbe, 0x80};
  // Goodness is clamped, so 2.0 draws the same green as 1.0.
  const double T = std::clamp(AGoodness, 0.0, 1.0);
  const TRgb& A = T < 0.5 ? Bad : Middle;
  const TRgb& B = T < 0.5 ? Middle : Good;
  // Each half of the range is stretched to 0..1 between its two stops. T 0.25 gives U 0.5, halfway
  // from red to yellow, with a red channel of lround(231 + 16*0.5) = 239. T 0.5 gives exactly the
  // middle yellow.
  const double U = T < 0.5 ? T * 2 : (T - 0.5) * 2;
  // Every blended component stays within 0..255, so the text is always seven characters and fits
  // in eight bytes with the terminator.
  char Buf[8];
  std::snprintf(Buf, sizeof Buf, "#%02x%02x%02x",
                static_cast<int>(std::lround(A.R + (B.R - A.R) * U)),
                static_cast<int>(std::lround(A.G + (B.G - A.G) * U)),
                static_cast<int>(std::lround(A.B + (B.B - A.B) * U)));
  return Buf;
}

std::vector<TZolmAttribute*> DefaultChartAttributes(const TZolmModel& AModel) {
  std::vector<TZolmAttribute*> Result;
  // A model with no top attribute yields an empty list, and the chart then has only the
  // option-name column.
  if (TZolmAttribute* First = AModel.First()) {
    Result.push_back(First);
    for (int i = 0; i < First->InpCount(); ++i) Result.push_back(First->GetInputs(i));
  }
  return Result;
}

std::string OptionChartSvg(const TZolmModel& AModel, const std::vector<TZolmAttribute*>& AAtts) {
  const int Options = AModel.OptionCount();
  // Cell texts first, to size the columns.
  std::vector<std::vector<std::string>> Texts(AAtts.size());
  std::vector<int> Widths;
  // TextWidth("") is the bare padding, which is the smallest width the name column can have, even
  // with no options.
  int NameWidth = TextWidth("");
  for (int o = 0; o < Options; ++o)
    NameWidth = std::max(NameWidth, TextWidth(AModel.Options().Strings(o)));
  // Each column is as wide as its widest text, header included. Texts keeps the cell strings so
  // the rows below reuse them instead of formatting them again.
  for (std::size_t a = 0; a < AAtts.size(); ++a) {
    int W = TextWidth(AAtts[a]->Name());
    for (int o = 0; o < Options; ++o) {
      Texts[a].push_back(OptionValueText(*AAtts[a], o));
      W = std::max(W, TextWidth(Texts[a].back()));
    }
    Widths.push_back(W);
  }
  int Width = NameWidth;
  for (int W : Widths) Width += W;
  // One header row plus one row per option, so 2 options give a height of 3*26 = 78.
  const int Height = (Options + 1) * kRowHeight;

  auto Text = [](int X, int Y, const std::string& S, const char* Extra) {
    return "<text x=\"" + std::to_string(X) + "\" y=\"" + std::to_string(Y) + "\"" + Extra + ">" +
           MarkupText(S) + "</text>\n";
  };
  // Text baseline within a row: 13 + 6 - 2 = 17 units below the row top, which places the 12-unit
  // font near the middle of a 26-unit row.
  const int Baseline = kRowHeight / 2 + kFontSize / 2 - 2;
  std::string Svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
      std::to_string(Width) + "\" height=\"" + std::to_string(Height) + "\" viewBox=\"0 0 " +
      std::to_string(Width) + " " + std::to_string(Height) +
      "\" font-family=\"Helvetica, Arial, sans-serif\" font-size=\"" + std::to_string(kFontSize) +
      "\">\n";
  Svg += "<title>" + MarkupText(AModel.Name().empty() ? AModel.ModelName() : AModel.Name()) +
         "</title>\n";
  // An opaque white background is drawn first, and the cells are painted over it.
  Svg += "<rect x=\"0\" y=\"0\" width=\"" + std::to_string(Width) + "\" height=\"" +
         std::to_string(Height) + "\" fill=\"#ffffff\"/>\n";
  // Header row.
  int X = NameWidth;
  // Headers start after the name column and advance by the same widths the cells use below, so
  // they line up with their columns.
  for (std::size_t a = 0; a < AAtts.size(); ++a) {
    Svg += Text(X + kPadding, Baseline, AAtts[a]->Name(), " font-weight=\"bold\"");
    X += Widths[a];
  }
  // One row per option.
  for (int o = 0; o < Options; ++o) {
    const int Y = (o + 1) * kRowHeight;
    const std::string& Option = AModel.Options().Strings(o);
    Svg += Text(kPadding, Y + Baseline, Option, "");
    X = NameWidth;
    for (std::size_t a = 0; a < AAtts.size(); ++a) {
      const TZolmAttribute& Att = *AAtts[a];
      TByteSet Values;
      // When OptionValues reports no usable values, the goodness is -1, which GoodnessColor turns
      // grey.
      const double G = OptionValues(Att, o, Values) ? Goodness(Att, Values) : -1;
      // Each cell is a group whose title is the hover text: attribute, option and the cell's value
      // text.
      Svg +=
          "<g>\n<title>" +
          MarkupText(Att.Name() + " of " + Option + ": " + Texts[a][static_cast<std::size_t>(o)]) +
          "</title>\n";
      // The rectangle is inset by one unit on each side (x+1, width-2), which leaves a visible gap
      // between neighbouring cells.
      Svg += "<rect x=\"" + std::to_string(X + 1) + "\" y=\"" + std::to_string(Y + 1) +
             "\" width=\"" + std::to_string(Widths[a] - 2) + "\" height=\"" +
             std::to_string(kRowHeight - 2) + "\" rx=\"3\" fill=\"" + GoodnessColor(G) + "\"/>\n";
      Svg += Text(X + kPadding, Y + Baseline, Texts[a][static_cast<std::size_t>(o)], "");
      Svg += "</g>\n";
      X += Widths[a];
    }
  }
  Svg += "</svg>\n";
  return Svg;
}

}  // namespace zolm::toolkit
