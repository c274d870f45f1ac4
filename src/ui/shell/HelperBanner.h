#pragma once

#include "ui/shell/ShellModel.h"

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace tavelin {

// The orange row at the top of the main window while the helper needs attention, with its divider.
// Hidden, divider included, when the model is absent. The button asks for installHelper().
class HelperBanner final : public QWidget
{
    Q_OBJECT
public:
    explicit HelperBanner(QWidget* parent = nullptr);

    void render(const std::optional<HelperBannerModel>& model);

signals:
    void installRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_row;
    QLabel* m_message;
    QPushButton* m_button;
    std::optional<HelperBannerModel> m_model;
};

} // namespace tavelin
