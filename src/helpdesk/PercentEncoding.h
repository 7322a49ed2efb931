#pragma once

#include <QByteArray>

// Percent-encoding of single-byte texts: ASCII letters, digits and "-._~" stay, every other byte is %XX
// (upper-case hex). Forms write a space as "+"; URLs write it as %20.
namespace PercentEncoding {

enum class Space
{
    Plus,
    Percent
};

QByteArray encode(const QByteArray& bytes, Space space);

} // namespace PercentEncoding
