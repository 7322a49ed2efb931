#include "RegularFile.h"

#include <QFile>
#include <QFileInfo>

FileBytes::Status checkRegularFile(const QString& path, qint64 maxSize)
{
    // QFileInfo follows links and tells a regular file from a FIFO or device without opening it.
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return FileBytes::Status::Missing;
    if (!info.isFile())
        return FileBytes::Status::NotRegular;
    if (info.size() > maxSize)
        return FileBytes::Status::TooLarge;
    return FileBytes::Status::Read;
}

FileBytes readRegularFile(const QString& path, qint64 maxSize)
{
    FileBytes result;
    result.status = checkRegularFile(path, maxSize);
    if (result.status != FileBytes::Status::Read)
        return result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.status = FileBytes::Status::Missing;
        return result;
    }
    // One byte past the bound tells a file that grew after the check from one that fits.
    QByteArray bytes = file.read(maxSize + 1);
    if (bytes.size() > maxSize) {
        result.status = FileBytes::Status::TooLarge;
        return result;
    }
    result.bytes = std::move(bytes);
    return result;
}
