#include "TformNapoveda.h"

#include "control/MessageCatalogue.h"
#include "FormPlacement.h"
#include "UiFonts.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace MC = MessageCatalogue;

namespace {
constexpr QChar escapeCharacter(27);
}

TformNapoveda::TformNapoveda(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint)
{
    setupUiFonts();
    setObjectName(QStringLiteral("formNapoveda"));
    setWindowTitle(MC::WindowTitle);
    setFont(uiFont(UiFace::MsSansSerif, 11));
    setFixedSize(391, 167);
    setSizeGripEnabled(false);

    addLabel("labelPodporaPopis", QRect(7, 8, 378, 49), MC::InformationPurpose);
    addLabel("labelPodporaPopis2", QRect(7, 56, 378, 42), MC::InformationConsent);
    addLabel("labelPodporaPopis3", QRect(7, 96, 378, 17), MC::InformationNoService);
    addLabel("labelPodporaPopis4", QRect(7, 116, 370, 33), MC::InformationPorts);

    m_btnZavrit = new QPushButton(MC::CloseButton, this);
    m_btnZavrit->setObjectName(QStringLiteral("btnZavrit"));
    m_btnZavrit->setGeometry(309, 135, 75, 25);
    m_btnZavrit->setFocusPolicy(Qt::StrongFocus);
    m_btnZavrit->setDefault(true);
    m_btnZavrit->installEventFilter(this);
    connect(m_btnZavrit, &QPushButton::clicked, this, &TformNapoveda::btnZavritClick);
    m_btnZavrit->setFocus();
}

QLabel* TformNapoveda::addLabel(const char* name, const QRect& box, const QString& text)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(QLatin1String(name));
    label->setFont(uiFont(UiFace::Tahoma, 11));
    label->setGeometry(box);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setAutoFillBackground(true);
    label->setFocusPolicy(Qt::NoFocus);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

void TformNapoveda::btnZavritClick()
{
    reject();
}

void TformNapoveda::btnZavritKeyPress(QChar key)
{
    if (key == escapeCharacter)
        reject();
}

bool TformNapoveda::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_btnZavrit && event->type() == QEvent::KeyPress) {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        // Escape arrives as the typed character 27 on some platforms and as a bare key on others.
        const QChar typed = keyEvent->key() == Qt::Key_Escape ? escapeCharacter
                            : keyEvent->text().isEmpty()      ? QChar()
                                                              : keyEvent->text().front();
        if (!typed.isNull()) {
            btnZavritKeyPress(typed);
            if (typed == escapeCharacter)
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TformNapoveda::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    centre();
}

bool TformNapoveda::event(QEvent* event)
{
    // A window manager may add its frame only after the first showing: centre again once it is known.
    if (event->type() == QEvent::WindowActivate && m_placed && !m_frameSettled) {
        m_frameSettled = true;
        if (frameGeometry().size() != m_placedFrame)
            centre();
    }
    return QDialog::event(event);
}

void TformNapoveda::centre()
{
    // The whole virtual desktop, measured from its width and height only.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    m_placedFrame = frameGeometry().size();
    move(centredOnDesktop(screen->virtualGeometry().size(), m_placedFrame));
}
