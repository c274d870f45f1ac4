#pragma once

#include <QMainWindow>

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

    ContentView* content() const { return m_content; }
    void setTitles(const QString& title, const QString& subtitle);

    static constexpr QSize defaultSize {1100, 780};

signals:
    void settingsRequested();
    void quitRequested();

private:
    ContentView* m_content;
    QLabel* m_title;
    QLabel* m_subtitle;
};

} // namespace tavelin
