#pragma once
// Files and folders as the tests look at them.

#include <string>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace virelle::testing {

// The whole file. One that cannot be read gives a text naming it, which
// equals no other file's bytes, an empty file's included.
inline QByteArray read_file(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable " + path.toUtf8() + ">");
}

inline std::string read_file(const std::string& path)
{
    return read_file(QString::fromStdString(path)).toStdString();
}

// False when the file could not be written whole.
[[nodiscard]] inline bool write_file(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

[[nodiscard]] inline bool write_file(const std::string& path, const QByteArray& bytes)
{
    return write_file(QString::fromStdString(path), bytes);
}

// The names of a folder's files, hidden ones and those of no ordinary kind
// (a pipe, a broken link) included, by name: what a run left behind.
inline QStringList files_in(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// Every entry of a folder, folders included, by name as bytes compare.
inline QStringList entries_in(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace virelle::testing
