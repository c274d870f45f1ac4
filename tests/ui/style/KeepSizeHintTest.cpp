#include "ui/style/Theme.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

struct LayoutRequests : QObject
{
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++count;
        return false;
    }
};

// A reading's new figure of the same size must not lay the window out again; one of another size
// must still get its room.
TEST(KeepSizeHintTest, OnlyATextOfAnotherSizeLaysTheWindowOut)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* value = new QLabel(QStringLiteral("48°C"), &window);
    auto* percent = new QLabel(QStringLiteral("40%"), &window);
    percent->setFixedWidth(34);
    column->addWidget(value, 0, Qt::AlignLeft);
    column->addWidget(percent, 0, Qt::AlignLeft);
    window.resize(200, 100);
    window.show();
    keepSizeHint(value);
    keepSizeHint(percent);
    QApplication::processEvents();
    LayoutRequests requests;
    window.installEventFilter(&requests);

    const QRect before = value->geometry();
    value->setText(QStringLiteral("49°C")); // digits of one width: the same size
    keepSizeHint(value);
    percent->setText(QStringLiteral("41%"));
    keepSizeHint(percent);
    QApplication::processEvents();
    EXPECT_EQ(requests.count, 0);
    EXPECT_EQ(value->geometry(), before);

    value->setText(QStringLiteral("100°C"));
    keepSizeHint(value);
    QApplication::processEvents();
    EXPECT_GT(requests.count, 0);
    EXPECT_EQ(value->size(), value->sizeHint());
    EXPECT_GT(value->width(), before.width());
    EXPECT_EQ(value->x(), before.x());
    // A side fixed by its owner stays as it was.
    EXPECT_EQ(percent->width(), 34);
    EXPECT_EQ(percent->height(), percent->sizeHint().height());
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
