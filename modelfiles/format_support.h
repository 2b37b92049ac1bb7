// What the readers and writers of this folder's formats share, kept in one place: the line
// break of their texts and the walk over an XML element's children. Internal to modelfiles/.
#pragma once

#include <string_view>

#include "xml/xml_item.h"

namespace zolm {

// The line break of the texts a model holds (the lines of a description) and of the lines of
// the files the formats write.
inline constexpr std::string_view kCrLf = "\r\n";

// The children of an element (none for a text element).
template <class F>
void ForEachChild(const TXmlItem& AItem, F&& Visit) {
  const int N = AItem.ItemCount();
  for (int i = 0; i < N; ++i) Visit(*AItem.GetItem(i));
}

}  // namespace zolm
