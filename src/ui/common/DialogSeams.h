#pragma once

#include <filesystem>
#include <optional>

#include <QString>

class QUrl;
class QWidget;

namespace tavelin {

// The settings panes' ways out to the desktop, each a small interface with a live implementation
// here and scripted doubles in the tests: file panels, the clipboard, the browser and a
// confirmation alert. Main thread.

// The one content type a file panel allows.
enum class FileContentType
{
    plainText,
    json,
};

class FileDialogs
{
public:
    virtual ~FileDialogs() = default;
    // A save panel showing `suggestedName`; the chosen path, or none when the user cancels.
    virtual std::optional<std::filesystem::path> chooseSaveLocation(QWidget* parent, const QString& suggestedName,
                                                                    FileContentType type) = 0;
    // An open panel for one existing file of `type`; none when the user cancels.
    virtual std::optional<std::filesystem::path> chooseFileToOpen(QWidget* parent, FileContentType type) = 0;
};

class Clipboard
{
public:
    virtual ~Clipboard() = default;
    // Replaces the clipboard's whole content with plain text.
    virtual void setText(const QString& text) = 0;
};

class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    // Opens an http or https address in the default browser; any other scheme is refused (false).
    virtual bool open(const QUrl& url) = 0;
};

class Confirm
{
public:
    virtual ~Confirm() = default;
    struct Request
    {
        QString title;
        QString message;
        QString confirmTitle; // the button that says yes; "Cancel" is the other
        bool destructive = false;
    };
    // A modal alert; true only when the user chose the confirm button.
    virtual bool ask(QWidget* parent, const Request& request) = 0;
};

// Whether an address may be handed to the browser: http or https with a host.
bool isBrowserAddress(const QUrl& url);

// The desktop's own: QFileDialog, the application clipboard, QDesktopServices and QMessageBox.
FileDialogs& liveFileDialogs();
Clipboard& liveClipboard();
UrlOpener& liveUrlOpener();
Confirm& liveConfirm();

} // namespace tavelin
