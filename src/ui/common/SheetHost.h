#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QPushButton>

namespace tavelin {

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
