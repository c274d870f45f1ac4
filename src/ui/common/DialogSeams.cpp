#include "ui/common/DialogSeams.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace tavelin {

namespace {

QString filterFor(FileContentType type)
{
    switch (type) {
    case FileContentType::plainText:
        return QStringLiteral("Plain text (*.txt)");
    case FileContentType::json:
        return QStringLiteral("JSON (*.json)");
    }
    return {};
}

class LiveFileDialogs final : public FileDialogs
{
public:
    std::optional<std::filesystem::path> chooseSaveLocation(QWidget* parent, const QString& suggestedName,
                                                            FileContentType type) override
    {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(filterFor(type));
        dialog.selectFile(suggestedName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return std::filesystem::path(dialog.selectedFiles().constFirst().toStdString());
    }

    std::optional<std::filesystem::path> chooseFileToOpen(QWidget* parent, FileContentType type) override
    {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(filterFor(type));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return std::filesystem::path(dialog.selectedFiles().constFirst().toStdString());
    }
};

class LiveClipboard final : public Clipboard
{
public:
    void setText(const QString& text) override
    {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(text);
    }
};

class LiveUrlOpener final : public UrlOpener
{
public:
    bool open(const QUrl& url) override { return isBrowserAddress(url) && QDesktopServices::openUrl(url); }
};

class LiveConfirm final : public Confirm
{
public:
    bool ask(QWidget* parent, const Request& request) override
    {
        QMessageBox box(parent);
        box.setIcon(QMessageBox::Warning);
        box.setTextFormat(Qt::PlainText);
        box.setText(request.title);
        box.setInformativeText(request.message);
        QPushButton* confirm =
            box.addButton(request.confirmTitle, request.destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
        QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box.setDefaultButton(cancel);
        box.setEscapeButton(cancel);
        box.exec();
        return box.clickedButton() == confirm;
    }
};

} // namespace

bool isBrowserAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

FileDialogs& liveFileDialogs()
{
    static LiveFileDialogs dialogs;
    return dialogs;
}

Clipboard& liveClipboard()
{
    static LiveClipboard clipboard;
    return clipboard;
}

UrlOpener& liveUrlOpener()
{
    static LiveUrlOpener opener;
    return opener;
}

Confirm& liveConfirm()
{
    static LiveConfirm confirm;
    return confirm;
}

} // namespace tavelin
