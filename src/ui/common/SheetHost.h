#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QPushButton>

#include <optional>
#include <vector>

#include "ui/style/Tint.h"

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tavelin {

// What an editor sheet's header and footer show (Sheet::makeFrame).
struct SheetChrome
{
    QString symbol; // before the title
    Tint symbolTint = Tint::primary;
    int symbolSize = 18;
    QString title;
    // A caption line under the title ("sheetSubtitle").
    bool subtitle = false;
    // The symbols the footer's status may show, one at a time, each orange.
    std::vector<QString> statusSymbols {QStringLiteral("exclamationmark.triangle.fill")};
    int bodySpacing = 14;
};

// The parts of an editor sheet's frame (Sheet::makeFrame): the header holds the symbol and the
// titles, the footer the status and "Cancel"; the sheet fills in the rest.
struct SheetFrame
{
    QHBoxLayout* header;  // 20 from the sides, 14 above and below; the sheet adds its trailing controls
    QLabel* title;        // "sheetTitle": title-3, semibold
    QLabel* subtitle;     // "sheetSubtitle": caption, secondary; null unless asked for
    QVBoxLayout* body;    // inside the scroll area, 20 from every edge
    QScrollArea* scroll;  // the body's, without a horizontal bar; it scrolls once the sheet is full
    QHBoxLayout* footer;  // 20 from the sides, 12 above and below, 10 between its items
    QWidget* status;      // why the primary button is disabled: a symbol, then at most two lines
    std::vector<QLabel*> statusSymbols;
    QLabel* statusText;   // "sheetStatus"
    QPushButton* cancel;  // "sheetCancel": rejects the sheet

    // Before the status, at the footer's leading edge ("Delete").
    void addLeading(QWidget* widget) const;
    // After "Cancel", at the trailing edge, in order (the primary buttons).
    void addTrailing(QWidget* widget) const;
    // Shows `text` with the status symbol at `symbol`, or hides the status without one.
    void setStatus(const std::optional<QString>& text, std::size_t symbol = 0) const;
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

protected:
    // Lays the sheet out as the editors are: header (symbol and titles), divider, a scrolling body,
    // divider, footer (status, then "Cancel").
    SheetFrame makeFrame(const SheetChrome& chrome);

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
