#pragma once
#include <QString>

namespace pelvane {

// "The program folder": where auxiliary files that belong beside the program live
// (machine table, history, temporary files, default control file, help).
// It is the executable's own folder when that is writable (build tree, portable
// copy), otherwise the per-user data folder. PELVANE_DATA_DIR overrides both, so
// tests and several installations can keep their files apart.
// The path ends with "/".
QString programFolder();

// The folder the executable lies in, with a trailing "/".
QString executableFolder();

// Where the other programs of the tool set lie: beside this one, or in
// PELVANE_BIN_DIR when set (tests, a build tree run from elsewhere). Trailing "/".
QString siblingProgramFolder();

// Folder of the shipped defaults (installed under share/pelvane/).
QString sharedDataFolder();

// A folder path with "/" appended unless it already ends in one ("" gives "/").
QString AddSlash(const QString &path);

// Copies a shipped default into the program folder unless a file of that name is
// already there; returns the path in the program folder (empty when neither exists).
QString ensureDefaultFile(const QString &name);

} // namespace pelvane
