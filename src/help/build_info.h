#pragma once

#include <QString>

// The version of the project, set in one place (the top CMakeLists.txt).
QString SnipviewVersion();

// The git commit the programs were built from ("" when built outside a
// checkout).
QString SnipviewCommit();

// The line --version prints: "PROGRAM VERSION", with " (commit C)" when the
// commit is known.
QString VersionLine(const QString& program);
