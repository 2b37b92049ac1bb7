#include "optdata/opt_data.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <optional>

#include "foundation/errors.h"
#include "foundation/format.h"
#include "foundation/lists.h"
#include "foundation/messages.h"
#include "foundation/utils.h"
#include "model/attribute.h"
#include "model/model.h"
#include "model/scale.h"
#include "model/value_text.h"
#include "optdata/field_text.h"
#include "optdata/option_name_index.h"

namespace zolm {

namespace {

// Copies cell I of Src into cell K of Dst with the store semantics of
// SetOptVal: an empty value beyond the end of Dst changes nothing.
void CopyCell(const TOptionValues& Src, std::size_t I, TOptionValues& Dst, std::size_t K) {
  char32_t buf[TOptionValues::kInlineMax];
  const int n = Src.CodePoints(I, buf);
  if (n > 0) {
    Dst.SetCodePoints(K, buf, n);
  } else if (n < 0) {
    Dst.Set(K, Src.Pooled(I));
  } else if (K < Dst.size()) {
    Dst.Set(K, std::string_view());
  }
}

// Converts a CSV line of N characters at P into its tab-delimited form in
// place; returns the new length.
std::size_t CsvToTabInPlace(char* P, std::size_t N) {
  // Scanning from the end, the inside-quotes state at a character is the
  // parity of the double quotes to its right; counting them up front lets
  // the conversion run forwards, in place.
  std::size_t right = 0;
  for (std::size_t k = 0; k < N; ++k) right += P[k] == '"';
  if (right == 0) {
    for (std::size_t k = 0; k < N; ++k) {
      if (P[k] == ',') P[k] = '\t';
    }
    return N;
  }
  std::size_t w = 0;
  for (std::size_t k = 0; k < N; ++k) {
    char ch = P[k];
    if (ch == '"') {
      --right;
      continue;
    }
    if (ch == ',' && right % 2 == 0) ch = '\t';
    P[w++] = ch;
  }
  return w;
}

void CsvToTabInPlace(std::string& Line) { Line.resize(CsvToTabInPlace(Line.data(), Line.size())); }

// The lines of a whole text, cut where ReadTextLines cuts them (CR LF, CR or
// LF; a line end at the very end starts no line; a character 0 ends the
// text), handed out as views into the text without copying it.
class TLineCursor {
 public:
  explicit TLineCursor(std::string& Text) : FText(Text.data()) {
    const std::size_t nul = Text.find('\0');
    FEnd = nul == std::string::npos ? Text.size() : nul;
    FNextCr = Find('\r');
    FNextLf = Find('\n');
  }
  // The next line, writable in place; false after the last one.
  bool Next(char*& Line, std::size_t& Len) {
    if (FPos >= FEnd) return false;
    // The next CR and LF are each searched again only once passed, so every
    // byte is scanned at most once per character whatever the line ends.
    if (FNextCr < FPos) FNextCr = Find('\r');
    if (FNextLf < FPos) FNextLf = Find('\n');
    const std::size_t brk = std::min(FNextCr, FNextLf);
    Line = FText + FPos;
    Len = brk - FPos;
    FPos = brk + 1;
    if (brk == FNextCr && FPos == FNextLf) ++FPos;  // CR LF
    return true;
  }

 private:
  std::size_t Find(char C) const {
    const void* p = std::memchr(FText + FPos, C, FEnd - FPos);
    return p ? static_cast<std::size_t>(static_cast<const char*>(p) - FText) : FEnd;
  }

  char* FText;
  std::size_t FEnd;
  std::size_t FPos = 0;
  std::size_t FNextCr = 0;
  std::size_t FNextLf = 0;
};

}  // namespace

// What a row's conversions need of its attribute, looked up once per row in
// the bulk loops.
struct TZolmOptData::RowScale {
  // The scale of the matched attribute; null for an unmatched row or an
  // attribute without scale (its texts are then taken as they stand).
  const TZolmScale* Scale = nullptr;
  const TZolmDiscreteScale* Discrete = nullptr;
  // The value texts of the table's form (value names made safe for a field
  // when the grid is written).
  TValueCellReader Values;
};

// Reused buffers of the reading loop, so a value text becomes a cell
// without a heap allocation.
struct TZolmOptData::ReadBuffers {
  std::string Bytes;
  std::u32string Chars;
};

// ---- Settings ----

TOptDataType TZolmOptData::DataType() const {
  return FModel ? FModel->Settings().OptDataType() : odtOne;
}

bool TZolmOptData::Transposed() const { return FModel ? FModel->Settings().OptTranspose() : false; }

bool TZolmOptData::Levels() const { return FModel ? FModel->Settings().OptLevels() : false; }

// ---- Shape and names ----

void TZolmOptData::Clear() {
  FModel = nullptr;
  FAttNames.clear();
  FAttributes.clear();
  FOptNames.clear();
  FValues.clear();
  FCells = 0;
  FReserve = 0;
}

int TZolmOptData::RowCount() const { return Transposed() ? OptCount() : AttCount(); }

int TZolmOptData::ColCount() const { return Transposed() ? AttCount() : OptCount(); }

const std::string& TZolmOptData::GetAttName(int I) const {
  if (I < 0 || I >= AttCount()) throw EListError(Format(msg::kListIndexOutOfBounds, I));
  return FAttNames[I];
}

void TZolmOptData::SetAttName(int I, std::string_view AName) {
  if (I < 0 || I >= AttCount()) throw EListError(Format(msg::kListIndexOutOfBounds, I));
  FAttNames[I] = AName;
}

TZolmAttribute* TZolmOptData::GetAtt(int I) const {
  return I >= 0 && I < AttCount() ? FAttributes[I] : nullptr;
}

const std::string& TZolmOptData::GetOptName(int I) const {
  if (I < 0 || I >= OptCount()) throw EListError(Format(msg::kListIndexOutOfBounds, I));
  return FOptNames[I];
}

void TZolmOptData::SetOptName(int I, std::string_view AName) {
  if (I < 0 || I >= OptCount()) throw EListError(Format(msg::kListIndexOutOfBounds, I));
  FOptNames[I] = AName;
}

TZolmAttribute* TZolmOptData::MatchAttribute(std::string_view AName) const {
  return !AName.empty() && FModel ? FModel->InputAttributeByName(AName) : nullptr;
}

void TZolmOptData::SetAttRowName(int IAtt, std::string_view ATxt) {
  if (Levels()) {
    while (ATxt.starts_with(kLevelIndent)) ATxt.remove_prefix(kLevelIndent.size());
  }
  FAttNames[IAtt] = ATxt;
  FAttributes[IAtt] = MatchAttribute(ATxt);
}

// ---- Cells ----

void TZolmOptData::CheckCell(int IAtt, int IOpt) const {
  if (IAtt < 0 || IAtt >= AttCount() || IOpt < 0 || IOpt >= OptCount()) {
    ThrowRangeError();
  }
}

bool TZolmOptData::PrepareStore(int IAtt, int IOpt, bool Empty) {
  const TOptionValues& row = FValues[IAtt];
  const auto at = static_cast<std::size_t>(IOpt);
  if (at < row.size()) return true;
  // Cells beyond the physical end of a row read as empty already.
  if (Empty) return false;
  const std::size_t grow = at + 1 - row.size();
  if (FCells + grow > FCellLimit) {
    throw EZolmError(Format(msg::kOptDataTooLarge, FCellLimit, AttCount(), OptCount()));
  }
  FCells += grow;
  return true;
}

void TZolmOptData::StoreCell(int IAtt, int IOpt, std::string_view AVal) {
  if (PrepareStore(IAtt, IOpt, AVal.empty()))
    FValues[IAtt].Set(static_cast<std::size_t>(IOpt), AVal);
}

void TZolmOptData::StoreChars(int IAtt, int IOpt, const char32_t* AChars, int N) {
  if (PrepareStore(IAtt, IOpt, N == 0)) {
    FValues[IAtt].SetCodePoints(static_cast<std::size_t>(IOpt), AChars, N);
  }
}

std::string TZolmOptData::GetVal(int IAtt, int IOpt) const {
  CheckCell(IAtt, IOpt);
  return FValues[IAtt].Get(static_cast<std::size_t>(IOpt));
}

void TZolmOptData::SetVal(int IAtt, int IOpt, std::string_view AVal) {
  CheckCell(IAtt, IOpt);
  StoreCell(IAtt, IOpt, AVal);
}

TZolmOptData::RowScale TZolmOptData::ScaleOf(int IAtt, TOptDataType AType) const {
  RowScale r;
  const TZolmAttribute* att = FAttributes[IAtt];
  if (att != nullptr && att->Scale() != nullptr) {
    r.Scale = att->Scale();
    r.Discrete = att->DiscreteScale();
  }
  r.Values = TValueCellReader(TValueCellForm::Of(AType), r.Scale);
  return r;
}

void TZolmOptData::AppendChar(std::string& Out, char32_t C, TEscape AEsc) {
  if (AEsc != escNone) {
    if (C == U'\t' || C == U'\r' || C == U'\n' || C == 0) {
      Out.push_back(' ');
      return;
    }
    if (C == U'"' && AEsc == escCsv) Out.push_back('"');
  }
  if (C < 0x80) {
    Out.push_back(static_cast<char>(C));
  } else {
    AppendUtf8(Out, C);
  }
}

void TZolmOptData::AppendText(const RowScale& R, TOptDataType AType, int IAtt, int IOpt,
                              std::string& Out, TEscape AEsc) const {
  const TOptionValues& row = FValues[IAtt];
  const auto at = static_cast<std::size_t>(IOpt);
  char32_t buf[TOptionValues::kInlineMax];
  const int n = row.CodePoints(at, buf);
  std::string_view pooled = n < 0 ? row.Pooled(at) : std::string_view();
  // A character without a value text: in the text form of a discrete scale
  // the scale's own index error, otherwise the character as it is.
  const auto other = [&](std::string& O, char32_t c) {
    if (AType == odtText && R.Discrete != nullptr) {
      O += R.Discrete->GetNames(static_cast<int>(ValueIndex(c)));
    } else {
      AppendChar(O, c, AEsc);
    }
  };
  if (n >= 0) {
    R.Values.AppendCellText(Out, std::u32string_view(buf, static_cast<std::size_t>(n)), other);
  } else {
    std::u32string chars;
    for (std::size_t p = 0; p < pooled.size();) chars.push_back(NextCodePoint(pooled, p));
    R.Values.AppendCellText(Out, chars, other);
  }
}

void TZolmOptData::ReadText(const RowScale& R, TOptDataType /*AType*/, int IAtt, int IOpt,
                            std::string_view ATxt, ReadBuffers& Buf) {
  if (ATxt.empty() || ATxt == "*") {
    const char32_t star = U'*';
    StoreChars(IAtt, IOpt, &star, 1);
    return;
  }
  std::string_view rest = ATxt;
  if (R.Scale == nullptr) {
    // No scale to read with: the fields are kept, concatenated.
    Buf.Bytes.clear();
    while (!rest.empty()) Buf.Bytes += NextPiece(rest, ';');
    StoreCell(IAtt, IOpt, Buf.Bytes);
    return;
  }
  Buf.Chars.clear();
  const TCellRead read = R.Values.Read(ATxt, [&](long long K) {
    Buf.Chars.push_back(ValueChar(K));
    return true;
  });
  if (read == TCellRead::NoValue) throw EZolmError(Format(msg::kDataReadError, IAtt, IOpt, ATxt));
  StoreChars(IAtt, IOpt, Buf.Chars.data(), static_cast<int>(Buf.Chars.size()));
}

std::string TZolmOptData::GetText(int IAtt, int IOpt) const {
  CheckCell(IAtt, IOpt);
  const TOptDataType type = DataType();
  std::string out;
  AppendText(ScaleOf(IAtt, type), type, IAtt, IOpt, out, escNone);
  return out;
}

void TZolmOptData::SetText(int IAtt, int IOpt, std::string_view ATxt) {
  CheckCell(IAtt, IOpt);
  const TOptDataType type = DataType();
  ReadBuffers buf;
  ReadText(ScaleOf(IAtt, type), type, IAtt, IOpt, ATxt, buf);
}

// ---- Grid ----

void TZolmOptData::GridToTable(int IRow, int ICol, int& IAtt, int& IOpt) const {
  IAtt = IRow;
  IOpt = ICol;
  if (Transposed()) SwapInts(IAtt, IOpt);
}

std::string TZolmOptData::GetGridText(int IRow, int ICol) const {
  int a, o;
  GridToTable(IRow, ICol, a, o);
  if (a == -1 && o == -1) return {};
  if (a == -1) return GetOptName(o);
  if (o == -1) {
    const std::string& name = GetAttName(a);
    const TZolmAttribute* att = FAttributes[a];
    if (Levels() && att != nullptr) return RepeatText(att->Level() - 1, kLevelIndent) + name;
    return name;
  }
  return GetText(a, o);
}

void TZolmOptData::SetGridText(int IRow, int ICol, std::string_view ATxt) {
  int a, o;
  GridToTable(IRow, ICol, a, o);
  if (a == -1 && o == -1) return;
  if (a == -1) {
    SetOptName(o, ATxt);
  } else if (o == -1) {
    if (a < 0 || a >= AttCount()) throw EListError(Format(msg::kListIndexOutOfBounds, a));
    SetAttRowName(a, ATxt);
  } else {
    SetText(a, o, ATxt);
  }
}

std::string TZolmOptData::UnmatchedAttributes() const {
  std::string out;
  for (int i = 0; i < AttCount(); ++i) {
    if (FAttributes[i] != nullptr) continue;
    if (!out.empty()) out.push_back(';');
    out.push_back('"');
    out += FAttNames[i];
    out.push_back('"');
  }
  return out;
}

std::string TZolmOptData::UnmatchedOptions() const {
  if (FModel == nullptr) return {};
  const TOptionNameIndex known(FModel->Options());
  std::string out;
  bool first = true;
  for (const std::string& name : FOptNames) {
    if (known.Find(name) >= 0) continue;
    if (!first) out.push_back(';');
    first = false;
    out.push_back('"');
    out += name;
    out.push_back('"');
  }
  return out;
}

// ---- Table growth ----

void TZolmOptData::InitValues() {
  FValues.assign(FAttNames.size(), TOptionValues());
  FCells = 0;
}

void TZolmOptData::AddAtt(std::string_view AName) {
  FAttNames.emplace_back(AName);
  FAttributes.push_back(MatchAttribute(AName));
  FValues.emplace_back();
}

void TZolmOptData::AddOpt(std::string_view AName) { FOptNames.emplace_back(AName); }

void TZolmOptData::AddRow(std::string_view AName) {
  if (Transposed()) {
    AddOpt(AName);
  } else {
    AddAtt(AName);
  }
}

void TZolmOptData::AddCol(std::string_view AName) {
  if (Transposed()) {
    AddAtt(AName);
  } else {
    AddOpt(AName);
  }
}

// ---- Loads ----

template <class NextLine>
void TZolmOptData::LoadLines(TZolmModel* AModel, NextLine&& Next, std::size_t ALines,
                             std::size_t ABytes) {
  Clear();
  std::string_view line;
  if (AModel == nullptr || !Next(line)) return;
  FModel = AModel;

  // The settings cannot change during the load: read them once.
  const bool transposed = Transposed();
  const TOptDataType type = DataType();
  // The conversions of a row are prepared once, when its first cell is read;
  // naming the row again drops them.
  std::vector<std::optional<RowScale>> scales;
  ReadBuffers buf;
  for (int row = -1;; ++row) {
    if (row >= 0) {
      if (!Next(line)) break;
      if (row == 0) ReserveRows(ALines, ABytes);
      if (transposed) {
        // The option of this line, named at once by its first field.
        std::string_view rest = line;
        AddOpt(rest.empty() ? std::string_view() : NextPiece(rest, '\t'));
      } else {
        AddAtt({});
        if (FReserve > 0) FValues.back().Reserve(FReserve);
      }
    }
    std::string_view rest = line;
    for (int col = -1; !rest.empty(); ++col) {
      const std::string_view f = NextPiece(rest, '\t');
      if (col == -1 && transposed && row >= 0) continue;  // named above
      if (col >= (transposed ? AttCount() : OptCount())) AddCol({});
      const int a = transposed ? col : row;
      const int o = transposed ? row : col;
      if (a == -1 && o == -1) continue;
      if (a == -1) {
        FOptNames[o] = f;
      } else if (o == -1) {
        SetAttRowName(a, f);
        if (static_cast<std::size_t>(a) < scales.size()) scales[a].reset();
      } else {
        if (static_cast<std::size_t>(a) >= scales.size()) scales.resize(FAttNames.size());
        if (!scales[a]) scales[a] = ScaleOf(a, type);
        ReadText(*scales[a], type, a, o, f, buf);
      }
    }
  }
}

void TZolmOptData::ReserveRows(std::size_t ALines, std::size_t ABytes) {
  // Capacity only: the physical size of a row still follows its cells. A
  // transposed table's attribute rows get a cell per line, a normal table's
  // rows one per option. Every cell read takes at least its separator in the
  // text, so a reservation beyond the text's size (a short file with a long
  // header line) or beyond the cell limit is not made.
  if (ALines < 2) return;
  const std::size_t perRow = Transposed() ? ALines - 1 : FOptNames.size();
  const std::size_t rows = Transposed() ? FValues.size() : ALines - 1;
  if (perRow == 0 || rows > std::min(FCellLimit, ABytes) / perRow) return;
  FReserve = perRow;
  if (Transposed()) {
    for (TOptionValues& r : FValues) r.Reserve(perRow);
  }
}

void TZolmOptData::LoadFromStringList(const TextLines& S, TZolmModel* AModel) {
  std::size_t i = 0;
  LoadLines(
      AModel,
      [&](std::string_view& Line) {
        if (i >= S.size()) return false;
        Line = S[i++];
        return true;
      },
      0, 0);
}

void TZolmOptData::LoadFromCSVStringList(const TextLines& S, TZolmModel* AModel) {
  std::size_t i = 0;
  std::string tab;
  LoadLines(
      AModel,
      [&](std::string_view& Line) {
        if (i >= S.size()) return false;
        tab = S[i++];
        CsvToTabInPlace(tab);
        Line = tab;
        return true;
      },
      0, 0);
}

void TZolmOptData::LoadFromFile(const std::string& FN, TZolmModel* AModel, bool Csv) {
  // The lines are read as views into the decoded text (a CSV line turned
  // into its tab-delimited form in place), so a large file is held once.
  std::string text = ReadTextFile(FN);
  TLineCursor cursor(text);
  // Line ends counted roughly (LF only), to size the rows up front.
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  LoadLines(
      AModel,
      [&](std::string_view& Line) {
        char* p;
        std::size_t n;
        if (!cursor.Next(p, n)) return false;
        if (Csv) n = CsvToTabInPlace(p, n);
        Line = std::string_view(p, n);
        return true;
      },
      lines, text.size());
}

void TZolmOptData::LoadFromTabFile(const std::string& FN, TZolmModel* AModel) {
  LoadFromFile(FN, AModel, false);
}

void TZolmOptData::LoadFromCSVFile(const std::string& FN, TZolmModel* AModel) {
  LoadFromFile(FN, AModel, true);
}

std::size_t TZolmOptData::CsvLineToTabLineInPlace(char* P, std::size_t N) {
  return CsvToTabInPlace(P, N);
}

std::string TZolmOptData::CsvLineToTabLine(std::string_view Line) {
  std::string out(Line);
  CsvToTabInPlace(out);
  return out;
}

void TZolmOptData::LoadFromModel(TZolmModel* AModel) {
  Clear();
  FModel = AModel;
  if (AModel == nullptr) return;

  TZolmAttributeList atts(false);
  if (AModel->Settings().OptDataAll()) {
    AModel->Root()->CollectInputs(atts, nullptr);
  } else {
    AModel->Root()->CollectNonLinkedBasic(atts);
  }
  FAttNames.reserve(static_cast<std::size_t>(atts.Count()));
  FAttributes.reserve(static_cast<std::size_t>(atts.Count()));
  for (int i = 0; i < atts.Count(); ++i) {
    TZolmAttribute* att = atts.GetObjects(i);
    FAttNames.push_back(att->Name());
    FAttributes.push_back(att);
  }

  const TOptionNames& names = AModel->Options();
  std::vector<std::size_t> selected;
  for (int m = 0; m < names.Count(); ++m) {
    if (!AModel->GetSelected(m)) continue;
    FOptNames.push_back(names.Strings(m));
    selected.push_back(static_cast<std::size_t>(m));
  }

  InitValues();
  const bool all = selected.size() == static_cast<std::size_t>(names.Count());
  for (std::size_t i = 0; i < FAttributes.size(); ++i) {
    const TOptionValues& src = FAttributes[i]->OptionValues();
    TOptionValues& dst = FValues[i];
    if (all) {
      dst = src;
      if (dst.size() > selected.size()) dst.Resize(selected.size());
    } else {
      for (std::size_t k = 0; k < selected.size(); ++k) CopyCell(src, selected[k], dst, k);
    }
    FCells += dst.size();
  }
}

// ---- Saves ----

template <class Sink>
void TZolmOptData::EmitGrid(bool Csv, std::size_t FlushAt, Sink&& Out) const {
  const TEscape esc = Csv ? escCsv : escTab;
  const TOptDataType type = DataType();
  const bool transposed = Transposed();
  const bool levels = Levels();
  const int atts = AttCount();
  // Per attribute: its conversions, with value names made safe for a field
  // once. Header fields are made where they are written: indented, the names
  // of a deep model would take far more room than the table.
  std::vector<RowScale> scales;
  scales.reserve(static_cast<std::size_t>(atts));
  std::string field;
  for (int a = 0; a < atts; ++a) {
    RowScale r = ScaleOf(a, type);
    if (!r.Values.Names().empty()) {
      std::vector<std::string> names;
      for (const std::string& name : r.Values.Names()) {
        field.clear();
        AppendFieldText(field, name, Csv);
        names.push_back(field);
      }
      r.Values = TValueCellReader(r.Values.Form(), r.Values.Count(), std::move(names));
    }
    scales.push_back(std::move(r));
  }
  const auto appendHeader = [&](std::string& Line, int A) {
    const TZolmAttribute* att = FAttributes[A];
    if (levels && att != nullptr) {
      AppendFieldText(Line, RepeatText(att->Level() - 1, kLevelIndent) + FAttNames[A], Csv);
    } else {
      AppendFieldText(Line, FAttNames[A], Csv);
    }
  };

  const int rows = transposed ? OptCount() : atts;
  const int cols = transposed ? atts : OptCount();
  const char sep = Csv ? ',' : '\t';
  std::string line;
  for (int r = -1; r < rows; ++r) {
    line.clear();
    for (int c = -1; c < cols; ++c) {
      if (c > -1) line.push_back(sep);
      const int a = transposed ? c : r;
      const int o = transposed ? r : c;
      if (Csv) line.push_back('"');
      if (a == -1 && o == -1) {
      } else if (a == -1) {
        AppendFieldText(line, FOptNames[o], Csv);
      } else if (o == -1) {
        appendHeader(line, a);
      } else {
        // A transposed line reads one cell of every attribute row: fetch
        // the cells of the lines ahead while this one is written.
        if (transposed) FValues[a].Prefetch(static_cast<std::size_t>(o) + 16);
        AppendText(scales[a], type, a, o, line, esc);
      }
      if (Csv) line.push_back('"');
      if (line.size() >= FlushAt) {
        Out(line, false);
        line.clear();
      }
    }
    Out(line, true);
  }
}

void TZolmOptData::SaveToStringList(TextLines& S) const {
  S.clear();
  EmitGrid(false, SIZE_MAX, [&S](const std::string& Line, bool) { S.push_back(Line); });
}

void TZolmOptData::SaveToCSVStringList(TextLines& S) const {
  S.clear();
  EmitGrid(true, SIZE_MAX, [&S](const std::string& Line, bool) { S.push_back(Line); });
}

void TZolmOptData::ForEachLine(bool Csv,
                               const std::function<void(const std::string&)>& Sink) const {
  EmitGrid(Csv, SIZE_MAX, [&Sink](const std::string& Line, bool) { Sink(Line); });
}

void TZolmOptData::WriteGrid(bool Csv, const std::function<void(std::string_view)>& Out) const {
  EmitGrid(Csv, std::size_t{1} << 16, [&Out](const std::string& Text, bool LineEnd) {
    Out(Text);
    if (LineEnd) Out("\r\n");
  });
}

void TZolmOptData::SaveToTabFile(const std::string& FN) const {
  TextFileWriter w(FN);
  WriteGrid(false, [&w](std::string_view Text) { w.Write(Text); });
  w.Commit();
}

void TZolmOptData::SaveToCSVFile(const std::string& FN) const {
  TextFileWriter w(FN);
  WriteGrid(true, [&w](std::string_view Text) { w.Write(Text); });
  w.Commit();
}

// ---- Transfer to the model ----

void TZolmOptData::SaveToModel(bool SaveAll) const {
  if (FModel == nullptr) return;

  // Columns whose options follow one another in the model are copied as
  // one block; a file of new options is one block.
  struct Run {
    std::size_t From, N, To;
  };
  std::vector<Run> runs;
  {
    // Model option of each column: the first model option of the same name,
    // letter case ignored. The index lives only while the columns are
    // matched, so that it does not add to the memory of the evaluation.
    TOptionNames& names = FModel->Options();
    const std::size_t room = static_cast<std::size_t>(names.Count()) + FOptNames.size();
    if (room <= static_cast<std::size_t>(std::numeric_limits<int>::max())) {
      names.SetCapacity(static_cast<int>(room));
    }
    TOptionNameIndex byName(names, SaveAll ? 0 : FOptNames.size());
    for (std::size_t j = 0; j < FOptNames.size(); ++j) {
      const int next = FModel->OptionCount();
      const int found = SaveAll ? next : byName.FindOrAdd(FOptNames[j], next);
      if (found == next) FModel->AddOption(FOptNames[j]);
      const auto m = static_cast<std::size_t>(found);
      if (!runs.empty() && runs.back().From + runs.back().N == j &&
          runs.back().To + runs.back().N == m) {
        ++runs.back().N;
      } else {
        runs.push_back({j, 1, m});
      }
    }
  }

  // Row by row rather than column by column: the last write to an
  // (attribute, option) pair comes from the same cell either way.
  for (std::size_t i = 0; i < FAttributes.size(); ++i) {
    TZolmAttribute* att = FAttributes[i];
    if (att == nullptr || !att->IsBasic() || att->Link() != nullptr) continue;
    TOptionValues& dst = att->OptionValues();
    for (const Run& run : runs) dst.CopyEntries(FValues[i], run.From, run.N, run.To);
  }

  FModel->Evaluation();
}

}  // namespace zolm
