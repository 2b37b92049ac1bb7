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

constexpr std::string_view kIndent = ". ";
// Options evaluated, or transposed lines formatted, per part of the work.
constexpr std::size_t kEvalBlock = 4096;
constexpr std::size_t kWriteBlock = 8192;
// Largest memo of one function's results per input combination.
constexpr std::size_t kMaxMemo = std::size_t{1} << 16;

std::string StripLevels(std::string_view Name, bool Levels) {
  if (Levels) {
    while (Name.starts_with(kIndent)) Name.remove_prefix(kIndent.size());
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
struct TCellReader {
  const TZolmAttribute* Att = nullptr;  // null: unmatched, not read
  int Store = -1;                       // table column the value goes to, or -1
  TValueCellReader Values;

  // A one-character cell: its value set where it names one value or none,
  // else -1 (ReadCell decides).
  std::array<std::int16_t, 256> Single;

  TCellReader() { Single.fill(-1); }
  TCellReader(const TZolmAttribute* AAtt, TOptDataType AType) : Att(AAtt) {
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

TCellResult ReadCell(const TCellReader& R, std::string_view F, std::uint8_t& Out) {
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
bool ReadRow(std::string_view Line, std::size_t Opt, const std::vector<TCellReader>& Readers,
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
    const TCellReader& r = Readers[col - 1];
    if (f.size() == 1 && r.Single[static_cast<unsigned char>(f[0])] >= 0) {
      if (r.Store >= 0)
        Row[r.Store] = static_cast<std::uint8_t>(r.Single[static_cast<unsigned char>(f[0])]);
      continue;
    }
    std::uint8_t v;
    const TCellResult res = ReadCell(r, f, v);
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
    if (Levels) name = RepeatText(C.Att->Level() - 1, kIndent) + name;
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
  std::vector<int> Inputs;       // table columns of the function's arguments
  std::vector<std::size_t> Stride;  // memo key weight per argument
  std::size_t MemoSize = 0;      // 0: no memo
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

std::unique_ptr<TCompactOptions> TCompactOptions::TryLoadFile(const std::string& FN,
                                                              TZolmModel& AModel, bool Csv,
                                                              int Threads) {
  if (AModel.OptionCount() != 0 || !Supports(AModel)) return nullptr;
  const TMappedFile file(FN);
  const char* text = file.Data();
  const std::size_t size = file.Size();
  if (text == nullptr) return nullptr;
  // Only plain UTF-8 is read in place; a byte-order mark, another encoding
  // or a character 0 (which ends the text) take the general path.
  if (size >= 2 && ((static_cast<unsigned char>(text[0]) == 0xEF && size >= 3 &&
                     static_cast<unsigned char>(text[1]) == 0xBB &&
                     static_cast<unsigned char>(text[2]) == 0xBF) ||
                    (static_cast<unsigned char>(text[0]) == 0xFF &&
                     static_cast<unsigned char>(text[1]) == 0xFE) ||
                    (static_cast<unsigned char>(text[0]) == 0xFE &&
                     static_cast<unsigned char>(text[1]) == 0xFF))) {
    return nullptr;
  }

  const TZolmSettings& settings = AModel.Settings();
  const bool transposed = settings.OptTranspose();
  const bool levels = settings.OptLevels();
  const TOptDataType type = settings.OptDataType();

  // The header line, read on its own.
  TLines first(text, 0, size);
  std::string_view headerView;
  first.Next(headerView);
  // A header without line end ends the file.
  const std::size_t body = std::min(first.Pos(), size);
  std::string header(headerView);
  if (Csv) header.resize(TZolmOptData::CsvLineToTabLineInPlace(header.data(), header.size()));
  std::vector<std::string_view> headerFields;
  for (std::string_view rest = header; !rest.empty();) headerFields.push_back(NextPiece(rest, '\t'));
  if (headerFields.empty()) return nullptr;

  // Parts of the body that end after a line feed, checked and counted in
  // parallel.
  const auto threads = static_cast<std::size_t>(std::max(Threads, 1));
  std::vector<std::size_t> cuts{std::min(body, size)};
  for (std::size_t t = 1; t < threads * 4; ++t) {
    std::size_t at = body + (size - std::min(body, size)) * t / (threads * 4);
    if (at <= cuts.back()) continue;
    const void* lf = std::memchr(text + at, '\n', size - at);
    if (lf == nullptr) break;
    at = static_cast<std::size_t>(static_cast<const char*>(lf) - text) + 1;
    if (at > cuts.back() && at < size) cuts.push_back(at);
  }
  cuts.push_back(size);
  const std::size_t parts = cuts.size() - 1;
  std::vector<std::size_t> lineCount(parts, 0);
  std::vector<char> plain(parts, 0);
  bool headerPlain = IsValidUtf8(std::string_view(text, body)) &&
                     std::memchr(text, 0, body) == nullptr;
  ParallelFor(parts, Threads, [&](std::size_t k) {
    const std::string_view part(text + cuts[k], cuts[k + 1] - cuts[k]);
    if (std::memchr(part.data(), 0, part.size()) != nullptr || !IsValidUtf8(part)) return;
    plain[k] = 1;
    TLines lines(text, cuts[k], cuts[k + 1]);
    std::string_view line;
    std::size_t n = 0;
    while (lines.Next(line)) ++n;
    lineCount[k] = n;
    // The pages come back from the page cache when the part is parsed; a
    // large file is not resident as a whole meanwhile.
    file.Release(cuts[k], cuts[k + 1]);
  });
  if (!headerPlain || std::find(plain.begin(), plain.end(), 0) != plain.end()) return nullptr;
  std::vector<std::size_t> firstLine(parts + 1, 0);
  for (std::size_t k = 0; k < parts; ++k) firstLine[k + 1] = firstLine[k] + lineCount[k];
  const std::size_t lines = firstLine[parts];
  const std::size_t fields = headerFields.size();
  if (lines == 0 || fields < 2) return nullptr;
  const std::size_t options = transposed ? lines : fields - 1;

  // Readers per file column (transposed) from the header; for the normal
  // orientation they follow from the first field of each line, found below.
  std::unique_ptr<TCompactOptions> table(new TCompactOptions(AModel, options));
  bool unknownRows = false;
  auto reader = [&](std::string_view Name) {
    const std::string name = StripLevels(Name, levels);
    TZolmAttribute* att = name.empty() ? nullptr : AModel.InputAttributeByName(name);
    unknownRows = unknownRows || (att == nullptr && !name.empty());
    TCellReader r(att, type);
    // A basic attribute takes the value of its last row; aggregate rows
    // are only checked (evaluation gives their values).
    if (att != nullptr && att->IsBasic()) r.Store = table->Column(att);
    return r;
  };
  std::vector<TCellReader> readers;
  bool sharedRows = false;
  auto lastOnly = [&] {
    for (std::size_t i = 0; i < readers.size(); ++i) {
      for (std::size_t j = i + 1; j < readers.size(); ++j) {
        if (readers[j].Store >= 0 && readers[j].Store == readers[i].Store) {
          readers[i].Store = -1;
          sharedRows = true;
        }
      }
    }
  };
  std::vector<std::size_t> lineStart;  // normal orientation: the body's lines
  if (transposed) {
    for (std::size_t c = 1; c < fields; ++c) readers.push_back(reader(headerFields[c]));
  } else {
    TLines all(text, body, size);
    std::string_view line;
    std::string buf;
    for (std::size_t at = all.Pos(); all.Next(line); at = all.Pos()) {
      lineStart.push_back(at);
      std::string_view name;
      if (Csv) {
        buf.assign(line);
        buf.resize(TZolmOptData::CsvLineToTabLineInPlace(buf.data(), buf.size()));
        line = buf;
      }
      std::string_view rest = line;
      if (!rest.empty()) name = NextPiece(rest, '\t');
      readers.push_back(reader(name));
      file.Release(at, all.Pos());
    }
    lineStart.push_back(size);
  }
  // Rows that name no attribute are reported by the caller from the general
  // table, which keeps their names; such a file is a user's mistake, not
  // the bulk case.
  if (unknownRows) return nullptr;
  lastOnly();

  // Reads one line of the body (number LineNo); the first event stops it.
  auto readLine = [&](std::string_view Line, std::size_t LineNo, std::string& Buf,
                      TNamePack* Names, TPartEvent& Event) {
    if (Csv) {
      Buf.assign(Line);
      Buf.resize(TZolmOptData::CsvLineToTabLineInPlace(Buf.data(), Buf.size()));
      Line = Buf;
    }
    if (transposed) {
      std::string_view name;
      const bool ok = ReadRow(Line, LineNo, readers, sharedRows,
                              table->FCells.Data() + LineNo * table->FCols, name, Event);
      if (Names != nullptr) Names->Add(name);
      return ok;
    }
    // A line of the normal orientation: an attribute's cells, option by option.
    std::string_view rest = Line;
    std::size_t col = 0;
    for (; !rest.empty(); ++col) {
      const std::string_view f = NextPiece(rest, '\t');
      if (col >= fields) {
        // More fields than the header: the general table grows a column.
        Event.Kind = TCellResult::Unfit;
        return false;
      }
      if (col == 0) continue;
      const TCellReader& r = readers[LineNo];
      const std::size_t opt = col - 1;
      std::uint8_t v;
      const TCellResult res = ReadCell(r, f, v);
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
      if (r.Store >= 0) table->SetCell(opt, r.Store, v);
    }
    // Missing cells at the end of a line are undefined, as empty ones; only
    // where two rows name one attribute does the general transfer tell them
    // apart.
    if (col < fields && sharedRows) {
      Event.Kind = TCellResult::Unfit;
      return false;
    }
    return true;
  };

  std::vector<TPartEvent> events;
  std::vector<TNamePack> names;
  if (transposed) {
    events.resize(parts);
    names.resize(parts);
    ParallelFor(parts, Threads, [&](std::size_t k) {
      TLines lines(text, cuts[k], cuts[k + 1]);
      std::string_view line;
      std::string buf;
      names[k].Ends.reserve(lineCount[k]);
      std::size_t released = cuts[k];
      for (std::size_t n = firstLine[k]; lines.Next(line); ++n) {
        if (!readLine(line, n, buf, &names[k], events[k])) return;
        if (lines.Pos() - released >= (std::size_t{4} << 20)) {
          file.Release(released, lines.Pos());
          released = lines.Pos();
        }
      }
    });
  } else {
    events.resize(lineStart.size() - 1);
    ParallelFor(events.size(), Threads, [&](std::size_t k) {
      TLines one(text, lineStart[k], lineStart[k + 1]);
      std::string_view line;
      std::string buf;
      one.Next(line);
      readLine(line, k, buf, nullptr, events[k]);
      file.Release(lineStart[k], lineStart[k + 1]);
    });
  }
  for (const TPartEvent& e : events) {
    if (e.Kind == TCellResult::Unfit) return nullptr;
    if (e.Kind == TCellResult::Error) throw EZolmError(e.Message);
  }

  // The options join the model in file order; two columns naming one option
  // (letter case ignored) update it twice, which the general path does.
  TOptionNames& modelNames = AModel.Options();
  if (options <= static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    modelNames.SetCapacity(static_cast<int>(options));
  }
  TOptionNameIndex byName(modelNames, options);
  bool unique = true;
  auto add = [&](std::string_view Name) {
    if (!unique) return;
    const int next = AModel.OptionCount();
    if (byName.FindOrAdd(Name, next) != next) {
      unique = false;
      return;
    }
    AModel.AddOption(std::string(Name));
  };
  if (transposed) {
    for (const TNamePack& pack : names) {
      std::uint32_t from = 0;
      for (const std::uint32_t end : pack.Ends) {
        add(std::string_view(pack.Text).substr(from, end - from));
        from = end;
      }
    }
  } else {
    for (std::size_t c = 1; c < fields; ++c) add(headerFields[c]);
  }
  if (!unique) {
    for (int i = AModel.OptionCount() - 1; i >= 0; --i) AModel.DeleteOption(i);
    return nullptr;
  }
  return table;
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

// ---- Writing ----

void TCompactOptions::WriteTable(bool Csv, int Threads,
                                 const std::function<void(std::string_view)>& Out) const {
  const TZolmSettings& settings = FModel.Settings();
  const bool transposed = settings.OptTranspose();
  const char sep = Csv ? ',' : '\t';
  const std::string_view quote = Csv ? "\"" : "";
  const TOutForm form(FModel, FAtts, Csv, settings.OptDataType(), settings.OptLevels(),
                      settings.OptDataAll());
  const std::vector<TOutForm::TCol>& cols = form.Cols;
  auto appendOption = [&](std::string& S, std::size_t Opt) {
    form.AppendName(S, FModel.Options().Strings(static_cast<int>(Opt)));
  };
  std::vector<std::size_t> selected;
  for (int m = 0; m < FModel.OptionCount(); ++m) {
    if (FModel.GetSelected(m)) selected.push_back(static_cast<std::size_t>(m));
  }

  // The header line, field by field.
  std::string piece;
  piece += quote;
  piece += quote;
  const std::size_t headerFields = transposed ? cols.size() : selected.size();
  for (std::size_t i = 0; i < headerFields; ++i) {
    piece += sep;
    if (transposed) {
      form.AppendHeader(piece, cols[i]);
    } else {
      appendOption(piece, selected[i]);
    }
    if (piece.size() >= (std::size_t{1} << 16)) {
      Out(piece);
      piece.clear();
    }
  }
  piece += "\r\n";
  Out(piece);

  // The lines, formatted by blocks on the worker threads into buffers that
  // are written in order while the next blocks are formatted.
  const std::size_t units = transposed ? selected.size() : cols.size();
  // About kWriteBlock lines of a usual width per block: many short lines of
  // a normal table (a deep model, few options) share one.
  const std::size_t perBlock =
      transposed ? kWriteBlock
                 : std::max<std::size_t>(1, kWriteBlock * 64 / std::max<std::size_t>(1, selected.size()));
  const std::size_t blocks = (units + perBlock - 1) / perBlock;
  const auto workers = static_cast<std::size_t>(std::max(Threads, 1));
  auto format = [&](std::size_t Block, std::string& S) {
    S.clear();
    const std::size_t from = Block * perBlock;
    const std::size_t to = std::min(units, from + perBlock);
    const std::uint8_t* cells = FCells.Data();
    for (std::size_t u = from; u < to; ++u) {
      if (transposed) {
        const std::size_t opt = selected[u];
        appendOption(S, opt);
        const std::uint8_t* row = cells + opt * FCols;
        for (const TOutForm::TCol& c : cols) S += c.Text[row[c.Column]];
      } else {
        const TOutForm::TCol& c = cols[u];
        form.AppendHeader(S, c);
        for (const std::size_t opt : selected) S += c.Text[cells[opt * FCols + c.Column]];
      }
      S += "\r\n";
    }
  };
  std::vector<std::string> ready(workers), next(workers);
  auto formatRound = [&](std::size_t Round, std::vector<std::string>& Bufs) {
    ParallelFor(workers, Threads, [&](std::size_t i) {
      const std::size_t block = Round * workers + i;
      if (block < blocks) {
        format(block, Bufs[i]);
      } else {
        Bufs[i].clear();
      }
    });
  };
  const std::size_t rounds = (blocks + workers - 1) / workers;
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

// The first field of a line (tab-delimited; a CSV line converted before).
std::string_view FirstField(std::string_view Line) {
  return Line.empty() ? Line : NextPiece(Line, '\t');
}

// A chunk cut into parts after line feeds, one per unit of work.
std::vector<std::size_t> PartCuts(const char* Text, std::size_t Size, std::size_t Parts) {
  std::vector<std::size_t> cuts{0};
  for (std::size_t t = 1; t < Parts; ++t) {
    std::size_t at = Size * t / Parts;
    if (at <= cuts.back()) continue;
    const void* lf = std::memchr(Text + at, '\n', Size - at);
    if (lf == nullptr) break;
    at = static_cast<std::size_t>(static_cast<const char*>(lf) - Text) + 1;
    if (at > cuts.back() && at < Size) cuts.push_back(at);
  }
  cuts.push_back(Size);
  return cuts;
}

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
  {
    const auto* u = reinterpret_cast<const unsigned char*>(in.Data());
    const std::size_t n = in.Size();
    if (n >= 2 && ((u[0] == 0xEF && n >= 3 && u[1] == 0xBB && u[2] == 0xBF) ||
                   (u[0] == 0xFF && u[1] == 0xFE) || (u[0] == 0xFE && u[1] == 0xFF))) {
      return R::Declined;
    }
  }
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
  if (!IsValidUtf8(headerBytes) || headerBytes.find('\0') != std::string_view::npos)
    return R::Declined;
  std::string header(in.Data(), headerLen);
  in.Consume(headerEnd);
  const std::size_t body = headerEnd;
  if (Csv) header.resize(TZolmOptData::CsvLineToTabLineInPlace(header.data(), header.size()));
  std::vector<std::string_view> headerFields;
  for (std::string_view rest = header; !rest.empty();)
    headerFields.push_back(NextPiece(rest, '\t'));
  const std::size_t fields = headerFields.size();
  if (fields < 2) return R::Declined;

  // The table of one chunk, its readers and the outputs' forms.
  const auto threads = static_cast<std::size_t>(std::max(Threads, 1));
  const std::size_t chunkBytes =
      std::max(kStreamChunkMin, kStreamChunk / std::max<std::size_t>(Outs.size(), 1));
  in.Fill(ChunkLines == 0 ? chunkBytes : 4096);
  std::size_t capacity = 1024;
  std::unique_ptr<TCompactOptions> table(new TCompactOptions(AModel, capacity));
  const bool levels = settings.OptLevels();
  std::vector<TCellReader> readers;
  for (std::size_t c = 1; c < fields; ++c) {
    const std::string name = StripLevels(headerFields[c], levels);
    TZolmAttribute* att = name.empty() ? nullptr : AModel.InputAttributeByName(name);
    // Rows that name no attribute are reported from the general table.
    if (att == nullptr && !name.empty()) return R::Declined;
    TCellReader r(att, settings.OptDataType());
    if (att != nullptr && att->IsBasic()) r.Store = table->Column(att);
    readers.push_back(std::move(r));
  }
  bool sharedRows = false;
  for (std::size_t i = 0; i < readers.size(); ++i) {
    for (std::size_t j = i + 1; j < readers.size(); ++j) {
      if (readers[j].Store >= 0 && readers[j].Store == readers[i].Store) {
        readers[i].Store = -1;
        sharedRows = true;
      }
    }
  }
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
    const std::vector<std::size_t> cuts = PartCuts(text, size, maxParts);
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
      const std::string_view part(text + p.Begin, p.End - p.Begin);
      if (std::memchr(part.data(), 0, part.size()) != nullptr || !IsValidUtf8(part)) return;
      p.Plain = true;
      TLines lines(text, p.Begin, p.End);
      std::string_view line;
      while (lines.Next(line)) ++p.Lines;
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
        if (Csv) {
          p.Buf.assign(line);
          p.Buf.resize(TZolmOptData::CsvLineToTabLineInPlace(p.Buf.data(), p.Buf.size()));
          line = p.Buf;
        }
        std::string_view name;
        if (!ReadRow(line, base + i, readers, sharedRows, cells + i * cols, name, p.Event)) return;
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
      const std::vector<std::size_t> cuts = PartCuts(text, size, maxParts);
      ParallelFor(cuts.size() - 1, Threads, [&](std::size_t k) {
        TLines lines(text, cuts[k], cuts[k + 1]);
        std::string_view line;
        std::string& buf = parts[k].Buf;
        found[k].clear();
        while (lines.Next(line)) {
          if (Csv) {
            buf.assign(line);
            buf.resize(TZolmOptData::CsvLineToTabLineInPlace(buf.data(), buf.size()));
            line = buf;
          }
          const std::string_view name = FirstField(line);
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
