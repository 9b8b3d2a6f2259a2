// The user's preferences: what a stored value gives, and that a change outlives the object.
#include "app/Preferences.h"

#include <QtTest>

class TestPreferences : public QObject {
    Q_OBJECT
private slots:
    // QSettings reads the config folder once per process: one folder for the whole suite, and
    // every test starts without a file.
    void initTestCase() {
        QVERIFY(config.isValid());
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    }
    void init() { QFile::remove(TPreferences().FileName()); }

    // A value that cannot be used gives the default, never a cache too small or too large.
    void storedCacheBudget_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("read");
        QTest::newRow("never set") << QVariant() << Defaults::PageCacheMiB;
        QTest::newRow("a usable size") << QVariant(512) << 512;
        QTest::newRow("the smallest") << QVariant(64) << 64;
        QTest::newRow("below the smallest") << QVariant(63) << Defaults::PageCacheMiB;
        QTest::newRow("above the largest") << QVariant(16 * 1024 + 1) << Defaults::PageCacheMiB;
        QTest::newRow("not a number") << QVariant(QStringLiteral("lots")) << Defaults::PageCacheMiB;
    }
    void storedCacheBudget() {
        QFETCH(QVariant, stored);
        QFETCH(int, read);
        {
            TPreferences written;
            if (stored.isValid())
                QSettings(written.FileName(), QSettings::NativeFormat)
                    .setValue(QStringLiteral("reader/pageCacheMiB"), stored);
        }
        const TPreferences preferences;
        QCOMPARE(preferences.PageCacheMiB(), read);
        QCOMPARE(preferences.PageCacheBytes(), qint64(read) << 20);
    }

    void changeIsKeptInTheUsersConfigFolder() {
        {
            TPreferences preferences;
            preferences.SetPageCacheMiB(1024);
        }
        const TPreferences again;
        QCOMPARE(again.PageCacheMiB(), 1024);
        QCOMPARE(again.FileName(), config.path() + QStringLiteral("/kivaro/kivaro.conf"));
        QVERIFY(QFile::exists(again.FileName()));
    }

private:
    QTemporaryDir config;
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
