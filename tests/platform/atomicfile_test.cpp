#include "platform/atomicfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zenrun;

// Only the file's own save temporaries (its name, a dot and six letters or digits) that are
// over a minute old go; everything else beside it stays.
TEST(AtomicFile, OnlyOldTemporariesOfThatFileGo) {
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

namespace {
QStringList entries(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot |
                                      QDir::System);
}
QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}
}  // namespace

// The new content in place with the mode asked for, whatever the umask and whatever was
// there; a symbolic link is replaced, and the file it named is left alone.
TEST(AtomicFile, ReplacesWithTheModeAskedForAndLeavesNoTemporary) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("peers"));
    EXPECT_EQ(writeFileAtomically(path, "one\n"), QString());
    EXPECT_EQ(contentOf(path), "one\n");
    EXPECT_EQ(QFile::permissions(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(writeFileAtomically(path, "two\n", 0644), QString());
    EXPECT_EQ(contentOf(path), "two\n");
    EXPECT_TRUE(QFile::permissions(path).testFlag(QFileDevice::ReadOther));

    const QString elsewhere = dir.filePath(QStringLiteral("theirs"));
    const QString link = dir.filePath(QStringLiteral("resolv.conf"));
    ASSERT_EQ(writeFileAtomically(elsewhere, "kept\n"), QString());
    ASSERT_TRUE(QFile::link(elsewhere, link));
    EXPECT_EQ(writeFileAtomically(link, "ours\n", 0644), QString());
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contentOf(link), "ours\n");
    EXPECT_EQ(contentOf(elsewhere), "kept\n");
    EXPECT_EQ(entries(dir), (QStringList{"peers", "resolv.conf", "theirs"}));
}

// A write that cannot be done says why, changes nothing and leaves nothing beside.
TEST(AtomicFile, AFailureChangesNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_NE(writeFileAtomically(dir.filePath(QStringLiteral("missing/file")), "x"), QString());
    // A folder where the file should be: the rename over it fails.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken")));
    const QString why = writeFileAtomically(dir.filePath(QStringLiteral("taken")), "x");
    EXPECT_TRUE(why.startsWith(QStringLiteral("cannot write "))) << why.toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("taken"))).isDir());
    EXPECT_EQ(entries(dir), QStringList{"taken"});
}

// An addition goes to the end of the file as it is, mode kept; a missing file is not created
// and a symbolic link is not followed: the file it names is left alone.
TEST(AtomicFile, AppendsToTheFileItselfOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("record"));
    ASSERT_EQ(writeFileAtomically(path, "one\n"), QString());
    EXPECT_TRUE(appendToFile(path, "two\nthree\n"));
    EXPECT_EQ(contentOf(path), "one\ntwo\nthree\n");
    EXPECT_FALSE(QFile::permissions(path).testFlag(QFileDevice::ReadOther));

    EXPECT_FALSE(appendToFile(dir.filePath(QStringLiteral("missing")), "x\n"));
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(path, link));
    EXPECT_FALSE(appendToFile(link, "four\n"));
    EXPECT_EQ(contentOf(path), "one\ntwo\nthree\n");
    EXPECT_EQ(entries(dir), (QStringList{"link", "record"}));
}
