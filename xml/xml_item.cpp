#include "xml/xml_item.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/utils.h"

namespace zolm {

namespace {

// Lines of very deep trees would otherwise grow with their depth and the
// whole document quadratically (a tree 100,000 levels deep would need tens
// of gigabytes). Readers never see indentation, so beyond this column it
// simply stops growing.
constexpr int kMaxIndentation = 200;

const std::string kNoText;

// Blanks with which a line at ALevel begins.
void Indent(std::string& line, int level) {
  line.append(static_cast<std::size_t>(std::clamp(level, 0, kMaxIndentation)), ' ');
}

}  // namespace

// ---- Node pool ----
//
// Reading a large document makes millions of items and item lists and frees
// them all again soon after; one heap block each would make the heap spend
// more time than the reader. So both come out of blocks of 800 slots: a freed
// node goes onto a free list and the next node made reuses it. When the last
// node is gone, every block but one goes back to the heap. Everything runs on
// one thread. Under AddressSanitizer the pool steps aside, so that each node
// is checked on its own.

#if defined(__SANITIZE_ADDRESS__)
#define ZOLM_XML_NODE_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOLM_XML_NODE_POOL 0
#endif
#endif
#ifndef ZOLM_XML_NODE_POOL
#define ZOLM_XML_NODE_POOL 1
#endif

namespace {

class NodePool {
 public:
  static constexpr std::size_t kAlign = alignof(std::max_align_t);
  // One slot holds an item or a list.
  static constexpr std::size_t kSlot =
      (std::max(sizeof(TXmlItem), sizeof(TXmlItemList)) + kAlign - 1) / kAlign * kAlign;

  // Storage for a node of Size bytes.
  void* Allocate(std::size_t Size) {
    if (!ZOLM_XML_NODE_POOL || Size > kSlot) return ::operator new(Size);
    void* p;
    if (FFree != nullptr) {
      p = FFree;
      FFree = FFree->Next;
    } else {
      if (FNext == FEnd) Grow();
      p = FNext;
      FNext += kSlot;
    }
    ++FLive;
    return p;
  }

  void Release(void* Ptr, std::size_t Size) noexcept {
    if (Ptr == nullptr) return;
    if (!ZOLM_XML_NODE_POOL || Size > kSlot) return ::operator delete(Ptr);
    FFree = ::new (Ptr) FreeSlot{FFree};
    if (--FLive == 0) Reset();
  }

 private:
  static constexpr std::size_t kSlotsPerBlock = 800;
  struct FreeSlot {
    FreeSlot* Next;
  };
  struct alignas(kAlign) Block {
    Block* Prev;
  };

  char* SlotsOf(Block* B) { return reinterpret_cast<char*>(B + 1); }

  void Grow() {
    FLast = ::new (::operator new(sizeof(Block) + kSlot * kSlotsPerBlock)) Block{FLast};
    FNext = SlotsOf(FLast);
    FEnd = FNext + kSlot * kSlotsPerBlock;
  }

  // No node is alive: the newest block stays for the next document.
  void Reset() noexcept {
    for (Block* b = FLast->Prev; b != nullptr;) {
      Block* prev = b->Prev;
      ::operator delete(b);
      b = prev;
    }
    FLast->Prev = nullptr;
    FFree = nullptr;
    FNext = SlotsOf(FLast);
    FEnd = FNext + kSlot * kSlotsPerBlock;
  }

  FreeSlot* FFree = nullptr;
  char* FNext = nullptr;  // the unused rest of the newest block
  char* FEnd = nullptr;
  Block* FLast = nullptr;  // the newest block; each links to the one before
  std::size_t FLive = 0;
};

// Trivially destructible, so nodes that outlive it at exit are no problem.
constinit NodePool Nodes;

// Lists are made when their first entry is added; most hold a few entries,
// and growing one from nothing would take a heap block for 1, 2, 4 ...
constexpr int kFirstListCapacity = 4;

}  // namespace

void* TXmlItem::operator new(std::size_t Size) { return Nodes.Allocate(Size); }

void TXmlItem::operator delete(void* Ptr, std::size_t Size) noexcept { Nodes.Release(Ptr, Size); }

void* TXmlItemList::operator new(std::size_t Size) { return Nodes.Allocate(Size); }

void TXmlItemList::operator delete(void* Ptr, std::size_t Size) noexcept {
  Nodes.Release(Ptr, Size);
}

// ---- TXmlItemList ----

TXmlItemList::TXmlItemList() : TObjList<TXmlItem>(true, false, dupAccept) {}

TXmlItemList::~TXmlItemList() = default;

TXmlItem* TXmlItemList::GetItemByName(std::string_view AName) const {
  for (TXmlItem* item : *this) {
    if (item != nullptr && item->Name() == AName) return item;
  }
  return nullptr;
}

// ---- TXmlItem: life ----

TXmlItem::TXmlItem(std::string AName, std::string AText)
    : FName(std::move(AName)), FText(std::move(AText)) {}

TXmlItem::~TXmlItem() {
  // The subtree is taken apart depth first without recursion: every child is
  // pulled out of its parent's list, and an item is only destroyed once its
  // own children are gone, so no destructor ever reaches further than one
  // level. The work list holds one entry per level, not per item.
  if (ItemCount() == 0) return;
  std::vector<std::pair<TXmlItem*, int>> above;  // (item, next child) of the levels above
  TXmlItem* item = this;
  int next = 0;
  for (;;) {
    if (next < item->ItemCount()) {
      TXmlItem* child = item->FItems->Pull(next++);
      if (child == nullptr) continue;
      if (child->ItemCount() > 0) {
        above.emplace_back(item, next);
        item = child;
        next = 0;
      } else {
        delete child;
      }
      continue;
    }
    if (item == this) break;
    delete item;
    std::tie(item, next) = above.back();
    above.pop_back();
  }
}

// ---- TXmlItem: text forms ----

std::string TXmlItem::AsXmlString() const { return XmlEncode(FText, " \t"); }

void TXmlItem::SetAsXmlString(std::string_view AValue) { FText = XmlDecode(AValue); }

std::string TXmlItem::AsXmlEncodedString() const { return XmlEncodeEdges(FText); }

int TXmlItem::AsInteger() const { return StrToInt(FText); }

void TXmlItem::SetAsInteger(int AValue) { FText = IntToStr(AValue); }

bool TXmlItem::AsBoolean() const { return TextToBool(FText); }

void TXmlItem::SetAsBoolean(bool AValue) { FText = BoolToText(AValue); }

bool TXmlItem::HasInteger() const {
  int value = 0;
  return TryStrToInt(FText, value);
}

bool TXmlItem::HasBoolean() const {
  try {
    AsBoolean();
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

// ---- TXmlItem: lookups ----

namespace {

TXmlItem* ItemAt(const TXmlItemList* list, int idx) {
  return list != nullptr && list->ValidIndex(idx) ? list->GetObjects(idx) : nullptr;
}

TXmlItem* ItemNamed(const TXmlItemList* list, std::string_view name) {
  return list != nullptr ? list->GetItemByName(name) : nullptr;
}

const std::string& TextOf(const TXmlItem* item) { return item != nullptr ? item->Text() : kNoText; }

int IntOf(const TXmlItem* item) {
  return item != nullptr && item->HasInteger() ? item->AsInteger() : 0;
}

bool BoolOf(const TXmlItem* item) {
  return item != nullptr && item->HasBoolean() && item->AsBoolean();
}

}  // namespace

TXmlItem* TXmlItem::GetAttribute(int Idx) const { return ItemAt(FAttributes.get(), Idx); }

TXmlItem* TXmlItem::GetAttributeByName(std::string_view AName) const {
  return ItemNamed(FAttributes.get(), AName);
}

const std::string& TXmlItem::GetAttributeAsString(std::string_view AName) const {
  return TextOf(GetAttributeByName(AName));
}

int TXmlItem::GetAttributeAsInt(std::string_view AName) const {
  return IntOf(GetAttributeByName(AName));
}

bool TXmlItem::GetAttributeAsBool(std::string_view AName) const {
  return BoolOf(GetAttributeByName(AName));
}

TXmlItem* TXmlItem::GetItem(int Idx) const { return ItemAt(FItems.get(), Idx); }

TXmlItem* TXmlItem::GetItemByName(std::string_view AName) const {
  return ItemNamed(FItems.get(), AName);
}

const std::string& TXmlItem::GetItemAsString(std::string_view AName) const {
  return TextOf(GetItemByName(AName));
}

int TXmlItem::GetItemAsInt(std::string_view AName) const { return IntOf(GetItemByName(AName)); }

bool TXmlItem::GetItemAsBool(std::string_view AName) const { return BoolOf(GetItemByName(AName)); }

// ---- TXmlItem: building ----

TXmlItem* TXmlItem::AddAttribute(std::string AName, std::string AText) {
  if (!FAttributes) {
    FAttributes = std::make_unique<TXmlItemList>();
    FAttributes->SetCapacity(kFirstListCapacity);
  }
  auto item = std::make_unique<TXmlItem>(std::move(AName), std::move(AText));
  FAttributes->Add(item.get());
  return item.release();
}

TXmlItem* TXmlItem::NewItem(std::string AName) {
  return AddItem(std::make_unique<TXmlItem>(std::move(AName)));
}

TXmlItem* TXmlItem::AddItem(TXmlItem* AItem) { return AddItem(std::unique_ptr<TXmlItem>(AItem)); }

TXmlItem* TXmlItem::AddItem(std::unique_ptr<TXmlItem> AItem) {
  if (!FItems) {
    FItems = std::make_unique<TXmlItemList>();
    FItems->SetCapacity(kFirstListCapacity);
  }
  FItems->Add(AItem.get());
  return AItem.release();
}

TXmlItem* TXmlItem::AddTextItem(std::string AName, std::string AText) {
  return AddItem(std::make_unique<TXmlItem>(std::move(AName), std::move(AText)));
}

// ---- TXmlItem: writing ----

void TXmlItem::AppendToStringList(TextLines& AList, int ALevel) const {
  // One frame per open element; Next is the index of the child to write next.
  struct Frame {
    const TXmlItem* Item;
    int Level;
    int Next;
  };
  std::vector<Frame> open;

  // Writes the item's single line, or its opening line and pushes a frame.
  auto start = [&AList, &open](const TXmlItem& item, int level) {
    std::string line;
    Indent(line, level);
    if (item.FName.empty()) {
      AppendXmlEncodedEdges(line, item.FText);
      AList.push_back(std::move(line));
      return;
    }
    line += '<';
    line += item.FName;
    if (item.FAttributes) {
      for (const TXmlItem* att : *item.FAttributes) {
        if (att == nullptr) continue;
        line += ' ';
        line += att->FName;
        line += "=\"";
        AppendXmlEncoded(line, att->FText, " \t");
        line += '"';
      }
    }
    if (item.IsEmpty()) {
      line += "/>";
    } else if (item.IsText()) {
      line += '>';
      AppendXmlEncoded(line, item.FText, " \t");
      line += "</";
      line += item.FName;
      line += '>';
    } else {
      line += '>';
      open.push_back({&item, level, 0});
    }
    AList.push_back(std::move(line));
  };

  start(*this, ALevel);
  while (!open.empty()) {
    Frame& top = open.back();
    if (top.Next < top.Item->ItemCount()) {
      const TXmlItem* child = top.Item->FItems->GetObjects(top.Next++);
      // start may push and so move the frames: nothing of top is used after it.
      if (child != nullptr) start(*child, top.Level + XmlIndent);
      continue;
    }
    const TXmlItem& item = *top.Item;
    if (!item.FText.empty()) {
      std::string line;
      Indent(line, top.Level + XmlIndent);
      AppendXmlEncodedEdges(line, item.FText);
      AList.push_back(std::move(line));
    }
    std::string line;
    Indent(line, top.Level);
    line += "</";
    line += item.FName;
    line += '>';
    AList.push_back(std::move(line));
    open.pop_back();
  }
}

void TXmlItem::SaveToStringList(TextLines& AList) const {
  AList.clear();
  if (!XmlHeader.empty()) AList.push_back(XmlHeader);
  AppendToStringList(AList, 0);
}

void TXmlItem::SaveToFile(const std::string& AFileName) const {
  // Text inside the system is UTF-8 and files are always written as UTF-8;
  // a reader takes a file without byte-order mark as UTF-8 when it is valid
  // UTF-8, so documents in plain mode read back unchanged as well.
  TextLines lines;
  SaveToStringList(lines);
  WriteTextLines(AFileName, lines);
}

// ---- TXmlItem: reading ----

void TXmlItem::TakeStartTag(const TXmlParser& AParser) {
  FName = AParser.TagName();
  for (const std::string& entry : AParser.TagAttributes()) {
    const std::size_t eq = entry.find('=');
    AddAttribute(entry.substr(0, eq), XmlDecode(std::string_view(entry).substr(eq + 1)));
  }
}

void TXmlItem::ReadFromParser(TXmlParser& AParser) {
  TakeStartTag(AParser);
  if (AParser.EmptyTag()) return;
  // Elements whose end tag is still to come, innermost last: an explicit
  // stack instead of recursion, so nesting depth is bounded by memory only.
  std::vector<TXmlItem*> open{this};
  std::string text;  // reused for every piece of text
  while (!open.empty()) {
    TXmlItem* item = open.back();
    AParser.ReadTextTo(text);
    AParser.ParseTag(AParser.NextTag());
    if (AParser.EOL()) throw AParser.Failure(Format(msg::kXmlMissingTag, item->FName));
    if (AParser.EndTag()) {
      if (AParser.TagName() != item->FName) {
        throw AParser.Failure(
            Format(msg::kXmlExpectingTerminatingTag, item->FName, AParser.TagName()));
      }
      XmlDecodeTo(item->FText, text);
      open.pop_back();
      continue;
    }
    if (!text.empty()) XmlDecodeTo(item->AddTextItem({}, {})->FText, text);
    TXmlItem* child = item->AddItem(std::make_unique<TXmlItem>());
    child->TakeStartTag(AParser);
    if (!AParser.EmptyTag()) open.push_back(child);
  }
}

void TXmlItem::LoadFromStringList(const TextLines& AList) {
  TXmlParser parser(AList);
  parser.ParseTag(parser.NextTag());
  if (parser.EOL()) return;
  if (parser.EndTag()) {
    throw parser.Failure(Format(msg::kXmlExpectingOpeningTag, parser.TagName()));
  }
  ReadFromParser(parser);
}

void TXmlItem::LoadFromFile(const std::string& AFileName) {
  LoadFromStringList(ReadTextLines(AFileName));
}

}  // namespace zolm
