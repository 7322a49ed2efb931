// The reading of a helpdesk server's answer: the first byte gives the size of the pieces the rest arrives
// in (1 to 256), the rest is what the connection carries; a second byte's low bit says whether the
// connection ends after it, its next bit whether that end is abrupt (a reset, a TLS session without
// close_notify). However the bytes are cut up, they read the same, and the bounds and HTTP's rules hold.
#include "FuzzCheck.h"
#include "http/HttpResponseReader.h"

#include <QByteArrayList>

#include <algorithm>

namespace {

constexpr qint64 MaxBody = 4096;
using End = HttpResponseReader::End;

HttpResponseReader read(const QByteArray& bytes, qsizetype piece, bool closed, End how)
{
    HttpResponseReader reader(MaxBody);
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        reader.read(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
    if (closed)
        reader.end(how);
    return reader;
}

// Written apart from the reader's own rules: RFC 9110's token, and a field value without control
// characters but HTAB.
bool isToken(const QByteArray& name)
{
    return !name.isEmpty() && std::all_of(name.cbegin(), name.cend(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               QByteArray("!#$%&'*+-.^_`|~").contains(c);
    });
}

bool holdsNoControl(const QByteArray& value)
{
    return std::none_of(value.cbegin(), value.cend(), [](char c) {
        return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F;
    });
}

// The names the bytes could give a field: what comes before a colon on any line, each once.
QByteArrayList candidateNames(const QByteArray& bytes)
{
    QByteArrayList names;
    for (const QByteArray& line : bytes.split('\n'))
        if (const qsizetype colon = line.indexOf(':'); colon > 0)
            names.append(line.left(colon).trimmed().toLower());
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const qsizetype piece = data[0] + 1;
    const bool closed = (data[1] & 1) != 0;
    const End how = (data[1] & 2) != 0 ? End::Abrupt : End::Orderly;
    const QByteArray bytes = fuzzBytes(data + 2, size - 2);
    using State = HttpResponseReader::State;

    const HttpResponseReader whole = read(bytes, bytes.size() + 1, closed, how);
    const HttpResponseReader pieces = read(bytes, piece, closed, how);
    fuzzCheck(whole.state() == pieces.state(), "the same state however the bytes arrive");
    fuzzCheck(whole.failure() == pieces.failure(), "the same failure however the bytes arrive");
    fuzzCheck(whole.status() == pieces.status(), "the same status however the bytes arrive");
    fuzzCheck(whole.interimAnswers() == pieces.interimAnswers(), "the same interim answers");
    fuzzCheck(whole.state() == State::Failed || whole.body() == pieces.body(), "the same body");
    fuzzCheck(whole.body().size() <= MaxBody, "the body keeps its bound");
    fuzzCheck((whole.failure() == HttpResponseReader::Failure::None) == (whole.state() != State::Failed),
              "a failure exactly when failed");
    if (whole.state() == State::Body || whole.state() == State::Complete)
        fuzzCheck(whole.status() >= 200 && whole.status() <= 599,
                  "only a final status in 200-599 ends a head");
    if (whole.state() == State::Head)
        fuzzCheck(whole.status() == 0, "no status before the final head");
    if (closed)
        fuzzCheck(whole.state() == State::Complete || whole.state() == State::Failed,
                  "the end of the connection ends the answer");
    if (closed && how == End::Abrupt)
        fuzzCheck((whole.state() == State::Complete) ==
                      (read(bytes, bytes.size() + 1, false, how).state() == State::Complete),
                  "an abrupt end completes nothing");

    if (whole.state() == State::Body || whole.state() == State::Complete) {
        for (const QByteArray& name : candidateNames(bytes)) {
            if (!whole.hasHeader(name))
                continue;
            fuzzCheck(isToken(name), "a field's name is a token");
            fuzzCheck(holdsNoControl(whole.header(name)), "a field's value holds no control character");
            const QByteArrayList items = whole.headerList(name);
            fuzzCheck(holdsNoControl(items.join(", ")), "a list field's items hold no control character");
            fuzzCheck(
                std::none_of(items.cbegin(), items.cend(),
                             [](const QByteArray& item) { return item.isEmpty() || item.contains(','); }),
                "a list field's items are neither empty nor lists");
        }
    }
    return 0;
}
