// The in-memory tree of an XML document of the system's dialect.
//
// A `TXmlItem` is an element: a name, attributes (items that carry a name and
// a decoded value and nothing else), child items and text. A child with an
// empty name is a text item, a piece of text that stood between child
// elements. An element without a child list is a text element (its content is
// `Text` alone); an element with a child list may also have `Text`, which then
// stands for the text after its last child.
//
// Ownership: an item owns its two lists and the lists own their items, so
// destroying an item destroys its subtree. Destruction, reading and writing
// walk the tree without recursion, so trees of any depth are safe.
//
// Reading goes through `TXmlParser` (header, tokens) and builds the tree;
// writing produces lines with two spaces of indentation per level, the header
// line `XmlHeader` first, and files through the foundation's text writer.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/lists.h"
#include "foundation/textfile.h"
#include "xml/xml_error.h"
#include "xml/xml_parser.h"
#include "xml/xml_text.h"

namespace zolm {

class TXmlItem;

// An owning, unsorted list of items that accepts duplicates.
class TXmlItemList : public TObjList<TXmlItem> {
 public:
  TXmlItemList();
  ~TXmlItemList() override;

  // The first item, in list order, whose name equals AName exactly; null when
  // there is none.
  TXmlItem* GetItemByName(std::string_view AName) const;

  // Lists and items come from the node pool of xml_item.cpp.
  static void* operator new(std::size_t Size);
  static void operator delete(void* Ptr, std::size_t Size) noexcept;
};

class TXmlItem {
 public:
  // Indentation step of the writer.
  static constexpr int XmlIndent = 2;

  explicit TXmlItem(std::string AName = {}, std::string AText = {});
  ~TXmlItem();
  // Items come from a pool: a document of a million elements would otherwise
  // cost millions of small heap blocks to make and to free again.
  static void* operator new(std::size_t Size);
  static void operator delete(void* Ptr, std::size_t Size) noexcept;
  TXmlItem(const TXmlItem&) = delete;
  TXmlItem& operator=(const TXmlItem&) = delete;

  const std::string& Name() const { return FName; }
  void SetName(std::string AName) { FName = std::move(AName); }
  const std::string& Text() const { return FText; }
  void SetText(std::string AText) { FText = std::move(AText); }
  const std::string& AsString() const { return FText; }
  void SetAsString(std::string AText) { FText = std::move(AText); }
  // Text encoded for element content and attribute values (spaces and tabs
  // stay raw); writing decodes the value (XmlDecode).
  std::string AsXmlString() const;
  void SetAsXmlString(std::string_view AValue);
  // Text encoded for a line of its own (blanks at the ends as entities).
  std::string AsXmlEncodedString() const;
  // Text as a 32-bit integer; EConvertError when it is none.
  int AsInteger() const;
  void SetAsInteger(int AValue);
  // Text as a Boolean ("True", "no", "1" ...); EConvertError when it is none.
  bool AsBoolean() const;
  void SetAsBoolean(bool AValue);
  bool HasInteger() const;
  bool HasBoolean() const;

  // No child list: the content is the text alone.
  bool IsText() const { return !FItems; }
  bool IsEmpty() const { return IsText() && FText.empty(); }

  int AttributeCount() const { return FAttributes ? FAttributes->Count() : 0; }
  int ItemCount() const { return FItems ? FItems->Count() : 0; }
  // The lists themselves; null until their first item was added.
  TXmlItemList* Attributes() const { return FAttributes.get(); }
  TXmlItemList* Items() const { return FItems.get(); }

  // Lookups give null (or empty, 0, false) instead of failing.
  TXmlItem* GetAttribute(int Idx) const;
  TXmlItem* GetAttributeByName(std::string_view AName) const;
  const std::string& GetAttributeAsString(std::string_view AName) const;
  int GetAttributeAsInt(std::string_view AName) const;
  bool GetAttributeAsBool(std::string_view AName) const;
  TXmlItem* GetItem(int Idx) const;
  TXmlItem* GetItemByName(std::string_view AName) const;
  const std::string& GetItemAsString(std::string_view AName) const;
  int GetItemAsInt(std::string_view AName) const;
  bool GetItemAsBool(std::string_view AName) const;

  // Appends an attribute; names may repeat. Returns it.
  TXmlItem* AddAttribute(std::string AName, std::string AText);
  // Appends a new child named AName with empty text. Returns it.
  TXmlItem* NewItem(std::string AName);
  // Appends AItem as the last child; this item owns it from now on.
  TXmlItem* AddItem(TXmlItem* AItem);
  TXmlItem* AddItem(std::unique_ptr<TXmlItem> AItem);
  // Appends a new child (AName, AText); an empty AName makes a text item.
  TXmlItem* AddTextItem(std::string AName, std::string AText);

  // Writes this item and its subtree as lines indented by ALevel spaces.
  void AppendToStringList(TextLines& AList, int ALevel) const;
  // Clears AList, adds the header line (unless XmlHeader is empty), then the tree.
  void SaveToStringList(TextLines& AList) const;
  // SaveToStringList, then the lines go to the file with CR LF, UTF-8, no BOM.
  void SaveToFile(const std::string& AFileName) const;

  // Reads one element, whose start tag AParser has just parsed, into this item.
  void ReadFromParser(TXmlParser& AParser);
  // Reads a whole document into this item (which is not cleared first; load
  // into a fresh item). A document with only a header leaves it unchanged.
  void LoadFromStringList(const TextLines& AList);
  void LoadFromFile(const std::string& AFileName);

 private:
  // Name and attributes from the start tag the parser has just parsed.
  void TakeStartTag(const TXmlParser& AParser);

  std::string FName;
  std::unique_ptr<TXmlItemList> FAttributes;
  std::unique_ptr<TXmlItemList> FItems;
  std::string FText;
};

}  // namespace zolm
