#pragma once

#include <QString>

// The only way the support logic changes the main window: write-only, so the logic keeps its own
// state and never reads it back from a control. Each operation works on one named control; the
// window implements it, tests record it.
class Presentation
{
public:
    virtual ~Presentation() = default;

    virtual void setStatusText(const QString& text) = 0;    // labelStav
    virtual void setDurationText(const QString& text) = 0;  // labelTrvani
    virtual void setConnectionId(const QString& text) = 0;  // labelIDSpojeni
    virtual void setServerText(const QString& text) = 0;    // labelRemoteServer
    virtual void setOperatorCount(const QString& text) = 0; // labelOperators
    virtual void setLamp(bool on) = 0;                      // LED: lime when on, red when off
    virtual void startAnimation() = 0;                      // Animate: loops; no-op while playing
    virtual void stopAnimation() = 0;                       // Animate: still on frame 1
    virtual void setProgress(int position) = 0;             // pb: 0 to ProgressRange::Maximum
    virtual void
    stepProgress() = 0; // pb: + ProgressRange::Step, past the maximum restarts at 0; repaints at once
    virtual void setButtonCaption(const QString& text) = 0; // btnSpustit; "&" marks the accelerator
    virtual void setSupportFlag(int flag) = 0;              // btnSpustit's tag: 0 off, 1 on
    virtual void appendLogLine(const QString& line) = 0;    // memoLog: appended and scrolled into view
    // The operator acted or support ended: a user working in another program should notice. The
    // window asks the desktop for attention only when it is not the active one.
    virtual void requestAttention() = 0;
};
