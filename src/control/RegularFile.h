#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The most the program reads of a settings file (its INI file, the Kormid stores): far more than any
// real one holds, little enough that a stray file costs no noticeable time or memory.
inline constexpr qint64 SettingsFileLimit = 1024 * 1024;

// What became of reading a file the program did not write.
struct FileBytes
{
    enum class Status
    {
        Read,
        Missing,    // absent, a folder, or not readable: read as empty, as always
        NotRegular, // a FIFO, device or socket: opening or reading it could block or never end
        TooLarge,
    };
    Status status = Status::Missing;
    QByteArray bytes;
};

// A settings file that was left unread although something stood at its path; the start-up log names it.
struct SkippedFile
{
    QString path;
    FileBytes::Status reason = FileBytes::Status::NotRegular;
};

// Reads path when it is, or links to, a regular file of at most maxSize bytes; else no bytes.
FileBytes readRegularFile(const QString& path, qint64 maxSize);
// The same checks without reading, for a file another reader opens afterwards.
FileBytes::Status checkRegularFile(const QString& path, qint64 maxSize);
