/*
 * Feeds bytes of HTTP responses to HttpResponseReader and compares the state, failure, status,
 * count of interim answers and body it reports. The table-driven cases for whole responses go
 * through readAll(), which makes a new reader, hands it the bytes in one piece or singly, and then
 * ends the connection if the row says so. Running both ways shows that the outcome does not depend
 * on how the network splits the data. The list and header cases use a reader directly, after an
 * interim answer whose fields must not show up in the final one.
 */
#include "http/HttpResponseReader.h"

#include <QTest>

using State = HttpResponseReader::State;
using Failure = HttpResponseReader::Failure;

// Lets the enums travel as columns of test data, which are held by meta type. The macro has to
// stand at global scope, hence before the unnamed namespace.
Q_DECLARE_METATYPE(HttpResponseReader::State)
Q_DECLARE_METATYPE(HttpResponseReader::Failure)

namespace {

// Small enough for short literals to reach it: a body of 16 bytes passes, one of 17 is
// BodyTooLarge.
constexpr qint64 MaxBody = 16;

// What a reader reported at the end of one run, kept after the reader itself is gone.
struct Read
{
    State state;
    Failure failure;
    int status;
    // Interim answers skipped before the final one.
    int interim;
    QByteArray body;
};

// Runs one response through a new reader. The kind of end matters only when closed is true;
// otherwise the reader is left as it stands with the connection open.
Read readAll(const QByteArray& bytes, bool closed, bool bytewise,
             HttpResponseReader::End end = HttpResponseReader::End::Orderly)
{
    HttpResponseReader reader(MaxBody);
    if (bytewise) {
        // The loop does not stop at Complete or Failed, so the rows also check that later bytes
        // leave a finished outcome alone.
        for (qsizetype i = 0; i < bytes.size(); ++i)
            reader.read(QByteArrayView(bytes).sliced(i, 1));
    } else {
        reader.read(bytes);
    }
    if (closed)
        reader.end(end);
    return {reader.state(), reader.failure(), reader.status(), reader.interimAnswers(), reader.body()};
}

// A field line holding this byte (a NUL, which a literal cannot hold).
QByteArray withByte(const char* before, char byte, const char* after)
{
    // Adding a char appends that one byte even when it is 0. The two literals around it still end
    // at their first NUL.
    return QByteArray(before) + byte + after;
}

} // namespace

// What a response's bytes come to, whole or a byte at a time alike.
class HttpResponseReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("closed"); // the connection ended after the bytes
        QTest::addColumn<State>("state");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("interim");
        QTest::addColumn<QByteArray>("body");

        // Writes one row with its values in the order of the columns above. The defaults describe
        // a head of which no status is known yet.
        const auto row = [](const char* name, const QByteArray& bytes, bool closed, State state,
                            Failure failure, int status = 0, int interim = 0, const QByteArray& body = {}) {
            QTest::newRow(name) << bytes << closed << state << failure << status << interim << body;
        };
        // Here closed is the last parameter, after interim, so a row that closes must write "0,
        // true". A lone true would convert to int without an error and expect one interim answer.
        const auto complete = [&row](const char* name, const QByteArray& bytes, int status,
                                     const QByteArray& body, int interim = 0, bool closed = false) {
            row(name, bytes, closed, State::Complete, Failure::None, status, interim, body);
        };
        // Here closed comes straight after the failure, unlike in complete(). No body is given,
        // because read() does not compare the body of a failed response.
        const auto failed = [&row](const char* name, const QByteArray& bytes, Failure failure,
                                   bool closed = false, int status = 0, int interim = 0) {
            row(name, bytes, closed, State::Failed, failure, status, interim);
        };

        complete("length", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nA17", 200, "A17");
        complete("no reason phrase", "HTTP/1.1 200\r\nContent-Length: 3\r\n\r\nA17", 200, "A17");
        complete("HTTP/1.0", "HTTP/1.0 404 Not Found\r\nContent-Length: 1\r\n\r\nx", 404, "x");
        complete("bare LF line ends", "HTTP/1.1 200 OK\nContent-Length: 3\n\nA17", 200, "A17");
        complete("blank lines before the status line",
                 "\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx", 200, "x");
        // The length ends the body after 3 bytes. Read singly, X, Y and Z reach a reader that is
        // already Complete.
        complete("bytes after the body are not read", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nA17XYZ",
                 200, "A17");
        complete("length 0", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 200, {});
        complete("204 has no body", "HTTP/1.1 204 No Content\r\n\r\n", 204, {});
        // Waiting for the 5 announced bytes would leave the reader in Body, as the connection
        // stays open.
        complete("304 has no body, whatever its length says",
                 "HTTP/1.1 304 Not Modified\r\nContent-Length: 5\r\n\r\n", 304, {});
        // The fields hold three values in all, and they agree, so they count as one length.
        complete("equal lengths", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 3, 3\r\n\r\nA17",
                 200, "A17");
        // The line that begins with a blank continues X-A; it is not a field of its own.
        complete("folded header", "HTTP/1.1 200 OK\r\nX-A: a\r\n b\r\nContent-Length: 1\r\n\r\nx", 200, "x");

        // Interim answers are skipped; the final answer counts.
        complete("100 first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nA17",
                 200, "A17", 1);
        complete("102 first",
                 "HTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nA17", 200, "A17",
                 1);
        // The length 9 belongs to an interim head and must not frame the final answer, whose own
        // length is 3.
        complete("two 103 with headers first",
                 "HTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\nContent-Length: 9\r\n\r\n"
                 "HTTP/1.1 103 Early Hints\r\nLink: </b.js>\r\n\r\n"
                 "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nA17",
                 200, "A17", 2);
        // The interim answer is counted, but the status stays 0 because no final status line came.
        failed("1xx and then nothing", "HTTP/1.1 102 Processing\r\n\r\n", Failure::Cut, true, 0, 1);
        row("1xx and waiting", "HTTP/1.1 103 Early Hints\r\n\r\n", false, State::Head, Failure::None, 0, 1);
        // Unlike the other 1xx codes, 101 is not skipped: it fails at once and is not counted as
        // interim.
        failed("101 never asked for", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: h2c\r\n\r\n",
               Failure::Malformed);

        // Chunks.
        const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        // Sizes are hexadecimal, so A announces 10 bytes. With the first 3 that makes 13, still
        // within the bound of 16.
        complete("chunks", chunked + "3\r\nA17\r\nA\r\n0123456789\r\n0\r\n\r\n", 200, "A170123456789");
        // The trailer's field is read past, and the empty line after it completes the response.
        complete("chunk extensions and trailer", chunked + "3 ;a=b\r\nA17\r\n0\r\nX-T: 1\r\n\r\n", 200,
                 "A17");
        // The length 1 is ignored and all 3 bytes of the chunk arrive. The capital C shows that
        // the coding's name is matched in any case.
        complete("chunks win over a length",
                 "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nTransfer-Encoding: Chunked\r\n\r\n"
                 "3\r\nA17\r\n0\r\n\r\n",
                 200, "A17");
        // Status 200 is expected with the failure because the head was already whole. A fault
        // within the head itself leaves the status at 0, as the rows further down expect.
        failed("chunk size not hex", chunked + "zz\r\nA17\r\n0\r\n\r\n", Failure::Malformed, false, 200);
        // After the 3 announced bytes a CR LF must follow; XX stands in its place.
        failed("chunk without its CRLF", chunked + "3\r\nA17XX0\r\n\r\n", Failure::Malformed, false, 200);
        // This is 16 to the power 15, or 2 to the power 60, which would fit a qint64. It still
        // counts as Malformed, not as BodyTooLarge.
        failed("chunk size beyond any bound", chunked + "1000000000000000\r\n", Failure::Malformed, false,
               200);
        // The one chunk arrived whole, but without the chunk of size 0 nothing says that it was
        // the last.
        failed("cut before the last chunk", chunked + "3\r\nA17\r\n", Failure::Cut, true, 200);
        failed("cut inside a chunk", chunked + "5\r\nA1", Failure::Cut, true, 200);
        // The reader undoes chunks only, so a second coding beneath them is refused instead of
        // being passed on as the body.
        failed("another transfer coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n",
               Failure::Malformed, false, 200);
        // Lines of a list-valued field make one list: chunks only when chunked is all of it.
        failed("another transfer coding on a line of its own",
               "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n",
               Failure::Malformed, false, 200);
        failed("chunked twice, on two lines",
               "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n",
               Failure::Malformed, false, 200);
        // An empty line adds no item, so the list is still just "chunked".
        complete("chunked after an empty Transfer-Encoding line",
                 "HTTP/1.1 200 OK\r\nTransfer-Encoding:\r\nTransfer-Encoding: chunked\r\n\r\n"
                 "3\r\nA17\r\n0\r\n\r\n",
                 200, "A17");
        // HTTP/1.0 knows no transfer codings: such framing is faulty, a length beside it included.
        failed("HTTP/1.0 in chunks",
               "HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nA17\r\n0\r\n\r\n",
               Failure::Malformed, false, 200);
        failed("HTTP/1.0 in chunks with a length",
               "HTTP/1.0 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\nA17",
               Failure::Malformed, false, 200);
        // With neither a length nor chunks, the orderly close is what ends this body.
        complete("HTTP/1.0 until the end", "HTTP/1.0 200 OK\r\n\r\nA17", 200, "A17", 0, true);

        // Lengths.
        failed("shorter than its length", "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nA17", Failure::Cut,
               true, 200);
        // The 3 of 6 bytes that are there can already be read as the body while the state is Body.
        row("length still arriving", "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nA17", false, State::Body,
            Failure::None, 200, 0, "A17");
        failed("two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nA17",
               Failure::Malformed, false, 200);
        // A length is digits only. A general number parser would take the sign and read 3.
        failed("signed length", "HTTP/1.1 200 OK\r\nContent-Length: +3\r\n\r\nA17", Failure::Malformed, false,
               200);
        complete("until the end", "HTTP/1.1 200 OK\r\n\r\nA17", 200, "A17", 0, true);
        // The same bytes as in the row above without the close: nothing tells the reader that the
        // body is over.
        row("until the end, still open", "HTTP/1.1 200 OK\r\n\r\nA17", false, State::Body, Failure::None, 200,
            0, "A17");

        // Not HTTP.
        failed("HTTP/0.9", "A17\r\n", Failure::Malformed);
        // Neither a line end nor a close follows, so the reader has to judge the first bytes as
        // they come. Waiting for a full line would leave it in Head.
        failed("HTTP/0.9 without a line end", "<begin>", Failure::Malformed);
        failed("not HTTP", "HTTZ/1.1 200 OK\r\n\r\n", Failure::Malformed);
        // The status holds two letters O, not zeros.
        failed("status not a number", "HTTP/1.1 2OO OK\r\n\r\n", Failure::Malformed);
        failed("status below 100", "HTTP/1.1 099 Odd\r\n\r\n", Failure::Malformed);
        // The accepted statuses run from 100 to 599; this row and the one for 599 stand on either
        // side of the upper limit.
        failed("status above 599", "HTTP/1.1 600 Odd\r\nContent-Length: 1\r\n\r\nx", Failure::Malformed);
        failed("status 999", "HTTP/1.1 999 Odd\r\nContent-Length: 1\r\n\r\nx", Failure::Malformed);
        complete("status 599", "HTTP/1.1 599 Odd\r\nContent-Length: 1\r\n\r\nx", 599, "x");
        failed("HTTP/2 line", "HTTP/2 200\r\n\r\n", Failure::Malformed);
        failed("header without a colon", "HTTP/1.1 200 OK\r\nbroken\r\n\r\n", Failure::Malformed);
        // The blank before the colon must not be trimmed away, or the field would pass as a normal
        // length.
        failed("blank in a header name", "HTTP/1.1 200 OK\r\nContent-Length : 3\r\n\r\nA17",
               Failure::Malformed);
        // There is no field yet that this line could continue.
        failed("fold before any header", "HTTP/1.1 200 OK\r\n x\r\n\r\n", Failure::Malformed);
        failed("closed before the head ended", "HTTP/1.1 200 OK\r\nContent-Le", Failure::Cut, true);
        // No byte came at all, which is Cut just like an end in the middle of the head.
        failed("closed at once", "", Failure::Cut, true);

        // Field names are tokens; field values hold no control character but HTAB.
        failed("parenthesis in a name", "HTTP/1.1 200 OK\r\nX(A): 1\r\nContent-Length: 1\r\n\r\nx",
               Failure::Malformed);
        failed("slash in a name", "HTTP/1.1 200 OK\r\nX/A: 1\r\nContent-Length: 1\r\n\r\nx",
               Failure::Malformed);
        failed("quoted name", "HTTP/1.1 200 OK\r\n\"X\": 1\r\nContent-Length: 1\r\n\r\nx",
               Failure::Malformed);
        failed("letter beyond ASCII in a name",
               "HTTP/1.1 200 OK\r\nJm\xE9no: 1\r\nContent-Length: 1\r\n\r\nx", Failure::Malformed);
        failed("NUL in a name", withByte("HTTP/1.1 200 OK\r\nX-", '\0', "A: 1\r\nContent-Length: 1\r\n\r\nx"),
               Failure::Malformed);
        failed("empty name", "HTTP/1.1 200 OK\r\n: 1\r\nContent-Length: 1\r\n\r\nx", Failure::Malformed);
        // A lone CR ends no line, so the first Content-Length is part of X-A's value. Taken as a
        // line end, it would give two unequal lengths and fail with status 200; the expected 0
        // tells the two apart.
        failed("CR inside a value",
               "HTTP/1.1 200 OK\r\nX-A: a\rContent-Length: 9\r\nContent-Length: 1\r\n\r\nx",
               Failure::Malformed);
        // Only the CR directly before the LF belongs to the line end; the other one stays in the
        // value.
        failed("CR before the line's CR LF", "HTTP/1.1 200 OK\r\nX-A: a\r\r\nContent-Length: 1\r\n\r\nx",
               Failure::Malformed);
        failed("NUL in a value",
               withByte("HTTP/1.1 200 OK\r\nX-A: a", '\0', "b\r\nContent-Length: 1\r\n\r\nx"),
               Failure::Malformed);
        failed("escape in a value", "HTTP/1.1 200 OK\r\nX-A: a\x1B[2J\r\nContent-Length: 1\r\n\r\nx",
               Failure::Malformed);
        failed("DEL in a value", "HTTP/1.1 200 OK\r\nX-A: a\x7F\r\nContent-Length: 1\r\n\r\nx",
               Failure::Malformed);
        // Trimming all white space, as QByteArray::trimmed() does, would drop the vertical tab
        // before it could be noticed. Values must be checked first or trimmed of blanks and tabs
        // alone.
        failed("vertical tab at a value's end", "HTTP/1.1 200 OK\r\nX-A: a\x0B\r\nContent-Length: 1\r\n\r\nx",
               Failure::Malformed);
        failed("control character in a folded line",
               "HTTP/1.1 200 OK\r\nX-A: a\r\n b\x01\r\nContent-Length: 1\r\n\r\nx", Failure::Malformed);
        // Interim heads are held to the same rules as the final one, and one that fails is not
        // counted.
        failed("control character in an interim head",
               "HTTP/1.1 103 Early Hints\r\nLink: a\x01\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx",
               Failure::Malformed);
        complete("tab and bytes beyond ASCII in a value",
                 "HTTP/1.1 200 OK\r\nX-A: a\tb \xE9\r\nContent-Length: 1\r\n\r\nx", 200, "x");
        complete("every token character in a name",
                 "HTTP/1.1 200 OK\r\n!#$%&'*+-.^_`|~09azAZ: 1\r\nContent-Length: 1\r\n\r\nx", 200, "x");

        // Bounds.
        const QByteArray endless =
            "HTTP/1.1 200 OK\r\nX-Big: " + QByteArray(HttpResponseReader::MaxHeadSize, 'a');
        // The fill alone is as long as the bound and the start of the head comes on top. No line
        // end ever comes, so the bound has to hold for an unfinished line too.
        failed("a head line without end", endless, Failure::HeadTooLarge);
        const QByteArray processing = "HTTP/1.1 102 Processing\r\n\r\n";
        QByteArray manyInterim;
        // Each head is small; together they pass the bound. The loop stops with the first one that
        // takes the total beyond MaxHeadSize.
        while (manyInterim.size() <= HttpResponseReader::MaxHeadSize)
            manyInterim += processing;
        // The bound covers all heads of a response together. The division gives the number of
        // whole interim heads that fit, and the one after them fails and is not counted.
        failed("interim heads without end", manyInterim, Failure::HeadTooLarge, false, 0,
               int(HttpResponseReader::MaxHeadSize / processing.size()));
        // Fails on the announcement alone, before any byte of the body.
        failed("announced body over the bound", "HTTP/1.1 200 OK\r\nContent-Length: 17\r\n\r\n",
               Failure::BodyTooLarge, false, 200);
        failed("body until the end over the bound", "HTTP/1.1 200 OK\r\n\r\n" + QByteArray(17, 'x'),
               Failure::BodyTooLarge, false, 200);
        // The second size line brings the total to 9 + 9 = 18, over 16, so the failure comes
        // before that chunk's data.
        failed("chunks over the bound", chunked + "9\r\n123456789\r\n9\r\n", Failure::BodyTooLarge, false,
               200);
        // The bound itself is allowed; one byte more is the row for a body over it.
        complete("body of exactly the bound", "HTTP/1.1 200 OK\r\n\r\n" + QByteArray(16, 'x'), 200,
                 QByteArray(16, 'x'), 0, true);
    }

    void read()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, closed);
        QFETCH(State, state);
        QFETCH(Failure, failure);
        QFETCH(int, status);
        QFETCH(int, interim);
        QFETCH(QByteArray, body);

        // Both ways must give the same result. QVERIFY2 leaves the method at the first mismatch,
        // and its message names the way that failed.
        for (const bool bytewise : {false, true}) {
            const Read read = readAll(bytes, closed, bytewise);
            const QByteArray how = bytewise ? "a byte at a time" : "whole";
            QVERIFY2(read.state == state, how);
            QVERIFY2(read.failure == failure, how);
            QVERIFY2(read.status == status, how + ": " + QByteArray::number(read.status));
            QVERIFY2(read.interim == interim, how + ": " + QByteArray::number(read.interim));
            // What a failed reader holds as its body is left open, so it is not compared.
            if (state != State::Failed)
                QCOMPARE(read.body, body);
        }
    }

    // A reset, or a TCP close under TLS without close_notify, may have cut the answer anywhere: it ends
    // nothing that has no end of its own.
    void abruptEnd_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<State>("state");
        QTest::addColumn<QByteArray>("body");

        // In read() such a response is Complete after an orderly end; here it must fail, since
        // ABCDE may be only a part.
        QTest::newRow("until the end") << QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nABCDE")
                                       << State::Failed << QByteArray();
        // An empty body is no exception: it must not pass for a whole answer of 0 bytes.
        QTest::newRow("until the end, nothing of it yet")
            << QByteArray("HTTP/1.1 200 OK\r\n\r\n") << State::Failed << QByteArray();
        QTest::newRow("in the head") << QByteArray("HTTP/1.1 200 OK\r\nContent-Le") << State::Failed
                                     << QByteArray();
        QTest::newRow("length, short")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nA17") << State::Failed << QByteArray();
        // The length was met before the connection broke, so the end comes too late to matter. The
        // chunks and the 204 below are whole in the same way.
        QTest::newRow("length, whole") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nA17")
                                       << State::Complete << QByteArray("A17");
        QTest::newRow("chunks, whole")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nA17\r\n0\r\n\r\n")
            << State::Complete << QByteArray("A17");
        QTest::newRow("204") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << State::Complete
                             << QByteArray();
    }

    void abruptEnd()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(State, state);
        QFETCH(QByteArray, body);

        for (const bool bytewise : {false, true}) {
            const Read read = readAll(bytes, true, bytewise, HttpResponseReader::End::Abrupt);
            const QByteArray how = bytewise ? "a byte at a time" : "whole";
            QVERIFY2(read.state == state, how);
            // The only failure an abrupt end may bring is Cut, so it follows from the state and
            // needs no column.
            QVERIFY2(read.failure == (state == State::Failed ? Failure::Cut : Failure::None), how);
            if (state != State::Failed)
                QCOMPARE(read.body, body);
        }
    }

    // A field whose value is a list is one list over all its lines, as RFC 9110 5.3 combines them.
    void listFields_data()
    {
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<QByteArrayList>("items");

        QTest::newRow("one line") << QByteArray("Content-Encoding: gzip, br\r\n")
                                  << QByteArrayList{"gzip", "br"};
        // Another field between the two lines does not split the list, and the items keep the
        // order of the lines.
        QTest::newRow("two lines, in order")
            << QByteArray("Content-Encoding: identity\r\nX-A: 1\r\nContent-Encoding: gzip\r\n")
            << QByteArrayList{"identity", "gzip"};
        QTest::newRow("names in any case")
            << QByteArray("content-encoding: a\r\nCONTENT-ENCODING: b\r\n") << QByteArrayList{"a", "b"};
        // Empty items between commas and a line with no value at all add nothing, so two items are
        // left of three lines.
        QTest::newRow("empty items left out")
            << QByteArray(
                   "Content-Encoding: , identity ,,\r\nContent-Encoding:\r\nContent-Encoding: gzip\r\n")
            << QByteArrayList{"identity", "gzip"};
        QTest::newRow("folded") << QByteArray("Content-Encoding: identity,\r\n gzip\r\n")
                                << QByteArrayList{"identity", "gzip"};
        // A field that is not there gives an empty list, not a list with one empty item.
        QTest::newRow("absent") << QByteArray("X-A: gzip\r\n") << QByteArrayList{};
    }

    void listFields()
    {
        QFETCH(QByteArray, fields);
        QFETCH(QByteArrayList, items);
        HttpResponseReader reader(MaxBody);
        // The row's fields go into the middle of the final head, so each must end with its own CR
        // LF. The interim "br" must appear in no result, and length 0 completes the response
        // without an end().
        reader.read("HTTP/1.1 103 Early Hints\r\nContent-Encoding: br\r\n\r\n"
                    "HTTP/1.1 200 OK\r\n" +
                    fields + "Content-Length: 0\r\n\r\n");
        QCOMPARE(reader.state(), State::Complete);
        QCOMPARE(reader.headerList("Content-Encoding"), items);
    }

    void headersByName()
    {
        HttpResponseReader reader(MaxBody);
        // The blanks around gzip are not part of the value, and the two X-A lines differ in case
        // and in value.
        reader.read(
            "HTTP/1.1 103 Early Hints\r\nX-Early: 1\r\n\r\n"
            "HTTP/1.1 200 OK\r\nContent-Encoding:  gzip \r\nX-A: 1\r\nx-a: 2\r\nContent-Length: 0\r\n\r\n");
        QCOMPARE(reader.header("content-encoding"), QByteArray("gzip"));
        // Of several lines with the same name header() gives the first; headerList() is the one
        // that joins them.
        QCOMPARE(reader.header("X-A"), QByteArray("1"));
        QVERIFY2(!reader.hasHeader("X-Early"), "an interim answer's headers are not the answer's");
        QVERIFY(reader.framed());
    }
};

QTEST_GUILESS_MAIN(HttpResponseReaderTest)
#include "tst_httpresponsereader.moc"
