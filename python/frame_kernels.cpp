/*
 * Implements the bulk kernels that run without Python: setting a model's option values and names
 * aside and back, collecting the distinct result strings of a column, storing data file cells per
 * slot, and filling and evaluating the one-byte table in blocks of options. A call keeps a
 * TOptionsAside alive while it stores values, runs EvaluateOptions and reads columns through
 * TColumnKeys. On the one-byte path FillCompactTable comes before EvaluateCompactTable, and a
 * false from either leaves the caller to the general path.
 */
#include "python/frame_kernels.h"

#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "model/attribute.h"
#include "model/model.h"
#include "model/object.h"
#include "model/value_text.h"

namespace zolm::python {

TOptionsAside::TOptionsAside(TZolmModel& AModel) : FModel(AModel) {
  VisitPreOrder(AModel.Root(), [&](TZolmAttribute* att, int) { FAtts.push_back(att); });
  FValues.resize(FAtts.size());
  // Swapping moves each store out in constant time and leaves an empty store on the attribute, so
  // the call starts from no values.
  for (std::size_t i = 0; i < FAtts.size(); ++i) std::swap(FValues[i], FAtts[i]->OptionValues());
  for (int i = 0; i < AModel.OptionCount(); ++i) FNames.push_back(AModel.Options()[i]);
  FSelected = AModel.SelectedString();
  AModel.Options().Clear();
  // The call's options are all selected.
  for (std::size_t i = 0; i < FSelected.size(); ++i) AModel.SetSelected(static_cast<int>(i), true);
}

// Values go back before names are re-added in their old order, so option i again names the values
// at index i; the selection is rebuilt from the '1' characters of the saved string.
TOptionsAside::~TOptionsAside() {
  for (std::size_t i = 0; i < FAtts.size(); ++i) FAtts[i]->OptionValues() = std::move(FValues[i]);
  FModel.Options().Clear();
  for (const std::string& name : FNames) FModel.AddOption(name);
  for (std::size_t i = 0; i < FSelected.size(); ++i) {
    FModel.SetSelected(static_cast<int>(i), FSelected[i] == '1');
  }
}

void EvaluateOptions(TZolmModel& AModel, std::size_t Rows) {
  AModel.Root()->Evaluate(static_cast<int>(Rows));
}

void TColumnKeys::Collect(const TOptionValues& V, std::size_t Rows) {
  Codes.resize(Rows);
  Keys.clear();
  // Single code points below kDirectCodes index this flat table; everything else is hashed. Codes
  // count up in order of first appearance: cells "1", "0", "1", "01" give Codes 0, 1, 0, 2 and
  // Keys "1", "0", "01".
  std::vector<std::int32_t> direct(kDirectCodes, -1);
  std::unordered_map<std::u32string, std::int32_t> other;
  auto add = [&](std::u32string_view k) {
    Keys.emplace_back(k);
    return static_cast<std::int32_t>(Keys.size() - 1);
  };
  char32_t buf[TOptionValues::kInlineMax];
  std::u32string longer;
  for (std::size_t i = 0; i < Rows; ++i) {
    const int n = V.CodePoints(i, buf);
    if (n == 1 && buf[0] < kDirectCodes) {
      std::int32_t& c = direct[buf[0]];
      if (c < 0) c = add(std::u32string_view(buf, 1));
      Codes[i] = c;
      continue;
    }
    longer.clear();
    // A negative count means the value does not fit the inline buffer, so it is decoded in full.
    if (n >= 0) {
      longer.assign(buf, static_cast<std::size_t>(n));
    } else {
      V.Decode(i, longer);
    }
    auto it = other.find(longer);
    if (it == other.end()) it = other.emplace(longer, add(longer)).first;
    Codes[i] = it->second;
  }
}

TStoreSink::TStoreSink(std::size_t ASlots, std::size_t ARows) : FStores(ASlots) {
  for (TOptionValues& S : FStores) S.Resize(ARows);
}

void TStoreSink::Cell(std::size_t AOption, int ASlot, const TCellValue& AValue) {
  char32_t Cps[256];
  int N = 0;
  for (int k = 0; k < 256; ++k) {
    // Each member k of the cell becomes ValueChar(k); an empty set is written as '*'.
    if (AValue.Has(k)) Cps[N++] = ValueChar(k);
  }
  if (N == 0) Cps[N++] = U'*';
  TOptionValues& Store = FStores[static_cast<std::size_t>(ASlot)];
  // Only values longer than kInlineMax go to the store's shared pool, so only they take the lock.
  if (N <= TOptionValues::kInlineMax) {
    Store.SetCodePoints(AOption, Cps, N);
  } else {
    const std::lock_guard<std::mutex> Lock(FPoolLock);
    Store.SetCodePoints(AOption, Cps, N);
  }
}

namespace {

// Category codes of one integer type into the table.
template <class TCode>
void FillCategories(const TCompactCells& C, TCompactOptions& T, std::size_t From, std::size_t To) {
  const auto n = static_cast<std::int64_t>(C.Masks.size());
  const std::uint8_t* masks = C.Masks.data();
  for (std::size_t i = From; i < To; ++i) {
    const std::int64_t code = *reinterpret_cast<const TCode*>(C.Values.At(i));
    // Codes outside [0, n), the missing code -1 among them, give bits 0: an undefined cell.
    T.SetCell(i, C.Table, code >= 0 && code < n ? masks[code] : 0);
  }
}

}  // namespace

bool FillCompactRows(const TCompactCells& C, TCompactOptions& T, std::size_t From, std::size_t To) {
  const std::uint8_t* masks = C.Masks.data();
  switch (C.Kind) {
    case TCompactCells::kCodes:
      // Codes are bytes, so this relies on Masks holding an entry for every byte value.
      for (std::size_t i = From; i < To; ++i) T.SetCell(i, C.Table, masks[C.Codes[i]]);
      return true;
    case TCompactCells::kCategories:
      switch (C.Values.ItemSize) {
        case 1:
          FillCategories<std::int8_t>(C, T, From, To);
          break;
        case 2:
          FillCategories<std::int16_t>(C, T, From, To);
          break;
        case 4:
          FillCategories<std::int32_t>(C, T, From, To);
          break;
        case 8:
          FillCategories<std::int64_t>(C, T, From, To);
          break;
        // Other item sizes write nothing.
        default:
          break;
      }
      return true;
    case TCompactCells::kIntegers:
    case TCompactCells::kFloats:
      break;
  }
  for (std::size_t i = From; i < To; ++i) {
    std::int64_t v = 0;
    if (C.Kind == TCompactCells::kFloats) {
      const double d = *reinterpret_cast<const double*>(C.Values.At(i));
      if (std::isnan(d)) {
        T.SetCell(i, C.Table, 0);
        continue;
      }
      // The negated range test also rejects infinity; 64.0 fails the range and 1.5 the floor test.
      if (!(d >= 0 && d < static_cast<double>(kSmallInts)) || d != std::floor(d)) return false;
      v = static_cast<std::int64_t>(d);
    } else {
      v = *reinterpret_cast<const std::int64_t*>(C.Values.At(i));
      if (v < 0 || v >= kSmallInts) return false;
    }
    const std::uint8_t m = masks[v];
    // Zero bits mean the number names no value of the scale, as 0 does in a base-1 column.
    if (m == 0) return false;
    T.SetCell(i, C.Table, m);
  }
  return true;
}

bool FillCompactTable(std::span<const TCompactCells> Cols, TCompactOptions& T, std::size_t Rows,
                      int Threads) {
  // Rounds up: 2051 rows make two blocks, the second of three options.
  const std::size_t blocks = (Rows + kCompactBlock - 1) / kCompactBlock;
  std::atomic<bool> fits{true};
  ParallelFor(blocks, Threads, [&](std::size_t b) {
    const std::size_t from = b * kCompactBlock, to = std::min(Rows, from + kCompactBlock);
    for (const TCompactCells& c : Cols) {
      // Blocks run on several threads, hence the atomic flag; other blocks are still filled after
      // a failure.
      if (!FillCompactRows(c, T, from, to)) fits = false;
    }
  });
  return fits;
}

bool EvaluateCompactTable(TCompactOptions& T, int Threads) {
  try {
    return T.Evaluate(Threads);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace zolm::python
