/*
 * Feeds the end of one hop to ExchangeRules::judge() and compares the whole Verdict, with no
 * socket or server involved. Small builders assemble a HopEnd from raw response bytes, a socket
 * error, a TLS failure or a passed time bound; they take and return it by value, so they nest
 * freely and no row shares state with another. judge_data() lists each end beside the expected
 * verdict, and judge() then runs once for each row. Response bytes go through the real reader in
 * HopEnd, so the rows also depend on how it parses heads, lengths and chunks.
 */
#include "control/MessageCatalogue.h"
#include "helpdesk/ExchangeRules.h"

#include <QTest>

using ExchangeRules::HopEnd;
using ExchangeRules::Verdict;
using End = ExchangeOutcome::End;
using Next = Verdict::Next;
namespace MC = MessageCatalogue;

// Lets a HopEnd sit in a test table, whose cells are held by meta-type. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(ExchangeRules::HopEnd)

namespace {

// Neither URL names a port, so 80 and 443 apply. A row that writes :8080 or :8443 therefore
// changes the port.
const QUrl Helpdesk(QStringLiteral("http://helpdesk.example/helpdesk/request_add.php"));
const QUrl SecureHelpdesk(QStringLiteral("https://helpdesk.example/helpdesk/request_add.php"));

// A hop to `url` after which `bytes` arrived; `closed`: and then the connection ended in order.
HopEnd hop(const QByteArray& bytes, const QUrl& url = Helpdesk, bool closed = false)
{
    HopEnd end;
    end.url = url;
    end.response.read(bytes);
    // Without this the reader goes on expecting bytes. A body of unknown length is complete, and a
    // short one is cut, only once the connection's end is reported.
    if (closed)
        end.response.end(HttpResponseReader::End::Orderly);
    return end;
}

// The zero length completes the answer at its head, so the verdict rests on status and Location
// alone. A relative location is resolved against `from`.
HopEnd redirectTo(const QByteArray& location, const QUrl& from = Helpdesk, int status = 302)
{
    return hop("HTTP/1.1 " + QByteArray::number(status) + " Moved\r\nLocation: " + location +
                   "\r\nContent-Length: 0\r\n\r\n",
               from);
}

// Marks the hop itself as sent by POST; whether the next one is a POST too depends on the
// redirect's status.
HopEnd posted(HopEnd end)
{
    end.post = true;
    return end;
}

// `redirects` counts those followed before this hop, so the redirect in `end` would be number
// redirects + 1.
HopEnd afterRedirects(HopEnd end, int redirects)
{
    end.redirects = redirects;
    return end;
}

// With the default `end` no head has arrived. Passing hop(HeadOnly) puts the same error after the
// head, which changes both the end and the text.
HopEnd failedWith(QAbstractSocket::SocketError error, HopEnd end = {})
{
    end.socketError = error;
    end.socketErrorText = QStringLiteral("the system's words");
    return end;
}

HopEnd throughProxy(HopEnd end)
{
    end.throughProxy = true;
    return end;
}

HopEnd withTls(TlsFailure failure)
{
    HopEnd end;
    end.url = SecureHelpdesk;
    end.tls = failure;
    return end;
}

// judge() expects `ms` back in the verdict as timedOutAfter, besides its place in the text.
HopEnd boundPassed(int ms, HopEnd end = {})
{
    end.boundPassedMs = ms;
    return end;
}

// Complete without the connection's end: two bytes announced, two received.
const QByteArray Ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
// Eight of the ten announced bytes are outstanding, so the body stays unfinished until an error, a
// close or a bound ends the hop.
const QByteArray HeadOnly = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nok";

} // namespace

// The helpdesk's rules, each hop's end in, what follows out.
class ExchangeRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void judge_data()
    {
        QTest::addColumn<HopEnd>("hop");
        // The enums travel as int and so need no meta-type of their own; judge() casts the
        // verdict's values likewise.
        QTest::addColumn<int>("next"); // Verdict::Next
        QTest::addColumn<int>("end");  // ExchangeOutcome::End, when it fails
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QUrl>("target"); // when it follows
        QTest::addColumn<bool>("post");   // when it follows
        QTest::addColumn<bool>("keepsBody");

        // The empty cause, the empty target and the false `post` are real expectations, compared
        // in every row. Only the 0 and the last false are fillers.
        const auto answer = [](const char* name, const HopEnd& end) {
            QTest::newRow(name) << end << int(Next::Answer) << 0 << QString() << QUrl() << false << false;
        };
        const auto follow = [](const char* name, const HopEnd& end, const char* target, bool post) {
            QTest::newRow(name) << end << int(Next::Follow) << 0 << QString() << QUrl(target) << post
                                << false;
        };
        // `keepsBody` is true in the rows where an acceptable head came and its body then broke
        // off, stalled or was malformed. It stays false for a body over the limit and for a packed
        // one.
        const auto fail = [](const char* name, const HopEnd& end, End how, const QString& cause,
                             bool keepsBody = false) {
            QTest::newRow(name) << end << int(Next::Fail) << int(how) << cause << QUrl() << false
                                << keepsBody;
        };

        // Which answer counts: any final status but a redirect that was not followed.
        answer("200", hop(Ok));
        answer("404", hop("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"));
        answer("500", hop("HTTP/1.1 500 Error\r\nContent-Length: 0\r\n\r\n"));
        answer("407 from the server itself", hop("HTTP/1.1 407 Who\r\nContent-Length: 0\r\n\r\n"));
        // With neither a length nor chunks, the close is what ends the body; hence the `true`.
        answer("a body up to the connection's end", hop("HTTP/1.1 200 OK\r\n\r\nok", Helpdesk, true));
        answer("identity coding",
               hop("HTTP/1.1 200 OK\r\nContent-Encoding: identity\r\nContent-Length: 0\r\n\r\n"));
        // A 3xx status that names no target is handled like a redirect without a Location.
        fail("304", hop("HTTP/1.1 304 Not Modified\r\nContent-Length: 0\r\n\r\n"), End::FailedAfterHead,
             MC::ExchangeRedirectUnfollowed.arg(304));
        fail("302 without a Location", hop("HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n"),
             End::FailedAfterHead, MC::ExchangeRedirectUnfollowed.arg(302));
        // The same bytes as the 407 above; only throughProxy differs. The end is FailedBeforeHead
        // although a head did arrive, because it was the proxy's.
        fail("407 from the proxy", throughProxy(hop("HTTP/1.1 407 Who\r\nContent-Length: 0\r\n\r\n")),
             End::FailedBeforeHead, MC::ExchangeProxyAuthentication);

        // Which coding is refused: any but identity, over all its lines.
        fail("gzip", hop("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 0\r\n\r\n"),
             End::FailedAfterHead, MC::ExchangePacked);
        // Looking at the first Content-Encoding line alone would find identity and let the packed
        // body through.
        fail("gzip on a second line",
             hop("HTTP/1.1 200 OK\r\nContent-Encoding: identity\r\nContent-Encoding: gzip\r\nContent-Length: "
                 "0\r\n\r\n"),
             End::FailedAfterHead, MC::ExchangePacked);

        // Which redirect is followed: on the helpdesk host and port only, http to https allowed.
        follow("another path", redirectTo("/other.php"), "http://helpdesk.example/other.php", false);
        follow("the host in capitals", redirectTo("http://HELPDESK.example/b"), "http://HELPDESK.example/b",
               false);
        follow("http to https", redirectTo("https://helpdesk.example/b"), "https://helpdesk.example/b",
               false);
        // 303 turns the POST into a fetch, while 307 and 308 below keep the method.
        follow("303 fetches after a post", posted(redirectTo("/b", Helpdesk, 303)),
               "http://helpdesk.example/b", false);
        follow("307 repeats the post", posted(redirectTo("/b", Helpdesk, 307)), "http://helpdesk.example/b",
               true);
        follow("308 repeats the post", posted(redirectTo("/b", Helpdesk, 308)), "http://helpdesk.example/b",
               true);
        follow("307 repeats a fetch as a fetch", redirectTo("/b", Helpdesk, 307), "http://helpdesk.example/b",
               false);
        // 49 already followed makes this the fiftieth, the last one allowed; with 50 behind it the
        // next row fails.
        follow("the fiftieth", afterRedirects(redirectTo("/b"), 49), "http://helpdesk.example/b", false);
        fail("the fifty-first", afterRedirects(redirectTo("/b"), 50), End::FailedAfterHead,
             MC::ExchangeRedirectLoop);
        fail("another host", redirectTo("http://elsewhere.example/b"), End::FailedAfterHead,
             MC::ExchangeRedirectElsewhere);
        fail("another port", redirectTo("http://helpdesk.example:8080/b"), End::FailedAfterHead,
             MC::ExchangeRedirectElsewhere);
        // Going from http to https changes the port anyway, so 80 to 8443 is accepted. The next
        // row has the same target but starts from https, and there 443 to 8443 counts as
        // elsewhere.
        follow("http to https on its own port", redirectTo("https://helpdesk.example:8443/b"),
               "https://helpdesk.example:8443/b", false);
        fail("https to another port", redirectTo("https://helpdesk.example:8443/b", SecureHelpdesk),
             End::FailedAfterHead, MC::ExchangeRedirectElsewhere);
        // Unlike the other refused redirects, this one ends as FailedBeforeHead and has a text of
        // its own.
        fail("https to http", redirectTo("http://helpdesk.example/b", SecureHelpdesk), End::FailedBeforeHead,
             MC::TlsInsecureRedirect);
        // The bracket opens an IPv6 address that never closes, so the URL is invalid and the
        // result is that of a missing Location.
        fail("an unusable Location", redirectTo("http://[broken/b"), End::FailedAfterHead,
             MC::ExchangeRedirectUnfollowed.arg(302));

        // Which failure gets which text.
        HopEnd refused;
        refused.requestRefused = true;
        fail("request not written", refused, End::FailedBeforeHead, MC::ExchangeRequestRefused);
        fail("untrusted", withTls(TlsFailure::Untrusted), End::FailedBeforeHead, MC::TlsUntrusted);
        fail("expired", withTls(TlsFailure::Expired), End::FailedBeforeHead, MC::TlsExpired);
        fail("not yet valid", withTls(TlsFailure::NotYetValid), End::FailedBeforeHead, MC::TlsNotYetValid);
        fail("wrong name", withTls(TlsFailure::WrongName), End::FailedBeforeHead, MC::TlsWrongName);
        fail("unverified", withTls(TlsFailure::Unverified), End::FailedBeforeHead, MC::TlsUnverified);
        fail("no TLS", withTls(TlsFailure::NotSpoken), End::FailedBeforeHead, MC::TlsNotSpoken);
        fail("pin mismatch", withTls(TlsFailure::PinMismatch), End::FailedBeforeHead, MC::TlsPinMismatch);
        fail("host not found", failedWith(QAbstractSocket::HostNotFoundError), End::FailedBeforeHead,
             MC::ExchangeHostNotFound);
        // Through a proxy, the name looked up is the proxy's, so the same socket error gets
        // another text.
        fail("proxy not found", throughProxy(failedWith(QAbstractSocket::HostNotFoundError)),
             End::FailedBeforeHead, MC::ExchangeProxyNotFound);
        fail("refused", failedWith(QAbstractSocket::ConnectionRefusedError), End::FailedBeforeHead,
             MC::ExchangeRefused);
        fail("refused by the proxy", throughProxy(failedWith(QAbstractSocket::ConnectionRefusedError)),
             End::FailedBeforeHead, MC::ExchangeProxyRefused);
        // This error names the proxy by itself and needs no throughProxy flag, as does the next.
        fail("proxy asks for a password", failedWith(QAbstractSocket::ProxyAuthenticationRequiredError),
             End::FailedBeforeHead, MC::ExchangeProxyAuthentication);
        fail("proxy protocol", failedWith(QAbstractSocket::ProxyProtocolError), End::FailedBeforeHead,
             MC::ExchangeProxyFailed);
        fail("closed before the answer", failedWith(QAbstractSocket::RemoteHostClosedError),
             End::FailedBeforeHead, MC::ExchangeClosedEarly);
        // The system's own text is passed on here; the errors with a fixed message leave it out.
        fail("another socket error", failedWith(QAbstractSocket::NetworkError), End::FailedBeforeHead,
             MC::ExchangeNetworkFailed.arg(QStringLiteral("the system's words")));
        // The same error as "closed before the answer", but two body bytes after a whole head make
        // it a cut body.
        fail("reset after the head", failedWith(QAbstractSocket::RemoteHostClosedError, hop(HeadOnly)),
             End::FailedAfterHead, MC::ExchangeCut, true);
        fail("cut after the head", hop(HeadOnly, Helpdesk, true), End::FailedAfterHead, MC::ExchangeCut,
             true);
        fail("closed without a byte", hop({}, Helpdesk, true), End::FailedBeforeHead,
             MC::ExchangeClosedEarly);
        fail("not HTTP", hop("SSH-2.0-server\r\n"), End::FailedBeforeHead, MC::ExchangeNotHttp);
        // "zz" is no hexadecimal chunk size. The head before it was valid, so the end is
        // FailedAfterHead.
        fail("a broken chunk", hop("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"),
             End::FailedAfterHead, MC::ExchangeBodyMalformed, true);
        // The 70000 bytes come without a line end, so the head is given up while still incomplete.
        fail("a head too large", hop("HTTP/1.1 200 OK\r\nX-Long: " + QByteArray(70000, 'a')),
             End::FailedBeforeHead, MC::ExchangeHeadTooLarge);
        // The announced length is enough for the refusal: no byte of the body has arrived.
        fail("a body too large", hop("HTTP/1.1 200 OK\r\nContent-Length: 9000000\r\n\r\n"), End::Oversize,
             MC::ExchangeBodyTooLarge);
        fail("a bound before the head", boundPassed(300), End::FailedBeforeHead, MC::SendTimedOut.arg(300));
        fail("a bound after the head", boundPassed(300, hop(HeadOnly)), End::FailedAfterHead,
             MC::ExchangeBodyTimedOut.arg(300), true);
        // This hop brought no head, but an earlier one was answered with a redirect, so the
        // failure counts as after the head.
        fail("a bound after a redirect", boundPassed(300, afterRedirects({}, 1)), End::FailedAfterHead,
             MC::ExchangeBodyTimedOut.arg(300));
        // The passed bound names the cause even though the coding alone would be refused. The
        // coding still shows in keepsBody, which is false here and true for the plain body above.
        fail("a bound after a packed head",
             boundPassed(300, hop("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 9\r\n\r\n")),
             End::FailedAfterHead, MC::ExchangeBodyTimedOut.arg(300));
    }

    void judge()
    {
        QFETCH(HopEnd, hop);
        QFETCH(int, next);
        QFETCH(int, end);
        QFETCH(QString, cause);
        QFETCH(QUrl, target);
        QFETCH(bool, post);
        QFETCH(bool, keepsBody);

        const Verdict verdict = ExchangeRules::judge(hop);

        QCOMPARE(int(verdict.next), next);
        QCOMPARE(verdict.cause, cause);
        QCOMPARE(verdict.target, target);
        QCOMPARE(verdict.post, post);
        // Expected straight from the input instead of a column, so rows without a bound are
        // checked as well.
        QCOMPARE(verdict.timedOutAfter, hop.boundPassedMs);
        // For the other verdicts these two columns hold fillers.
        if (next == int(Next::Fail)) {
            QCOMPARE(int(verdict.end), end);
            QCOMPARE(verdict.keepsBody, keepsBody);
        }
    }
};

// The class with Q_OBJECT stands in a .cpp file, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(ExchangeRulesTest)
#include "tst_exchangerules.moc"
