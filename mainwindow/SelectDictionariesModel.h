#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The check rules of the dictionary selection sheet, without widgets: one row per dictionary
// (a row named "-" is a divider that never carries a check), All, None, plain and Option clicks,
// the OK button's enabled state and the choice that OK stores.
class SelectDictionariesModel
{
public:
    // Fills the rows from the dictionary list and checks the current choice
    // (an empty choice checks every dictionary; ids that match no row are ignored).
    void load(const QStringList& names, const QList<int>& ids, const QList<int>& seldict);

    int rowCount() const { return int(m_names.size()); }
    QString name(int row) const { return m_names.value(row); }
    int recId(int row) const { return m_ids.value(row); }
    bool isDivider(int row) const { return m_names.value(row) == QLatin1String("-"); }
    bool isChecked(int row) const { return m_checked.value(row); }
    int nDics() const { return m_nDics; }

    // A click on a row: with Option every dictionary row takes the opposite of the clicked row's
    // check; without, a dictionary row's check is reversed and a divider does nothing.
    void click(int row, bool optionHeld);
    void setAllSelection(bool checked);
    int CountSelected() const;
    // OK is enabled while at least one dictionary is checked (it opens enabled).
    bool okEnabled() const { return m_okEnabled; }
    void selectAll() { setAllSelection(true); m_okEnabled = true; }
    void deselectAll() { setAllSelection(false); m_okEnabled = false; }

    // The choice OK stores: empty when every dictionary (or none) is checked, else the checked
    // ids in ascending order.
    QList<int> okSelection() const;

private:
    QStringList m_names;
    QList<int> m_ids;
    QList<bool> m_checked;
    int m_nDics = 0;
    bool m_okEnabled = true;
};
