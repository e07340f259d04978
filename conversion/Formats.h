// The source and target tables: list index, list entry text, CLI name, operation, file name.
// The window's lists, the Convert dispatch and the CLI's kind names all come from here.
#pragma once

#include "core/Report.h"
#include "core/Stations.h"

#include <QList>
#include <QString>

using Reader = Stations (*)(const QString& path, Report& report);
using Writer = void (*)(const Stations& stations, const QString& path, Report& report);

struct SourceFormat {
    int kind;
    QString entry;   // the window's list entry
    QString cliName; // tunerix --from NAME
    Reader read;     // nullptr: no reader yet
};

struct TargetFormat {
    int kind;
    QString entry;
    QString cliName;
    QString fileName; // written in the target directory
    bool mpc;         // the MPC-BE flag while the writer runs
    Writer write;
};

const QList<SourceFormat>& sourceFormats();
const QList<TargetFormat>& targetFormats();
// nullptr for any index outside the table.
const SourceFormat* sourceFormat(int kind);
const TargetFormat* targetFormat(int kind);
