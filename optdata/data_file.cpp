#include "optdata/data_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>

#include "foundation/errors.h"
#include "foundation/format.h"
#include "foundation/mapped_file.h"
#include "foundation/messages.h"
#include "foundation/parallel.h"
#include "foundation/textfile.h"
#include "foundation/utils.h"
#include "model/attribute.h"
#include "model/lookup.h"
#include "model/model.h"
#include "model/object.h"
#include "model/scale.h"
#include "model/value_text.h"
#include "optdata/field_text.h"

namespace zolm {

namespace {

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

std::string_view TrimBlanks(std::string_view S) {
  while (!S.empty() && IsBlank(S.front())) S.remove_prefix(1);
  while (!S.empty() && IsBlank(S.back())) S.remove_suffix(1);
  return S;
}

// A header name without indentation and surrounding blanks.
std::string_view PlainName(std::string_view S) {
  S = TrimBlanks(S);
  while (S.starts_with(kLevelIndent)) S = TrimBlanks(S.substr(kLevelIndent.size()));
  return S;
}

// One non-empty line of the file: its bytes [Start, End) and its number (from 1).
struct TLineRef {
  std::size_t Start;
  std::size_t End;
  int Line;
};

// Cuts a line into fields at Sep. A field that starts with a double quote runs to the next
// lone double quote, a doubled one standing for one; the fields that need unquoting are
// written to Scratch, which must hold Line.size() bytes without growing. False when a
// quoted field is not closed.
bool SplitFields(std::string_view Line, char Sep, std::vector<std::string_view>& Fields,
                 std::string& Scratch) {
  Fields.clear();
  Scratch.clear();
  if (Scratch.capacity() < Line.size()) Scratch.reserve(Line.size());
  std::size_t P = 0;
  for (;;) {
    if (P < Line.size() && Line[P] == '"') {
      const std::size_t From = Scratch.size();
      ++P;
      bool Closed = false;
      while (P < Line.size()) {
        const char C = Line[P++];
        if (C != '"') {
          Scratch.push_back(C);
        } else if (P < Line.size() && Line[P] == '"') {
          Scratch.push_back('"');
          ++P;
        } else {
          Closed = true;
          break;
        }
      }
      if (!Closed) return false;
      // Text after the closing quote belongs to the field as it stands.
      while (P < Line.size() && Line[P] != Sep) Scratch.push_back(Line[P++]);
      Fields.push_back(std::string_view(Scratch).substr(From));
    } else {
      const std::size_t End = std::min(Line.find(Sep, P), Line.size());
      Fields.push_back(Line.substr(P, End - P));
      P = End;
    }
    if (P >= Line.size()) break;
    ++P;  // the separator
    if (P == Line.size()) {
      Fields.push_back({});
      break;
    }
  }
  return true;
}

// How the cells of one attribute are read.
struct TDataCellReader {
  std::string Header;             // the name as the file writes it (for messages)
  TZolmAttribute* Att = nullptr;  // null: an ignored name, its cells are not read
  int Slot = -1;                  // -1: checked only (aggregate or linked attribute)
  TValueCellReader Values;        // the scale's values (names always, for messages)
};

enum class TCellError { ceNone, ceNoValue };

// Reads one cell: blanks around the cell and its items are dropped, empty items skipped, and
// a name is matched exactly, else with letter case ignored where that names one value only.
// On a mistake Bad is the item that is no value.
TCellError ReadDataCell(const TDataCellReader& S, std::string_view Text, TCellValue& V,
                        std::string_view& Bad) {
  V = TCellValue();
  const TCellRead Read = S.Values.Read(
      Text,
      [&V](long long K) {
        V.Add(static_cast<int>(K));
        return true;
      },
      &Bad);
  return Read == TCellRead::NoValue ? TCellError::ceNoValue : TCellError::ceNone;
}

// The first mistake a part of the work met: its line and message.
struct TPartError {
  int Line = std::numeric_limits<int>::max();
  std::string Message;
};

}  // namespace

char DelimiterOf(const std::string& FN) {
  std::string Ext = std::filesystem::path(FN).extension().string();
  std::transform(Ext.begin(), Ext.end(), Ext.begin(),
                 [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
  return Ext == ".csv" ? ',' : '\t';
}

struct TDataFile::Impl {
  const TZolmModel& Model;
  std::string Name;
  TDataReadOptions Opt;
  char Sep = '\t';

  std::unique_ptr<TMappedFile> Mapped;
  std::string Decoded;  // the text when it is not read in place
  const char* Text = nullptr;
  std::size_t Size = 0;

  int HeaderLine = 0;
  std::vector<std::string> Header;  // the header's fields, trailing empty ones dropped
  std::vector<TLineRef> Lines;      // the non-empty lines after the header
  std::vector<std::string> FirstFields;
  TDataLayout Layout = TDataLayout::dlAuto;
  std::vector<TDataCellReader> Readers;  // rows: per header field 1..; columns: per body line
  std::vector<std::string> OptionNames;
  std::vector<TZolmAttribute*> Slots;

  Impl(const TZolmModel& AModel, const std::string& FN, const TDataReadOptions& AOpt)
      : Model(AModel), Name(FN), Opt(AOpt) {
    Sep = Opt.Delimiter != 0 ? Opt.Delimiter : DelimiterOf(FN);
  }

  void LoadText(int Threads);
  bool ScanLines(int Threads);
  void FindLayout();
  TZolmAttribute* Match(std::string_view AName) const;
  void MakeReaders(std::vector<std::string>& AWarnings);
  std::string UnknownMessage(int Line, const std::string& AName, bool Ignored) const;
  std::string CellMessage(int Line, const std::string& Column, const TDataCellReader& S,
                          std::string_view Bad) const;
};

void TDataFile::Impl::LoadText(int Threads) {
  Mapped = std::make_unique<TMappedFile>(Name);
  Text = Mapped->Data();
  Size = Mapped->Size();
  const auto Bom = [&] {
    if (Size < 2) return false;
    const auto* U = reinterpret_cast<const unsigned char*>(Text);
    return (Size >= 3 && U[0] == 0xEF && U[1] == 0xBB && U[2] == 0xBF) ||
           (U[0] == 0xFF && U[1] == 0xFE) || (U[0] == 0xFE && U[1] == 0xFF);
  };
  if (Text != nullptr && !Bom() && ScanLines(Threads)) return;
  // Another encoding, a character 0 or no regular file: the text as every text file is read.
  Mapped.reset();
  Decoded = ReadTextFile(Name);
  if (const std::size_t Nul = Decoded.find('\0'); Nul != std::string::npos) Decoded.resize(Nul);
  Text = Decoded.data();
  Size = Decoded.size();
  ScanLines(Threads);
}

// Finds the header and the non-empty lines after it with their first fields; false when the
// text is not plain UTF-8 (or holds a character 0) and must be decoded first.
bool TDataFile::Impl::ScanLines(int Threads) {
  Header.clear();
  Lines.clear();
  FirstFields.clear();
  std::vector<std::string_view> Fields;
  std::string Scratch;
  // The header: the first non-empty line.
  std::size_t P = 0;
  int LineNo = 0;
  std::string_view HeaderText;
  while (P < Size) {
    std::size_t E = P;
    while (E < Size && Text[E] != '\n' && Text[E] != '\r') ++E;
    ++LineNo;
    const std::string_view L(Text + P, E - P);
    P = E < Size ? E + 1 : E;
    if (E < Size && Text[E] == '\r' && P < Size && Text[P] == '\n') ++P;
    if (!L.empty()) {
      HeaderText = L;
      break;
    }
  }
  if (HeaderText.empty()) {
    if (Mapped &&
        (std::memchr(Text, 0, Size) != nullptr || !IsValidUtf8(std::string_view(Text, Size)))) {
      return false;
    }
    throw EZolmError(Format(msg::kDataNoHeader, Name));
  }
  if (Mapped && (std::memchr(HeaderText.data(), 0, HeaderText.size()) != nullptr ||
                 !IsValidUtf8(HeaderText))) {
    return false;
  }
  HeaderLine = LineNo;
  if (!SplitFields(HeaderText, Sep, Fields, Scratch)) {
    throw EZolmError(Format(msg::kDataOpenQuote, Name, LineNo));
  }
  for (std::string_view F : Fields) Header.emplace_back(F);
  while (Header.size() > 1 && TrimBlanks(Header.back()).empty()) Header.pop_back();
  const std::size_t Body = P;

  // The body in parts that end after a line feed, scanned in parallel.
  const auto Workers = static_cast<std::size_t>(std::max(Threads, 1));
  std::vector<std::size_t> Cuts = LineCuts(Text + Body, Size - Body, Workers * 4);
  for (std::size_t& C : Cuts) C += Body;
  const std::size_t Parts = Cuts.size() - 1;
  struct TPart {
    bool Plain = true;
    int Physical = 0;
    std::vector<TLineRef> Lines;
    std::vector<std::string> First;
    int OpenQuote = 0;  // the first line with an unclosed quote in its first field (relative)
  };
  std::vector<TPart> Res(Parts);
  const bool Check = Mapped != nullptr;
  ParallelFor(Parts, Threads, [&](std::size_t k) {
    TPart& R = Res[k];
    const std::string_view Part(Text + Cuts[k], Cuts[k + 1] - Cuts[k]);
    if (Check && (std::memchr(Part.data(), 0, Part.size()) != nullptr || !IsValidUtf8(Part))) {
      R.Plain = false;
      return;
    }
    std::vector<std::string_view> F;
    std::string S;
    std::size_t Q = Cuts[k];
    const std::size_t End = Cuts[k + 1];
    while (Q < End) {
      std::size_t E = Q;
      while (E < End && Text[E] != '\n' && Text[E] != '\r') ++E;
      ++R.Physical;
      const std::string_view L(Text + Q, E - Q);
      if (!L.empty()) {
        R.Lines.push_back({Q, E, R.Physical});
        // The first field only: a short cut for the usual unquoted one.
        if (L.front() != '"') {
          R.First.emplace_back(L.substr(0, std::min(L.find(Sep), L.size())));
        } else {
          std::size_t Close = 1;
          std::string One;
          bool Closed = false;
          while (Close < L.size()) {
            if (L[Close] == '"') {
              if (Close + 1 < L.size() && L[Close + 1] == '"') {
                One.push_back('"');
                Close += 2;
                continue;
              }
              Closed = true;
              ++Close;
              break;
            }
            One.push_back(L[Close++]);
          }
          while (Close < L.size() && L[Close] != Sep) One.push_back(L[Close++]);
          if (!Closed && R.OpenQuote == 0) R.OpenQuote = R.Physical;
          R.First.push_back(std::move(One));
        }
      }
      Q = E < End ? E + 1 : E;
      if (E < End && Text[E] == '\r' && Q < End && Text[Q] == '\n') ++Q;
    }
    if (Mapped) Mapped->Release(Cuts[k], Cuts[k + 1]);
  });
  for (const TPart& R : Res) {
    if (!R.Plain) return false;
  }
  int Before = HeaderLine;
  std::size_t Total = 0;
  for (const TPart& R : Res) Total += R.Lines.size();
  Lines.reserve(Total);
  FirstFields.reserve(Total);
  for (TPart& R : Res) {
    if (R.OpenQuote != 0) throw EZolmError(Format(msg::kDataOpenQuote, Name, Before + R.OpenQuote));
    for (TLineRef L : R.Lines) {
      L.Line += Before;
      Lines.push_back(L);
    }
    for (std::string& F : R.First) FirstFields.push_back(std::move(F));
    Before += R.Physical;
  }
  return true;
}

TZolmAttribute* TDataFile::Impl::Match(std::string_view AName) const {
  const std::string_view Plain = PlainName(AName);
  if (Plain.empty()) return nullptr;
  if (Plain.front() == '\\') {
    TZolmAttribute* Found = nullptr;
    Model.ForEachAttribute([&](TZolmAttribute* Att, int) {
      if (Found == nullptr && AttributePath(Att) == Plain) Found = Att;
    });
    return Found;
  }
  return Model.InputAttributeByName(Plain);
}

void TDataFile::Impl::FindLayout() {
  // Names in the first row (after the corner) and in the first column (below the header)
  // that are attributes of the model.
  std::size_t RowNames = 0, RowHits = 0, ColNames = 0, ColHits = 0;
  std::vector<std::string> RowHit, ColHit;
  for (std::size_t i = 1; i < Header.size(); ++i) {
    if (PlainName(Header[i]).empty()) continue;
    ++RowNames;
    if (Match(Header[i]) != nullptr) {
      ++RowHits;
      RowHit.push_back(Header[i]);
    }
  }
  Layout = Opt.Layout;
  if (Layout != TDataLayout::dlAuto) return;
  if (RowNames > 0 && RowHits == RowNames) {
    Layout = TDataLayout::dlRows;
    return;
  }
  for (const std::string& F : FirstFields) {
    if (PlainName(F).empty()) continue;
    ++ColNames;
    if (Match(F) != nullptr) {
      ++ColHits;
      ColHit.push_back(F);
    }
  }
  if (ColNames > 0 && ColHits == ColNames) {
    Layout = TDataLayout::dlColumns;
  } else if (RowHits > 0 && ColHits == 0) {
    Layout = TDataLayout::dlRows;
  } else if (ColHits > 0 && RowHits == 0) {
    Layout = TDataLayout::dlColumns;
  } else {
    const auto List = [](const std::vector<std::string>& Names) {
      if (Names.empty()) return std::string(msg::kDataNone);
      std::string L;
      for (std::size_t i = 0; i < Names.size() && i < 3; ++i) {
        if (i > 0) L += ", ";
        L += "\"" + Names[i] + "\"";
      }
      if (Names.size() > 3) L += ", ...";
      return L;
    };
    throw EZolmError(Format(msg::kDataLayoutUnclear, Name, static_cast<int>(RowHits),
                            static_cast<int>(RowNames), List(RowHit), static_cast<int>(ColHits),
                            static_cast<int>(ColNames), List(ColHit)));
  }
}

std::string TDataFile::Impl::UnknownMessage(int Line, const std::string& AName,
                                            bool Ignored) const {
  const std::string_view Word =
      Layout == TDataLayout::dlRows ? msg::kDataWordColumn : msg::kDataWordRow;
  std::string Text =
      Format(Ignored ? msg::kDataUnknownIgnored : msg::kDataUnknownName, Name, Line, Word, AName);
  std::vector<std::string> Names;
  Model.ForEachAttribute([&](TZolmAttribute* Att, int) { Names.push_back(Att->Name()); });
  const std::string Near = ClosestName(PlainName(AName), Names);
  if (!Near.empty()) Text = Format(msg::kDataDidYouMean, Text, Near);
  return Text;
}

std::string TDataFile::Impl::CellMessage(int Line, const std::string& Column,
                                         const TDataCellReader& S, std::string_view Bad) const {
  const std::string AttName = DisplayName(Model, S.Att);
  if (Opt.Values == TValueForm::vfNumbers) {
    return Format(msg::kDataNoValueNumber, Name, Line, Column, Bad, AttName, Opt.FirstNumber,
                  S.Values.Count() - 1 + Opt.FirstNumber);
  }
  std::string Values;
  for (const std::string& V : S.Values.Names()) {
    if (!Values.empty()) Values += ", ";
    Values += V;
  }
  std::string Text = Format(msg::kDataNoValue, Name, Line, Column, Bad, AttName, Values);
  const std::string Near = ClosestName(Bad, S.Values.Names());
  long long N = 0;
  if (!Near.empty()) {
    Text = Format(msg::kDataDidYouMean, Text, Near);
  } else if (ParseDigits(Bad, N) && N >= 1 && N <= S.Values.Count()) {
    Text = Format(msg::kDataNumbersHint, Text);
  }
  return Text;
}

void TDataFile::Impl::MakeReaders(std::vector<std::string>& AWarnings) {
  const bool Rows = Layout == TDataLayout::dlRows;
  const TValueCellForm CellForm{Opt.Values == TValueForm::vfNames, Opt.FirstNumber, true, true};
  // The names: header fields 1.. (rows) or first fields of the body lines (columns).
  std::vector<std::pair<std::string, int>> Names;  // name, line
  if (Rows) {
    for (std::size_t i = 1; i < Header.size(); ++i) Names.emplace_back(Header[i], HeaderLine);
  } else {
    for (std::size_t j = 0; j < Lines.size(); ++j)
      Names.emplace_back(FirstFields[j], Lines[j].Line);
  }
  std::vector<std::pair<TZolmAttribute*, std::string>> Used;
  for (const auto& [AName, Line] : Names) {
    TDataCellReader S;
    S.Header = AName;
    if (!PlainName(AName).empty()) S.Att = Match(AName);
    if (S.Att == nullptr) {
      if (!PlainName(AName).empty()) {
        if (!Opt.IgnoreUnknown) throw EZolmError(UnknownMessage(Line, AName, false));
        AWarnings.push_back(UnknownMessage(Line, AName, true));
      }
      Readers.push_back(std::move(S));
      continue;
    }
    for (const auto& [Att, Other] : Used) {
      if (Att == S.Att) {
        throw EZolmError(Format(msg::kDataSameAttribute, Name, Line,
                                Rows ? msg::kDataWordColumn : msg::kDataWordRow, AName,
                                DisplayName(Model, Att)));
      }
    }
    Used.emplace_back(S.Att, AName);
    if (const TZolmDiscreteScale* Scale = S.Att->DiscreteScale()) {
      std::vector<std::string> ValueNames;
      for (int k = 0; k < Scale->Count(); ++k) ValueNames.push_back(Scale->GetNames(k));
      S.Values = TValueCellReader(CellForm, Scale->Count(), std::move(ValueNames));
    } else {
      S.Values = TValueCellReader(CellForm, 0, {});
    }
    if (Opt.AllAttributes || (S.Att->IsBasic() && S.Att->Link() == nullptr)) {
      S.Slot = static_cast<int>(Slots.size());
      Slots.push_back(S.Att);
    }
    Readers.push_back(std::move(S));
  }
  // Every basic attribute needs its data.
  TZolmAttributeList Basic(false);
  Model.Root()->CollectNonLinkedBasic(Basic);
  std::string Missing;
  for (int i = 0; i < Basic.Count(); ++i) {
    TZolmAttribute* Att = Basic.GetObjects(i);
    if (std::find(Slots.begin(), Slots.end(), Att) != Slots.end()) continue;
    if (!Missing.empty()) Missing += ", ";
    Missing += "\"" + DisplayName(Model, Att) + "\"";
  }
  if (!Missing.empty() && !Opt.MissingUndefined) {
    throw EZolmError(
        Format(msg::kDataMissing, Name, Rows ? msg::kDataWordColumn : msg::kDataWordRow, Missing));
  }
  if (Rows) {
    OptionNames = std::move(FirstFields);
  } else {
    OptionNames.assign(Header.begin() + 1, Header.end());
  }
  FirstFields.clear();
  FirstFields.shrink_to_fit();
}

TDataFile::TDataFile(const TZolmModel& AModel, const std::string& FN,
                     const TDataReadOptions& AOptions, std::vector<std::string>& AWarnings)
    : FImpl(std::make_unique<Impl>(AModel, FN, AOptions)) {
  FImpl->LoadText(WorkerCount());
  FImpl->FindLayout();
  FImpl->MakeReaders(AWarnings);
}

TDataFile::~TDataFile() = default;

TDataLayout TDataFile::Layout() const { return FImpl->Layout; }
std::size_t TDataFile::OptionCount() const { return FImpl->OptionNames.size(); }
const std::vector<std::string>& TDataFile::OptionNames() const { return FImpl->OptionNames; }
const std::vector<TZolmAttribute*>& TDataFile::Slots() const { return FImpl->Slots; }

void TDataFile::ReadCells(TCellSink& ASink, int Threads) const {
  const Impl& D = *FImpl;
  const bool Rows = D.Layout == TDataLayout::dlRows;
  const std::size_t Fields = D.Header.size();
  const std::size_t Workers = static_cast<std::size_t>(std::max(Threads, 1));
  const std::size_t Parts = std::min(D.Lines.size(), Workers == 1 ? 1 : Workers * 8);
  std::vector<TPartError> Errors(Parts);
  ParallelFor(Parts, Threads, [&](std::size_t k) {
    const std::size_t From = D.Lines.size() * k / Parts;
    const std::size_t To = D.Lines.size() * (k + 1) / Parts;
    std::vector<std::string_view> F;
    std::string Scratch;
    TCellValue V;
    std::string_view Bad;
    TPartError& Err = Errors[k];
    const auto Stop = [&](int Line, std::string Message) {
      Err.Line = Line;
      Err.Message = std::move(Message);
    };
    std::size_t Released = From < To ? D.Lines[From].Start : 0;
    for (std::size_t j = From; j < To; ++j) {
      const TLineRef& L = D.Lines[j];
      if (D.Mapped && L.Start - Released >= (std::size_t{4} << 20)) {
        D.Mapped->Release(Released, L.Start);
        Released = L.Start;
      }
      if (!SplitFields(std::string_view(D.Text + L.Start, L.End - L.Start), D.Sep, F, Scratch)) {
        return Stop(L.Line, Format(msg::kDataOpenQuote, D.Name, L.Line));
      }
      // Empty fields past the header's end are no mistake (a trailing delimiter).
      std::size_t N = F.size();
      while (N > Fields && TrimBlanks(F[N - 1]).empty()) --N;
      if (N > Fields) {
        return Stop(L.Line, Format(msg::kDataTooManyFields, D.Name, L.Line, static_cast<int>(N),
                                   static_cast<int>(Fields)));
      }
      if (Rows) {
        for (std::size_t c = 1; c < Fields; ++c) {
          const TDataCellReader& S = D.Readers[c - 1];
          if (S.Att == nullptr) continue;
          const std::string_view Cell = c < N ? F[c] : std::string_view();
          if (ReadDataCell(S, Cell, V, Bad) != TCellError::ceNone) {
            return Stop(L.Line, D.CellMessage(L.Line, S.Header, S, Bad));
          }
          if (S.Slot >= 0) ASink.Cell(j, S.Slot, V);
        }
      } else {
        const TDataCellReader& S = D.Readers[j];
        if (S.Att == nullptr) continue;
        for (std::size_t c = 1; c < Fields; ++c) {
          const std::string_view Cell = c < N ? F[c] : std::string_view();
          if (ReadDataCell(S, Cell, V, Bad) != TCellError::ceNone) {
            return Stop(L.Line, D.CellMessage(L.Line, D.Header[c], S, Bad));
          }
          if (S.Slot >= 0) ASink.Cell(c - 1, S.Slot, V);
        }
      }
    }
    if (D.Mapped && From < To) D.Mapped->Release(Released, D.Lines[To - 1].End);
  });
  const TPartError* First = nullptr;
  for (const TPartError& E : Errors) {
    if (!E.Message.empty() && (First == nullptr || E.Line < First->Line)) First = &E;
  }
  if (First != nullptr) throw EZolmError(First->Message);
}

namespace {

// Stores cells as option value strings of the model's attributes (one thread).
class TModelSink : public TCellSink {
 public:
  explicit TModelSink(const std::vector<TZolmAttribute*>& ASlots) : FSlots(ASlots) {}
  void Cell(std::size_t AOption, int ASlot, const TCellValue& AValue) override {
    FText.clear();
    if (AValue.Empty()) {
      FText = "*";
    } else {
      for (int k = 0; k < 256; ++k) {
        if (AValue.Has(k)) AppendUtf8(FText, ValueChar(k));
      }
    }
    FSlots[static_cast<std::size_t>(ASlot)]->SetOptVal(static_cast<int>(AOption), FText);
  }

 private:
  const std::vector<TZolmAttribute*>& FSlots;
  std::string FText;
};

}  // namespace

void StoreOptions(TZolmModel& AModel, const TDataFile& Data) {
  // A mistake in a cell is found after the options are replaced: the command that called
  // then fails as a whole.
  for (int i = AModel.OptionCount() - 1; i >= 0; --i) AModel.DeleteOption(i);
  for (const std::string& O : Data.OptionNames()) AModel.AddOption(O);
  // Every basic attribute starts undefined; the file's cells then take their places.
  TZolmAttributeList Basic(false);
  AModel.Root()->CollectBasic(Basic);
  for (int i = 0; i < Basic.Count(); ++i) {
    for (int o = 0; o < AModel.OptionCount(); ++o) Basic.GetObjects(i)->SetOptVal(o, "*");
  }
  TModelSink Sink(Data.Slots());
  Data.ReadCells(Sink, 1);
  AModel.Evaluation();
}

void LoadDataFileOptions(TZolmModel& AModel, const std::string& FN,
                         const TDataReadOptions& AOptions, std::vector<std::string>& AWarnings) {
  const TDataFile Data(AModel, FN, AOptions, AWarnings);
  StoreOptions(AModel, Data);
}

}  // namespace zolm
