// The directory of the running program's file, where the window writes its targets.
#pragma once

#include <QString>

// With its trailing "/"; needs a QCoreApplication.
QString programDirectory();
