// Read by LeakSanitizer only (sanitizer builds): the Graphviz libraries and the font and drawing
// libraries they load keep caches for the life of the process on purpose. Every program that
// renders through Graphviz includes this header from exactly one of its source files (it defines
// the function the sanitizer looks up, so a second inclusion in one program does not link).
#pragma once

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libgvc.so\nleak:libcgraph.so\nleak:libgvplugin\nleak:libcdt.so\n"
         "leak:libfontconfig.so\nleak:libpango\nleak:libcairo.so\nleak:libglib\n";
}
