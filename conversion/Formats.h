// The source and target tables: list index, list entry text, CLI name, operation, file name.
// The window's lists, the Convert dispatch and the CLI's kind names all come from here. The
// window offers every kind with a list index, its original entries first; a kind without one
// (kCommandLineOnly) would be the command line's alone.
#pragma once

#include "core/Report.h"
#include "core/Stations.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class ProfileFile;
class SourceHead;

using Reader = Stations (*)(const QString& path, Report& report);
// Whether a file's first bytes are of a kind.
using Looks = bool (*)(const SourceHead& head);
// The same kind read from bytes that are no file (a server's answer); the list owns its texts.
using Parser = Stations (*)(QByteArrayView bytes, const QString& fileName, Report& report);
using Writer = void (*)(const Stations& stations, const QString& path, Report& report);
// The same writer given the file it updates, opened before the stations were known.
using Updater = void (*)(const Stations& stations, ProfileFile& file, Report& report);
// The same file's bytes handed to a sink (standard output); false when the sink failed.
using Serializer = bool (*)(const Stations& stations, const QString& fileName, Report& report,
                            const std::function<bool(QByteArrayView)>& sink);

constexpr int kCommandLineOnly = -1;

struct SourceFormat {
    int kind;        // the window's list index, or kCommandLineOnly
    QString entry;   // the window's list entry; for the others, a plain name for messages
    QString cliName; // tunerix --from NAME
    QString files;   // what such files are called, for --help
    Reader read;
    // Detection names this kind by these extensions (or whole file names, "bookmarks.xml") where
    // the content does not decide.
    QStringList extensions = {};
    // Detection asks this whether a file is of this kind; nullptr where the name alone tells
    // (mpc-be, whose file is kavelo's).
    Looks looks = nullptr;
    // The playlists a server may hand out in place of a stream.
    Parser parse = nullptr;
};

struct TargetFormat {
    int kind;
    QString entry;
    QString cliName;
    QString fileName;       // written in the target directory
    QStringList extensions; // tunerix --output FILE names this kind by these (or whole names)
    bool mpc;               // the MPC-BE flag while the writer runs
    Writer write;
    Serializer serialize;
    QString noun; // "a PLS playlist", for messages
    // The command line prints it on standard output unless --output or --output-dir is given.
    bool standardOutputByDefault = false;
    // Where the writer updates the file it finds (the favourites files) rather than replacing
    // it: the writer for that file opened ahead.
    Updater update = nullptr;
};

// Every kind, the window's first, in list order.
const QList<SourceFormat>& sourceFormats();
const QList<TargetFormat>& targetFormats();
// By the window's list index; nullptr for any index outside the window's list.
const SourceFormat* sourceFormat(int kind);
const TargetFormat* targetFormat(int kind);
// By CLI name in any letter case or window list index ("pls", "PLS", "1"); nullptr when none
// has it.
const SourceFormat* findSourceFormat(const QString& name);
const TargetFormat* findTargetFormat(const QString& name);
// The source kind a file name's extension names (letter case ignored); nullptr when none.
const SourceFormat* sourceFormatForFile(const QString& path);
// The target kind a file name's extension names (letter case ignored); nullptr when none.
const TargetFormat* targetFormatForFile(const QString& path);
