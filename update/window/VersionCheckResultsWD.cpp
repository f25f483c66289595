/*
 * Builds the update window at fixed design coordinates, fills it with the offer as UpdateNotice
 * bounds it, and alternates the icon on a timer. present() runs the window modally, or through
 * WindowPlace::execUnasked, and keeps at most one unasked window open through a static guarded
 * pointer. WrappingLabel lays out its title with QTextLayout for both sizing and painting, so the
 * constructor can measure how much taller the title needs to be and shift the text field and
 * buttons. Disable Checking runs a process-wide opener kept in a function-local static.
 */
#include "update/window/VersionCheckResultsWD.h"
#include "app/Catalogue.h"
#include "app/WindowPlace.h"
#include "controls/FocusFrame.h"
#include "platform/Browser.h"
#include "settings/Locales.h"
#include "update/UpdateNotice.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QtMath>
#include <algorithm>

namespace {
// A function-local static, so setPreferencesOpener and the button handler share one object however
// early either runs.
std::function<void()>& preferencesOpener()
{
    static std::function<void()> opener;
    return opener;
}
// A plain-text label whose lines break between words, or inside a word wider than the label,
// so that no part of a title from the network runs past its edge.
class WrappingLabel : public QLabel
{
public:
    using QLabel::QLabel;

    bool hasHeightForWidth() const override { return true; }
    // Measures with a fresh layout at the width inside the margins, so the result matches what
    // paintEvent draws at the contentsRect width.
    int heightForWidth(int width) const override
    {
        const QMargins m = contentsMargins();
        QTextLayout layout;
        return qCeil(lay(layout, width - m.left() - m.right())) + m.top() + m.bottom();
    }

protected:
    // Draws the text itself instead of leaving it to QLabel, using the same wrapping as
    // heightForWidth, so even a long unbroken word is broken.
    void paintEvent(QPaintEvent*) override
    {
        const QRect r = contentsRect();
        QTextLayout layout;
        lay(layout, r.width());
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        layout.draw(&painter, r.topLeft());
    }

private:
    // Lays the text out at width; its height.
    qreal lay(QTextLayout& layout, int width) const
    {
        // QTextLayout takes the text as one paragraph; turning each newline into a line separator
        // keeps the title's line breaks.
        layout.setText(QString(text()).replace(QLatin1Char('\n'), QChar::LineSeparator));
        layout.setFont(font());
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        qreal y = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Clamped to 1 so that a label narrower than its margins still gets a positive line
            // width.
            line.setLineWidth(std::max(1, width));
            line.setPosition(QPointF(0, y));
            // Lines are stacked from y 0, and their summed heights are the text's height: two
            // lines of 20 give 40.
            y += line.height();
        }
        layout.endLayout();
        return y;
    }
};

} // namespace

VersionCheckResultsWD::VersionCheckResultsWD(const QString& url, const QString& title, const QString& text, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QGuiApplication::applicationDisplayName());   // the design has none
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    // Without an explicit parent, the window belongs to the owner WindowPlace chooses for modal
    // windows.
    WindowPlace::belongTo(this, parent ? parent : WindowPlace::ownerForModal());
    setFixedSize(505, 348);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    VersChecResWDdisableBTN = new QPushButton(Locales::kVersChecResWDdisableBTN(), this);
    VersChecResWDdisableBTN->setObjectName(QStringLiteral("VersChecResWDdisableBTN"));
    // Only this button's width depends on the interface language: 216 in German or Spanish, 138
    // otherwise.
    VersChecResWDdisableBTN->setGeometry(20, 306, disableButtonWidth(Locales::kLangCurrent()), 20);
    VersChecResWDdisableBTN->setAutoDefault(false);

    VersChecResWDcancBTN = new QPushButton(Locales::kVersChecResWDcancBTN(), this);
    VersChecResWDcancBTN->setObjectName(QStringLiteral("VersChecResWDcancBTN"));
    VersChecResWDcancBTN->setGeometry(273, 306, 100, 20);
    VersChecResWDcancBTN->setAutoDefault(false);

    VersChecResWDokBTN = new QPushButton(Locales::kVersChecResWDokBTN(), this);
    VersChecResWDokBTN->setObjectName(QStringLiteral("VersChecResWDokBTN"));
    VersChecResWDokBTN->setGeometry(385, 306, 100, 20);
    // The other buttons have auto-default off, so Return presses Download whichever button has
    // focus.
    VersChecResWDokBTN->setDefault(true);

    UpdateLABEL = new WrappingLabel(this);
    UpdateLABEL->setObjectName(QStringLiteral("UpdateLABEL"));
    UpdateLABEL->setGeometry(96, 35, 389, 56);
    UpdateLABEL->setTextFormat(Qt::PlainText);
    UpdateLABEL->setWordWrap(true);
    UpdateLABEL->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont titleFont = UpdateLABEL->font();
    titleFont.setPointSize(14);
    titleFont.setBold(true);
    UpdateLABEL->setFont(titleFont);
    UpdateLABEL->setStyleSheet(QStringLiteral("color: black"));

    UpdateTEXT = new QPlainTextEdit(this);
    UpdateTEXT->setObjectName(QStringLiteral("UpdateTEXT"));
    UpdateTEXT->setGeometry(20, 97, 465, 190);
    UpdateTEXT->setReadOnly(true);
    UpdateTEXT->setTabChangesFocus(true);
    UpdateTEXT->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    UpdateTEXT->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    UpdateTEXT->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    FocusFrame::show(UpdateTEXT);

    Canvas1 = new QLabel(this);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setGeometry(20, 15, 70, 70);
    Canvas1->setFocusPolicy(Qt::NoFocus);
    Canvas1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The icon's mask is applied once at start-up.
    m_shown = Catalogue::Icona_Italiano();
    if (m_shown)
        Canvas1->setPixmap(*m_shown);

    Timer1 = new QTimer(this);
    Timer1->setInterval(kIconPeriodMs);
    connect(Timer1, &QTimer::timeout, this, &VersionCheckResultsWD::Timer1_Action);
    Timer1->start();

    connect(VersChecResWDokBTN, &QPushButton::clicked, this, &VersionCheckResultsWD::VersChecResWDokBTN_Action);
    connect(VersChecResWDcancBTN, &QPushButton::clicked, this, &VersionCheckResultsWD::VersChecResWDcancBTN_Action);
    connect(VersChecResWDdisableBTN, &QPushButton::clicked, this, &VersionCheckResultsWD::VersChecResWDdisableBTN_Action);

    UpdateLABEL->setText(UpdateNotice::title(title));
    UpdateTEXT->setPlainText(UpdateNotice::text(text));
    // The address is kept as UpdateNotice returns it; Download checks it again before opening
    // anything.
    updateURL = UpdateNotice::openableAddress(url);

    // A title taller than its room takes the lines it needs: the text field below gives up lines
    // (it scrolls) down to a few, then the window grows; the buttons move down with it.
    const int extra = std::max(0, UpdateLABEL->heightForWidth(UpdateLABEL->width()) - UpdateLABEL->height());
    if (extra > 0) {
        const int fewLines = 3 * UpdateTEXT->fontMetrics().lineSpacing() + 2 * UpdateTEXT->frameWidth() + 8;
        const int fromText = std::min(extra, std::max(0, UpdateTEXT->height() - fewLines));
        const int grow = extra - fromText;
        UpdateLABEL->resize(UpdateLABEL->width(), UpdateLABEL->height() + extra);
        UpdateTEXT->setGeometry(UpdateTEXT->x(), UpdateTEXT->y() + extra, UpdateTEXT->width(), UpdateTEXT->height() - fromText);
        for (QWidget* b : {VersChecResWDdisableBTN, VersChecResWDcancBTN, VersChecResWDokBTN})
            b->move(b->x(), b->y() + grow);
        // The size was fixed above, so it has to be fixed again at the new height.
        setFixedSize(width(), height() + grow);
    }
}

void VersionCheckResultsWD::present(const QString& url, const QString& title, const QString& text, bool asked)
{
    // One window offers the update at a time: one the user asks for (Check Now in Preferences;
    // the menu's item is off meanwhile) takes the place of the daily check's.
    static QPointer<VersionCheckResultsWD> unasked;
    // Rejecting ends that window's exec loop. Its frame in the earlier present() call then
    // destroys it, which nulls the QPointer.
    if (unasked)
        unasked->reject();
    // The window lives in this stack frame and exec blocks, so present returns only after the
    // window has closed.
    VersionCheckResultsWD window(url, title, text);
    if (asked) {
        window.exec();
    } else {
        // Only unasked windows are recorded, so a later call never closes a window the user asked
        // for.
        unasked = &window;
        WindowPlace::execUnasked(&window);
    }
}

std::function<void()> VersionCheckResultsWD::setPreferencesOpener(std::function<void()> opener)
{
    // std::exchange hands back the previous opener, so a caller can restore it.
    return std::exchange(preferencesOpener(), std::move(opener));
}

int VersionCheckResultsWD::disableButtonWidth(const QString& interfaceLanguage)
{
    // An exact comparison with the language names; any other value, including an empty one, gives
    // the narrow width.
    const bool wide = interfaceLanguage == QLatin1String("German") || interfaceLanguage == QLatin1String("Spanish");
    return wide ? 216 : 138;
}

void VersionCheckResultsWD::VersChecResWDokBTN_Action()
{
    // The address comes from the network: only web addresses go to the browser.
    if (UpdateNotice::isOpenableAddress(updateURL))
        Browser::openUrl(QUrl(updateURL, QUrl::StrictMode));
    accept();
}

void VersionCheckResultsWD::VersChecResWDcancBTN_Action()
{
    reject();
}

void VersionCheckResultsWD::VersChecResWDdisableBTN_Action()
{
    // Changes no setting itself: the user switches checking off in the Update pane.
    if (const auto& opener = preferencesOpener())
        opener();
    reject();
}

void VersionCheckResultsWD::Timer1_Action()
{
    QPixmap* first = Catalogue::UpdateIcon1();
    // The choice compares pointers: UpdateIcon1 on display switches to UpdateIcon2, and anything
    // else switches to UpdateIcon1. A missing pixmap clears the canvas rather than leaving the old
    // picture.
    QPixmap* next = (m_shown == first) ? Catalogue::UpdateIcon2() : first;
    m_shown = next;
    if (next)
        Canvas1->setPixmap(*next);
    else
        Canvas1->clear();
}
