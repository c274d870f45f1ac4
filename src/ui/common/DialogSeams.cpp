/*
 * Carries out file panels, clipboard writes, web links and confirmations, once against the desktop
 * and once from a script. The file panels block until the user is done and return the path, while
 * the live confirmation returns at once and answers through a callback. Links pass the check in
 * open() before either opener sees them. The scripted versions record each request first and then
 * answer it.
 */
#include "ui/common/DialogSeams.h"

#include "platform/identity/SecureStart.h"
#include "platform/linux/SpawnChild.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace tavelin {

bool UrlOpener::isWebAddress(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == "http" || scheme == "https";
}

// The check sits in this non-virtual entry point, so an implementation supplies only the opening
// and cannot skip it.
bool UrlOpener::open(const QUrl& url)
{
    if (!isWebAddress(url))
        return false;
    return openWebAddress(url);
}

std::optional<QString> LiveFileDialogs::openFile(QWidget* parent, const OpenFileRequest& request)
{
    // value(0) yields an empty string for an empty list, so no start folder is required.
    QFileDialog dialog(parent, request.title, request.folders.value(0), request.nameFilter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (request.folders.size() > 1) {
        // Offering several places takes Qt's own panel: a platform panel may ignore the sidebar.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        QList<QUrl> places;
        for (const QString& folder : request.folders)
            places.append(QUrl::fromLocalFile(folder));
        dialog.setSidebarUrls(places);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> LiveFileDialogs::chooseFolder(QWidget* parent, const QString& title, const QString& start)
{
    const QString chosen = QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

std::optional<QString> LiveFileDialogs::saveFile(QWidget* parent, const SaveFileRequest& request)
{
    const QString chosen = QFileDialog::getSaveFileName(parent, {}, request.suggestedName, request.nameFilter);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

void LiveClipboard::setText(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

// The address goes out percent-encoded, a space as %20. The result says only whether spawnChild()
// returned a value; how xdg-open fares afterwards is not looked at.
bool LiveUrlOpener::openWebAddress(const QUrl& url)
{
    // Not QDesktopServices: its opener would be a child that keeps the product group, and the
    // opener runs whatever handler the user configured.
    return spawnChild({{"/usr/bin/xdg-open", url.toString(QUrl::FullyEncoded).toStdString()},
                       environmentForChildren(),
                       ChildStream::nullDevice,
                       ChildStream::nullDevice,
                       true})
        .has_value();
}

void LiveConfirm::ask(QWidget* parent, const ConfirmRequest& request, std::function<void(bool)> answer)
{
    // Allocated on the heap because open() returns while the alert is still showing;
    // WA_DeleteOnClose frees it once closed.
    auto* alert = new QMessageBox(QMessageBox::Warning, request.title, request.message, QMessageBox::NoButton, parent);
    alert->setObjectName("confirmAlert");
    // Names placed in the message are shown literally instead of being read as markup.
    alert->setTextFormat(Qt::PlainText);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* cancel = alert->addButton(request.cancelTitle, QMessageBox::RejectRole);
    QPushButton* confirm = alert->addButton(request.confirmTitle, request.destructive ? QMessageBox::DestructiveRole
                                                                                      : QMessageBox::AcceptRole);
    // Both Enter and Escape lead to cancel, so confirming takes a deliberate choice.
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    // The alert is the parent's child: it goes with its parent, and then no answer arrives.
    QObject::connect(alert, &QMessageBox::finished, alert, [alert, confirm, answer = std::move(answer)] {
        const bool confirmed = alert->clickedButton() == confirm;
        if (answer)
            answer(confirmed);
    });
    alert->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    alert->open();
}

// Takes one entry per call, whichever panel asks. A script of "/a" and then nullopt gives "/a",
// then a cancel, and every later call cancels as well because the script is empty. The entry is
// copied out before erase() destroys it.
std::optional<QString> ScriptedFileDialogs::next()
{
    if (answers.empty())
        return std::nullopt;
    const bool chosen = answers.front().has_value();
    const QString path = answers.front().value_or(QString());
    answers.erase(answers.begin());
    if (!chosen)
        return std::nullopt;
    return path;
}

std::optional<QString> ScriptedFileDialogs::openFile(QWidget*, const OpenFileRequest& request)
{
    calls.push_back({Kind::openFile, request, {}, {}});
    return next();
}

std::optional<QString> ScriptedFileDialogs::chooseFolder(QWidget*, const QString&, const QString& start)
{
    calls.push_back({Kind::chooseFolder, {}, start, {}});
    return next();
}

std::optional<QString> ScriptedFileDialogs::saveFile(QWidget*, const SaveFileRequest& request)
{
    calls.push_back({Kind::saveFile, {}, {}, request});
    return next();
}

bool ScriptedUrlOpener::openWebAddress(const QUrl& url)
{
    opened.push_back(url);
    return true;
}

// With `answer` set, `done` runs before ask() returns, unlike the live alert. Otherwise one
// request is held at a time: a second ask() replaces the first, whose callback then never runs.
void ScriptedConfirm::ask(QWidget* parent, const ConfirmRequest& request, std::function<void(bool)> done)
{
    requests.push_back(request);
    if (answer) {
        if (done)
            done(*answer);
        return;
    }
    // Like the live alert, a pending answer dies with the window it was asked over.
    QPointer<QWidget> guard(parent);
    // A null guard alone cannot tell a destroyed parent from one that was never given; only the
    // former drops the answer.
    const bool hadParent = parent != nullptr;
    m_pending = [guard, hadParent, done = std::move(done)](bool confirmed) {
        if (hadParent && !guard)
            return;
        if (done)
            done(confirmed);
    };
}

void ScriptedConfirm::resolve(bool confirmed)
{
    if (!m_pending)
        return;
    // Emptied before the call, so a callback that asks again can store its new request without it
    // being cleared here. The explicit nullptr is needed because a moved-from std::function has an
    // unspecified state.
    auto pending = std::move(m_pending);
    m_pending = nullptr;
    pending(confirmed);
}

} // namespace tavelin
