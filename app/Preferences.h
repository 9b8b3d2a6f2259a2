// The user's preferences: typed values kept with QSettings in the user's config folder
// ($XDG_CONFIG_HOME/kivaro/kivaro.conf), each with its default in one place.
#pragma once

#include "store/PageCache.h"

#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>

// What a preference is when it was never set, or when the stored value is unusable.
namespace Defaults {
inline constexpr int PageCacheMiB = int(TPageCache::DefaultBudget >> 20);
// Return and a double click open a title at its first screen.
inline constexpr bool OpenWhereStopped = false;
} // namespace Defaults

// What is not a preference stays out of here: the password lives in the database, and the
// stay-on-top choice and the page-turn interval start from their designed values at every start.
class TPreferences {
public:
    // The user's file; a test or a second library may name another one.
    TPreferences();
    explicit TPreferences(const QString& fileName);

    // The decoded-page budget of the reader, 64 MiB to 16 GiB.
    int PageCacheMiB() const;
    void SetPageCacheMiB(int mebibytes);
    qint64 PageCacheBytes() const { return qint64(PageCacheMiB()) << 20; }

    // "Open titles where I stopped": opening a title resumes at its remembered screen.
    bool OpenWhereStopped() const;
    void SetOpenWhereStopped(bool resume);

    // Writes pending changes to the file.
    void Sync() { FSettings->sync(); }
    QString FileName() const { return FSettings->fileName(); }

private:
    // The stored integer within [low, high], or the default.
    int BoundedInt(const QString& key, int fallback, int low, int high) const;

    std::unique_ptr<QSettings> FSettings;
};
