#include "HttpResponseReader.h"

#include <algorithm>

namespace {

constexpr qsizetype MaxChunkLine = 4096; // a chunk's size with its extensions
constexpr QByteArrayView Version = "HTTP/";

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "HTTP/1.x SP 3DIGIT [SP reason]"; 0 when the line is none.
int statusOf(const QByteArray& line)
{
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || !isDigit(line[7]) || line[8] != ' ')
        return 0;
    if (!isDigit(line[9]) || !isDigit(line[10]) || !isDigit(line[11]))
        return 0;
    if (line.size() > 12 && line[12] != ' ')
        return 0;
    const int status = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
    return status >= 100 && status <= 599 ? status : 0;
}

// RFC 9110's tchar.
bool isTokenCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) ||
           QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), isTokenCharacter);
}

// Visible characters, blanks and HTAB (RFC 9110 5.5): a CR or NUL in a value means a head that another
// reader on the way may split into other lines than we do.
bool isFieldValue(QByteArrayView text)
{
    return std::none_of(text.cbegin(), text.cend(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7F;
    });
}

// A Content-Length value: digits only, or a list of equal ones; -1 when it is none.
qint64 lengthOf(const QByteArray& value)
{
    qint64 length = -1;
    for (const QByteArray& item : value.split(',')) {
        const QByteArray digits = item.trimmed();
        if (digits.isEmpty() || digits.size() > 18 || !std::all_of(digits.cbegin(), digits.cend(), isDigit))
            return -1;
        const qint64 one = digits.toLongLong();
        if (length >= 0 && one != length)
            return -1;
        length = one;
    }
    return length;
}

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A chunk's size line: hex digits, then perhaps blanks and extensions; -1 when it is none.
qint64 chunkSizeOf(const QByteArray& line)
{
    qsizetype digits = 0;
    qint64 size = 0;
    for (; digits < line.size() && hexValue(line[digits]) >= 0; ++digits) {
        if (digits == 15)
            return -1;
        size = size * 16 + hexValue(line[digits]);
    }
    if (digits == 0)
        return -1;
    const QByteArray rest = line.mid(digits).trimmed();
    return rest.isEmpty() || rest.startsWith(';') ? size : -1;
}

} // namespace

HttpResponseReader::HttpResponseReader(qint64 maxBody) : m_maxBody(maxBody) {}

void HttpResponseReader::read(QByteArrayView bytes)
{
    if (m_state == State::Complete || m_state == State::Failed)
        return;
    // A body that is not in chunks goes to its place at once, not through the line buffer.
    if (m_state == State::Body && m_framing != Framing::Chunked)
        return readPlainBody(bytes);
    m_pending.append(bytes);
    if (m_state == State::Head)
        readHeadLines();
    if (m_state != State::Body)
        return;
    if (m_framing == Framing::Chunked)
        return readChunks();
    const QByteArray rest = std::exchange(m_pending, {});
    readPlainBody(rest);
}

void HttpResponseReader::end(End how)
{
    if (m_state == State::Body && m_framing == Framing::UntilClose && how == End::Orderly)
        m_state = State::Complete;
    else if (m_state == State::Head || m_state == State::Body)
        fail(Failure::Cut);
}

QByteArray HttpResponseReader::header(QByteArrayView name) const
{
    for (const auto& [key, value] : m_headers)
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool HttpResponseReader::hasHeader(QByteArrayView name) const
{
    return std::any_of(m_headers.cbegin(), m_headers.cend(), [name](const auto& header) {
        return QByteArrayView(header.first).compare(name, Qt::CaseInsensitive) == 0;
    });
}

QList<QByteArray> HttpResponseReader::headerList(QByteArrayView name) const
{
    QList<QByteArray> items;
    for (const auto& [key, value] : m_headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray& item : value.split(','))
            if (const QByteArray trimmed = item.trimmed(); !trimmed.isEmpty())
                items.append(trimmed);
    }
    return items;
}

void HttpResponseReader::fail(Failure failure)
{
    m_state = State::Failed;
    m_failure = failure;
    m_pending.clear();
}

// Takes the next line, without its CR LF or bare LF; false while it has not ended. A line that would
// pass the bound fails the answer as soon as the bound passes.
bool HttpResponseReader::takeLine(QByteArray& line)
{
    const bool inHead = m_state == State::Head || m_chunkPart == ChunkPart::Trailer;
    const qsizetype room = inHead ? MaxHeadSize - m_headBytes : MaxChunkLine;
    const qsizetype end = m_pending.indexOf('\n');
    if (end < 0 || end >= room) {
        if (end >= room || m_pending.size() >= room)
            fail(inHead ? Failure::HeadTooLarge : Failure::Malformed);
        return false;
    }
    line = m_pending.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    m_pending.remove(0, end + 1);
    if (inHead)
        m_headBytes += end + 1;
    return true;
}

void HttpResponseReader::readHeadLines()
{
    QByteArray line;
    while (m_state == State::Head) {
        if (!m_statusRead) {
            // Blank lines before a status line are allowed; anything else must start as one.
            const qsizetype blanks = std::find_if(m_pending.cbegin(), m_pending.cend(),
                                                  [](char c) { return c != '\r' && c != '\n'; }) -
                                     m_pending.cbegin();
            const QByteArrayView start = QByteArrayView(m_pending).sliced(blanks);
            if (!start.startsWith(Version.first(std::min(start.size(), Version.size()))))
                return fail(Failure::Malformed);
        }
        if (!takeLine(line))
            return;
        if (!m_statusRead) {
            if (line.isEmpty())
                continue;
            m_headStatus = statusOf(line);
            if (m_headStatus == 0)
                return fail(Failure::Malformed);
            m_headHttp10 = line[7] == '0';
            m_statusRead = true;
        } else if (line.isEmpty()) {
            if (!headEnded())
                return;
        } else if (line.startsWith(' ') || line.startsWith('\t')) {
            // A folded line continues the header before it.
            if (m_headers.isEmpty() || !isFieldValue(line))
                return fail(Failure::Malformed);
            m_headers.last().second += ' ' + line.trimmed();
        } else {
            const qsizetype colon = line.indexOf(':');
            const QByteArrayView name = QByteArrayView(line).first(std::max<qsizetype>(colon, 0));
            const QByteArrayView value = QByteArrayView(line).sliced(colon + 1);
            if (!isToken(name) || !isFieldValue(value))
                return fail(Failure::Malformed);
            m_headers.append({name.toByteArray(), value.trimmed().toByteArray()});
        }
    }
}

// False when the answer cannot go on.
bool HttpResponseReader::headEnded()
{
    if (m_headStatus == 101) {
        fail(Failure::Malformed); // a switch of protocols that nobody asked for
        return false;
    }
    if (m_headStatus < 200) {
        // An interim answer: the final one follows on the same connection.
        ++m_interim;
        m_statusRead = false;
        m_headers.clear();
        return true;
    }
    m_status = m_headStatus;
    m_state = State::Body;
    startBody();
    return m_state != State::Failed;
}

void HttpResponseReader::startBody()
{
    // HTTP/1.0 has no transfer codings: whatever frames such an answer cannot be trusted (RFC 9112 6.1).
    if (m_headHttp10 && hasHeader("Transfer-Encoding"))
        return fail(Failure::Malformed);
    if (m_status == 204 || m_status == 304) {
        m_state = State::Complete;
        return;
    }
    QList<QByteArray> lengths;
    for (const auto& [name, value] : m_headers)
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            lengths.append(value);
    const QList<QByteArray> codings = headerList("Transfer-Encoding");
    if (!codings.isEmpty()) {
        // Chunks frame the body whatever a length says; no other coding is read.
        if (codings.size() != 1 || codings.first().compare("chunked", Qt::CaseInsensitive) != 0)
            return fail(Failure::Malformed);
        m_framing = Framing::Chunked;
        return;
    }
    if (lengths.isEmpty()) {
        m_framing = Framing::UntilClose;
        return;
    }
    qint64 length = lengthOf(lengths.first());
    for (const QByteArray& other : lengths)
        if (lengthOf(other) != length)
            length = -1;
    if (length < 0)
        return fail(Failure::Malformed);
    if (length > m_maxBody)
        return fail(Failure::BodyTooLarge);
    m_framing = Framing::Length;
    m_remaining = length;
    m_body.reserve(length);
    if (length == 0)
        m_state = State::Complete;
}

void HttpResponseReader::readPlainBody(QByteArrayView bytes)
{
    if (m_framing == Framing::UntilClose)
        return append(bytes);
    const qsizetype taken = qsizetype(std::min<qint64>(m_remaining, bytes.size()));
    append(bytes.first(taken));
    m_remaining -= taken;
    if (m_state == State::Body && m_remaining == 0)
        m_state = State::Complete;
}

void HttpResponseReader::readChunks()
{
    QByteArray line;
    while (m_state == State::Body) {
        switch (m_chunkPart) {
        case ChunkPart::Size: {
            if (!takeLine(line))
                return;
            const qint64 size = chunkSizeOf(line);
            if (size < 0)
                return fail(Failure::Malformed);
            if (size > m_maxBody - m_body.size())
                return fail(Failure::BodyTooLarge);
            m_remaining = size;
            m_chunkPart = size == 0 ? ChunkPart::Trailer : ChunkPart::Data;
            break;
        }
        case ChunkPart::Data: {
            if (m_pending.isEmpty())
                return;
            const qsizetype taken = qsizetype(std::min<qint64>(m_remaining, m_pending.size()));
            append(QByteArrayView(m_pending).first(taken));
            m_pending.remove(0, taken);
            m_remaining -= taken;
            if (m_remaining == 0)
                m_chunkPart = ChunkPart::DataEnd;
            break;
        }
        case ChunkPart::DataEnd:
            if (!takeLine(line))
                return;
            if (!line.isEmpty())
                return fail(Failure::Malformed);
            m_chunkPart = ChunkPart::Size;
            break;
        case ChunkPart::Trailer:
            // Trailer fields are not used; an empty line ends the answer.
            if (!takeLine(line))
                return;
            if (line.isEmpty()) {
                m_state = State::Complete;
                m_pending.clear();
            }
            break;
        }
    }
}

void HttpResponseReader::append(QByteArrayView bytes)
{
    if (m_body.size() + bytes.size() > m_maxBody)
        return fail(Failure::BodyTooLarge);
    m_body.append(bytes);
}
