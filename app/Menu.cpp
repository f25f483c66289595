/*
 * Builds the program's single set of menus as one instance, made on first use and deleted by a
 * post routine. Both enabling and choosing go through handlers and enablers registered per owner.
 * Each refresh resets every item to its AutoEnable default, then enables what the focused text
 * field allows, then runs enablers: app-level ones first, then the active window's, then the focus
 * chain's from outermost to innermost. Choosing an item refreshes first and acts only if the item
 * is enabled. It tries handlers along the focus chain from innermost outward, then the text
 * field's own edit action, then the active window's handlers, then app-level ones. An application
 * event filter refreshes before modified keys reach the shortcut machinery and makes the quit key
 * choose Quit in every window.
 */
#include "app/Menu.h"
#include "app/QuitControl.h"

#include "settings/Locales.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextEdit>

namespace {
// Set by instance() and deleted by destroyInstance when Qt runs its post routines.
Menu* g_menu = nullptr;
Menu::WindowMenuFactory& windowMenuFactory()
{
    // buildWindowMenu reads this once, from the constructor, so setWindowMenuFactory has effect
    // only when called before the first instance().
    static Menu::WindowMenuFactory factory;
    return factory;
}

// Dynamic property names. The first holds the item's enabled state after each reset. The second
// holds its shortcut as written in the table. When the third is set on an item, refresh leaves
// that item's enabled state alone.
const char* const kAutoEnable = "AutoEnable";
const char* const kShortcutText = "KeyboardShortcut";
const char* const kSelfEnabling = "SelfEnabling";

// The About item follows the Window menu's own items on the Mac; elsewhere it ends the Help menu.
#ifdef Q_OS_MACOS
constexpr bool aboutInWindowMenu = true;
#else
constexpr bool aboutInWindowMenu = false;
#endif

bool isEditName(const QString& name)
{
    return name == QLatin1String("EditCut") || name == QLatin1String("EditCopy") || name == QLatin1String("EditPaste")
        || name == QLatin1String("EditClear") || name == QLatin1String("EditSelectAll");
}

bool clipboardHasText()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

// Standard edit behaviour of the focused text field: enabling and action of Cut, Copy, Paste,
// Clear and Select All.
struct EditTarget
{
    QLineEdit* line = nullptr;
    QTextEdit* text = nullptr;
    QPlainTextEdit* plain = nullptr;

    explicit EditTarget(QWidget* w)
    {
        line = qobject_cast<QLineEdit*>(w);
        text = qobject_cast<QTextEdit*>(w);
        plain = qobject_cast<QPlainTextEdit*>(w);
    }
    bool valid() const { return line || text || plain; }
    bool readOnly() const
    {
        // Called only after valid() is true, so plain is non-null whenever line and text are both
        // null.
        return line ? line->isReadOnly() : text ? text->isReadOnly() : plain->isReadOnly();
    }
    bool hasSelection() const
    {
        if (line)
            return line->hasSelectedText();
        return text ? text->textCursor().hasSelection() : plain->textCursor().hasSelection();
    }
    bool isEmpty() const
    {
        if (line)
            return line->text().isEmpty();
        return text ? text->document()->isEmpty() : plain->document()->isEmpty();
    }
    // A line edit that hides its text (any echo mode other than Normal) never offers Copy or Cut.
    bool canCopy() const { return hasSelection() && !(line && line->echoMode() != QLineEdit::Normal); }

    bool enabled(const QString& name) const
    {
        if (name == QLatin1String("EditCut"))
            return canCopy() && !readOnly();
        if (name == QLatin1String("EditCopy"))
            return canCopy();
        if (name == QLatin1String("EditPaste"))
            return !readOnly() && clipboardHasText();
        if (name == QLatin1String("EditClear"))
            return hasSelection() && !readOnly();
        if (name == QLatin1String("EditSelectAll"))
            return !isEmpty();
        return false;
    }

    void perform(const QString& name) const
    {
        if (name == QLatin1String("EditCut")) {
            line ? line->cut() : text ? text->cut() : plain->cut();
        } else if (name == QLatin1String("EditCopy")) {
            line ? line->copy() : text ? text->copy() : plain->copy();
        } else if (name == QLatin1String("EditPaste")) {
            line ? line->paste() : text ? text->paste() : plain->paste();
        } else if (name == QLatin1String("EditClear")) {
            // Clear is enabled only with a selection, so del removes exactly the selected text.
            if (line)
                line->del();
            else if (text)
                text->textCursor().removeSelectedText();
            else
                plain->textCursor().removeSelectedText();
        } else if (name == QLatin1String("EditSelectAll")) {
            line ? line->selectAll() : text ? text->selectAll() : plain->selectAll();
        }
    }
};
} // namespace

Menu* Menu::instance()
{
    // No menu is made before the application object exists; until then callers get nullptr.
    if (!g_menu && QCoreApplication::instance()) {
        g_menu = new Menu();
        qAddPostRoutine(&Menu::destroyInstance);
    }
    return g_menu;
}

void Menu::destroyInstance()
{
    delete g_menu;
    g_menu = nullptr;
}

void Menu::setWindowMenuFactory(WindowMenuFactory factory)
{
    windowMenuFactory() = std::move(factory);
}

Menu::Menu()
{
    buildFileMenu();
    buildEditMenu();
    buildWindowMenu();
    buildHelpMenu();

    // Each menu refreshes as it opens, so its items match the focus at that moment.
    for (QMenu* m : m_menus)
        connect(m, &QMenu::aboutToShow, this, &Menu::refresh);
    connect(qApp, &QApplication::focusChanged, this, &Menu::onFocusChanged);
    // The filter is application-wide, so eventFilter sees every object's focus, shortcut-override
    // and key events.
    qApp->installEventFilter(this);
    refresh();
}

Menu::~Menu()
{
    if (qApp)
        qApp->removeEventFilter(this);
    // Menu deletes every menu it added; their items are children of their menus and go with them.
    for (QMenu* m : m_menus)
        delete m;
}

QMenu* Menu::addMenu(QMenu* menu, const QString& name, const QString& text, bool autoEnable)
{
    QAction* title = menu->menuAction();
    menu->setObjectName(name);
    title->setObjectName(name);
    title->setProperty(kAutoEnable, autoEnable);
    menu->setTitle(mnemonicTitle(text));
    // Menu titles store an empty shortcut text, as separators do.
    title->setProperty(kShortcutText, QString());
    // Every separator of the table is shown (the File menu has two in a row).
    menu->setSeparatorsCollapsible(false);
    m_menus.append(menu);
    return menu;
}

QString Menu::mnemonicTitle(const QString& text) const
{
    // Alt and the underlined letter open the menu: the first letter of the title that no
    // earlier menu uses. A title that carries its own "&" keeps it.
    if (text.contains(u'&'))
        return text;
    // taken collects the lower-cased mnemonic letter of every menu added so far.
    QString taken;
    for (const QMenu* m : m_menus) {
        const QString t = m->title();
        const qsizetype at = t.indexOf(u'&');
        if (at >= 0 && at + 1 < t.size())
            taken.append(t.at(at + 1).toLower());
    }
    // With "&File" already added, "Find" skips the taken F and becomes "F&ind". When every letter
    // is taken, the title has no mnemonic.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isLetter() && !taken.contains(text.at(i).toLower())) {
            QString out = text;
            out.insert(i, u'&');
            return out;
        }
    }
    return text;
}

QAction* Menu::addItem(QMenu* menu, const QString& name, const QString& text, const QString& shortcut,
                       bool autoEnable, int role)
{
    auto* action = new QAction(menu);
    action->setObjectName(name);
    action->setProperty(kAutoEnable, autoEnable);
    action->setMenuRole(QAction::MenuRole(role));
    if (text == QLatin1String("-")) {
        // A plain rule: styles draw a separator's text beside it.
        action->setSeparator(true);
        action->setProperty(kShortcutText, QString());
    } else {
        action->setText(text);
        action->setProperty(kShortcutText, shortcut);
        if (!shortcut.isEmpty()) {
            action->setShortcut(shortcutFromText(shortcut));
            // ApplicationShortcut lets the key fire from any window of the program, not only the
            // one whose menu bar holds the item.
            action->setShortcutContext(Qt::ApplicationShortcut);
        }
        // Every trigger, whether by mouse or by key, goes through choose, so the same enable check
        // and handler order apply.
        connect(action, &QAction::triggered, this, [this, name] { choose(name); });
    }
    menu->addAction(action);
    m_items.append(action);
    return action;
}

// File menu.
void Menu::buildFileMenu()
{
    // The object names are the keys for item(), menu(), handlers and enablers; the visible texts
    // come from Locales.
    QMenu* m = addMenu(new QMenu, QStringLiteral("UntitledMenu9"), Locales::kMENUfile(), false);
    addItem(m, QStringLiteral("MenuFileCheckUpdates"), Locales::kMENUFileCheckUpdates(), QString(), false);
    addItem(m, QStringLiteral("UntitledMenu12"), QStringLiteral("-"), QString(), false);
    addItem(m, QStringLiteral("UntitledMenu10"), QStringLiteral("-"), QString(), false);
    addItem(m, QStringLiteral("MenuFileClose"), Locales::kMENUFileClose(), QStringLiteral("Cmd+W"), false);
    // Quit is the only File item with AutoEnable on, so every refresh leaves it enabled without an
    // enabler. QuitRole lets Qt place it where the platform expects it.
    addItem(m, QStringLiteral("MENUFileChiudiProgramma"), Locales::kMENUFileQuit(), QStringLiteral("Cmd+Q"), true,
            QAction::QuitRole);
}

// Edit menu.
void Menu::buildEditMenu()
{
    QMenu* m = addMenu(new QMenu, QStringLiteral("UntitledMenu2"), Locales::kMENUEdit(), false);
    addItem(m, QStringLiteral("MenuEditUndo"), Locales::kMENUEditUndo(), QStringLiteral("Cmd+Z"), false);
    addItem(m, QStringLiteral("UntitledMenu8"), QStringLiteral("-"), QString(), false);
    addItem(m, QStringLiteral("EditCut"), Locales::kMENUEditCut(), QStringLiteral("Cmd+X"), false);
    addItem(m, QStringLiteral("EditCopy"), Locales::kMENUEditCopy(), QStringLiteral("Cmd+C"), false);
    addItem(m, QStringLiteral("EditPaste"), Locales::kMENUEditPaste(), QStringLiteral("Cmd+V"), false);
    addItem(m, QStringLiteral("EditClear"), Locales::kMENUEditClear(), QString(), false);
    addItem(m, QStringLiteral("UntitledMenu7"), QStringLiteral("-"), QString(), false);
    addItem(m, QStringLiteral("EditSelectAll"), Locales::kMENUEditSelectAll(), QStringLiteral("Cmd+A"), false);
    addItem(m, QStringLiteral("UntitledMenu6"), QStringLiteral("-"), QString(), false);
    addItem(m, QStringLiteral("MENUEditSpeak"), Locales::kMENUEditSpeak(), QString(), false);
    addItem(m, QStringLiteral("UntitledMenu5"), QStringLiteral("-"), QString(), false);
    addItem(m, QStringLiteral("MenuEditFind"), Locales::kMENUEditFind(), QStringLiteral("Cmd+F"), false);
    addItem(m, QStringLiteral("MenuEditFindAgain"), Locales::kMENUEditFindAgain(), QStringLiteral("Cmd+G"), false);
    addItem(m, QStringLiteral("UntitledMenu4"), QStringLiteral("-"), QString(), false);
    addItem(m, QStringLiteral("MENUEditPreferences"), Locales::kMENUEditPreferences(), QStringLiteral("Cmd+,"), false,
            QAction::PreferencesRole);
    addItem(m, QStringLiteral("MENUEditFindClipboard"), Locales::kMENUEditFindClipboard(), QString(), false);
}

// Window menu: its fixed items come from its own class; the About item follows them.
void Menu::buildWindowMenu()
{
    // The factory may be unset or may return nullptr; a plain empty QMenu is used then.
    QMenu* w = windowMenuFactory() ? windowMenuFactory()() : nullptr;
    if (!w)
        w = new QMenu;
    // A Window menu whose items enable themselves takes part in every enable pass.
    if (w->metaObject()->indexOfSlot("enableItems()") >= 0)
        connect(this, &Menu::enablePass, w, [w] { QMetaObject::invokeMethod(w, "enableItems"); });
    QMenu* m = addMenu(w, QStringLiteral("WindowMenu"), Locales::klabelmenuwindow0(), false);
    if (aboutInWindowMenu)
        addAboutItem(m);
}

void Menu::addAboutItem(QMenu* menu)
{
    addItem(menu, QStringLiteral("MENUAppleAboutThisApplication"), Locales::kMENUApple(), QString(), false,
            QAction::AboutRole);
}

// Help menu.
void Menu::buildHelpMenu()
{
    // Every Help item defaults to enabled, so refresh keeps them on without any enabler.
    QMenu* m = addMenu(new QMenu, QStringLiteral("HelpMenu"), QStringLiteral("Help"), true);
    addItem(m, QStringLiteral("MENUHelp"), Locales::kMENUHelpManual2(), QStringLiteral("Cmd+?"), true);
    addItem(m, QStringLiteral("UntitledSeparator"), QStringLiteral("-"), QString(), true);
    addItem(m, QStringLiteral("MenuFileVisitUs"), Locales::kMENUFileVisitUs(), QString(), true);
    // Where the platform keeps it: last in the Help menu, set apart by a rule.
    if (!aboutInWindowMenu) {
        addItem(m, QStringLiteral("HelpAboutSeparator"), QStringLiteral("-"), QString(), true);
        addAboutItem(m);
    }
}

QAction* Menu::item(const QString& name) const
{
    for (QMenu* m : m_menus) {
        // Menus are searched in the order added, and within a menu its title action before its
        // items; the first name that matches wins.
        if (m->menuAction()->objectName() == name)
            return m->menuAction();
        const QList<QAction*> actions = m->actions();
        for (QAction* a : actions)
            if (a->objectName() == name)
                return a;
    }
    return nullptr;
}

QMenu* Menu::menu(const QString& name) const
{
    for (QMenu* m : m_menus)
        if (m->menuAction()->objectName() == name)
            return m;
    return nullptr;
}

bool Menu::autoEnable(const QAction* action)
{
    return action && action->property(kAutoEnable).toBool();
}

QString Menu::shortcutText(const QAction* action)
{
    return action ? action->property(kShortcutText).toString() : QString();
}

QKeySequence Menu::shortcutFromText(const QString& text)
{
    if (text.isEmpty())
        return QKeySequence();
    QString t = text;
    // "Cmd+W" becomes "Ctrl+W", "Option-X" becomes "Ctrl+Alt+X", and "Option+X" becomes "Alt+X".
    // "Option-" is replaced first so its dash form is not left over.
    t.replace(QLatin1String("Cmd+"), QLatin1String("Ctrl+"));
    t.replace(QLatin1String("Option-"), QLatin1String("Ctrl+Alt+"));
    t.replace(QLatin1String("Option+"), QLatin1String("Alt+"));
    // "+" contains a plus sign but has no modifier, so it is checked by itself and becomes
    // "Ctrl++".
    if (!t.contains(QLatin1Char('+')) || t == QLatin1String("+"))
        t = QLatin1String("Ctrl+") + t; // a bare key is a command key
    return QKeySequence::fromString(t, QKeySequence::PortableText);
}

QMenuBar* Menu::createMenuBar(QWidget* parent)
{
    // Each call makes a new bar over the same shared QMenu objects.
    auto* bar = new QMenuBar(parent);
    for (QMenu* m : m_menus)
        bar->addMenu(m);
    // F10 opens the first menu, as on the Linux desktops.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), bar);
    f10->setContext(Qt::WindowShortcut);
    connect(f10, &QShortcut::activated, bar, [bar] {
        if (!bar->actions().isEmpty())
            bar->setActiveAction(bar->actions().constFirst());
    });
    return bar;
}

void Menu::installOn(QMainWindow* window)
{
    if (window)
        window->setMenuBar(createMenuBar(window));
}

void Menu::addHandler(QObject* owner, const QString& name, Handler handler)
{
    // A null owner or the application object makes an app-level entry. Refresh never drops such an
    // entry, and choose tries it last.
    const bool app = !owner || owner == QCoreApplication::instance();
    m_handlers.append({owner, app, name, std::move(handler)});
}

void Menu::removeHandlers(QObject* owner)
{
    // Entries are matched by owner pointer, so every name registered for that owner is removed.
    m_handlers.removeIf([owner](const HandlerEntry& e) { return e.owner == owner; });
}

void Menu::addEnabler(QObject* owner, Enabler enabler)
{
    const bool app = !owner || owner == QCoreApplication::instance();
    m_enablers.append({owner, app, std::move(enabler)});
}

void Menu::removeEnablers(QObject* owner)
{
    m_enablers.removeIf([owner](const EnablerEntry& e) { return e.owner == owner; });
}

void Menu::removeOwner(QObject* owner)
{
    removeHandlers(owner);
    removeEnablers(owner);
}

// Select All gets both its action and its enabler under one owner, so removeOwner drops the pair
// together.
void Menu::bindSelectAll(QObject* owner, Handler action, Enabler enabler)
{
    addHandler(owner, QStringLiteral("EditSelectAll"), std::move(action));
    addEnabler(owner, std::move(enabler));
}

// The change lasts only until the next refresh, which resets every item from its AutoEnable
// default.
void Menu::setItemEnabled(const QString& name, bool enabled)
{
    if (QAction* a = item(name))
        a->setEnabled(enabled);
}

bool Menu::isItemEnabled(const QString& name) const
{
    QAction* a = item(name);
    return a && a->isEnabled();
}

namespace {
// The menu bar takes the focus while the menus are worked with the keys (Alt, F10); a menu
// may take it while it is open.
bool isMenuWidget(const QWidget* w)
{
    return qobject_cast<const QMenuBar*>(w) || qobject_cast<const QMenu*>(w);
}
} // namespace

QWidget* Menu::editFocus() const
{
    // While the menu bar or an open menu has the focus, the field recorded in onFocusChanged
    // before they took it is used instead.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !isMenuWidget(focus))
        return focus;
    return m_editFocus;
}

QWidget* Menu::activeWindow() const
{
    if (QWidget* w = QApplication::activeWindow())
        return w;
    if (QWidget* f = QApplication::focusWidget())
        return f->window();
    return nullptr;
}

QList<QObject*> Menu::focusChain() const
{
    QList<QObject*> chain;
    // The chain runs from the focused widget up to, but not including, its window; the window is
    // handled separately as activeWindow.
    for (QWidget* w = editFocus(); w && !w->isWindow(); w = w->parentWidget())
        chain.append(w);
    return chain;
}

void Menu::refresh()
{
    // An enabler or the Window menu's enableItems can raise focus or menu signals that call
    // refresh again; those nested calls return at once.
    if (m_refreshing)
        return;
    m_refreshing = true;
    // Entries whose owner is gone drop out.
    m_handlers.removeIf([](const HandlerEntry& e) { return !e.appLevel && e.owner.isNull(); });
    m_enablers.removeIf([](const EnablerEntry& e) { return !e.appLevel && e.owner.isNull(); });

    for (QAction* a : std::as_const(m_items)) {
        if (a->isSeparator() || a->property(kSelfEnabling).toBool())
            continue;
        a->setEnabled(autoEnable(a));
    }

    const EditTarget edit(editFocus());
    if (edit.valid()) {
        // Edit items are only turned on here, never off, so enablers that run afterwards can still
        // enable them when the focus is not a text field.
        for (const char* n : {"EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"}) {
            const QString name = QLatin1String(n);
            if (edit.enabled(name))
                setItemEnabled(name, true);
        }
    }

    QWidget* window = activeWindow();
    const QList<QObject*> chain = focusChain();
    // A copy is iterated because an enabler may add or remove entries while the loop runs.
    const QList<EnablerEntry> enablers = m_enablers;
    for (const EnablerEntry& e : enablers)
        if (e.appLevel)
            e.enabler();
    for (const EnablerEntry& e : enablers)
        if (!e.appLevel && window && e.owner == window)
            e.enabler();
    // The focus chain runs from outermost to innermost, so the enabler nearest the focus runs last
    // and its setEnabled calls win.
    for (int i = int(chain.size()) - 1; i >= 0; --i)
        for (const EnablerEntry& e : enablers)
            if (!e.appLevel && e.owner == chain[i])
                e.enabler();

    emit enablePass();
    m_refreshing = false;
}

bool Menu::choose(const QString& name)
{
    // Refreshing first means a stale enabled state never lets a disabled item act, even when the
    // item is chosen by key.
    refresh();
    QAction* a = item(name);
    if (!a || !a->isEnabled())
        return false;

    const QList<HandlerEntry> handlers = m_handlers;
    const QList<QObject*> chain = focusChain();
    // Once any focus-chain handler is registered for this name, the text field's own edit action
    // is skipped, even if every such handler returns false.
    bool controlHandled = false;
    // The chain starts at the focused widget, so the innermost owner is tried first.
    for (QObject* c : chain) {
        for (const HandlerEntry& h : handlers) {
            if (h.appLevel || h.owner != c || h.name != name)
                continue;
            controlHandled = true;
            if (h.handler())
                return true;
        }
    }
    // The focused text field's own Cut, Copy, Paste, Clear and Select All.
    if (!controlHandled && isEditName(name)) {
        const EditTarget edit(editFocus());
        if (edit.valid() && edit.enabled(name)) {
            edit.perform(name);
            return true;
        }
    }
    if (QWidget* window = activeWindow()) {
        for (const HandlerEntry& h : handlers)
            if (!h.appLevel && h.owner == window && h.name == name && h.handler())
                return true;
    }
    bool appHandled = false;
    for (const HandlerEntry& h : handlers) {
        if (h.appLevel && h.name == name) {
            appHandled = true;
            if (h.handler())
                return true;
        }
    }
    // The quit item quits unless a handler took it.
    if (name == QLatin1String("MENUFileChiudiProgramma") && !appHandled) {
        if (m_quit)
            m_quit->request(QuitControl::Source::QuitItem);
        else
            QCoreApplication::quit();
        return true;
    }
    return false;
}

bool Menu::hasEnabledShortcut(const QKeyEvent* event) const
{
    if (!event)
        return false;
    const QKeySequence pressed(event->keyCombination());
    for (QMenu* m : m_menus) {
        const QList<QAction*> actions = m->actions();
        for (QAction* a : actions)
            if (a->isEnabled() && !a->shortcut().isEmpty()
                && a->shortcut().matches(pressed) == QKeySequence::ExactMatch)
                return true;
    }
    return false;
}

void Menu::onFocusChanged(QWidget* old, QWidget* now)
{
    // The field the menus act on stays the one the menu bar took the focus from.
    if (!isMenuWidget(now))
        m_editFocus = now;
    else if (old && !isMenuWidget(old))
        m_editFocus = old;
    refresh();
}

bool Menu::isQuitKey(const QKeyEvent* event) const
{
    const QAction* quit = item(QStringLiteral("MENUFileChiudiProgramma"));
    // Auto-repeats are ignored, so holding the quit key chooses Quit only once.
    return quit && !quit->shortcut().isEmpty() && !event->isAutoRepeat()
        && QKeySequence(event->keyCombination()) == quit->shortcut();
}

bool Menu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() == Qt::MenuBarFocusReason
        && qobject_cast<QLineEdit*>(watched)) {
        // A line edit drops its selection when the menu bar takes the focus (Alt, F10), and Cut
        // and Copy would then have nothing to act on: it loses the focus as to an open menu,
        // which keeps the selection.
        QFocusEvent asToAMenu(QEvent::FocusOut, Qt::PopupFocusReason);
        QCoreApplication::sendEvent(watched, &asToAMenu);
        return true;
    }
    // The Quit key is the menu's in every window, whether its menu bar shows or a modal window
    // blocks it: taken from the shortcuts (the item's own shortcut does not fire as well) and
    // chosen when the key arrives, at its first receiver.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (isQuitKey(key)) {
            // Accepting the override keeps Qt from firing the item's shortcut and lets the key
            // arrive as a KeyPress, which then chooses Quit.
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            choose(QStringLiteral("MENUFileChiudiProgramma"));
            return true;
        }
    }
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // One pass per key combination (at its first receiver, the focused widget), not once
        // per widget it travels through.
        QObject* first = QApplication::focusWidget();
        if (!first)
            first = QApplication::activeWindow();
        // Every item shortcut built by shortcutFromText carries Ctrl or Alt, so only keys with
        // Ctrl, Alt or Meta refresh. The stored event pointer and timestamp let the other widgets
        // that the same event passes through skip the refresh.
        if ((key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            && (watched == first || m_lastShortcutEvent != event || m_lastShortcutStamp != key->timestamp())) {
            m_lastShortcutEvent = event;
            m_lastShortcutStamp = key->timestamp();
            // The refresh runs before Qt matches the key against shortcuts, so a disabled item's
            // shortcut does not fire on a state left from an earlier focus.
            refresh();
        }
    }
    return QObject::eventFilter(watched, event);
}
