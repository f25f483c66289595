/*
 * Keeps the dictionary sheet's check state apart from any widget. load builds the rows and first
 * checks, click and setAllSelection change them, and okSelection turns the checks into the choice
 * to store. m_nDics is counted once in load, and okSelection compares the checked count against
 * it.
 */
#include "mainwindow/SelectDictionariesModel.h"

#include <algorithm>

void SelectDictionariesModel::load(const QStringList& names, const QList<int>& ids, const QList<int>& seldict)
{
    m_names = names;
    m_ids = ids;
    // Pads or cuts the ids to one per name, so a shorter id list gives the extra rows id 0 and
    // recId stays in step with each row.
    m_ids.resize(m_names.size());
    m_checked = QList<bool>(m_names.size(), false);
    m_nDics = 0;
    m_okEnabled = true;
    // Divider rows are left out of m_nDics, so the count matches the rows that can carry a check.
    for (int i = 0; i < m_names.size(); ++i) {
        if (!isDivider(i))
            ++m_nDics;
    }
    if (seldict.isEmpty()) {
        setAllSelection(true);
        return;
    }
    for (int id : seldict) {
        for (int i = 0; i < m_ids.size(); ++i) {
            if (m_ids[i] == id) {
                if (!isDivider(i))
                    m_checked[i] = true;
                break;
            }
        }
    }
}

void SelectDictionariesModel::click(int row, bool optionHeld)
{
    if (row < 0 || row >= rowCount())
        return;
    if (optionHeld)
        setAllSelection(!m_checked[row]);
    else if (!isDivider(row))
        m_checked[row] = !m_checked[row];
    // OK follows each click: an Option click on a checked row unchecks every dictionary and so
    // disables OK.
    m_okEnabled = CountSelected() > 0;
}

void SelectDictionariesModel::setAllSelection(bool checked)
{
    for (int i = 0; i < rowCount(); ++i) {
        if (!isDivider(i))
            m_checked[i] = checked;
    }
}

int SelectDictionariesModel::CountSelected() const
{
    return int(std::count(m_checked.begin(), m_checked.end(), true));
}

QList<int> SelectDictionariesModel::okSelection() const
{
    QList<int> out;
    // When every dictionary is checked the empty list is stored: with 3 dictionaries and 3 checks
    // nothing is appended.
    if (CountSelected() >= m_nDics)
        return out;
    for (int i = 0; i < rowCount(); ++i) {
        if (m_checked[i] && !isDivider(i))
            out.append(m_ids[i]);
    }
    std::sort(out.begin(), out.end());
    return out;
}
