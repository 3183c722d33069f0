#pragma once

#include <optional>

namespace Marrowick {

// The program's modes without windows, chosen by the first command line argument:
// - "--convert-jet OLD NEW" converts the Jet stores database OLD into a new stores database NEW;
// - "--copy-database SOURCE TARGET" copies a stores database (a file or a server location) into a new file
//   or an empty database on a server (see transfer/DatabaseCopy.h);
// - the Jet worker (see jet/JetWorker.h), which the program starts to read Jet files.
// Returns the exit code when the arguments chose one of them, nothing when the program should start
// its windows.
std::optional<int> runCommandLineMode(int argc, char* argv[]);

} // namespace Marrowick
