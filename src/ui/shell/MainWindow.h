#pragma once

#include <QMainWindow>
#include <QPointer>

class QLabel;

namespace tavelin {

class ContentView;

// The main window ("main"): ContentView inside, the machine's product name as its title and its
// chip as the subtitle beside it in the toolbar, and the toolbar's Settings button. Closing it
// only hides it; the application stays in the tray.
class MainWindow final : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // None once showInstead() replaced it.
    ContentView* content() const;
    // Shows `view` centred in the window instead of the content view, which goes (the interface
    // tests' scenes of other windows' views).
    void showInstead(QWidget* view);
    void setTitles(const QString& title, const QString& subtitle);

    static constexpr QSize defaultSize {1100, 780};

signals:
    void settingsRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    QPointer<ContentView> m_content;
    QLabel* m_title;
    QLabel* m_subtitle;
    QAction* m_settings;
};

} // namespace tavelin
