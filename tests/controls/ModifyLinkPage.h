#pragma once
// A saved page of two entries, each line ending in a modify-entry link "Edit" (the run in the
// modify-link colour): "\r  apple ] S Edit\r  pear ] S Edit\r".
#include "dictionary/style/CStyleData.h"
#include "dictionary/style/CStyleRun.h"

#include <QByteArray>
#include <QColor>

inline QByteArray modifyLinkPageText()
{
    return QByteArrayLiteral("\r  apple ] S Edit\r  pear ] S Edit\r");
}

inline CStyleData modifyLinkPageStyles()
{
    CStyleData styles;
    auto run = [&](int start, int length, QColor color) {
        CStyleRun r(start, length);
        r.TextColor = color;
        styles.append(r);
    };
    run(1, 11, Qt::black);
    run(12, 4, QColor(147, 147, 147));
    run(16, 12, Qt::black);
    run(28, 4, QColor(147, 147, 147));
    run(32, 1, Qt::black);
    return styles;
}
