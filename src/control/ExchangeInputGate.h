#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QEvent;

// Lets chosen user input through while an exchange waits, and holds every other input back to deliver
// it, in order, once the wait is over. An exchange that waits behind a gate ends as soon as input goes
// through it: that input asks for something the exchange's answer must not overtake.
class ExchangeInputGate : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ExchangeInputGate() override;

    void open();  // from now on, user input passes only where passes() says so
    void close(); // the input held meanwhile is delivered

signals:
    void letThrough();

protected:
    // Called for user input only (mouse buttons, keys, wheel, shortcuts), on its way to receiver.
    virtual bool passes(QObject* receiver, QEvent* event) const = 0;
    // Input for a window that the gate does not guard, such as a box opened above it while the exchange
    // waits, is neither held nor ends the wait: a box that takes no input is a hang to the user.
    virtual bool guards(QObject* receiver) const = 0;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;

    struct Held
    {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };
    std::vector<Held> m_held;
    bool m_open = false;
};
