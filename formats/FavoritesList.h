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

#include <QByteArrayView>

#include <functional>
#include <memory>
#include <optional>

class ProfileFile;

extern const QString kFavoritesCommentSection;
extern const QString kFavoritesCommentKey;
constexpr int kFavoritesReaderLimit = 999;

// "%.3d": at least three digits, zero-padded, never cut.
QString favoritesSectionName(qsizetype number);

Stations readFavorites(const ProfileFile& file, const QString& fileName, Report& report);
// readFavorites from one scan of the file's bytes, without the profile layer, for a file of the
// plain shape writers give it; nothing for any other file, which readFavorites then reads. With
// owner, the list refers to the bytes.
std::optional<Stations> scanFavorites(QByteArrayView bytes, std::shared_ptr<const void> owner,
                                      const QString& fileName, Report& report);
void writeFavorites(ProfileFile& file, const Stations& stations, const QString& fileName,
                    Report& report);

// What writeFavorites gives a file that does not exist yet, written straight from the list
// without the profile model, for a list the profile layer would write as Windows-1252 and
// unchanged (freshFavoritesStream tells); anything else takes writeFavorites.
bool freshFavoritesStream(const Stations& stations);
bool streamFreshFavorites(const Stations& stations, const QString& fileName, Report& report,
                          const std::function<bool(QByteArrayView)>& sink);

Stations ReadFavoritesList(const QString& path, Report& report);
// Throws ConversionError("In <path> kann nicht geschrieben werden"); the file then stays as it was.
void WriteFavoritesList(const Stations& stations, const QString& path, Report& report);
