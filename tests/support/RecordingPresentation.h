#pragma once

#include "control/MessageCatalogue.h"
#include "control/Presentation.h"

#include <QStringList>

// Keeps the state of every display and a journal of the operations, in order, so tests can
// check both what the window shows and the sequence that led there.
class RecordingPresentation : public Presentation
{
public:
    QString status = MessageCatalogue::StatusReady;
    QString duration = MessageCatalogue::DurationZero;
    QString id = MessageCatalogue::IdUnassigned;
    QString server = MessageCatalogue::ServerUnknown;
    QString operators = MessageCatalogue::CountUnknown;
    bool lamp = false;
    bool animating = false;
    int progress = 0;
    int progressMaximum = 0; // highest position the bar reached
    QString caption = MessageCatalogue::InitialCaption;
    int flag = 0;
    QStringList log;     // whole lines, time included
    QStringList journal; // "status: ...", "log: ...", "lamp: on", ...

    void setStatusText(const QString& text) override;
    void setDurationText(const QString& text) override;
    void setConnectionId(const QString& text) override;
    void setServerText(const QString& text) override;
    void setOperatorCount(const QString& text) override;
    void setLamp(bool on) override;
    void startAnimation() override;
    void stopAnimation() override;
    void setProgress(int position) override;
    void stepProgress() override;
    void setButtonCaption(const QString& text) override;
    void setSupportFlag(int value) override;
    void appendLogLine(const QString& line) override;
    void requestAttention() override;

    // Log lines without their time part (everything up to the first ':' or ' ' after the digits).
    QStringList logTexts() const;
    // Journal entries of one kind ("status", "log", "caption", ...), values only.
    QStringList journalOf(const QString& kind) const;
};
