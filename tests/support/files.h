#pragma once

// Reading and writing whole files, and the checked-in fixtures of tests/data.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtGlobal>

inline QByteArray file_bytes(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A test that cannot write its own fixture has nothing left to check.
inline QString write_file(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// What a folder holds, hidden files included, so that a stray temporary file shows.
inline QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// A file of tests/data; found through the build, not the working directory,
// so that a test runs from anywhere.
inline QString test_data(const QString& name)
{
    return QStringLiteral(DORAN_TEST_DATA_DIR "/") + name;
}

// A writable copy of a file of tests/data: opening a diary may upgrade it,
// and the checked-in file must stay as an older version wrote it.
inline QString copy_test_data(const QString& name, const QString& to)
{
    QFile::remove(to);
    if (!QFile::copy(test_data(name), to))
        qFatal("cannot copy %s to %s", qPrintable(name), qPrintable(to));
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    return to;
}
