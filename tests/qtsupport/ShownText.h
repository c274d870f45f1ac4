#pragma once

#include <QAction>
#include <QString>

namespace tavelin {

// What a menu shows of an action's text, as it draws it: "&&" is one "&", and a single "&" is not
// shown (it underlines the character after it).
inline QString shownText(const QAction* action)
{
    const QString text = action->text();
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && ++i == text.size())
            break;
        shown += text[i];
    }
    return shown;
}

} // namespace tavelin
