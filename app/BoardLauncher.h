#pragma once

#include <QString>

// The front end's way to the window program. `tallywick` itself links QtCore only, so a
// command costs no more than the socket; only a start that needs a window becomes the
// board program, in the same process, so its pid, signals and exit code stay the user's.
namespace BoardLauncher {

// The board program that belongs to the front end at frontPath: beside it (a build tree,
// a portable copy) or where the install puts it (libexec/tallywick/ seen from bin/).
// Empty when there is none.
QString boardProgram(const QString& frontPath);

// Replaces this process with the board program, passing on the arguments as given, with
// the data directory the front end resolved (a board in libexec/ would resolve another).
// Returns only when that failed, with the reason.
QString exec(char* argv[], const QString& frontPath, const QString& dataDirOption);

} // namespace BoardLauncher
