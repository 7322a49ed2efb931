#include "ActivityLog.h"

#include "Presentation.h"

namespace {

bool isZoneLetter(QChar c)
{
    return c == u't';
}

// The locale's long time format without its time-zone field ("H:mm:ss t" becomes "H:mm:ss"). The
// field goes together with the blanks before it (or after it, when it leads) and with brackets that
// enclose only it ("(t)"). Quoted literals stay as they are.
QString formatWithoutZone(const QString& format)
{
    QString result;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        if (c == u'\'') {
            const qsizetype close = format.indexOf(u'\'', i + 1);
            const qsizetype end = close < 0 ? format.size() : close + 1;
            result += QStringView(format).mid(i, end - i);
            i = end;
            continue;
        }
        if (!isZoneLetter(c)) {
            result += c;
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < format.size() && isZoneLetter(format[end]))
            ++end;
        if (!result.isEmpty() && result.back() == u'(' && end < format.size() && format[end] == u')') {
            result.chop(1);
            ++end;
        }
        if (!result.isEmpty() && result.back().isSpace()) {
            while (!result.isEmpty() && result.back().isSpace())
                result.chop(1);
        } else {
            while (end < format.size() && format[end].isSpace())
                ++end;
        }
        i = end;
    }
    return result.trimmed();
}

} // namespace

QString logTimeText(const QTime& time, const QLocale& locale)
{
    return locale.toString(time, formatWithoutZone(locale.timeFormat(QLocale::LongFormat)));
}

ActivityLog::ActivityLog(Presentation& presentation, Clock clock, QLocale locale)
    : m_presentation(presentation), m_clock(std::move(clock)), m_locale(std::move(locale))
{}

void ActivityLog::append(const QString& lineText)
{
    // Laying out one unbreakable line costs the window time that grows with the square of its length;
    // no line the program writes comes near the bound, one from outside data may.
    const QString text =
        lineText.size() > MaxLineLength ? lineText.left(MaxLineLength) + QChar(0x2026) : lineText;
    m_presentation.appendLogLine(logTimeText(m_clock().time(), m_locale) + text);
}
