#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QPushButton>

#include <initializer_list>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tavelin {

// The parts of an editor sheet's frame (Sheet::makeFrame), to be filled by the sheet.
struct SheetFrame
{
    QHBoxLayout* header; // 20 from the sides, 14 above and below
    QVBoxLayout* body;   // inside the scroll area, 20 from every edge
    QScrollArea* scroll; // the body's, without a horizontal bar; it scrolls once the sheet is full
    QHBoxLayout* footer; // 20 from the sides, 12 above and below, 10 between its items
};

// A sheet: a dialog attached to one window, below its top edge and centred on it, that blocks
// that window (and only that one) while it is up. Escape cancels it (rejected). Return clicks the
// default button, if it is enabled, wherever the focus is in the sheet; no other button ever takes
// Return. A sheet is shown by a SheetHost, which deletes it once it is closed.
class Sheet : public QDialog
{
    Q_OBJECT
public:
    explicit Sheet(QWidget* parent = nullptr);

    void setDefaultButton(QPushButton* button);
    QPushButton* defaultButton() const { return m_default; }

    // The footer's status: `symbols` then `text`, tinted as given, wrapping to two lines at the
    // most, in `status` (which the footer then holds).
    static void layOutStatus(QWidget* status, std::initializer_list<QWidget*> symbols, QLabel* text);

protected:
    // Lays the sheet out as the editors are: header, divider, a scrolling body, divider, footer.
    SheetFrame makeFrame(int headerSpacing, int bodySpacing);

    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void keepReturnForTheDefault();

    QPointer<QPushButton> m_default;
};

// Shows sheets over the window of `anchor` (the main window's content view holds one), one at a
// time, and keeps the sheet attached when the window moves, resizes, hides or shows again.
class SheetHost final : public QObject
{
    Q_OBJECT
public:
    explicit SheetHost(QWidget* anchor);
    ~SheetHost() override;

    // Takes `sheet` and shows it; false, and the sheet deleted, while another sheet is up.
    bool present(Sheet* sheet);
    Sheet* current() const { return m_sheet; }

signals:
    // After the current sheet closed, however it closed.
    void dismissed(int result);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QWidget* m_anchor;
    QPointer<QWidget> m_window;
    QPointer<Sheet> m_sheet;
};

} // namespace tavelin
