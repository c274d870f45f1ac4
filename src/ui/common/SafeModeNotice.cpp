/*
 * Builds a title with its symbol, a wrapped message and two buttons, all in the constructor;
 * nothing changes afterwards. The buttons do no work of their own: each click is passed on as one
 * of the widget's signals, so the owner has to connect to those for a click to have an effect.
 */
#include "ui/common/SafeModeNotice.h"

#include "ui/common/NoticeModels.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavelin {

SafeModeNotice::SafeModeNotice(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("safeModeNotice");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addWidget(makeSymbolLabel("cross.case", Tint::primary, 16, this));
    auto* title =
        makeStyledLabel("safeModeTitle", safeModeNotice::title, theme::TextStyle::headline, Tint::primary, this);
    titleRow->addWidget(title);
    // Takes up the spare width, so the symbol and title stay together at the leading edge; the
    // button row ends in the same way.
    titleRow->addStretch();
    column->addLayout(titleRow);

    auto* message = makePlainLabel("safeModeMessage", this);
    message->setText(safeModeNotice::message);
    message->setWordWrap(true);
    styleText(message, theme::TextStyle::body, Tint::secondary);
    column->addWidget(message);

    auto* buttons = new QHBoxLayout;
    auto* send = new QPushButton(safeModeNotice::sendCrashReport, this);
    send->setObjectName("sendCrashReportButton");
    auto* restore = new QPushButton(safeModeNotice::restoreSavedProfile, this);
    restore->setObjectName("restoreSavedProfileButton");
    buttons->addWidget(send);
    buttons->addWidget(restore);
    buttons->addStretch();
    column->addLayout(buttons);
    // One signal is connected straight to another, and the checked flag of clicked is dropped.
    connect(send, &QPushButton::clicked, this, &SafeModeNotice::sendCrashReportRequested);
    connect(restore, &QPushButton::clicked, this, &SafeModeNotice::restoreSavedProfileRequested);
}

} // namespace tavelin
