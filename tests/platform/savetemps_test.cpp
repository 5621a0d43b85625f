#include "platform/savetemps.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zenrun;

// Only the file's own save temporaries (its name, a dot and six letters or digits) that are
// over a minute old go; everything else beside it stays.
TEST(SaveTemps, OnlyOldTemporariesOfThatFileGo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-3600);
    struct Case {
        const char* name;
        bool old;
        bool removed;
    };
    const Case cases[] = {
        {"hive.ini", true, false},          {"hive.ini.ab12CD", true, true},
        {"hive.ini.Zz9yY8", true, true},    {"hive.ini.ab12CE", false, false},
        {"hive.ini.ab12C", true, false},    {"hive.ini.ab12CDE", true, false},
        {"hive.ini.ab-2CD", true, false},   {"Hive.ini.ab12CD", true, false},
        {"other.ini.ab12CD", true, false},  {".hive.ini.ab12CD", true, false},
    };
    for (const Case& c : cases) {
        QFile f(dir.filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        if (c.old) {
            ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
        }
    }
    removeStaleSaveTemps(dir.filePath(QStringLiteral("hive.ini")));
    for (const Case& c : cases)
        EXPECT_EQ(QFile::exists(dir.filePath(QString::fromLatin1(c.name))), !c.removed) << c.name;
}
