#pragma once

#include <memory>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "ui/common/KeyedWidgets.h"
#include "ui/settings/ShortcutRecorder.h"

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QToolButton;

namespace tavelin {

class ControllerBridge;

// A key press as the recorder takes it: the Mac key code of the key's position (from the scan code
// through the desktop's table, else from the Qt key on a US layout; above 127 when it has none),
// the shortcut modifiers held (Super is ⌘, Alt is ⌥) and the key's own character.
struct RecorderKeyPress
{
    std::uint32_t keyCode = 0;
    ShortcutModifiers modifiers;
    std::optional<std::string> characters;
};
RecorderKeyPress recorderKeyPress(const QKeyEvent& event);

// One binding: on/off, its action, the recorder button, remove, and a status line.
class ShortcutRow final : public QWidget
{
    Q_OBJECT
public:
    explicit ShortcutRow(QWidget* parent = nullptr);
    void render(const ShortcutRowModel& model);

signals:
    void enabledChosen(const tavelin::Uuid& id, bool enabled);
    // `choice`: a position in the row model's choices.
    void actionChosen(const tavelin::Uuid& id, int choice);
    void recorderClicked(const tavelin::Uuid& id);
    void removeRequested(const tavelin::Uuid& id);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    ShortcutRowModel m_model;
    QCheckBox* m_enabled;
    QComboBox* m_action;
    QPushButton* m_recorder;
    QToolButton* m_remove;
    QWidget* m_statusRow;
    QLabel* m_statusSymbol;
    QLabel* m_status;
    bool m_statusIsWarning = true;
};

// The settings window's "Shortcuts" pane: the controller's global shortcuts, each with its action
// and combination, added from a menu and recorded anew by clicking the combination. While a
// recording runs, key presses in this pane's window go to the recorder (nothing else sees them)
// and every global hot key is off; the recording ends when a combination is accepted, on Escape,
// when the window loses focus or the application is deactivated, and when the pane goes away.
class GlobalShortcutsSettings final : public QWidget
{
    Q_OBJECT
public:
    // The bridge and the layout outlive the pane; labels show the US legends without a layout.
    explicit GlobalShortcutsSettings(ControllerBridge& bridge, const KeyboardLayout* layout = nullptr,
                                     QWidget* parent = nullptr);
    ~GlobalShortcutsSettings() override;

    ShortcutRecorder& recorder() { return *m_recorder; }
    ShortcutRow* row(const Uuid& id) const { return m_rows.find(id); }
    // The add menu's choice at `index` (of the model's addChoices).
    void addShortcut(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void render();
    void recordingChanged();

    ControllerBridge& m_bridge;
    const KeyboardLayout& m_layout;
    std::unique_ptr<ShortcutRecorder> m_recorder;
    ShortcutsPaneInput m_input;
    ShortcutsPaneModel m_model;
    QPointer<QWidget> m_recordingWindow;
    bool m_filtering = false;
    QWidget* m_rowsHost;
    KeyedWidgets<Uuid, ShortcutRow> m_rows;
    QLabel* m_empty;
    QPushButton* m_add;
};

} // namespace tavelin
