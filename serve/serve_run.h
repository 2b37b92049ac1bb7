// Running the editor server in the foreground until the user stops it.
#pragma once

#include <ostream>
#include <string>

#include "serve/editor_server.h"

namespace zolm {

// Loads the session, binds the server, prints the address to open (token included) on Out and
// serves until SIGINT or SIGTERM. With AOpen the address is also handed to the desktop's
// browser opener (xdg-open). Unsaved changes at the end are reported on Err. Raises the
// loaders' errors and EZolmError when the port cannot be bound.
void RunEditor(const std::string& ModelFile, const std::string& DataFile,
               const TServeOptions& AOptions, bool AOpen, std::ostream& Out, std::ostream& Err);

}  // namespace zolm
