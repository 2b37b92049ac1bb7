#include "toolkit/graphviz.h"

#include <gtest/gtest.h>

#include <string>

#include "model/model.h"
#include "model/object.h"
#include "modelfiles/model_formats.h"
#include "toolkit/dot_export.h"
#include "toolkit/graphviz_leaks.h"

namespace zolm::toolkit {
namespace {

// A server renders many pictures in one process: each must come out whole and alike for the
// same text (a freed and remade Graphviz context once left its text layout reading freed
// memory, which the sanitizer build reports).
TEST(GraphvizTest, RendersRepeatedlyInOneProcess) {
  const std::string Dot =
      "digraph g { node [shape=box, fontname=\"Helvetica\"]; a [label=<<B>one</B><BR/>two>]; a -> "
      "b; }";
  const std::string First = RenderDot(Dot, "svg");
  ASSERT_NE(First.find("<svg"), std::string::npos);
  EXPECT_NE(First.find("one"), std::string::npos);
  const std::string Other = RenderDot("digraph h { node [fontname=\"Courier\"]; x -> y; }", "svg");
  EXPECT_NE(Other.find(">x<"), std::string::npos);
  EXPECT_EQ(RenderDot(Dot, "svg"), First);
  EXPECT_THROW(RenderDot("digraph {", "svg"), EZolmError);
  EXPECT_THROW(RenderDot(Dot, "nothing"), EZolmError);
  EXPECT_EQ(RenderDot(Dot, "svg"), First);
}

// A label Graphviz refuses makes it draw the node's id instead and only say so: the
// rendering fails instead. Empty names (an attribute's, a bad or good value's) give labels
// Graphviz takes, in every model form.
TEST(GraphvizTest, RefusedLabelsFailAndEmptyNamesGiveValidLabels) {
  EXPECT_THROW(RenderDot("digraph { a [label=<<B></B>>]; }", "svg"), EZolmError);
  const std::string Cases = std::string(ZOLM_TEST_DATA) + "/cases/dot-empty-name/";
  for (const char* File : {"model.json", "model2.json", "model.zlm", "model2.zlm"}) {
    SCOPED_TRACE(File);
    TZolmModel M;
    LoadModel(M, Cases + File, ModelFormatFromFileName(File));
    if (M.OptionCount() == 0) M.AddOption("o");
    for (int Option : {-1, 0}) {
      const std::string Dot = ModelToDot(M, Option);
      std::string Error;
      EXPECT_TRUE(ReadsAsDot(Dot, &Error)) << Error;
      const std::string Svg = RenderDot(Dot, "svg");
      // Node ids (n1, n2, ...) are titles, never drawn text.
      EXPECT_EQ(Svg.find(">n1</text>"), std::string::npos) << Svg;
      EXPECT_EQ(Svg.find(">n2</text>"), std::string::npos) << Svg;
    }
  }
}

}  // namespace
}  // namespace zolm::toolkit
