// The numbered favourites file shared by Kavelo 0.4 (favorites.cfg) and MPC-BE
// (favorites.mpc_lst): a profile file with a comment entry in section "Comment" and one section
// per station, "001", "002", ..., "999", "1000", ..., holding "Path", "Title" and "AudioNum=1".
//
// The reader takes sections "001" to "999" and stops at the first empty "Path". The writer
// updates the file in place: stations without an address are left out (an empty "Path" would end
// the list for every reader), numbered sections above the last station written are removed, and
// everything else in the file stays.
#pragma once

#include "core/Report.h"
#include "core/Stations.h"
#include "platform/SourceHead.h"

#include <QStringList>

#include <functional>

class ProfileFile;
class ProfileText;

extern const QString kFavoritesCommentSection;
// The comment block, its last line with "=" after it.
extern const QStringList kFavoritesComment;
constexpr int kFavoritesReaderLimit = 999;

// "%.3d": at least three digits, zero-padded, never cut.
QString favoritesSectionName(qsizetype number);

// The station list a profile holds, and the stations put into one: what ReadFavoritesList and
// WriteFavoritesList do between opening and committing the file.
Stations favoritesFromProfile(const ProfileText& text, const QString& fileName, Report& report);
// A fresh favourites file's bytes, for a sink rather than a file (standard output).
bool writeFavorites(const Stations& stations, const QString& fileName, Report& report,
                    const std::function<bool(QByteArrayView)>& sink);
void favoritesIntoProfile(ProfileFile& file, const Stations& stations, const QString& fileName,
                          Report& report);

// Whether a file is a favourites file: numbered profile sections.
bool looksLikeFavorites(const SourceHead& head);
Stations ReadFavoritesList(const QString& path, Report& report);
// Throws ConversionError("In <path> kann nicht geschrieben werden"); the file then stays as it was.
void WriteFavoritesList(const Stations& stations, const QString& path, Report& report);
// The same for the file opened already (ProfileFile::openForUpdate).
void updateFavoritesList(const Stations& stations, ProfileFile& file, Report& report);
