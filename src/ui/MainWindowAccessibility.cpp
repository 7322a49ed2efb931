// The main window as assistive technology sees it: names, label relations, the help key and the
// status region. Kept apart from the window's construction, which fixes what the user sees.
#include "control/MessageCatalogue.h"
#include "SearchAnimation.h"
#include "TformMain.h"

#include <QAccessible>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTextEdit>

#include <utility>

void TformMain::setupAccessibility()
{
    namespace AT = MessageCatalogue;

    // Each caption labels the value beside it, so a screen reader says "Stav: Připraven".
    const std::pair<const char*, QLabel*> captions[] = {
        {"labelStavL", m_labelStav},         {"labelTrvaniL", m_labelTrvani},
        {"labelIDl", m_labelIDSpojeni},      {"labelServer", m_labelRemoteServer},
        {"labelPocetOps", m_labelOperators},
    };
    for (const auto& [caption, value] : captions)
        findChild<QLabel*>(QLatin1String(caption))->setBuddy(value);

    m_panelTop->setAccessibleName(AT::PanelTopName);
    m_panelMain->setAccessibleName(AT::PanelMainName);
    m_panelBottom->setAccessibleName(AT::PanelBottomName);
    auto* logo = findChild<QLabel*>(QStringLiteral("imageLogo"));
    logo->setAccessibleName(AT::LogoName);
    logo->setAccessibleDescription(AT::LogoDescription);
    m_Animate->setAccessibleName(AT::AnimationName);
    m_Animate->setAccessibleDescription(AT::AnimationDescription);
    findChild<QLabel*>(QStringLiteral("labelViceInformaci"))->setAccessibleDescription(AT::LinkDescription);
    m_memoLog->setAccessibleName(AT::LogName);
    m_memoLog->setAccessibleDescription(AT::LogDescription);
    m_pb->setAccessibleName(AT::ProgressName);
    m_statusRegion = findChild<QStatusBar*>(QStringLiteral("StatusBar1"));
    m_statusRegion->setAccessibleName(AT::statusRegionName(m_labelStav->text()));
    m_statusRegion->setAccessibleDescription(
        AT::statusRegionDescription(m_labelIDSpojeni->text(), m_labelOperators->text()));

    // F1, the usual help key, opens what the link opens; the link itself stays out of the tab order.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &TformMain::labelViceInformaciClick);
}

// The label has already raised its own name change (its name is its text). Qt 6.4 has neither
// live-region attributes nor announcement events, so the status region, a status bar to AT-SPI,
// carries the new values too: a screen reader's "read the status bar" gives them at any time.
void TformMain::announceChange(QLabel* value, const QString& before)
{
    if (value->text() == before)
        return;
    if (value == m_labelStav) {
        m_statusRegion->setAccessibleName(MessageCatalogue::statusRegionName(value->text()));
        return;
    }
    m_statusRegion->setAccessibleDescription(
        MessageCatalogue::statusRegionDescription(m_labelIDSpojeni->text(), m_labelOperators->text()));
}
