/*
 * Evaluates every option of a data file and writes one row per option as CSV, TSV, a JSON array or
 * JSON lines. EvaluateData chooses between two paths. EvaluateBulk reads cells into a one-byte
 * TCompactOptions table, evaluates it there, and looks each cell's text up in a per-column table
 * indexed by the cell byte. EvaluateGeneral stores the options in the model and reads each cell's
 * value characters back from the model's option strings. Both hand a cell callback to WriteResult.
 * WriteResult writes the header, formats rows in blocks on worker threads, and passes the blocks
 * to Out in option order.
 */
#include "toolkit/evaluate.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <unordered_map>

#include "foundation/errors.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/parallel.h"
#include "foundation/utils.h"
#include "model/attribute.h"
#include "model/lookup.h"
#include "model/model.h"
#include "model/object.h"
#include "model/scale.h"
#include "model/value_text.h"
#include "optdata/compact_options.h"

namespace zolm::toolkit {

namespace {

// Options formatted per part of the parallel writing.
constexpr std::size_t kWriteBlock = 8192;

// Each byte goes through unsigned char before std::tolower, because passing a negative char value
// is undefined.
std::string Lower(std::string_view S) {
  std::string L(S);
  std::transform(L.begin(), L.end(), L.begin(),
                 [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
  return L;
}

void AppendJsonString(std::string& Out, std::string_view S) {
  Out += '"';
  for (const char C : S) {
    switch (C) {
      case '"':
        Out += "\\\"";
        break;
      case '\\':
        Out += "\\\\";
        break;
      case '\n':
        Out += "\\n";
        break;
      case '\r':
        Out += "\\r";
        break;
      case '\t':
        Out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(C) < 0x20) {
          static constexpr char kHex[] = "0123456789abcdef";
          Out += "\\u00";
          Out += kHex[(C >> 4) & 0xF];
          Out += kHex[C & 0xF];
        } else {
          Out += C;
        }
    }
  }
  Out += '"';
}

// A field of a written table. A tab, line end or character 0 becomes a space, so the table
// reads back with its rows and columns; CSV quotes a field that holds a comma or a quote,
// both forms one that starts with a quote (which a reader would take for quoting).
void AppendField(std::string& Out, std::string_view S, TResultFormat F) {
  // Example: in CSV, a,"b" becomes "a,""b""" with each inner quote doubled; in TSV, "x becomes
  // """x".
  bool Quote = !S.empty() && S.front() == '"';
  if (F == TResultFormat::rfCsv && S.find_first_of(",\"") != std::string_view::npos) Quote = true;
  if (Quote) Out += '"';
  for (const char C : S) {
    // These replacements apply inside quotes too, so a written field never spans lines.
    if (C == '\t' || C == '\r' || C == '\n' || C == '\0') {
      Out += ' ';
    } else {
      if (C == '"' && Quote) Out += '"';
      Out += C;
    }
  }
  if (Quote) Out += '"';
}

// The texts of one result column: the value names (or numbers) of its attribute's scale.
struct TColumnText {
  // Names indexed by value index k; this is empty for an attribute without a discrete scale, so
  // all its cells come out undefined.
  std::vector<std::string> Values;
  TResultFormat Format;
  TValueForm Form;

  // The cell of a value set (Has(k) for each value index k; none: undefined).
  template <class HasValue>
  void Append(std::string& Out, int Count, HasValue&& Has) const {
    // The first pass only learns whether any value is present and whether more than one is; Many
    // turns true at the second hit.
    std::string Plain;
    bool Any = false, Many = false;
    for (int k = 0; k < Count; ++k) {
      if (!Has(k)) continue;
      Many = Any;
      Any = true;
    }
    const bool Json = Format == TResultFormat::rfJson || Format == TResultFormat::rfJsonLines;
    if (!Any) {
      if (Json) {
        Out += "null";
      } else {
        Out += '*';
      }
      return;
    }
    // A single JSON value is written bare; only a set of two or more becomes an array.
    if (Json && Many) Out += '[';
    bool First = true;
    for (int k = 0; k < Count; ++k) {
      if (!Has(k)) continue;
      if (!First) Plain += Json ? "," : ";";
      First = false;
      if (Json) {
        if (Form == TValueForm::vfNumbers) {
          // Value numbers are 1-based, so index 0 is written as 1.
          Plain += std::to_string(k + 1);
        } else {
          AppendJsonString(Plain, Values[static_cast<std::size_t>(k)]);
        }
      } else {
        Plain += Form == TValueForm::vfNumbers ? std::to_string(k + 1)
                                               : Values[static_cast<std::size_t>(k)];
      }
    }
    // The whole text cell, with its ";" separators, is escaped once as one field; JSON strings
    // were escaped one by one above.
    if (Json) {
      Out += Plain;
      if (Many) Out += ']';
    } else {
      AppendField(Out, Plain, Format);
    }
  }
};

// Writes the table: header, then the rows formatted in blocks on the worker threads and
// handed out in order. Row(Opt, Col, Out) appends the cell of option Opt and column Col.
template <class CellFn>
void WriteResult(const TZolmModel& AModel, const TDataFile& AData, const TEvaluateOptions& O,
                 CellFn&& Cell, const std::function<void(std::string_view)>& Out) {
  const bool Json = O.Format == TResultFormat::rfJson || O.Format == TResultFormat::rfJsonLines;
  const char Sep = O.Format == TResultFormat::rfCsv ? ',' : '\t';
  // JSON keys, or the header fields, made once.
  std::vector<std::string> Keys;
  // Keys[0] is the option column; Keys[c + 1] belongs to O.Attributes[c]. In JSON these are
  // already quoted strings, so rows can paste them directly.
  Keys.emplace_back();
  if (Json) {
    AppendJsonString(Keys.back(), "option");
  } else {
    Keys.back() = "option";
  }
  for (const TZolmAttribute* Att : O.Attributes) {
    Keys.emplace_back();
    if (Json) {
      AppendJsonString(Keys.back(), DisplayName(AModel, Att));
    } else {
      AppendField(Keys.back(), DisplayName(AModel, Att), O.Format);
    }
  }
  if (!Json) {
    std::string H;
    for (std::size_t i = 0; i < Keys.size(); ++i) {
      if (i > 0) H += Sep;
      H += Keys[i];
    }
    H += '\n';
    Out(H);
  } else if (O.Format == TResultFormat::rfJson) {
    // rfJson opens the array here, and rfJsonLines writes no wrapper at all.
    Out(AData.OptionCount() == 0 ? "[" : "[\n");
  }
  const std::vector<std::string>& Names = AData.OptionNames();
  const std::size_t Options = Names.size();
  const auto FormatRows = [&](std::size_t From, std::size_t To, std::string& S) {
    S.clear();
    for (std::size_t Opt = From; Opt < To; ++Opt) {
      if (Json) {
        // The separator test uses the global option index, so rows join correctly across blocks
        // and threads with no comma before the first row.
        if (O.Format == TResultFormat::rfJson && Opt > 0) S += ",\n";
        S += '{';
        S += Keys[0];
        S += ": ";
        AppendJsonString(S, Names[Opt]);
        for (std::size_t c = 0; c < O.Attributes.size(); ++c) {
          S += ", ";
          S += Keys[c + 1];
          S += ": ";
          Cell(Opt, c, S);
        }
        S += '}';
        if (O.Format == TResultFormat::rfJsonLines) S += '\n';
      } else {
        AppendField(S, Names[Opt], O.Format);
        for (std::size_t c = 0; c < O.Attributes.size(); ++c) {
          S += Sep;
          Cell(Opt, c, S);
        }
        S += '\n';
      }
    }
  };
  // Each round formats Workers consecutive blocks of kWriteBlock options, one buffer each, then
  // writes the buffers in index order. Output order therefore equals option order. Example: 4
  // workers and 100000 options give four rounds. The last round holds options 98304 to 99999 in
  // buffer 0. Buffers 1 to 3 get empty ranges and are skipped.
  const std::size_t Workers = static_cast<std::size_t>(std::max(O.Threads, 1));
  std::vector<std::string> Bufs(Workers);
  for (std::size_t Round = 0; Round * Workers * kWriteBlock < Options; ++Round) {
    ParallelFor(Workers, O.Threads, [&](std::size_t i) {
      const std::size_t From = std::min(Options, (Round * Workers + i) * kWriteBlock);
      // FormatRows clears its buffer first, so a block left over from an earlier round is never
      // written twice.
      FormatRows(From, std::min(Options, From + kWriteBlock), Bufs[i]);
    });
    for (const std::string& B : Bufs) {
      if (!B.empty()) Out(B);
    }
  }
  // An empty result closes as "[" plus "]\n", which matches the bare "[" written for no options.
  if (O.Format == TResultFormat::rfJson) Out(Options == 0 ? "]\n" : "\n]\n");
}

std::vector<TColumnText> ColumnTexts(const TEvaluateOptions& O) {
  std::vector<TColumnText> Cols;
  for (const TZolmAttribute* Att : O.Attributes) {
    TColumnText C{{}, O.Format, O.Values};
    if (const TZolmDiscreteScale* Scale = Att->DiscreteScale()) {
      for (int k = 0; k < Scale->Count(); ++k) C.Values.push_back(Scale->GetNames(k));
    }
    Cols.push_back(std::move(C));
  }
  return Cols;
}

// Stores the cells of a data file in the one-byte table.
class TCompactSink : public TCellSink {
 public:
  // Each data file slot is mapped once to its table column, so Cell needs only an index lookup.
  TCompactSink(TCompactOptions& ATable, const std::vector<TZolmAttribute*>& ASlots)
      : FTable(ATable) {
    for (const TZolmAttribute* Att : ASlots) FColumns.push_back(ATable.Column(Att));
  }
  void Cell(std::size_t AOption, int ASlot, const TCellValue& AValue) override {
    // Only the low byte of the first bits word is stored, since the table holds one byte per cell.
    FTable.SetCell(AOption, FColumns[static_cast<std::size_t>(ASlot)],
                   static_cast<std::uint8_t>(AValue.Bits[0] & 0xFFu));
  }

 private:
  TCompactOptions& FTable;
  std::vector<int> FColumns;
};

bool EvaluateBulk(TZolmModel& AModel, const TDataFile& AData, const TEvaluateOptions& O,
                  const std::function<void(std::string_view)>& Out) {
  TCompactOptions Table(AModel, AData.OptionCount());
  TCompactSink Sink(Table, AData.Slots());
  AData.ReadCells(Sink, O.Threads);
  // On failure nothing has been written yet, so the caller can fall back to the general path.
  if (!Table.Evaluate(O.Threads)) return false;
  // Every cell of a column as text, made once per value set.
  const std::vector<TColumnText> Texts = ColumnTexts(O);
  std::vector<std::vector<std::string>> ByMask;
  std::vector<int> Columns;
  for (std::size_t c = 0; c < O.Attributes.size(); ++c) {
    const int Count = static_cast<int>(Texts[c].Values.size());
    // One text per value-set mask, with bit k set when value k is present. Example with three
    // values: mask 5 holds values 0 and 2 and reads "lo;hi". A cell byte then indexes its finished
    // text directly.
    std::vector<std::string> T(std::size_t{1} << Count);
    for (unsigned Mask = 0; Mask < T.size(); ++Mask) {
      Texts[c].Append(T[Mask], Count, [Mask](int k) { return ((Mask >> k) & 1u) != 0; });
    }
    ByMask.push_back(std::move(T));
    Columns.push_back(Table.Column(O.Attributes[c]));
  }
  WriteResult(
      AModel, AData, O,
      [&](std::size_t Opt, std::size_t Col, std::string& S) {
        S += ByMask[Col][Table.Cell(Opt, Columns[Col])];
      },
      Out);
  return true;
}

void EvaluateGeneral(TZolmModel& AModel, const TDataFile& AData, const TEvaluateOptions& O,
                     const std::function<void(std::string_view)>& Out) {
  // The model's stored options are replaced here before any cell is read from them.
  StoreOptions(AModel, AData);
  const std::vector<TColumnText> Texts = ColumnTexts(O);
  // Cells by their option value string, per column; written from several threads.
  WriteResult(
      AModel, AData, O,
      [&](std::size_t Opt, std::size_t Col, std::string& S) {
        const TZolmAttribute* Att = O.Attributes[Col];
        const std::string V = Att->GetOptVal(static_cast<int>(Opt));
        std::u32string Chars;
        // The option value string is decoded into code points; value k is present when its
        // ValueChar appears among them.
        for (std::size_t P = 0; P < V.size();) Chars.push_back(NextCodePoint(V, P));
        const int Count = static_cast<int>(Texts[Col].Values.size());
        Texts[Col].Append(S, Count,
                          [&](int k) { return Chars.find(ValueChar(k)) != std::u32string::npos; });
      },
      Out);
}

}  // namespace

std::optional<TResultFormat> ResultFormatOf(const std::string& FN) {
  // The extension is lower-cased, so ".CSV" matches too; a name with no extension yields an empty
  // text and no format.
  const std::string Ext = Lower(std::filesystem::path(FN).extension().string());
  if (Ext == ".csv") return TResultFormat::rfCsv;
  if (Ext == ".tsv" || Ext == ".tab" || Ext == ".txt") return TResultFormat::rfTsv;
  if (Ext == ".json") return TResultFormat::rfJson;
  if (Ext == ".jsonl" || Ext == ".ndjson") return TResultFormat::rfJsonLines;
  return std::nullopt;
}

std::optional<TResultFormat> ResultFormatFromName(std::string_view AName) {
  const std::string N = Lower(AName);
  if (N == "csv") return TResultFormat::rfCsv;
  if (N == "tsv") return TResultFormat::rfTsv;
  if (N == "json") return TResultFormat::rfJson;
  if (N == "jsonl") return TResultFormat::rfJsonLines;
  return std::nullopt;
}

std::vector<TZolmAttribute*> ResultAttributes(const TZolmModel& AModel,
                                              const std::vector<std::string>& ANames) {
  std::vector<TZolmAttribute*> Result;
  // "basic" and "all" are keywords only as the sole entry; inside a longer list they are looked up
  // as attribute names.
  const bool Basic = ANames.size() == 1 && ANames.front() == "basic";
  if (ANames.empty() || Basic || (ANames.size() == 1 && ANames.front() == "all")) {
    AModel.ForEachAttribute([&](TZolmAttribute* Att, int) {
      if (!Basic || Att->IsBasic()) Result.push_back(Att);
    });
    return Result;
  }
  std::vector<std::string> All;
  // All names are collected in advance so that a failed lookup can suggest the nearest one.
  AModel.ForEachAttribute([&](TZolmAttribute* Att, int) { All.push_back(Att->Name()); });
  for (const std::string& Name : ANames) {
    try {
      Result.push_back(FindAttribute(AModel, Name));
    } catch (const EZolmError& E) {
      const std::string Near = ClosestName(Name, All);
      // When no name is close, the original error is rethrown unchanged.
      if (Near.empty()) throw;
      throw EZolmError(Format(msg::kEvalAttributeDidYouMean, E.what(), Near));
    }
  }
  return Result;
}

bool EvaluateData(TZolmModel& AModel, const TDataFile& AData, const TEvaluateOptions& AOptions,
                  const std::function<void(std::string_view)>& Out) {
  // General forces the general path even for a model the table supports.
  if (!AOptions.General && TCompactOptions::Supports(AModel)) {
    // Nothing is written before the evaluation has succeeded: a result beyond the table
    // leaves Out untouched for the general path.
    if (EvaluateBulk(AModel, AData, AOptions, Out)) return true;
  }
  EvaluateGeneral(AModel, AData, AOptions, Out);
  // False whenever the general path wrote the result, including after a failed bulk attempt.
  return false;
}

}  // namespace zolm::toolkit
