#pragma once

#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QPointer>

#include <optional>

class QLabel;
class QSystemTrayIcon;
class QWidget;

namespace tavelin {

// The menu-bar item: a tray icon where the desktop has a tray, otherwise a small frameless window
// standing in for it, at the top right of the screen until the user drags it elsewhere (it stays
// an ordinary window, not above every other). Either way a click opens `panel` (a popup window the
// host positions) beside the item, and a second click closes it.
class TrayHost final : public QObject
{
    Q_OBJECT
public:
    enum class Mode
    {
        automatic, // a tray icon when the desktop offers a tray
        trayIcon,
        standInWindow,
    };

    TrayHost(QWidget* panel, Mode mode, QObject* parent = nullptr);
    ~TrayHost() override;

    // `label` is the full label for the stand-in window, `icon` the square tray icon; the tooltip
    // is plain text.
    void setLabel(const QPixmap& label, const QIcon& icon, const QString& toolTip);
    void show();

    bool usesTrayIcon() const { return m_tray != nullptr; }
    // The stand-in window, when there is no tray.
    QWidget* standInWindow() const { return m_standIn; }
    // Where the stand-in goes when it is first shown (where the user last left it).
    void setStandInPosition(const QPoint& position) { m_standInPosition = position; }
    QString toolTip() const { return m_toolTip; }

    // Opens the panel beside the item, or closes it when it is open.
    void togglePanel();

signals:
    // The user dragged the stand-in window to `position`.
    void standInMoved(const QPoint& position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPoint panelPosition() const;

    QPointer<QWidget> m_panel;
    QSystemTrayIcon* m_tray = nullptr;
    QWidget* m_standIn = nullptr;
    QLabel* m_standInLabel = nullptr;
    QString m_toolTip;
    qint64 m_panelClosedAtMs = 0;
    std::optional<QPoint> m_standInPosition;
    bool m_standInPlaced = false;
    // A press on the stand-in: a click opens the panel, a drag moves the window.
    std::optional<QPoint> m_pressOffset;
    bool m_dragging = false;
};

} // namespace tavelin
