#include "TformMain.h"

#include "AccessibleInterfaces.h"
#include "ApplicationIcon.h"
#include "ClickableLabel.h"
#include "control/MainWindowHandlers.h"
#include "control/MessageCatalogue.h"
#include "control/ProgressRange.h"
#include "FormPlacement.h"
#include "LedLamp.h"
#include "SearchAnimation.h"
#include "SwitchOffGate.h"
#include "TaskbarButton.h"
#include "TformNapoveda.h"
#include "UiFonts.h"
#include "UiPictures.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextEdit>

#include <algorithm>
#include <memory>

namespace MC = MessageCatalogue;

namespace {

const QColor grey(0x80, 0x80, 0x80);
const QColor navy(0x00, 0x00, 0x80);

QFrame* makePanel(QWidget* parent, const char* name, const QRect& box)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    panel->setGeometry(box);
    return panel;
}

void setTextColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

// Every label but the two fixed boxes fits itself to its text on one line and keeps its left edge.
void fitToText(QLabel* label)
{
    label->adjustSize();
    label->resize(label->width(), uiLineHeight(label->font()));
}

template <typename Label = QLabel>
Label* makeLabel(QWidget* parent, const char* name, QPoint at, const QString& text,
                 const QFont& font = uiFont(UiFace::Tahoma, 11))
{
    auto* label = new Label(parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(font);
    // Texts come from the network (ID, operator count): shown as they are, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAutoFillBackground(true);
    label->setFocusPolicy(Qt::NoFocus);
    label->move(at);
    fitToText(label);
    return label;
}

void setAutoSizedText(QLabel* label, const QString& text)
{
    label->setText(text);
    fitToText(label);
}

} // namespace

TformMain::TformMain(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setupUiFonts();
    installAccessibleInterfaces();
    setObjectName(QStringLiteral("formMain"));
    setWindowTitle(MC::WindowTitle);
    // The program's icon, set on the application at start, is every window's; a window made without it
    // (in the tests) carries its own.
    if (QGuiApplication::windowIcon().isNull())
        setWindowIcon(applicationIcon());
    setFont(uiFont(UiFace::MsSansSerif, 11));
    setFixedSize(357, 256);

    createTop();
    createMain();
    createBottom();
    setupAccessibility();
    m_switchOffGate = new SwitchOffGate(*this, *m_btnSpustit, *m_memoLog);
    m_btnSpustit->setFocus();
}

void TformMain::createTop()
{
    m_panelTop = makePanel(this, "panelTop", QRect(0, 0, 357, 81));

    auto* labelPopis = new QLabel(MC::MainHeading, m_panelTop);
    labelPopis->setObjectName(QStringLiteral("labelPopis"));
    QFont title = uiFont(UiFace::Tahoma, 13, true);
    // The bold clone is a few pixels wider than the face the box was drawn for; a hair less
    // spacing keeps the title inside its 220 pixels instead of clipping both ends.
    title.setLetterSpacing(QFont::AbsoluteSpacing, -0.25);
    labelPopis->setFont(title);
    labelPopis->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    labelPopis->setAutoFillBackground(true);
    labelPopis->setGeometry(108, 3, 220, 16);

    auto* imageLogo = new QLabel(m_panelTop);
    imageLogo->setObjectName(QStringLiteral("imageLogo"));
    imageLogo->setPixmap(uiPicture("logo"));
    imageLogo->move(2, 2);
    imageLogo->adjustSize();

    auto* labelPodporaPopis = new QLabel(MC::MainDescription, m_panelTop);
    labelPodporaPopis->setObjectName(QStringLiteral("labelPodporaPopis"));
    labelPodporaPopis->setFont(uiFont(UiFace::Tahoma, 11));
    labelPodporaPopis->setWordWrap(true);
    labelPodporaPopis->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labelPodporaPopis->setAutoFillBackground(true);
    labelPodporaPopis->setGeometry(111, 24, 238, 41);

    auto* link = makeLabel<ClickableLabel>(m_panelTop, "labelViceInformaci", {272, 64}, MC::MoreInformation);
    setTextColour(link, QPalette::WindowText, navy);
    connect(link, &ClickableLabel::clicked, this, &TformMain::labelViceInformaciClick);

    m_Animate = new SearchAnimation(m_panelTop);
    m_Animate->setObjectName(QStringLiteral("Animate"));
    m_Animate->setGeometry(336, 4, 16, 16);
}

void TformMain::createMain()
{
    m_panelMain = makePanel(this, "panelMain", QRect(0, 81, 357, 87));

    makeLabel(m_panelMain, "labelStavL", {40, 8}, MC::StatusLabel);
    m_labelStav = makeLabel(m_panelMain, "labelStav", {80, 8}, MC::StatusReady);
    makeLabel(m_panelMain, "labelTrvaniL", {32, 24}, MC::DurationLabel);
    m_labelTrvani = makeLabel(m_panelMain, "labelTrvani", {80, 24}, MC::DurationZero);

    m_LED = new LedLamp(m_panelMain);
    m_LED->setObjectName(QStringLiteral("LED"));
    m_LED->setGeometry(8, 7, 17, 17);

    makeLabel(m_panelMain, "labelIDl", {14, 40}, MC::IdLabel);
    m_labelIDSpojeni = makeLabel(m_panelMain, "labelIDSpojeni", {80, 40}, MC::IdUnassigned);
    auto* labelServer = makeLabel(m_panelMain, "labelServer", {30, 56}, MC::ServerLabel);
    setTextColour(labelServer, QPalette::WindowText, grey);
    m_labelRemoteServer = makeLabel(m_panelMain, "labelRemoteServer", {80, 56}, MC::ServerUnknown);
    setTextColour(m_labelRemoteServer, QPalette::WindowText, grey);
    m_labelOperators = makeLabel(m_panelMain, "labelOperators", {330, 24}, MC::CountUnknown,
                                 uiFont(UiFace::MsSansSerif, 11));
    makeLabel(m_panelMain, "labelPocetOps", {216, 24}, MC::OperatorsLabel);

    m_btnSpustit = new QPushButton(m_panelMain);
    m_btnSpustit->setObjectName(QStringLiteral("btnSpustit"));
    m_btnSpustit->setFont(uiFont(UiFace::Tahoma, 11));
    m_btnSpustit->setText(MC::InitialCaption);
    m_btnSpustit->setIcon(uiIcon("glyph"));
    m_btnSpustit->setIconSize(QSize(16, 16));
    m_btnSpustit->setGeometry(216, 52, 131, 25);
    m_btnSpustit->setDefault(true);
    m_btnSpustit->setFocusPolicy(Qt::StrongFocus);
    m_btnSpustit->setProperty("tag", 0);
    connect(m_btnSpustit, &QPushButton::clicked, this, [this] {
        if (m_handlers)
            m_handlers->btnSpustitClick();
    });
}

void TformMain::createBottom()
{
    m_panelBottom = makePanel(this, "panelBottom", QRect(0, 168, 357, 88));

    m_memoLog = new QTextEdit(m_panelBottom);
    m_memoLog->setObjectName(QStringLiteral("memoLog"));
    m_memoLog->setFont(uiFont(UiFace::Tahoma, 11));
    m_memoLog->setGeometry(4, 4, 349, 62);
    m_memoLog->setReadOnly(true);
    m_memoLog->setAcceptRichText(false);
    // Clicking into the log to select and copy stays possible; tabbing never lands there.
    m_memoLog->setFocusPolicy(Qt::ClickFocus);
    m_memoLog->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_memoLog->setFrameShape(QFrame::NoFrame);
    m_memoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_memoLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_memoLog->setLineWrapMode(QTextEdit::WidgetWidth);
    m_memoLog->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_memoLog->document()->setDocumentMargin(1);
    // A window left open for days keeps only the newest lines; the oldest go. This also switches off
    // the document's undo history, which would otherwise hold every insertion of a read-only log.
    m_memoLog->document()->setMaximumBlockCount(maxLogLines);
    // Lines as tall as the layout counts them, so about four and a half show at once.
    m_logLine.setLineHeight(uiLineHeight(m_memoLog->font()), QTextBlockFormat::FixedHeight);
    QTextCursor(m_memoLog->document()).setBlockFormat(m_logLine);
    QPalette palette = m_memoLog->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    palette.setColor(QPalette::Text, grey);
    m_memoLog->setPalette(palette);

    auto* statusBar = new QStatusBar(m_panelBottom);
    statusBar->setObjectName(QStringLiteral("StatusBar1"));
    statusBar->setSizeGripEnabled(false);
    statusBar->setGeometry(4, 66, 349, 18);

    // Lies over the status strip, leaving only its top two pixels, so it looks set into the edge.
    m_pb = new QProgressBar(m_panelBottom);
    m_pb->setObjectName(QStringLiteral("pb"));
    m_pb->setRange(0, ProgressRange::Maximum);
    m_pb->setValue(0);
    m_pb->setTextVisible(false);
    m_pb->setFocusPolicy(Qt::NoFocus);
    m_pb->setGeometry(4, 68, 349, 16);
    m_pb->raise();
}

void TformMain::placeOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    m_placedFrame = frameGeometry().size();
    move(FormPlacement(screen->availableGeometry(), m_placedFrame));
}

void TformMain::labelViceInformaciClick()
{
    // A fresh window for every showing, freed however the showing ends.
    const auto information = std::make_unique<TformNapoveda>(this);
    information->exec();
}

ExchangeInputGate* TformMain::switchOffGate() const
{
    return m_switchOffGate;
}

void TformMain::setStatusText(const QString& text)
{
    const QString before = m_labelStav->text();
    setAutoSizedText(m_labelStav, text);
    announceChange(m_labelStav, before);
}

void TformMain::setDurationText(const QString& text)
{
    setAutoSizedText(m_labelTrvani, text);
}

void TformMain::setConnectionId(const QString& text)
{
    const QString before = m_labelIDSpojeni->text();
    setAutoSizedText(m_labelIDSpojeni, text);
    announceChange(m_labelIDSpojeni, before);
}

QString TformMain::connectionId() const
{
    return m_labelIDSpojeni->text();
}

void TformMain::setServerText(const QString& text)
{
    setAutoSizedText(m_labelRemoteServer, text);
}

void TformMain::setOperatorCount(const QString& text)
{
    const QString before = m_labelOperators->text();
    setAutoSizedText(m_labelOperators, text);
    announceChange(m_labelOperators, before);
}

void TformMain::setLamp(bool on)
{
    m_LED->setOn(on);
}

void TformMain::startAnimation()
{
    m_Animate->start();
}

void TformMain::stopAnimation()
{
    m_Animate->stop();
}

void TformMain::setProgress(int position)
{
    m_pb->setValue(std::clamp(position, 0, ProgressRange::Maximum));
    m_pb->repaint();
}

void TformMain::stepProgress()
{
    const int next = m_pb->value() + ProgressRange::Step;
    m_pb->setValue(next > ProgressRange::Maximum ? 0 : next);
    // The pulse runs while the UI thread sleeps between steps, so the bar must draw now.
    m_pb->repaint();
}

void TformMain::setButtonCaption(const QString& text)
{
    m_btnSpustit->setText(text);
}

void TformMain::setSupportFlag(int flag)
{
    m_btnSpustit->setProperty("tag", flag);
}

int TformMain::supportFlag() const
{
    return m_btnSpustit->property("tag").toInt();
}

void TformMain::appendLogLine(const QString& line)
{
    QTextCursor cursor(m_memoLog->document());
    cursor.movePosition(QTextCursor::End);
    if (!m_memoLog->document()->isEmpty())
        cursor.insertBlock(m_logLine);
    cursor.insertText(line);
    m_memoLog->setTextCursor(cursor);
    // To the very bottom: the cursor's own rectangle is shorter than the fixed line height.
    m_memoLog->verticalScrollBar()->setValue(m_memoLog->verticalScrollBar()->maximum());
}

bool TformMain::event(QEvent* event)
{
    // A window manager may add its frame only after the first showing: place again once it is known.
    if (event->type() == QEvent::WindowActivate && m_placed && !m_frameSettled) {
        m_frameSettled = true;
        if (frameGeometry().size() != m_placedFrame)
            placeOnScreen();
    }
    return QWidget::event(event);
}

void TformMain::closeEvent(QCloseEvent* event)
{
    if (m_handlers && !m_handlers->FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
}

void TformMain::keyPressEvent(QKeyEvent* event)
{
    // A plain window has no default button of its own: Enter that no control used clicks the toggle.
    // The log is a multi-line box, which keeps Enter for itself even while it is read only.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && m_btnSpustit->isEnabled() &&
        focusWidget() != m_memoLog) {
        m_btnSpustit->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TformMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    placeOnScreen();
}

void TformMain::requestAttention()
{
    if (!isActiveWindow())
        TaskbarButton::askForAttention(*this);
}
