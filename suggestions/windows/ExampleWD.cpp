#include "suggestions/windows/ExampleWD.h"

#include "app/DesignFit.h"
#include "app/WindowPlace.h"
#include "app/Globals.h"
#include "settings/Locales.h"
#include "settings/PrefKeys.h"
#include "suggestions/ExampleEntries.h"
#include "suggestions/SuggestionForm.h"
#include "suggestions/windows/NewEntryWD.h"
#include "suggestions/windows/SuggestionFields.h"
#include "suggestions/windows/SuggestionWindows.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
// The frame behind the fields: a grey outline with a white inside.
class Sfondo : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QColor(127, 127, 127));
        p.drawRect(0, 0, width() - 1, height() - 1);
        p.fillRect(2, 2, width() - 3, height() - 3, Qt::white);
    }
};
} // namespace

ExampleWD::ExampleWD(SuggestionWindows* windows)
    : QWidget(nullptr, Qt::Tool | Qt::WindowCloseButtonHint), m_windows(windows)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Shown beside the window the user types into, it leaves the keyboard there.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName(QStringLiteral("ExampleWD"));
    setWindowTitle(QGuiApplication::applicationDisplayName());   // the design has none
    setFixedSize(kWidth, 445);
    auto* sfondo = new Sfondo(this);
    sfondo->setObjectName(QStringLiteral("Sfondo"));
    sfondo->setGeometry(12, 46, 276, 379);
    auto field = [sfondo](const char* name, QRect r) {
        auto* f = new QPlainTextEdit(sfondo);
        f->setObjectName(QLatin1String(name));
        f->setGeometry(r.translated(-12, -46));
        f->setReadOnly(true);
        f->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        f->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        return f;
    };
    WordTranslate = field("WordTranslate", {25, 197, 250, 128});
    // The longest example translation has five lines.
    WordTranslate->setProperty(DesignFit::kMinimumLines, 5);
    WordtoTranslate = field("WordtoTranslate", {25, 94, 250, 59});
    Keys = field("Keys", {25, 372, 250, 39});
    auto label = [](QWidget* parent, const char* name, const QString& text, QRect r) {
        auto* l = new QLabel(text, parent);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(r);
        l->setWordWrap(true);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, QColor(127, 127, 127));
        l->setPalette(p);
        return l;
    };
    label(sfondo, "KeysLabel", Locales::kNewModifyEntryWDKeysLabel(), QRect(26, 339, 250, 20).translated(-12, -46));
    label(sfondo, "WordTranslateLabel", SuggestionForm::translationLabel(windows->context().editionCode),
          QRect(26, 165, 250, 20).translated(-12, -46));
    label(sfondo, "WordtoTranslateLabel", Locales::kNewModifyEntryWDWordLabel1(),
          QRect(26, 62, 250, 20).translated(-12, -46));
    QLabel* title = label(this, "TitleLabel", Locales::kNewEntryWDexampleBTNCaption(), {14, 14, 256, 20});
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);

    // Texts taller than their design room (a larger interface font) make the frame and the
    // window taller.
    const int inner = DesignFit::growChildren(sfondo);
    sfondo->resize(sfondo->width(), sfondo->height() + inner);
    setFixedSize(width(), height() + inner + DesignFit::growChildren(this));
}

void ExampleWD::Event_Open()
{
    const SuggestionContext& ctx = m_windows->context();
    NewEntryWD* entry = m_windows->openNewEntryWindow();
    // Before the window system has framed this window, its frame is taken to be the new-entry window's.
    const QMargins frame = DesignFit::frameMargins(entry ? static_cast<QWidget*>(entry) : this);
    const QSize outer = size().grownBy(frame);
    if (const auto pos =
            SuggestionForm::storedPosition(ctx.prefs, PrefKeys::NewEntryExampleTOP, PrefKeys::NewEntryExampleLEFT)) {
        move(DesignFit::keepOnScreen(*pos, outer, m_windows->availableArea(&*pos)));
    } else if (entry) {
        // kGap pixels to the right of the new-entry window, top edges aligned.
        const QRect anchor = DesignFit::frameOf(entry);
        const QPoint centre = anchor.center();
        move(DesignFit::besideRight(anchor, outer, kGap, m_windows->availableArea(&centre)));
    }
    // It stays with its new-entry window: in front of it, minimised and brought back with it.
    if (entry)
        WindowPlace::belongTo(this, entry);
    Globals::ExampleVisible = true;
}

void ExampleWD::showExample(const QString& dictionaryName)
{
    const ExampleEntry e = ExampleEntries::forDictionary(dictionaryName);
    SuggestionFields::setEditorText(WordtoTranslate, e.word);
    SuggestionFields::setEditorText(WordTranslate, e.translation);
    SuggestionFields::setEditorText(Keys, e.keys);
}

void ExampleWD::closeEvent(QCloseEvent* e)
{
    if (!m_closed) {
        m_closed = true;
        SuggestionForm::storePosition(m_windows->context().prefs, PrefKeys::NewEntryExampleTOP,
                                      PrefKeys::NewEntryExampleLEFT, pos());
        if (NewEntryWD* w = m_windows->openNewEntryWindow())
            w->ExampleBTN->setEnabled(true);
        Globals::ExampleVisible = false;
    }
    QWidget::closeEvent(e);
}
