#pragma once

#include "FormField.h"

#include <QString>

class Dialogs;
class QNetworkAccessManager;

struct FormPostSettings
{
    QString Agent = QStringLiteral("WebPost"); // User-Agent
    QString Server;                            // host, or host:port
    int Port = 0;                              // 0: the port in Server, else 80
    QString Action;                            // request path, verbatim
    FormFields Items;
    int TimeOut = 0; // connect time-out in ms; 0 keeps the exchange's own bound
};

struct PostResult
{
    bool ok = false;
    QString body; // the whole response body, decoded from windows-1250
};

// A synchronous form post (the program's WebPost and ZrusitPozadavek). A post that cannot be sent
// shows the send-error box through Dialogs before it returns; a read failure shows nothing.
class FormPostClient
{
public:
    FormPostClient(QNetworkAccessManager& network, Dialogs& dialogs);

    FormPostSettings& settings() { return m_settings; }
    const FormPostSettings& settings() const { return m_settings; }

    PostResult PostForm();

private:
    QNetworkAccessManager& m_network;
    Dialogs& m_dialogs;
    FormPostSettings m_settings;
};
