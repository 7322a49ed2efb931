// The reading of a helpdesk server's answer: the first byte gives the size of the pieces the rest arrives
// in (1 to 256), the rest is what the connection carries; a second byte's low bit says whether the
// connection ends after it. However the bytes are cut up, they read the same, and the bounds hold.
#include "FuzzCheck.h"
#include "helpdesk/HttpResponseReader.h"

namespace {

constexpr qint64 MaxBody = 4096;

HttpResponseReader read(const QByteArray& bytes, qsizetype piece, bool closed)
{
    HttpResponseReader reader(MaxBody);
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        reader.read(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
    if (closed)
        reader.end();
    return reader;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const qsizetype piece = data[0] + 1;
    const bool closed = (data[1] & 1) != 0;
    const QByteArray bytes = fuzzBytes(data + 2, size - 2);
    using State = HttpResponseReader::State;

    const HttpResponseReader whole = read(bytes, bytes.size() + 1, closed);
    const HttpResponseReader pieces = read(bytes, piece, closed);
    fuzzCheck(whole.state() == pieces.state(), "the same state however the bytes arrive");
    fuzzCheck(whole.failure() == pieces.failure(), "the same failure however the bytes arrive");
    fuzzCheck(whole.status() == pieces.status(), "the same status however the bytes arrive");
    fuzzCheck(whole.interimAnswers() == pieces.interimAnswers(), "the same interim answers");
    fuzzCheck(whole.state() == State::Failed || whole.body() == pieces.body(), "the same body");
    fuzzCheck(whole.body().size() <= MaxBody, "the body keeps its bound");
    fuzzCheck((whole.failure() == HttpResponseReader::Failure::None) == (whole.state() != State::Failed),
              "a failure exactly when failed");
    if (whole.state() == State::Body || whole.state() == State::Complete)
        fuzzCheck(whole.status() >= 200, "only a final status ends a head");
    if (whole.state() == State::Head)
        fuzzCheck(whole.status() == 0, "no status before the final head");
    if (closed)
        fuzzCheck(whole.state() == State::Complete || whole.state() == State::Failed,
                  "the end of the connection ends the answer");
    return 0;
}
