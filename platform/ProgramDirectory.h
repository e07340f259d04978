// The directory of the running program's file, and where the window writes its targets.
#pragma once

#include <QString>

// With its trailing "/"; needs a QCoreApplication.
QString programDirectory();

// Where the build installs the program (cmake --install, the package): a copy there is no
// portable one, and its directory belongs to the system.
QString installedProgramDirectory();

// The user's documents folder, where the window writes when neither the program's nor the
// source's folder may be written.
QString documentsDirectory();

// The uninstaller the Windows setup program puts beside the programs it installs: a copy beside
// it is an installed one, whatever the folder (a user's own Programs folder may be written in).
inline constexpr char16_t kUninstallerName[] = u"Uninstall.exe";

// Where the window writes its targets: the program directory, when the user may write there and
// it is neither the directory the program is installed into nor one with the uninstaller (a
// portable copy, as the favourites files expect); otherwise the folder of the source file, or when
// that may not be written either, the documents folder, made when it does not exist yet. With its
// trailing "/".
QString targetDirectoryFor(const QString& programDirectory, const QString& sourcePath,
                           const QString& installedDirectory = installedProgramDirectory(),
                           const QString& documents = documentsDirectory());
