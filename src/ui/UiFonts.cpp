#include "UiFonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QRawFont>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

struct Families
{
    QString tahoma;
    QString msSansSerif;
};

// DejaVu Sans carries every Czech letter; the generic sans serif is the last resort.
QString standIn()
{
    const QString dejaVu = QStringLiteral("DejaVu Sans");
    if (QFontDatabase::families().contains(dejaVu))
        return dejaVu;
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

// The first of the system's own families that is installed, else the stand-in.
QString systemFamily(const QStringList& names)
{
    const QStringList installed = QFontDatabase::families();
    for (const QString& name : names) {
        if (installed.contains(name, Qt::CaseInsensitive))
            return name;
    }
    return standIn();
}

// systemNames: the face as the system itself may have it; files: the clones this platform registers.
QString faceFamily(const QStringList& systemNames, const QStringList& files)
{
    const QString fontFolder = uiFontFolder();
    if (fontFolder.isEmpty())
        return systemFamily(systemNames);
    QString family;
    for (const QString& file : files) {
        if (!QFile::exists(fontFolder + file))
            continue;
        const int id = QFontDatabase::addApplicationFont(fontFolder + file);
        const QStringList names = QFontDatabase::applicationFontFamilies(id);
        if (family.isEmpty() && !names.isEmpty())
            family = names.first();
    }
    return family.isEmpty() ? standIn() : family;
}

const Families& families()
{
    // Windows draws MS Sans Serif, a bitmap face, through its TrueType successor where it must.
    static const Families registered{
        faceFamily({QStringLiteral("Tahoma")},
                   {QStringLiteral("tahoma.ttf"), QStringLiteral("tahomabd.ttf")}),
        faceFamily({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif")},
                   {QStringLiteral("ms_sans_serif.ttf")}),
    };
    return registered;
}

} // namespace

void setupUiFonts()
{
    families();
}

QString uiFontFamily(UiFace face)
{
    return face == UiFace::Tahoma ? families().tahoma : families().msSansSerif;
}

QFont uiFont(UiFace face, int pixelSize, bool bold)
{
    QFont font(uiFontFamily(face));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    // Without this a missing glyph could come from any font; the stand-in has them all.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

int uiLineHeight(const QFont& font)
{
    const int fromQt = QFontMetrics(font).height();
    const QRawFont raw = QRawFont::fromFont(font);
    const QByteArray os2 = raw.fontTable("OS/2");
    const QByteArray head = raw.fontTable("head");
    if (os2.size() < 78 || head.size() < 20)
        return fromQt;
    auto unsigned16 = [](const QByteArray& table, int at) {
        return int(quint8(table[at])) << 8 | int(quint8(table[at + 1]));
    };
    const int unitsPerEm = unsigned16(head, 18);
    if (unitsPerEm == 0)
        return fromQt;
    const int winAscent = unsigned16(os2, 74);
    const int winDescent = unsigned16(os2, 76);
    const double pixels = raw.pixelSize() * (winAscent + winDescent) / unitsPerEm;
    return std::max(fromQt, int(std::lround(pixels)));
}
