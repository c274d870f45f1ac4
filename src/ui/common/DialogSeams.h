#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>
#include <QUrl>

#include "app/automation/RunningAppInfo.h"

class QWidget;

namespace tavelin {

// What the settings panes ask of the desktop beyond the controller: file panels, the clipboard,
// the browser and a confirmation. Each seam is an interface with a live implementation (Qt's own
// dialogs and services) and a scripted one that answers from a script and records what it was
// asked, for tests and pictures. The panes receive them through DialogSeams; its owner outlives
// every pane. Main thread.

// An open panel for one existing file.
struct OpenFileRequest
{
    QString title;
    // Where the panel starts (the first) and the places it offers beside it; may be empty.
    QStringList folders;
    // A Qt name filter, "Desktop entries (*.desktop)"; empty for any file.
    QString nameFilter;
    bool operator==(const OpenFileRequest&) const = default;
};

// A save panel: the suggested file name and one kind of file.
struct SaveFileRequest
{
    QString suggestedName;
    QString nameFilter;
    bool operator==(const SaveFileRequest&) const = default;
};

// Modal file panels. Each returns the chosen absolute path, or nothing when the user cancelled.
class FileDialogs
{
public:
    virtual ~FileDialogs() = default;
    virtual std::optional<QString> openFile(QWidget* parent, const OpenFileRequest& request) = 0;
    // One folder (new folders may be made in the panel), starting at `start`.
    virtual std::optional<QString> chooseFolder(QWidget* parent, const QString& title, const QString& start) = 0;
    virtual std::optional<QString> saveFile(QWidget* parent, const SaveFileRequest& request) = 0;
};

// The general clipboard: replaces whatever it held with plain text.
class Clipboard
{
public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString& text) = 0;
};

// Opens a web address in the default browser. Only http and https addresses are opened; any other
// (file:, a custom scheme, no scheme) is refused and open() returns false.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    bool open(const QUrl& url);
    static bool isWebAddress(const QUrl& url);

protected:
    virtual bool openWebAddress(const QUrl& url) = 0;
};

// A confirmation alert over a window: title, message, a cancel button and a confirming one
// (destructive: drawn as such). The answer arrives later, through `answer` (true: confirmed), never
// inside ask() in the live implementation; it does not arrive when `parent` is gone first.
struct ConfirmRequest
{
    QString title;
    QString message;
    QString confirmTitle;
    QString cancelTitle = "Cancel";
    bool destructive = false;
    bool operator==(const ConfirmRequest&) const = default;
};

class Confirm
{
public:
    virtual ~Confirm() = default;
    virtual void ask(QWidget* parent, const ConfirmRequest& request, std::function<void(bool confirmed)> answer) = 0;
};

// The four seams a pane may use; all set, owned elsewhere. `userApps` lists the user-facing
// applications running now, sorted by name, read afresh on each call (the application pickers);
// unset, there are none.
struct DialogSeams
{
    FileDialogs* files = nullptr;
    Clipboard* clipboard = nullptr;
    UrlOpener* urls = nullptr;
    Confirm* confirm = nullptr;
    std::function<std::vector<RunningAppInfo>()> userApps;
};

// The desktop's own: Qt's file dialogs, QGuiApplication's clipboard, xdg-open (started without the
// product group, see SpawnChild.h), a window-modal QMessageBox.
class LiveFileDialogs final : public FileDialogs
{
public:
    std::optional<QString> openFile(QWidget* parent, const OpenFileRequest& request) override;
    std::optional<QString> chooseFolder(QWidget* parent, const QString& title, const QString& start) override;
    std::optional<QString> saveFile(QWidget* parent, const SaveFileRequest& request) override;
};

class LiveClipboard final : public Clipboard
{
public:
    void setText(const QString& text) override;
};

class LiveUrlOpener final : public UrlOpener
{
protected:
    bool openWebAddress(const QUrl& url) override;
};

class LiveConfirm final : public Confirm
{
public:
    void ask(QWidget* parent, const ConfirmRequest& request, std::function<void(bool)> answer) override;
};

// One of each live seam, for the application's run.
class LiveDialogSeams
{
public:
    DialogSeams seams() { return {&m_files, &m_clipboard, &m_urls, &m_confirm, {}}; }

private:
    LiveFileDialogs m_files;
    LiveClipboard m_clipboard;
    LiveUrlOpener m_urls;
    LiveConfirm m_confirm;
};

// Scripted seams. File panels answer from `answers` in order (an empty script cancels) and record
// every request; the clipboard keeps its text; the opener records what it opened; the confirmation
// answers at once with `answer`, or, when that is unset, keeps the request pending until the test
// calls resolve().
class ScriptedFileDialogs final : public FileDialogs
{
public:
    enum class Kind
    {
        openFile,
        chooseFolder,
        saveFile,
    };
    struct Call
    {
        Kind kind = Kind::openFile;
        OpenFileRequest open;
        QString folderStart;
        SaveFileRequest save;
    };

    std::vector<std::optional<QString>> answers;
    std::vector<Call> calls;

    std::optional<QString> openFile(QWidget* parent, const OpenFileRequest& request) override;
    std::optional<QString> chooseFolder(QWidget* parent, const QString& title, const QString& start) override;
    std::optional<QString> saveFile(QWidget* parent, const SaveFileRequest& request) override;

private:
    std::optional<QString> next();
};

class ScriptedClipboard final : public Clipboard
{
public:
    void setText(const QString& newText) override
    {
        text = newText;
        ++writes;
    }
    QString text;
    int writes = 0;
};

class ScriptedUrlOpener final : public UrlOpener
{
public:
    std::vector<QUrl> opened;

protected:
    bool openWebAddress(const QUrl& url) override;
};

class ScriptedConfirm final : public Confirm
{
public:
    std::optional<bool> answer;
    std::vector<ConfirmRequest> requests;

    void ask(QWidget* parent, const ConfirmRequest& request, std::function<void(bool)> done) override;
    bool pending() const { return static_cast<bool>(m_pending); }
    // Answers the pending request, if any.
    void resolve(bool confirmed);

private:
    std::function<void(bool)> m_pending;
};

// One of each scripted seam.
class ScriptedDialogSeams
{
public:
    DialogSeams seams() { return {&files, &clipboard, &urls, &confirm, {}}; }

    ScriptedFileDialogs files;
    ScriptedClipboard clipboard;
    ScriptedUrlOpener urls;
    ScriptedConfirm confirm;
};

} // namespace tavelin
