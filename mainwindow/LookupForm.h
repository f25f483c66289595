#pragma once

#include <QObject>
#include <QString>

class BusyIndicator;
class Menu;
class QComboBox;
class QLabel;
class QPushButton;
class QWidget;
class SelectAllEditField;

// The search row of the lookup window: search field, kind of match, Find button and the busy
// indicator. It asks for a lookup (findRequested); the window runs it. Find is the window's
// default button: Return or Enter that no control of the content area takes presses it.
class LookupForm : public QObject
{
    Q_OBJECT
public:
    // Places the controls on content; menu (may be null) serves Edit > Select All.
    LookupForm(QWidget* content, Menu* menu);

    // The search field's text, untrimmed.
    QString query() const;
    void setQuery(const QString& text);
    // Row of kindOfSearchPOP: 0 "begin with", 1 separator, 2 "equal", 3 "contain".
    int kindOfSearch() const;
    // Selects a row; a row that is no kind of match selects 0.
    void setKindOfSearch(int row);
    // Focus to the search field with its whole text selected.
    void focusQuery();
    void setBusy(bool busy);
    // Follows a width change of dw from the design width.
    void widthChanged(int dw);

    QLabel* findWordsThatLabel = nullptr;
    QComboBox* kindOfSearchPOP = nullptr;
    BusyIndicator* WorkingARROWS = nullptr;
    SelectAllEditField* FindWordFLD = nullptr;
    QPushButton* FindBTN = nullptr;

signals:
    // The Find button (or Return in the window).
    void findRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void kindOfSearchPOP_Open();
};
