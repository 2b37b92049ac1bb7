#include "optdata/compact_options.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <future>
#include <limits>
#include <new>
#include <optional>
#include <unordered_set>

#include "foundation/errors.h"
#include "foundation/format.h"
#include "foundation/lists.h"
#include "foundation/mapped_file.h"
#include "foundation/messages.h"
#include "foundation/parallel.h"
#include "foundation/utils.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/function_eval.h"
#include "model/model.h"
#include "model/scale.h"
#include "model/settings.h"
#include "model/value_text.h"
#include "optdata/field_text.h"
#include "optdata/opt_data.h"
#include "optdata/option_name_index.h"

namespace zolm {

namespace {

// Options evaluated, or transposed lines formatted, per part of the work.
constexpr std::size_t kEvalBlock = 4096;
constexpr std::size_t kWriteBlock = 8192;
// Options per piece of the pass that finds the cells of columns: a few rows
// of the table stay in the cache while every column is read.
constexpr std::size_t kCensusBlock = 2048;
// Largest memo of one function's results per input combination.
constexpr std::size_t kMaxMemo = std::size_t{1} << 16;

std::string StripLevels(std::string_view Name, bool Levels) {
  if (Levels) {
    while (Name.starts_with(kLevelIndent)) Name.remove_prefix(kLevelIndent.size());
  }
  return std::string(Name);
}

// The lines of a range of text cut as the general reader cuts them (CR LF,
// CR or LF; a line end at the very end starts no line).
class TLines {
 public:
  TLines(const char* Text, std::size_t Begin, std::size_t End)
      : FText(Text), FPos(Begin), FEnd(End) {}
  std::size_t Pos() const { return FPos; }
  bool Next(std::string_view& Line) {
    if (FPos >= FEnd) return false;
    const char* p = FText + FPos;
    const std::size_t n = FEnd - FPos;
    // The first CR or LF: a search for LF, then for CR before it.
    const void* lf = std::memchr(p, '\n', n);
    std::size_t k = lf == nullptr ? n : static_cast<std::size_t>(static_cast<const char*>(lf) - p);
    if (const void* cr = std::memchr(p, '\r', k))
      k = static_cast<std::size_t>(static_cast<const char*>(cr) - p);
    Line = std::string_view(p, k);
    FPos += k + 1;
    if (k < n && p[k] == '\r' && k + 1 < n && p[k + 1] == '\n') ++FPos;
    return true;
  }

 private:
  const char* FText;
  std::size_t FPos;
  std::size_t FEnd;
};

// How the cells of one file column (transposed) or line (normal) are read.
struct TCompactCellReader {
  const TZolmAttribute* Att = nullptr;  // null: unmatched, not read
  int Store = -1;                       // table column the value goes to, or -1
  TValueCellReader Values;

  // A one-character cell: its value set where it names one value or none,
  // else -1 (ReadCompactCell decides).
  std::array<std::int16_t, 256> Single;

  TCompactCellReader() { Single.fill(-1); }
  TCompactCellReader(const TZolmAttribute* AAtt, TOptDataType AType) : Att(AAtt) {
    Single.fill(-1);
    if (Att == nullptr) return;
    Values = TValueCellReader(TValueCellForm::Of(AType), Att->Scale());
    if (AType == odtText) return;
    Single['*'] = 0;
    std::string text;
    for (int k = 0; k < Values.Count(); ++k) {
      text.clear();
      Values.AppendValueText(text, ValueChar(k));
      if (text.size() == 1)
        Single[static_cast<unsigned char>(text[0])] = static_cast<std::int16_t>(1 << k);
    }
  }
};

enum class TCellResult { Ok, Error, Unfit };

TCellResult ReadCompactCell(const TCompactCellReader& R, std::string_view F, std::uint8_t& Out) {
  Out = 0;
  if (R.Att == nullptr) return TCellResult::Ok;
  if (F.size() == 1 && R.Single[static_cast<unsigned char>(F[0])] >= 0) {
    // The bulk of a numeric file: one digit, one value.
    Out = static_cast<std::uint8_t>(R.Single[static_cast<unsigned char>(F[0])]);
    return TCellResult::Ok;
  }
  int last = -1;
  unsigned mask = 0;
  const TCellRead read = R.Values.Read(F, [&](long long K) {
    // The compact cell keeps a set: a text listing values out of order or
    // twice would not be written back as it was read.
    if (K <= last) return false;
    last = static_cast<int>(K);
    mask |= 1u << K;
    return true;
  });
  if (read == TCellRead::NoValue) return TCellResult::Error;
  if (read == TCellRead::Stopped) return TCellResult::Unfit;
  Out = static_cast<std::uint8_t>(mask);
  return TCellResult::Ok;
}

// What stopped the reading of a part first: nothing, a cell that does not
// fit, or a data error (with its message).
struct TPartEvent {
  TCellResult Kind = TCellResult::Ok;
  std::string Message;
};

// Option names read by one part, packed.
struct TNamePack {
  std::string Text;
  std::vector<std::uint32_t> Ends;
  void Add(std::string_view Name) {
    Text += Name;
    Ends.push_back(static_cast<std::uint32_t>(Text.size()));
  }
  void Clear() {
    Text.clear();
    Ends.clear();
  }
  std::string_view Get(std::size_t I) const {
    const std::uint32_t from = I == 0 ? 0 : Ends[I - 1];
    return std::string_view(Text).substr(from, Ends[I] - from);
  }
};

// Reads one line of a file with options as rows (tab-delimited; a CSV line
// converted before) into Row, the cells of option Opt: Readers are those of
// the file's columns after the first, which is the option's Name. False at
// the first thing the compact table cannot take (Event says which).
bool ReadRow(std::string_view Line, std::size_t Opt, const std::vector<TCompactCellReader>& Readers,
             bool SharedRows, std::uint8_t* Row, std::string_view& Name, TPartEvent& Event) {
  const std::size_t fields = Readers.size() + 1;
  const char* p = Line.data();
  const char* const end = p + Line.size();
  Name = {};
  std::size_t col = 0;
  // The fields as NextPiece cuts them: none after a trailing tab.
  for (; p != end; ++col) {
    const char* q = p;
    while (q != end && *q != '\t') ++q;
    const std::string_view f(p, static_cast<std::size_t>(q - p));
    p = q == end ? end : q + 1;
    if (col >= fields) {
      // More fields than the header: the general table grows a column.
      Event.Kind = TCellResult::Unfit;
      return false;
    }
    if (col == 0) {
      Name = f;
      continue;
    }
    const TCompactCellReader& r = Readers[col - 1];
    if (f.size() == 1 && r.Single[static_cast<unsigned char>(f[0])] >= 0) {
      if (r.Store >= 0)
        Row[r.Store] = static_cast<std::uint8_t>(r.Single[static_cast<unsigned char>(f[0])]);
      continue;
    }
    std::uint8_t v;
    const TCellResult res = ReadCompactCell(r, f, v);
    if (res == TCellResult::Error) {
      Event.Kind = res;
      Event.Message =
          Format(msg::kDataReadError, static_cast<int>(col - 1), static_cast<int>(Opt), f);
      return false;
    }
    if (res == TCellResult::Unfit) {
      Event.Kind = res;
      return false;
    }
    if (r.Store >= 0) Row[r.Store] = v;
  }
  // Missing cells at the end of a line are undefined, as empty ones; only
  // where two rows name one attribute does the general transfer tell them
  // apart.
  if (col < fields && SharedRows) {
    Event.Kind = TCellResult::Unfit;
    return false;
  }
  return true;
}

// Whether a text starts with a byte-order mark (UTF-8, or UTF-16 either
// way): such a file is not read in place.
bool HasByteOrderMark(const char* Text, std::size_t Size) {
  const auto* u = reinterpret_cast<const unsigned char*>(Text);
  return Size >= 2 && ((u[0] == 0xEF && Size >= 3 && u[1] == 0xBB && u[2] == 0xBF) ||
                       (u[0] == 0xFF && u[1] == 0xFE) || (u[0] == 0xFE && u[1] == 0xFF));
}

// Whether a text is read in place: plain UTF-8 without a character 0 (which
// would end the text for the general reader).
bool IsPlainText(std::string_view Text) {
  return std::memchr(Text.data(), 0, Text.size()) == nullptr && IsValidUtf8(Text);
}

// The number of lines of [Begin, End) of Text.
std::size_t CountLinesOf(const char* Text, std::size_t Begin, std::size_t End) {
  TLines lines(Text, Begin, End);
  std::string_view line;
  std::size_t n = 0;
  while (lines.Next(line)) ++n;
  return n;
}

// A line in its tab-delimited form: a CSV line converted into Buf.
std::string_view TabLine(std::string_view Line, bool Csv, std::string& Buf) {
  if (!Csv) return Line;
  Buf.assign(Line);
  Buf.resize(TZolmOptData::CsvLineToTabLineInPlace(Buf.data(), Buf.size()));
  return Buf;
}

// The first field of a line (tab-delimited; a CSV line converted before).
std::string_view FirstField(std::string_view Line) {
  return Line.empty() ? Line : NextPiece(Line, '\t');
}

// The header line of an option file cut into its fields, which refer to the
// header's own text (so the object stays where it is made).
struct THeaderFields {
  std::string Text;  // tab-delimited
  std::vector<std::string_view> Fields;

  THeaderFields() = default;
  THeaderFields(const THeaderFields&) = delete;
  THeaderFields& operator=(const THeaderFields&) = delete;

  void Cut(std::string_view Line, bool Csv) {
    Text.assign(Line);
    if (Csv) Text.resize(TZolmOptData::CsvLineToTabLineInPlace(Text.data(), Text.size()));
    Fields.clear();
    for (std::string_view rest = Text; !rest.empty();) Fields.push_back(NextPiece(rest, '\t'));
  }
};

// The cell readers of a file's rows (transposed: its columns), one per name
// as the file has them.
struct TReaderSet {
  std::vector<TCompactCellReader> Readers;
  // A row named no attribute of the model.
  bool UnknownRows = false;
  // Two rows name one attribute (KeepLastOfEach).
  bool SharedRows = false;

  // The reader of a row of this name (indentation dropped where the file
  // has levels): a basic attribute's cells are stored in Table, an
  // aggregate's only checked (evaluation gives its values), an empty name's
  // not read.
  void Add(std::string_view Name, TZolmModel& AModel, const TCompactOptions& Table, bool Levels,
           TOptDataType Type) {
    const std::string name = StripLevels(Name, Levels);
    TZolmAttribute* att = name.empty() ? nullptr : AModel.InputAttributeByName(name);
    UnknownRows = UnknownRows || (att == nullptr && !name.empty());
    TCompactCellReader r(att, Type);
    if (att != nullptr && att->IsBasic()) r.Store = Table.Column(att);
    Readers.push_back(std::move(r));
  }
  // A basic attribute takes the value of its last row: earlier rows of it
  // are only checked.
  void KeepLastOfEach() {
    for (std::size_t i = 0; i < Readers.size(); ++i) {
      for (std::size_t j = i + 1; j < Readers.size(); ++j) {
        if (Readers[j].Store >= 0 && Readers[j].Store == Readers[i].Store) {
          Readers[i].Store = -1;
          SharedRows = true;
        }
      }
    }
  }
};

// Reads one line of a file with attributes as rows (tab-delimited; a CSV
// line converted before), number LineNo, with its Reader, into the options'
// cells of Table. False at the first thing the compact table cannot take
// (Event says which).
bool ReadAttributeLine(std::string_view Line, std::size_t LineNo, const TCompactCellReader& Reader,
                       std::size_t Fields, bool SharedRows, TCompactOptions& Table,
                       TPartEvent& Event) {
  std::string_view rest = Line;
  std::size_t col = 0;
  for (; !rest.empty(); ++col) {
    const std::string_view f = NextPiece(rest, '\t');
    if (col >= Fields) {
      // More fields than the header: the general table grows a column.
      Event.Kind = TCellResult::Unfit;
      return false;
    }
    if (col == 0) continue;
    const std::size_t opt = col - 1;
    std::uint8_t v;
    const TCellResult res = ReadCompactCell(Reader, f, v);
    if (res == TCellResult::Error) {
      Event.Kind = res;
      Event.Message =
          Format(msg::kDataReadError, static_cast<int>(LineNo), static_cast<int>(opt), f);
      return false;
    }
    if (res == TCellResult::Unfit) {
      Event.Kind = res;
      return false;
    }
    if (Reader.Store >= 0) Table.SetCell(opt, Reader.Store, v);
  }
  // Missing cells at the end of a line are undefined, as empty ones; only
  // where two rows name one attribute does the general transfer tell them
  // apart.
  if (col < Fields && SharedRows) {
    Event.Kind = TCellResult::Unfit;
    return false;
  }
  return true;
}

// A text made in pieces of a known largest size, written in place: a
// buffer used again for every chunk.
class TOutText {
 public:
  // Room for N more bytes at the end; Done says where the text now ends.
  char* Room(std::size_t N) {
    if (FData.Size() - FSize < N) {
      // On large pages where the system has them: faults are dear.
      TBulkBuffer data(std::max({FSize + N, FData.Size() * 2, std::size_t{1} << 20}));
      if (FSize > 0) std::memcpy(data.Data(), FData.Data(), FSize);
      FData = std::move(data);
    }
    return Base() + FSize;
  }
  void Done(const char* End) { FSize = static_cast<std::size_t>(End - Base()); }
  void Clear() { FSize = 0; }
  std::string_view View() const { return {Base(), FSize}; }

 private:
  char* Base() const { return reinterpret_cast<char*>(FData.Data()); }
  TBulkBuffer FData;
  std::size_t FSize = 0;
};

// The texts of one output form: per written attribute its table column and
// the field text of every cell value (after the field separator), made
// once.
struct TOutForm {
  struct TCol {
    std::size_t Column;
    TZolmAttribute* Att;
    std::vector<std::string> Text;  // by cell value: separator and field, quoted for CSV
  };
  struct TShort {
    char Bytes[16] = {};
    std::uint8_t Len = 0;
  };
  std::vector<TCol> Cols;
  std::size_t Longest = 0;    // the longest cell text
  std::vector<TShort> Short;  // [column * 256 + cell] when every cell text fits
  bool Csv;
  bool Levels;
  char Sep;
  std::string_view Quote;

  TOutForm(const TZolmModel& M, const std::vector<TZolmAttribute*>& Atts, bool ACsv,
           TOptDataType Type, bool ALevels, bool All)
      : Csv(ACsv), Levels(ALevels), Sep(ACsv ? ',' : '\t'), Quote(ACsv ? "\"" : "") {
    TZolmAttributeList list(false);
    if (All) {
      M.Root()->CollectInputs(list, nullptr);
    } else {
      M.Root()->CollectNonLinkedBasic(list);
    }
    for (int i = 0; i < list.Count(); ++i) {
      TZolmAttribute* att = list.GetObjects(i);
      const auto column =
          static_cast<std::size_t>(std::find(Atts.begin(), Atts.end(), att) - Atts.begin());
      TCol c{column, att, {}};
      const int count = att->Scale()->Count();
      // The value names made safe for a field.
      std::vector<std::string> names;
      if (Type == odtText) {
        for (int k = 0; k < count; ++k) {
          std::string name;
          AppendFieldText(name, att->DiscreteScale()->GetNames(k), Csv);
          names.push_back(std::move(name));
        }
      }
      const TValueCellReader values(TValueCellForm::Of(Type), count, std::move(names));
      c.Text.resize(std::size_t{1} << count);
      std::u32string chars;
      for (unsigned mask = 0; mask < c.Text.size(); ++mask) {
        std::string& t = c.Text[mask];
        t = Sep;
        t += Quote;
        chars.clear();
        for (int k = 0; k < count; ++k) {
          if (mask & (1u << k)) chars.push_back(ValueChar(k));
        }
        // Every character is a value of the scale: each has its text.
        values.AppendCellText(t, chars, [](std::string&, char32_t) {});
        t += Quote;
      }
      for (const std::string& t : c.Text) Longest = std::max(Longest, t.size());
      Cols.push_back(std::move(c));
    }
    // The texts of short cells, copied a fixed 16 bytes at a time.
    if (Longest <= 16) {
      Short.resize(Cols.size() * 256);
      for (std::size_t i = 0; i < Cols.size(); ++i) {
        for (std::size_t m = 0; m < Cols[i].Text.size(); ++m) {
          TShort& t = Short[i * 256 + m];
          std::memcpy(t.Bytes, Cols[i].Text[m].data(), Cols[i].Text[m].size());
          t.Len = static_cast<std::uint8_t>(Cols[i].Text[m].size());
        }
      }
    }
  }

  // A header name is made when its field is written: with indentation a
  // deep model's names would take far more room than the table.
  void AppendHeader(std::string& S, const TCol& C) const {
    S += Quote;
    std::string name = C.Att->Name();
    if (Levels) name = RepeatText(C.Att->Level() - 1, kLevelIndent) + name;
    AppendFieldText(S, name, Csv);
    S += Quote;
  }
  void AppendName(std::string& S, std::string_view Name) const {
    S += Quote;
    AppendFieldText(S, Name, Csv);
    S += Quote;
  }
  // The header line of a table with options as rows.
  std::string RowsHeader() const {
    std::string s(Quote);
    s += Quote;
    for (const TCol& c : Cols) {
      s += Sep;
      AppendHeader(s, c);
    }
    s += "\r\n";
    return s;
  }
  // The most bytes AppendRow asks room for, for a name of NameSize bytes.
  std::size_t RowBound(std::size_t NameSize) const {
    return 2 * NameSize + 2 + Cols.size() * std::max<std::size_t>(Longest, 16) + 2;
  }
  // The line of one option in a table with options as rows.
  void AppendRow(TOutText& S, std::string_view Name, const std::uint8_t* Row) const {
    static constexpr std::string_view kSpecial("\t\r\n\0\"", 5);
    char* p = S.Room(RowBound(Name.size()));
    if (Name.find_first_of(kSpecial) == std::string_view::npos) {
      if (Csv) *p++ = '"';
      std::memcpy(p, Name.data(), Name.size());
      p += Name.size();
      if (Csv) *p++ = '"';
    } else {
      std::string name;
      AppendName(name, Name);
      std::memcpy(p, name.data(), name.size());
      p += name.size();
    }
    if (!Short.empty()) {
      const TShort* cells = Short.data();
      for (const TCol& c : Cols) {
        const TShort& t = cells[Row[c.Column]];
        std::memcpy(p, t.Bytes, 16);
        p += t.Len;
        cells += 256;
      }
    } else {
      for (const TCol& c : Cols) {
        const std::string& t = c.Text[Row[c.Column]];
        std::memcpy(p, t.data(), t.size());
        p += t.size();
      }
    }
    *p++ = '\r';
    *p++ = '\n';
    S.Done(p);
  }
};

}  // namespace

struct TCompactOptions::Aggregate {
  int Column = 0;
  const TZolmFunction* Funct = nullptr;
  int OwnCount = 0;
  std::vector<int> Inputs;          // table columns of the function's arguments
  std::vector<std::size_t> Stride;  // memo key weight per argument
  std::size_t MemoSize = 0;         // 0: no memo
};

bool TCompactOptions::Supports(const TZolmModel& AModel) {
  if (AModel.Root() == nullptr) return false;
  // Links join same-named attributes: with every name unique the model
  // links nothing (the links a load made are gone after its relinking).
  std::unordered_set<std::string> names;
  bool ok = true;
  AModel.ForEachAttribute([&](TZolmAttribute* att, int) {
    if (!ok) return;
    if (!names.insert(att->GetName()).second) {
      ok = false;
      return;
    }
    const TZolmScale* scale = att->Scale();
    if (att->Link() != nullptr || scale == nullptr || att->DiscreteScale() == nullptr ||
        scale->Count() < 1 || scale->Count() > 8) {
      ok = false;
      return;
    }
    if (att->IsBasic()) return;
    for (int b = 0; b < att->InpCount(); ++b) ok = ok && att->GetInputs(b) != nullptr;
    // Without a function, or one that cannot evaluate, an aggregate is
    // undefined for every option.
    if (!ok || att->Funct() == nullptr) return;
    const TFunctionEvaluator eval(*att->Funct());
    ok = !eval.Active() || eval.ArgCount() <= att->InpCount();
  });
  return ok;
}

TCompactOptions::TCompactOptions(TZolmModel& AModel, std::size_t AOptions)
    : FModel(AModel), FOptions(AOptions) {
  AModel.ForEachAttribute([&](TZolmAttribute* att, int) { FAtts.push_back(att); });
  FCols = FAtts.size();
  // Fresh zero pages from the system: no pass of our own fills the table.
  const std::size_t bytes = std::max<std::size_t>(FOptions * FCols, 1);
  FCells = TBulkBuffer(bytes);

  // Evaluation order: every attribute after its inputs, inputs in order
  // (without links that is the order of the general evaluation). Supports
  // has checked that every input exists.
  struct Frame {
    TZolmAttribute* Att;
    int Next;
  };
  std::vector<Frame> stack{{AModel.Root(), 0}};
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.Next < top.Att->InpCount()) {
      TZolmAttribute* input = top.Att->GetInputs(top.Next++);
      stack.push_back({input, 0});
      continue;
    }
    TZolmAttribute* att = top.Att;
    stack.pop_back();
    // The model's root stands above the top attributes and holds no values.
    if (att->IsBasic() || att == AModel.Root() || att->Funct() == nullptr) continue;
    Aggregate a;
    a.Column = Column(att);
    a.Funct = att->Funct();
    a.OwnCount = att->Scale()->Count();
    const TFunctionEvaluator eval(*a.Funct);
    if (!eval.Active()) continue;  // its cells stay undefined
    std::size_t size = 1;
    for (int b = 0; b < eval.ArgCount(); ++b) {
      const TZolmAttribute* input = att->GetInputs(b);
      a.Inputs.push_back(Column(input));
      a.Stride.push_back(size);
      size *= std::size_t{1} << input->Scale()->Count();
      if (size > kMaxMemo) size = kMaxMemo + 1;
    }
    a.MemoSize = size <= kMaxMemo ? size : 0;
    FAggregates.push_back(std::move(a));
  }
}

TCompactOptions::~TCompactOptions() = default;

int TCompactOptions::Column(const TZolmAttribute* AAtt) const {
  const auto it = std::find(FAtts.begin(), FAtts.end(), AAtt);
  return it == FAtts.end() ? -1 : static_cast<int>(it - FAtts.begin());
}

// ---- Reading a file ----

// The steps of TryLoadFile over one mapped file, each a phase over the whole
// text: the header; the parts of the body, checked and counted in parallel;
// the cell readers of the rows; the cells, read in parallel; the options.
// Each step says with false that the file takes the general path; a data
// error is raised by ReadCells.
struct TCompactOptions::FileLoad {
  const TMappedFile& File;
  TZolmModel& Model;
  const bool Csv;
  const int Threads;
  const char* const Text;
  const std::size_t Size;
  const bool Transposed;
  THeaderFields Header;
  std::size_t Body = 0;                // where the body starts
  std::vector<std::size_t> Cuts;       // the body's parts: [Cuts[k], Cuts[k + 1])
  std::vector<std::size_t> FirstLine;  // per part its first line; the body's lines at the end
  std::size_t Options = 0;
  std::unique_ptr<TCompactOptions> Table;
  TReaderSet Readers;                  // per file column (transposed) or body line
  std::vector<std::size_t> LineStart;  // normal orientation: the body's lines, and the end
  std::vector<TNamePack> Names;        // transposed: the option names per part

  FileLoad(const TMappedFile& AFile, TZolmModel& AModel, bool ACsv, int AThreads)
      : File(AFile),
        Model(AModel),
        Csv(ACsv),
        Threads(AThreads),
        Text(AFile.Data()),
        Size(AFile.Size()),
        Transposed(AModel.Settings().OptTranspose()) {}

  std::size_t Fields() const { return Header.Fields.size(); }

  // The header line, read on its own; false for an empty one.
  bool ReadHeader() {
    TLines first(Text, 0, Size);
    std::string_view line;
    first.Next(line);
    // A header without line end ends the file.
    Body = std::min(first.Pos(), Size);
    Header.Cut(line, Csv);
    return !Header.Fields.empty();
  }

  // Cuts the body into parts that end after a line feed and counts their
  // lines in parallel; false when the text is not plain UTF-8 without a
  // character 0, or there is no option.
  bool CountLines() {
    const std::size_t threads = static_cast<std::size_t>(std::max(Threads, 1));
    Cuts = LineCuts(Text + Body, Size - Body, threads * 4);
    for (std::size_t& c : Cuts) c += Body;
    const std::size_t parts = Cuts.size() - 1;
    std::vector<std::size_t> lineCount(parts, 0);
    std::vector<char> plain(parts, 0);
    const bool headerPlain = IsPlainText(std::string_view(Text, Body));
    ParallelFor(parts, Threads, [&](std::size_t k) {
      if (!IsPlainText(std::string_view(Text + Cuts[k], Cuts[k + 1] - Cuts[k]))) return;
      plain[k] = 1;
      lineCount[k] = CountLinesOf(Text, Cuts[k], Cuts[k + 1]);
      // The pages come back from the page cache when the part is parsed; a
      // large file is not resident as a whole meanwhile.
      File.Release(Cuts[k], Cuts[k + 1]);
    });
    if (!headerPlain || std::find(plain.begin(), plain.end(), 0) != plain.end()) return false;
    FirstLine.assign(parts + 1, 0);
    for (std::size_t k = 0; k < parts; ++k) FirstLine[k + 1] = FirstLine[k] + lineCount[k];
    const std::size_t lines = FirstLine[parts];
    if (lines == 0 || Fields() < 2) return false;
    Options = Transposed ? lines : Fields() - 1;
    return true;
  }

  // The table and the cell readers: per file column from the header
  // (transposed), or per body line from its first field; false when a row
  // names no attribute of the model.
  bool MakeReaders() {
    Table.reset(new TCompactOptions(Model, Options));
    const TZolmSettings& settings = Model.Settings();
    const auto add = [&](std::string_view Name) {
      Readers.Add(Name, Model, *Table, settings.OptLevels(), settings.OptDataType());
    };
    if (Transposed) {
      for (std::size_t c = 1; c < Fields(); ++c) add(Header.Fields[c]);
    } else {
      TLines all(Text, Body, Size);
      std::string_view line;
      std::string buf;
      for (std::size_t at = all.Pos(); all.Next(line); at = all.Pos()) {
        LineStart.push_back(at);
        add(FirstField(TabLine(line, Csv, buf)));
        File.Release(at, all.Pos());
      }
      LineStart.push_back(Size);
    }
    // Rows that name no attribute are reported by the caller from the
    // general table, which keeps their names; such a file is a user's
    // mistake, not the bulk case.
    if (Readers.UnknownRows) return false;
    Readers.KeepLastOfEach();
    return true;
  }

  // Reads the cells of every body line in parallel, and the option names of
  // a transposed file; false at a cell the table cannot hold. A data error
  // is raised for the first such cell of the file.
  bool ReadCells() {
    std::vector<TPartEvent> events;
    if (Transposed) {
      const std::size_t parts = Cuts.size() - 1;
      events.resize(parts);
      Names.resize(parts);
      ParallelFor(parts, Threads, [&](std::size_t k) {
        TLines lines(Text, Cuts[k], Cuts[k + 1]);
        std::string_view line;
        std::string buf;
        Names[k].Ends.reserve(FirstLine[k + 1] - FirstLine[k]);
        std::size_t released = Cuts[k];
        for (std::size_t n = FirstLine[k]; lines.Next(line); ++n) {
          std::string_view name;
          const bool ok = ReadRow(TabLine(line, Csv, buf), n, Readers.Readers, Readers.SharedRows,
                                  Table->FCells.Data() + n * Table->FCols, name, events[k]);
          Names[k].Add(name);
          if (!ok) return;
          if (lines.Pos() - released >= (std::size_t{4} << 20)) {
            File.Release(released, lines.Pos());
            released = lines.Pos();
          }
        }
      });
    } else {
      events.resize(LineStart.size() - 1);
      ParallelFor(events.size(), Threads, [&](std::size_t k) {
        TLines one(Text, LineStart[k], LineStart[k + 1]);
        std::string_view line;
        std::string buf;
        one.Next(line);
        ReadAttributeLine(TabLine(line, Csv, buf), k, Readers.Readers[k], Fields(),
                          Readers.SharedRows, *Table, events[k]);
        File.Release(LineStart[k], LineStart[k + 1]);
      });
    }
    for (const TPartEvent& e : events) {
      if (e.Kind == TCellResult::Unfit) return false;
      if (e.Kind == TCellResult::Error) throw EZolmError(e.Message);
    }
    return true;
  }

  // Appends the options to the model in file order; false, with the model's
  // options as they were, when two of them share a name (letter case
  // ignored): the general path then updates that option twice.
  bool AddOptions() {
    TOptionNames& modelNames = Model.Options();
    if (Options <= static_cast<std::size_t>(std::numeric_limits<int>::max())) {
      modelNames.SetCapacity(static_cast<int>(Options));
    }
    TOptionNameIndex byName(modelNames, Options);
    bool unique = true;
    const auto add = [&](std::string_view Name) {
      if (!unique) return;
      const int next = Model.OptionCount();
      if (byName.FindOrAdd(Name, next) != next) {
        unique = false;
        return;
      }
      Model.AddOption(std::string(Name));
    };
    if (Transposed) {
      for (const TNamePack& pack : Names) {
        for (std::size_t i = 0; i < pack.Ends.size(); ++i) add(pack.Get(i));
      }
    } else {
      for (std::size_t c = 1; c < Fields(); ++c) add(Header.Fields[c]);
    }
    if (!unique) {
      for (int i = Model.OptionCount() - 1; i >= 0; --i) Model.DeleteOption(i);
    }
    return unique;
  }
};

std::unique_ptr<TCompactOptions> TCompactOptions::TryLoadFile(const std::string& FN,
                                                              TZolmModel& AModel, bool Csv,
                                                              int Threads) {
  if (AModel.OptionCount() != 0 || !Supports(AModel)) return nullptr;
  const TMappedFile file(FN);
  // Only plain UTF-8 is read in place; a byte-order mark, another encoding
  // or a character 0 (which ends the text) take the general path.
  if (file.Data() == nullptr || HasByteOrderMark(file.Data(), file.Size())) return nullptr;
  FileLoad load(file, AModel, Csv, Threads);
  if (!load.ReadHeader() || !load.CountLines() || !load.MakeReaders() || !load.ReadCells() ||
      !load.AddOptions()) {
    return nullptr;
  }
  return std::move(load.Table);
}

// ---- Evaluation ----

struct TCompactOptions::BlockResult {
  bool Fits = true;
  std::size_t FailedAt = std::numeric_limits<std::size_t>::max();  // aggregate position
  std::size_t FailedOpt = 0;                                       // and option
  std::exception_ptr Error;
};

// Every aggregate's results by input combination (-1: not known yet).
struct TCompactOptions::Memos {
  std::vector<std::vector<std::int16_t>> Results;
};

void TCompactOptions::EvaluateRange(std::size_t AFrom, std::size_t ATo, BlockResult& R,
                                    Memos* Keep) {
  std::uint8_t* cells = FCells.Data();
  std::vector<std::int16_t> own;
  if (Keep != nullptr && Keep->Results.size() != FAggregates.size()) {
    Keep->Results.resize(FAggregates.size());
    for (std::size_t g = 0; g < FAggregates.size(); ++g)
      Keep->Results[g].assign(FAggregates[g].MemoSize, -1);
  }
  for (std::size_t g = 0; g < FAggregates.size(); ++g) {
    const Aggregate& a = FAggregates[g];
    // Made on the first combination not in the memo.
    std::optional<TFunctionEvaluator> evaluator;
    // Results depend only on the inputs' value sets: each combination is
    // evaluated once per block, or once per Keep.
    std::vector<std::int16_t>& memo = Keep != nullptr ? Keep->Results[g] : own;
    if (Keep == nullptr) memo.assign(a.MemoSize, -1);
    const std::size_t args = a.Inputs.size();
    const auto out = static_cast<std::size_t>(a.Column);
    std::size_t opt = AFrom;
    try {
      for (; opt < ATo; ++opt) {
        const std::uint8_t* row = cells + opt * FCols;
        std::size_t key = 0;
        for (std::size_t b = 0; b < args; ++b) {
          key += row[static_cast<std::size_t>(a.Inputs[b])] * a.Stride[b];
        }
        if (a.MemoSize > 0 && memo[key] >= 0) {
          cells[opt * FCols + out] = static_cast<std::uint8_t>(memo[key]);
          continue;
        }
        if (!evaluator) evaluator.emplace(*a.Funct);
        TFunctionEvaluator& eval = *evaluator;
        for (std::size_t b = 0; b < args; ++b) {
          char32_t cps[8];
          std::size_t n = 0;
          for (unsigned bits = row[static_cast<std::size_t>(a.Inputs[b])], v = 0; bits != 0;
               bits >>= 1, ++v) {
            if (bits & 1u) cps[n++] = ValueChar(v);
          }
          eval.SetArgCodePoints(static_cast<int>(b), std::span<const char32_t>(cps, n));
        }
        const std::string_view res = eval.Evaluate();
        unsigned mask = 0;
        int last = -1;
        for (char ch : res) {
          const auto v = static_cast<int>(ValueIndex(static_cast<unsigned char>(ch)));
          if (v <= last || v >= a.OwnCount) {
            R.Fits = false;
            return;
          }
          last = v;
          mask |= 1u << v;
        }
        cells[opt * FCols + out] = static_cast<std::uint8_t>(mask);
        if (a.MemoSize > 0) memo[key] = static_cast<std::int16_t>(mask);
      }
    } catch (...) {
      R.FailedAt = g;
      R.FailedOpt = opt;
      R.Error = std::current_exception();
      return;
    }
  }
}

bool TCompactOptions::EvaluateBlock(std::size_t AFrom, std::size_t ATo) {
  BlockResult r;
  EvaluateRange(AFrom, std::min(ATo, FOptions), r);
  if (r.Error) std::rethrow_exception(r.Error);
  return r.Fits;
}

bool TCompactOptions::Evaluate(int Threads) {
  const std::size_t blocks = (FOptions + kEvalBlock - 1) / kEvalBlock;
  std::vector<BlockResult> results(blocks);
  ParallelFor(blocks, Threads, [&](std::size_t k) {
    const std::size_t from = k * kEvalBlock;
    EvaluateRange(from, std::min(FOptions, from + kEvalBlock), results[k]);
  });
  for (const BlockResult& r : results) {
    if (!r.Fits) return false;
  }
  // A block stops at its first failing attribute and, within it, option;
  // the general evaluation, attribute by attribute over all options, fails
  // at the earliest attribute and then the earliest block.
  const BlockResult* first = nullptr;
  for (const BlockResult& r : results) {
    if (r.Error && (first == nullptr || r.FailedAt < first->FailedAt)) first = &r;
  }
  if (first != nullptr) std::rethrow_exception(first->Error);
  return true;
}

// ---- The cells of columns ----

std::vector<TCompactOptions::TColumnCells> TCompactOptions::CellsOfColumns(
    const std::vector<int>& Columns, std::size_t Rows, int Threads) const {
  const std::size_t n = Columns.size();
  // Per part of the options and column: how often each cell occurs, and
  // its first option in the part.
  const std::size_t block = std::max(kCensusBlock, (Rows + 63) / 64);
  const std::size_t parts = (Rows + block - 1) / block;
  struct TTally {
    std::uint32_t Count[256];
    std::uint32_t First[256];
  };
  constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  std::vector<TTally> tally(parts * n);
  const std::uint8_t* cells = FCells.Data();
  ParallelFor(parts, Threads, [&](std::size_t p) {
    const std::size_t from = p * block, to = std::min(Rows, from + block);
    for (std::size_t c = 0; c < n; ++c) {
      TTally& t = tally[p * n + c];
      std::fill(std::begin(t.Count), std::end(t.Count), 0);
      std::fill(std::begin(t.First), std::end(t.First), kNone);
    }
    // A few rows of the table at a time, so that they stay in the cache
    // while every column is read.
    for (std::size_t sub = from; sub < to; sub += kCensusBlock) {
      const std::size_t end = std::min(to, sub + kCensusBlock);
      for (std::size_t c = 0; c < n; ++c) {
        TTally& t = tally[p * n + c];
        const auto col = static_cast<std::size_t>(Columns[c]);
        for (std::size_t i = sub; i < end; ++i) {
          const std::uint8_t m = cells[i * FCols + col];
          if (t.Count[m]++ == 0) t.First[m] = static_cast<std::uint32_t>(i - from);
        }
      }
    }
  });
  std::vector<TColumnCells> out(n);
  for (std::size_t c = 0; c < n; ++c) {
    std::array<std::size_t, 256> first{};
    first.fill(std::numeric_limits<std::size_t>::max());
    TColumnCells& r = out[c];
    for (std::size_t p = 0; p < parts; ++p) {
      const TTally& t = tally[p * n + c];
      for (std::size_t m = 0; m < 256; ++m) {
        r.Count[m] += t.Count[m];
        if (t.First[m] != kNone) first[m] = std::min(first[m], p * block + t.First[m]);
      }
    }
    for (std::size_t m = 0; m < 256; ++m) {
      if (r.Count[m] > 0) r.Cells.push_back(static_cast<std::uint8_t>(m));
    }
    std::sort(r.Cells.begin(), r.Cells.end(),
              [&](std::uint8_t a, std::uint8_t b) { return first[a] < first[b]; });
  }
  return out;
}

// ---- Writing ----

namespace {

// The model's selected options, in order.
std::vector<std::size_t> SelectedOptions(const TZolmModel& M) {
  std::vector<std::size_t> selected;
  for (int m = 0; m < M.OptionCount(); ++m) {
    if (M.GetSelected(m)) selected.push_back(static_cast<std::size_t>(m));
  }
  return selected;
}

// Writes the header line of a table in Form, field by field: the written
// attributes (Transposed, options as rows) or the selected options.
void WriteHeaderLine(const TOutForm& Form, const TZolmModel& M, bool Transposed,
                     const std::vector<std::size_t>& Selected,
                     const std::function<void(std::string_view)>& Out) {
  std::string piece;
  piece += Form.Quote;
  piece += Form.Quote;
  const std::size_t fields = Transposed ? Form.Cols.size() : Selected.size();
  for (std::size_t i = 0; i < fields; ++i) {
    piece += Form.Sep;
    if (Transposed) {
      Form.AppendHeader(piece, Form.Cols[i]);
    } else {
      Form.AppendName(piece, M.Options().Strings(static_cast<int>(Selected[i])));
    }
    if (piece.size() >= (std::size_t{1} << 16)) {
      Out(piece);
      piece.clear();
    }
  }
  piece += "\r\n";
  Out(piece);
}

// Lines per block of WriteTable: about kWriteBlock lines of a usual width,
// so that many short lines of a normal table (a deep model, few options)
// share one.
std::size_t LinesPerBlock(bool Transposed, std::size_t Selected) {
  if (Transposed) return kWriteBlock;
  return std::max<std::size_t>(1, kWriteBlock * 64 / std::max<std::size_t>(1, Selected));
}

// Sets S to the body lines [From, To) of a table in Form over Cells (Cols
// per option): one per selected option (Transposed) or per written
// attribute.
void FormatLines(const TOutForm& Form, const TZolmModel& M, bool Transposed,
                 const std::vector<std::size_t>& Selected, const std::uint8_t* Cells,
                 std::size_t Cols, std::size_t From, std::size_t To, std::string& S) {
  S.clear();
  for (std::size_t u = From; u < To; ++u) {
    if (Transposed) {
      const std::size_t opt = Selected[u];
      Form.AppendName(S, M.Options().Strings(static_cast<int>(opt)));
      const std::uint8_t* row = Cells + opt * Cols;
      for (const TOutForm::TCol& c : Form.Cols) S += c.Text[row[c.Column]];
    } else {
      const TOutForm::TCol& c = Form.Cols[u];
      Form.AppendHeader(S, c);
      for (const std::size_t opt : Selected) S += c.Text[Cells[opt * Cols + c.Column]];
    }
    S += "\r\n";
  }
}

}  // namespace

void WriteBlocksInOrder(std::size_t Blocks, int Threads,
                        const std::function<void(std::size_t, std::string&)>& Format,
                        const std::function<void(std::string_view)>& Out) {
  const auto workers = static_cast<std::size_t>(std::max(Threads, 1));
  std::vector<std::string> ready(workers), next(workers);
  auto formatRound = [&](std::size_t Round, std::vector<std::string>& Bufs) {
    ParallelFor(workers, Threads, [&](std::size_t i) {
      const std::size_t block = Round * workers + i;
      if (block < Blocks) {
        Format(block, Bufs[i]);
      } else {
        Bufs[i].clear();
      }
    });
  };
  const std::size_t rounds = (Blocks + workers - 1) / workers;
  if (rounds == 0) return;
  formatRound(0, ready);
  for (std::size_t r = 0; r < rounds; ++r) {
    std::future<void> ahead;
    if (r + 1 < rounds && workers > 1) {
      ahead = std::async(std::launch::async, [&, r] { formatRound(r + 1, next); });
    }
    try {
      for (const std::string& b : ready) {
        if (!b.empty()) Out(b);
      }
    } catch (...) {
      if (ahead.valid()) ahead.wait();
      throw;
    }
    if (ahead.valid()) {
      ahead.get();
    } else if (r + 1 < rounds) {
      formatRound(r + 1, next);
    }
    std::swap(ready, next);
  }
}

void TCompactOptions::WriteTable(bool Csv, int Threads,
                                 const std::function<void(std::string_view)>& Out) const {
  const TZolmSettings& settings = FModel.Settings();
  const bool transposed = settings.OptTranspose();
  const TOutForm form(FModel, FAtts, Csv, settings.OptDataType(), settings.OptLevels(),
                      settings.OptDataAll());
  const std::vector<std::size_t> selected = SelectedOptions(FModel);
  WriteHeaderLine(form, FModel, transposed, selected, Out);

  // The lines, formatted by blocks on the worker threads into buffers that
  // are written in order while the next blocks are formatted.
  const std::size_t units = transposed ? selected.size() : form.Cols.size();
  const std::size_t perBlock = LinesPerBlock(transposed, selected.size());
  const std::uint8_t* cells = FCells.Data();
  WriteBlocksInOrder((units + perBlock - 1) / perBlock, Threads,
                     [&](std::size_t Block, std::string& S) {
                       const std::size_t from = Block * perBlock;
                       FormatLines(form, FModel, transposed, selected, cells, FCols, from,
                                   std::min(units, from + perBlock), S);
                     },
                     Out);
}

// ---- Streaming ----

namespace {

// Bytes of the option file per chunk of the streamed path, for one output;
// each output holds about as much text twice, so more outputs take smaller
// chunks, down to kStreamChunkMin.
constexpr std::size_t kStreamChunk = std::size_t{16} << 20;
constexpr std::size_t kStreamChunkMin = std::size_t{4} << 20;

// A file read front to back into one buffer, used again for every chunk.
class TFileChunks {
 public:
  explicit TFileChunks(int AFd) : FFd(AFd) {}
  const char* Data() const { return Buf() + FBegin; }
  // Bytes read and not yet consumed.
  std::size_t Size() const { return FEnd - FBegin; }
  // Whether the rest of the file is all in [Data(), Data() + Size()).
  bool AtEnd() const { return FEof; }
  bool Failed() const { return FFailed; }
  void Consume(std::size_t N) { FBegin += N; }
  // Reads until Size() >= Want or the end of the file.
  void Fill(std::size_t Want) {
    if (Size() >= Want || FEof) return;
    if (FBegin > 0) {
      std::memmove(Buf(), Buf() + FBegin, Size());
      FEnd -= FBegin;
      FBegin = 0;
    }
    if (FBuf.Size() < Want) {
      TBulkBuffer buf(std::max(Want, FBuf.Size() * 2));
      if (FEnd > 0) std::memcpy(buf.Data(), FBuf.Data(), FEnd);
      FBuf = std::move(buf);
    }
    while (FEnd < Want) {
      const ssize_t got = ::read(FFd, Buf() + FEnd, FBuf.Size() - FEnd);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        FFailed = got < 0;
        FEof = true;
        return;
      }
      FEnd += static_cast<std::size_t>(got);
    }
  }
  // Starts again at byte Pos of the file.
  void Restart(std::size_t Pos) {
    FBegin = FEnd = 0;
    FEof = ::lseek(FFd, static_cast<off_t>(Pos), SEEK_SET) < 0;
    FFailed = FEof;
  }

 private:
  char* Buf() const { return reinterpret_cast<char*>(FBuf.Data()); }
  int FFd;
  TBulkBuffer FBuf;
  std::size_t FBegin = 0;
  std::size_t FEnd = 0;
  bool FEof = false;
  bool FFailed = false;
};

// The length of the next chunk of the file's rest: whole lines, ending after
// a line feed (ChunkLines of them, or the last within ChunkBytes bytes),
// or at the end of the file; 0 at the end.
std::size_t NextChunk(TFileChunks& In, std::size_t ChunkLines, std::size_t ChunkBytes) {
  In.Fill(ChunkLines == 0 ? ChunkBytes : 4096);
  std::size_t pos = 0;
  std::size_t seen = 0;
  if (ChunkLines == 0) {
    if (In.AtEnd() && In.Size() <= ChunkBytes) return In.Size();
    const void* lf = ::memrchr(In.Data(), '\n', std::min(In.Size(), ChunkBytes));
    if (lf != nullptr)
      return static_cast<std::size_t>(static_cast<const char*>(lf) - In.Data()) + 1;
    pos = std::min(In.Size(), ChunkBytes);
    ChunkLines = 1;  // a line longer than a chunk: up to its end
  }
  for (;;) {
    while (seen < ChunkLines) {
      const void* lf = std::memchr(In.Data() + pos, '\n', In.Size() - pos);
      if (lf == nullptr) break;
      pos = static_cast<std::size_t>(static_cast<const char*>(lf) - In.Data()) + 1;
      ++seen;
    }
    if (seen == ChunkLines || In.AtEnd()) return seen == ChunkLines ? pos : In.Size();
    pos = In.Size();
    In.Fill(In.Size() * 2 + 4096);
  }
}

// Which hashes of option names have been added: it may report a hash it
// has not seen, never misses one it has. One word per hash, set by an
// atomic or, so of two equal hashes added at once one is reported.
class TNameFilter {
 public:
  // Room for about Names hashes at eight bits each.
  explicit TNameFilter(std::size_t Names)
      : FWords(
            std::max<std::size_t>(1024, std::min<std::size_t>(Names / 8, std::size_t{1} << 32))) {}
  // Adds H; true when it may have been added before.
  bool Add(std::uint64_t H) {
    H *= 0x9E3779B97F4A7C15ull;
    const std::uint64_t bits = (std::uint64_t{1} << (H & 63)) |
                               (std::uint64_t{1} << ((H >> 6) & 63)) |
                               (std::uint64_t{1} << ((H >> 12) & 63));
    std::atomic<std::uint64_t>& w = FWords[((H >> 32) * FWords.size()) >> 32];
    if ((w.load(std::memory_order_relaxed) & bits) == bits) return true;
    return (w.fetch_or(bits, std::memory_order_relaxed) & bits) == bits;
  }

 private:
  std::vector<std::atomic<std::uint64_t>> FWords;
};

}  // namespace

TCompactOptions::TStreamResult TCompactOptions::StreamFile(
    const std::string& FN, TZolmModel& AModel, bool Csv, int Threads,
    const std::vector<TStreamOutput>& Outs, std::size_t& Options, std::size_t ChunkLines) {
  using R = TStreamResult;
  Options = 0;
  const TZolmSettings& settings = AModel.Settings();
  if (!settings.OptTranspose() || AModel.OptionCount() != 0 || !Supports(AModel))
    return R::Declined;
  const int fd = ::open(FN.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return R::Declined;
  struct TCloser {
    int Fd;
    ~TCloser() { ::close(Fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return R::Declined;
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  TFileChunks in(fd);

  // The header line, as TryLoadFile reads it.
  in.Fill(4096);
  if (HasByteOrderMark(in.Data(), in.Size())) return R::Declined;
  std::size_t headerEnd = 0;  // the header's length, line end included
  std::size_t headerLen = 0;
  for (std::size_t from = 0;;) {
    std::size_t k = from;
    while (k < in.Size() && in.Data()[k] != '\n' && in.Data()[k] != '\r') ++k;
    if (k < in.Size() && (in.Data()[k] == '\n' || k + 1 < in.Size() || in.AtEnd())) {
      headerLen = k;
      headerEnd =
          k + 1 + (in.Data()[k] == '\r' && k + 1 < in.Size() && in.Data()[k + 1] == '\n' ? 1 : 0);
      break;
    }
    // A header without line end ends the file: no options.
    if (in.AtEnd()) return R::Declined;
    from = k;
    in.Fill(in.Size() * 2);
  }
  if (in.Failed()) return R::Declined;
  const std::string_view headerBytes(in.Data(), headerEnd);
  if (!IsPlainText(headerBytes)) return R::Declined;
  THeaderFields header;
  header.Cut(std::string_view(in.Data(), headerLen), Csv);
  in.Consume(headerEnd);
  const std::size_t body = headerEnd;
  const std::size_t fields = header.Fields.size();
  if (fields < 2) return R::Declined;

  // The table of one chunk, its readers and the outputs' forms.
  const auto threads = static_cast<std::size_t>(std::max(Threads, 1));
  const std::size_t chunkBytes =
      std::max(kStreamChunkMin, kStreamChunk / std::max<std::size_t>(Outs.size(), 1));
  in.Fill(ChunkLines == 0 ? chunkBytes : 4096);
  std::size_t capacity = 1024;
  std::unique_ptr<TCompactOptions> table(new TCompactOptions(AModel, capacity));
  TReaderSet readers;
  for (std::size_t c = 1; c < fields; ++c) {
    readers.Add(header.Fields[c], AModel, *table, settings.OptLevels(), settings.OptDataType());
  }
  // Rows that name no attribute are reported from the general table.
  if (readers.UnknownRows) return R::Declined;
  readers.KeepLastOfEach();
  std::vector<TOutForm> forms;
  for (const TStreamOutput& o : Outs) {
    forms.emplace_back(AModel, table->FAtts, o.Csv, o.Type, o.Levels, o.All);
    o.Out(forms.back().RowsHeader());
  }

  // Sized from the first chunk's lines; a larger file only raises the
  // filter's false reports, which the check by name settles.
  std::size_t guess = 1;
  {
    const std::size_t sample = std::min(in.Size(), chunkBytes);
    std::size_t lf = 0;
    const char* end = in.Data() + sample;
    for (const char* p = in.Data();
         (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) !=
         nullptr;
         ++p) {
      ++lf;
    }
    guess = static_cast<std::size_t>(static_cast<double>(st.st_size) * static_cast<double>(lf + 1) /
                                     static_cast<double>(std::max<std::size_t>(sample, 1))) +
            1;
  }
  TNameFilter filter(guess);
  std::vector<std::uint64_t> suspects;

  // Per part of a chunk: where it is, what it read and what it wrote.
  struct TPart {
    std::size_t Begin = 0, End = 0;
    bool Plain = false;
    std::size_t Lines = 0;
    std::size_t First = 0;  // its first option in the chunk
    std::size_t LongestName = 0;
    TPartEvent Event;
    bool Unfit = false;  // a result beyond its scale
    BlockResult Failed;  // the first evaluation error, FailedOpt counted in the file
    std::vector<std::uint64_t> Positives;
    TNamePack Names;                      // CSV: the names, converted
    std::vector<std::string_view> Views;  // tab-delimited: the names in the chunk
    std::string Buf;
    Memos Memo;
  };
  const std::size_t maxParts = threads == 1 ? 1 : threads * 3;
  std::vector<TPart> parts(maxParts);
  std::vector<TOutText> texts[2];  // [round][part * outputs + output], written in turns
  texts[0].resize(maxParts * Outs.size());
  texts[1].resize(maxParts * Outs.size());
  int round = 0;
  auto writeOut = [&](int Round, std::size_t Parts) {
    for (std::size_t o = 0; o < Outs.size(); ++o) {
      for (std::size_t k = 0; k < Parts; ++k) {
        const std::string_view t = texts[Round][k * Outs.size() + o].View();
        if (!t.empty()) Outs[o].Out(t);
      }
    }
  };
  std::future<void> writing;  // joined before the texts go
  struct TJoin {
    std::future<void>& F;
    ~TJoin() {
      if (F.valid()) F.wait();
    }
  } join{writing};

  std::optional<std::string> readError;  // the file's first data error
  BlockResult evalError;                 // the first evaluation error (Evaluate's choice)
  std::size_t base = 0;                  // options before the chunk
  std::atomic<bool> quiet{false};        // no more output text: it will not be used
  for (std::size_t size; (size = NextChunk(in, ChunkLines, chunkBytes)) > 0; in.Consume(size)) {
    const char* text = in.Data();
    const std::vector<std::size_t> cuts = LineCuts(text, size, maxParts);
    const std::size_t n = cuts.size() - 1;
    for (std::size_t k = 0; k < n; ++k) {
      TPart& p = parts[k];
      p.Begin = cuts[k];
      p.End = cuts[k + 1];
      p.Plain = false;
      p.Lines = 0;
      p.LongestName = 0;
      p.Event = {};
      p.Unfit = false;
      p.Failed = {};
      p.Positives.clear();
      p.Names.Clear();
      p.Views.clear();
    }
    ParallelFor(n, Threads, [&](std::size_t k) {
      TPart& p = parts[k];
      if (!IsPlainText(std::string_view(text + p.Begin, p.End - p.Begin))) return;
      p.Plain = true;
      p.Lines = CountLinesOf(text, p.Begin, p.End);
    });
    for (std::size_t k = 0; k < n; ++k) {
      if (!parts[k].Plain) return R::Declined;
      parts[k].First = k == 0 ? 0 : parts[k - 1].First + parts[k - 1].Lines;
    }
    const std::size_t lines = parts[n - 1].First + parts[n - 1].Lines;
    if (readError) {
      // Only a file the bulk path would decline is of interest now.
      base += lines;
      continue;
    }
    if (lines > capacity) {
      capacity = lines + lines / 4;
      table.reset(new TCompactOptions(AModel, capacity));
    }
    if (evalError.Error) quiet = true;
    const int turn = round;
    ParallelFor(n, Threads, [&](std::size_t k) {
      TPart& p = parts[k];
      TLines lines(text, p.Begin, p.End);
      std::string_view line;
      std::uint8_t* cells = table->FCells.Data();
      const std::size_t cols = table->FCols;
      std::memset(cells + p.First * cols, 0, p.Lines * cols);
      for (std::size_t i = p.First; lines.Next(line); ++i) {
        std::string_view name;
        if (!ReadRow(TabLine(line, Csv, p.Buf), base + i, readers.Readers, readers.SharedRows,
                     cells + i * cols, name, p.Event)) {
          return;
        }
        p.LongestName = std::max(p.LongestName, name.size());
        // A tab-delimited line's name stays in the chunk until it is written.
        if (Csv) {
          p.Names.Add(name);
        } else {
          p.Views.push_back(name);
        }
        const std::uint64_t h = TOptionNameIndex::Hash(name);
        if (filter.Add(h)) p.Positives.push_back(h);
      }
      // Evaluated in pieces within Evaluate's blocks, so that each block's
      // first failure is found as Evaluate finds it.
      const std::size_t end = p.First + p.Lines;
      for (std::size_t from = p.First; from < end;) {
        const std::size_t to = std::min(end, ((base + from) / kEvalBlock + 1) * kEvalBlock - base);
        BlockResult r;
        table->EvaluateRange(from, to, r, &p.Memo);
        if (!r.Fits) {
          p.Unfit = true;
          quiet = true;
          return;
        }
        if (r.Error && (!p.Failed.Error || r.FailedAt < p.Failed.FailedAt)) {
          p.Failed = r;
          p.Failed.FailedOpt += base;
        }
        from = to;
      }
      if (p.Failed.Error || quiet) return;
      for (std::size_t o = 0; o < Outs.size(); ++o) {
        TOutText& t = texts[turn][k * Outs.size() + o];
        t.Clear();
        // Room for the whole part at once: what is not written is never
        // touched, and the buffer does not grow in steps.
        t.Room(p.Lines * forms[o].RowBound(p.LongestName));
        for (std::size_t i = 0; i < p.Lines; ++i) {
          forms[o].AppendRow(t, Csv ? p.Names.Get(i) : p.Views[i], cells + (p.First + i) * cols);
        }
      }
    });
    for (std::size_t k = 0; k < n && !readError; ++k) {
      if (parts[k].Event.Kind == TCellResult::Unfit) return R::Declined;
      if (parts[k].Event.Kind == TCellResult::Error) readError = parts[k].Event.Message;
    }
    base += lines;
    if (readError) continue;
    for (std::size_t k = 0; k < n; ++k) {
      const TPart& p = parts[k];
      if (p.Unfit) return R::Declined;
      // Evaluate's choice: the earliest attribute, then the earliest option.
      if (p.Failed.Error &&
          (!evalError.Error || p.Failed.FailedAt < evalError.FailedAt ||
           (p.Failed.FailedAt == evalError.FailedAt && p.Failed.FailedOpt < evalError.FailedOpt))) {
        evalError = p.Failed;
      }
      suspects.insert(suspects.end(), p.Positives.begin(), p.Positives.end());
    }
    if (evalError.Error || quiet) continue;
    // The text goes out while the next chunk is read and evaluated.
    if (writing.valid()) writing.get();
    if (threads > 1) {
      writing = std::async(std::launch::async, writeOut, turn, n);
    } else {
      writeOut(turn, n);
    }
    round ^= 1;
  }
  if (writing.valid()) writing.get();
  if (in.Failed() || base == 0) return R::Declined;
  if (readError) throw EZolmError(*readError);

  // The names of the hashes in Wanted (sorted), in file order, from another
  // pass over the file; false when it cannot be read again.
  using TFound = std::pair<std::uint64_t, std::string>;
  auto rescan = [&](const std::vector<std::uint64_t>& Wanted, bool Names,
                    const std::function<void(const TFound&)>& Found) {
    // A first look, one bit per slice of the hash space, spares most lines
    // the search.
    std::vector<std::uint64_t> look(std::size_t{1} << 16);
    for (const std::uint64_t h : Wanted) look[h >> 48] |= std::uint64_t{1} << ((h >> 42) & 63);
    std::vector<std::vector<TFound>> found(maxParts);
    in.Restart(body);
    for (std::size_t size; (size = NextChunk(in, ChunkLines, chunkBytes)) > 0; in.Consume(size)) {
      const char* text = in.Data();
      const std::vector<std::size_t> cuts = LineCuts(text, size, maxParts);
      ParallelFor(cuts.size() - 1, Threads, [&](std::size_t k) {
        TLines lines(text, cuts[k], cuts[k + 1]);
        std::string_view line;
        std::string& buf = parts[k].Buf;
        found[k].clear();
        while (lines.Next(line)) {
          const std::string_view name = FirstField(TabLine(line, Csv, buf));
          const std::uint64_t h = TOptionNameIndex::Hash(name);
          if (((look[h >> 48] >> ((h >> 42) & 63)) & 1) == 0) continue;
          if (std::binary_search(Wanted.begin(), Wanted.end(), h)) {
            found[k].emplace_back(h, Names ? std::string(name) : std::string());
          }
        }
      });
      for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        for (const TFound& f : found[k]) Found(f);
      }
    }
    return !in.Failed();
  };
  // The candidate duplicates: the hashes the filter may have seen before.
  // Most are seen once in the whole file; names are compared only where a
  // hash comes twice.
  if (!suspects.empty()) {
    std::sort(suspects.begin(), suspects.end());
    suspects.erase(std::unique(suspects.begin(), suspects.end()), suspects.end());
    std::vector<char> seen(suspects.size(), 0);
    std::vector<std::uint64_t> repeated;
    const bool read = rescan(suspects, false, [&](const TFound& F) {
      const auto at = static_cast<std::size_t>(
          std::lower_bound(suspects.begin(), suspects.end(), F.first) - suspects.begin());
      if (seen[at]) repeated.push_back(F.first);
      seen[at] = 1;
    });
    if (!read) return R::Declined;
    if (!repeated.empty()) {
      std::sort(repeated.begin(), repeated.end());
      repeated.erase(std::unique(repeated.begin(), repeated.end()), repeated.end());
      std::vector<TFound> named;
      if (!rescan(repeated, true, [&](const TFound& F) { named.push_back(F); })) return R::Declined;
      std::stable_sort(named.begin(), named.end(),
                       [](const TFound& A, const TFound& B) { return A.first < B.first; });
      for (std::size_t i = 0; i < named.size(); ++i) {
        for (std::size_t j = i + 1; j < named.size() && named[j].first == named[i].first; ++j) {
          // Two options of one name: the general path updates one twice.
          if (SameText(named[i].second, named[j].second)) return R::Declined;
        }
      }
    }
  }
  if (evalError.Error) std::rethrow_exception(evalError.Error);
  Options = base;
  return R::Done;
}

}  // namespace zolm
