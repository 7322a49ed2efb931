/*
 * Builds the console as one HTML string from the request store and the viewer's sessions. render
 * joins four sections in a fixed order and passes the same time to those that show running
 * durations, so that they agree. The waiting list and the history each count all their entries but
 * build rows for the requested page only. Text from clients goes through cell or hidden, which
 * escape it, so new output should take the same way.
 */
#include "ConsolePage.h"

#include "RequestStore.h"
#include "ViewerListener.h"

#include <QStringList>
#include <QUrlQuery>

namespace {

// The class names here must match those written by the sections below. render reads the text as
// Latin-1, so keep it to ASCII.
const char* const style = R"(
body { font-family: sans-serif; margin: 1em 2em; }
table { border-collapse: collapse; margin-bottom: 1em; }
th, td { border: 1px solid #bbb; padding: 2px 6px; text-align: left; vertical-align: top; }
td { max-width: 30em; overflow-wrap: anywhere; }
th { background: #eee; }
form { display: inline; margin: 0; }
.state-waiting, .state-accepted, .state-connected { font-weight: bold; }
.empty { color: #777; }
)";

// An invalid time means that the step has not happened yet, such as the answer to a request still
// open, and leaves the cell empty.
QString timeText(const QDateTime& time)
{
    return time.isValid() ? time.toString(QStringLiteral("HH:mm:ss")) : QString();
}

QString cell(const QString& text)
{
    // The text is cut before it is escaped. The other way round, the cut could fall inside an
    // entity such as &amp; and leave a broken one.
    const QString shown = text.size() > ConsolePage::maxCellLength
                              ? text.left(ConsolePage::maxCellLength) + QStringLiteral("…")
                              : text;
    return QStringLiteral("<td>") + ConsolePage::escape(shown) + QStringLiteral("</td>");
}

// Links to the neighbouring pages of one list, keeping the other list's page.
QString pageLinks(const QString& list, int page, qsizetype total, const ConsolePages& pages)
{
    // Pages count from 0, so this is the index of the last one: 50 entries give 49 / 50 = 0 and no
    // links at all, 51 give 50 / 50 = 1 and two pages.
    const qsizetype lastPage = total == 0 ? 0 : (total - 1) / ConsolePage::pageRows;
    if (lastPage == 0)
        return {};
    const auto link = [&](int target, const QString& text) {
        // Only the page of the named list changes in the copy. The list name serves as the
        // fragment too, so it must equal the id of its section for the browser to jump back there.
        ConsolePages to = pages;
        (list == QLatin1String("waiting") ? to.waiting : to.history) = target;
        return QStringLiteral("<a href=\"/?waiting=%1&amp;history=%2#%3\">%4</a>")
            .arg(to.waiting)
            .arg(to.history)
            .arg(list, text);
    };
    QString html = QStringLiteral("<p class=\"pages\">Page %1 of %2").arg(page + 1).arg(lastPage + 1);
    if (page > 0)
        html += QStringLiteral(" ") + link(page - 1, QStringLiteral("previous"));
    if (page < lastPage)
        html += QStringLiteral(" ") + link(page + 1, QStringLiteral("next"));
    return html + QStringLiteral("</p>\n");
}

QString hidden(const QString& name, const QString& value)
{
    // Both values are filled in by one arg call, so a %2 inside the name is not taken for a
    // placeholder.
    return QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">")
        .arg(ConsolePage::escape(name), ConsolePage::escape(value));
}

QString fieldHeaders()
{
    // Headers and fieldCells walk the same name list in the same order, which keeps the columns
    // aligned. A table that uses one needs the other at the same place in its row.
    QString html;
    for (const QString& name : SupportRequest::fieldNames())
        html += QStringLiteral("<th>") + ConsolePage::escape(name) + QStringLiteral("</th>");
    return html;
}

QString fieldCells(const SupportRequest& request)
{
    QString html;
    for (const QString& name : SupportRequest::fieldNames())
        html += cell(request.field(name));
    return html;
}

QString dutySection(const RequestStore& store, const ViewerListener& viewer, const QString& token)
{
    // Both buttons are named change, and a browser sends only the one pressed, so the action
    // receives either on or off.
    return QStringLiteral(
               "<section id=\"duty\"><p>Operators on duty: <strong id=\"operators\">%1</strong></p>"
               "<form method=\"post\" action=\"/duty\">%2"
               "<button type=\"submit\" name=\"change\" value=\"on\">Go on duty</button> "
               "<button type=\"submit\" name=\"change\" value=\"off\">Go off duty</button></form>"
               "<p>Viewer listening on port %3.</p></section>\n")
        .arg(store.operators())
        .arg(hidden(QStringLiteral("token"), token))
        .arg(viewer.port());
}

QString waitingSection(const RequestStore& store, const QString& token, const QString& defaultParameters,
                       const ConsolePages& pages, const QDateTime& now)
{
    QString rows;
    int count = 0;
    // Widened before multiplying, because the page number comes from the URL and a large one times
    // 50 would overflow an int.
    const qsizetype first = qsizetype(pages.waiting) * ConsolePage::pageRows;
    for (const auto& request : store.requests()) {
        if (request.state != RequestState::Waiting)
            continue;
        // The first test sees the count before this request and the second the count after it. On
        // page 1, first is 50: the request that raises count to 51 is the first shown, the one
        // that raises it to 100 the last. Skipped requests are still counted, since the heading
        // and the page links need the total.
        if (count++ < first || count > first + ConsolePage::pageRows)
            continue;
        const QString idField = hidden(QStringLiteral("id"), request.id);
        // The arg call at the end binds to the last literal alone, so a percent sign in the cells
        // before it is left as it is. %1 and %2, the token and the request id, are used twice
        // because each of the two forms must carry its own copy.
        rows +=
            QStringLiteral("<tr class=\"request\">") + cell(request.id) + cell(timeText(request.received)) +
            cell(ConsolePage::duration(request.received.secsTo(now))) + fieldCells(request) +
            QStringLiteral("<td><form method=\"post\" action=\"/accept\" accept-charset=\"utf-8\">%1%2"
                           "<input type=\"text\" name=\"parameters\" value=\"%3\" size=\"22\">"
                           " <button type=\"submit\">Accept</button></form> "
                           "<form method=\"post\" action=\"/refuse\">%1%2"
                           "<button type=\"submit\">Refuse</button></form></td></tr>\n")
                .arg(hidden(QStringLiteral("token"), token), idField, ConsolePage::escape(defaultParameters));
    }
    QString html = QStringLiteral("<section id=\"waiting\"><h2>Waiting requests (%1)</h2>\n").arg(count);
    if (count == 0)
        return html + QStringLiteral("<p class=\"empty\">No request is waiting.</p></section>\n");
    // The links get the full count, not the number of rows built, or the last page would be worked
    // out wrongly.
    return html + pageLinks(QStringLiteral("waiting"), pages.waiting, count, pages) +
           QStringLiteral("<table><tr><th>ID</th><th>received</th><th>waiting</th>") + fieldHeaders() +
           QStringLiteral("<th>answer</th></tr>\n") + rows + QStringLiteral("</table></section>\n");
}

QString sessionsSection(const ViewerListener& viewer, const QString& token, const QDateTime& now)
{
    QString rows;
    int shown = 0;
    // Walks from the back of the list and stops after pageRows sessions. Unlike the other two
    // lists this one has no page links, so earlier sessions drop out of view.
    for (auto it = viewer.sessions().crbegin();
         it != viewer.sessions().crend() && shown < ConsolePage::pageRows; ++it, ++shown) {
        const ViewerSession& session = *it;
        // A live session has no end yet, so its duration runs up to now and grows with each
        // refresh; a closed one keeps its final length.
        const QDateTime end = session.live() ? now : session.ended;
        // Stays empty for a closed session, which leaves an empty cell in the last column instead
        // of a button.
        QString action;
        if (session.live()) {
            action = QStringLiteral("<form method=\"post\" action=\"/disconnect\">%1%2"
                                    "<button type=\"submit\">Disconnect</button></form>")
                         .arg(hidden(QStringLiteral("token"), token),
                              hidden(QStringLiteral("session"), QString::number(session.id)));
        }
        rows += QStringLiteral("<tr class=\"session\">") + cell(QString::number(session.id)) +
                cell(session.live() ? QStringLiteral("live") : QStringLiteral("closed")) +
                cell(session.peer) + cell(session.requestId) + cell(timeText(session.started)) +
                cell(ConsolePage::duration(session.started.secsTo(end))) + cell(session.greeting) +
                QStringLiteral("<td>") + action + QStringLiteral("</td></tr>\n");
    }
    const QString html = QStringLiteral("<section id=\"sessions\"><h2>Viewer sessions</h2>\n");
    if (rows.isEmpty())
        return html +
               QStringLiteral("<p class=\"empty\">No remote-control server has connected.</p></section>\n");
    return html +
           QStringLiteral("<table><tr><th>#</th><th>state</th><th>peer</th><th>request</th><th>since</th>"
                          "<th>duration</th><th>first line</th><th></th></tr>\n") +
           rows + QStringLiteral("</table></section>\n");
}

QString historySection(const RequestStore& store, const ConsolePages& pages)
{
    QString rows;
    const auto& requests = store.requests();
    int count = 0;
    const qsizetype first = qsizetype(pages.history) * ConsolePage::pageRows;
    // Goes backwards through the same list that the waiting section reads forwards, so the two
    // tables run in opposite orders.
    for (auto it = requests.crbegin(); it != requests.crend(); ++it) {
        const SupportRequest& request = *it;
        if (request.state == RequestState::Waiting)
            continue;
        // The same window as in waitingSection, counted over the requests that are no longer
        // waiting.
        if (count++ < first || count > first + ConsolePage::pageRows)
            continue;
        const QString state = SupportRequest::stateName(request.state);
        // Here arg fills only the class name of the row, before the cells are joined on. A session
        // id of 0 stands for no session and gives an empty cell.
        rows += QStringLiteral("<tr class=\"history state-%1\">").arg(state) + cell(request.id) +
                cell(state) + cell(request.withdrawnByClient ? QStringLiteral("yes") : QString()) +
                cell(timeText(request.received)) + cell(timeText(request.answered)) +
                cell(timeText(request.ended)) + cell(request.parameters) +
                cell(request.sessionId ? QString::number(request.sessionId) : QString()) +
                fieldCells(request) + QStringLiteral("</tr>\n");
    }
    const QString html = QStringLiteral("<section id=\"history\"><h2>History (%1)</h2>\n").arg(count) +
                         pageLinks(QStringLiteral("history"), pages.history, count, pages);
    // Tests the rows and not the count, so a page number past the end also ends up here, with the
    // heading still giving the full total.
    if (rows.isEmpty())
        return html + QStringLiteral("<p class=\"empty\">Nothing here.</p></section>\n");
    return html +
           QStringLiteral("<table><tr><th>ID</th><th>state</th><th>withdrawn</th><th>received</th>"
                          "<th>answered</th><th>ended</th><th>parameters</th><th>session</th>") +
           fieldHeaders() + QStringLiteral("</tr>\n") + rows + QStringLiteral("</table></section>\n");
}

} // namespace

QString ConsolePage::escape(const QString& text)
{
    // toHtmlEscaped leaves the single quote alone, so it is replaced afterwards. Doing it first
    // would turn the ampersand of the new entity into &amp;.
    return text.toHtmlEscaped().replace(u'\'', QStringLiteral("&#39;"));
}

QString ConsolePage::duration(qint64 seconds)
{
    // A wall clock set back can make the difference negative, which is shown as zero. As an
    // example, 3725 seconds give 1 hour, 62 % 60 = 2 minutes and 5 seconds, so 01:02:05. Hours are
    // not wrapped into days: 360000 seconds give 100:00:00.
    seconds = std::max<qint64>(seconds, 0);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

ConsolePages ConsolePage::pagesFrom(const QUrl& url)
{
    const QUrlQuery query(url);
    const auto page = [&](const QString& name) {
        // toInt gives 0 for a missing or malformed number, so those and negative values all lead
        // to the first page.
        return std::max(0, query.queryItemValue(name).toInt());
    };
    return {page(QStringLiteral("waiting")), page(QStringLiteral("history"))};
}

QByteArray ConsolePage::render(const RequestStore& store, const ViewerListener& viewer, const QString& token,
                               const QString& defaultParameters, const ConsolePages& pages,
                               const QDateTime& now)
{
    // The refresh names no address, so the browser reloads the current one and stays on the chosen
    // list pages.
    QString html = QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                                  "<meta http-equiv=\"refresh\" content=\"2\">"
                                  "<title>Helpdesk devserver</title><style>") +
                   QString::fromLatin1(style) +
                   QStringLiteral("</style></head><body>\n<h1>Helpdesk devserver</h1>\n");
    html += dutySection(store, viewer, token);
    html += waitingSection(store, token, defaultParameters, pages, now);
    html += sessionsSection(viewer, token, now);
    html += historySection(store, pages);
    html += QStringLiteral("</body></html>\n");
    return html.toUtf8();
}
