// The user's preferences on QSettings.
#include "app/Preferences.h"

namespace {
const QString kPageCacheMiB = QStringLiteral("reader/pageCacheMiB");
const QString kOpenWhereStopped = QStringLiteral("reader/openWhereStopped");
// The range that PageCacheMiB accepts; a stored value outside it reads back as the default.
constexpr int kSmallestCacheMiB = 64;
constexpr int kLargestCacheMiB = 16 * 1024;
} // namespace

// Native format in user scope, with the same organization and application name.
TPreferences::TPreferences()
    : FSettings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            QStringLiteral("kivaro"), QStringLiteral("kivaro"))) {}

TPreferences::TPreferences(const QString& fileName)
    : FSettings(std::make_unique<QSettings>(fileName, QSettings::NativeFormat)) {}

// A missing key or non-numeric text makes toInt fail, so ok stays false and fallback is returned;
// a stored 32 is below 64 and also gives fallback, while 4096 comes back as it is.
int TPreferences::BoundedInt(const QString& key, int fallback, int low, int high) const {
    bool ok = false;
    const int value = FSettings->value(key).toInt(&ok);
    return ok && value >= low && value <= high ? value : fallback;
}

int TPreferences::PageCacheMiB() const {
    return BoundedInt(kPageCacheMiB, Defaults::PageCacheMiB, kSmallestCacheMiB, kLargestCacheMiB);
}

void TPreferences::SetPageCacheMiB(int mebibytes) {
    // Written unchecked: an out-of-range value is stored, but PageCacheMiB reads it back as the
    // default.
    FSettings->setValue(kPageCacheMiB, mebibytes);
}

bool TPreferences::OpenWhereStopped() const {
    const QVariant stored = FSettings->value(kOpenWhereStopped);
    // Anything but a clear yes or no (a hand-edited file) keeps the default.
    const QString text = stored.toString().toLower();
    // Lower-casing lets "True" or "TRUE" count as well; a stored bool reads back as "true" or
    // "false".
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return Defaults::OpenWhereStopped;
}

void TPreferences::SetOpenWhereStopped(bool resume) {
    // Stored as a bool, which OpenWhereStopped reads back through its text form.
    FSettings->setValue(kOpenWhereStopped, resume);
}
