#pragma once

#include "control/Presentation.h"

#include <QStringList>

// Keeps the state of every display and a journal of the operations, in order, so tests can
// check both what the window shows and the sequence that led there.
class RecordingPresentation : public Presentation
{
public:
    QString status = QStringLiteral("Připraven");
    QString duration = QStringLiteral("00:00:00");
    QString id = QStringLiteral("nebylo dosud přiděleno");
    QString server = QStringLiteral("neznámý");
    QString operators = QStringLiteral("?");
    bool lamp = false;
    bool animating = false;
    int progress = 0;
    int progressMaximum = 0; // highest position the bar reached
    QString caption = QStringLiteral("&Zapnout podporu");
    int flag = 0;
    QStringList log;     // whole lines, time included
    QStringList journal; // "status: ...", "log: ...", "lamp: on", ...

    void setStatusText(const QString& text) override;
    void setDurationText(const QString& text) override;
    void setConnectionId(const QString& text) override;
    QString connectionId() const override { return id; }
    void setServerText(const QString& text) override;
    void setOperatorCount(const QString& text) override;
    void setLamp(bool on) override;
    void startAnimation() override;
    void stopAnimation() override;
    void setProgress(int position) override;
    void stepProgress() override;
    void setButtonCaption(const QString& text) override;
    void setSupportFlag(int value) override;
    int supportFlag() const override { return flag; }
    void appendLogLine(const QString& line) override;
    void requestAttention() override;

    // Log lines without their time part (everything up to the first ':' or ' ' after the digits).
    QStringList logTexts() const;
    // Journal entries of one kind ("status", "log", "caption", ...), values only.
    QStringList journalOf(const QString& kind) const;
};
