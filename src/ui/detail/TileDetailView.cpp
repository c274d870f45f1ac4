#include "ui/detail/TileDetailView.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ui/chart/SeriesChart.h"
#include "ui/common/CardBackground.h"
#include "ui/dashboard/HistoryCard.h"
#include "ui/detail/DetailBlocks.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

namespace tavelin {

namespace {

QWidget* noticeView(const NoticeBlock& notice, QWidget* parent)
{
    QWidget* host = parent;
    QBoxLayout* row = nullptr;
    InsetSurface* surface = nullptr;
    if (notice.look == NoticeBlock::Look::inset) {
        surface = new InsetSurface(10, 10, parent);
        host = surface;
    } else {
        host = new QWidget(parent);
    }
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    if (surface != nullptr) {
        surface->contentLayout()->addLayout(line);
    } else {
        row = new QVBoxLayout(host);
        row->setContentsMargins(0, 0, 0, 0);
        row->addLayout(line);
    }
    const theme::TextStyle style =
        notice.look == NoticeBlock::Look::inset ? theme::TextStyle::callout : theme::TextStyle::caption;
    if (!notice.symbol.empty())
        line->addWidget(makeSymbolLabel(QString::fromStdString(notice.symbol), Tint::secondary,
                                        notice.look == NoticeBlock::Look::inset ? 14 : 12, host),
                        0, Qt::AlignTop);
    QLabel* text = makeStyledLabel("noticeText", QString::fromStdString(notice.text), style, Tint::secondary, host);
    text->setWordWrap(true);
    line->addWidget(text, 1);
    host->setObjectName("detailNotice");
    return host;
}

// The badge and, on the adapter, what it delivers.
class FlowBadgeRow final : public QWidget
{
public:
    explicit FlowBadgeRow(QWidget* parent)
        : QWidget(parent)
        , m_badge(makeBatteryFlowBadge(this))
        , m_adapter(makeStyledLabel("adapterSummary", QString(), theme::TextStyle::caption, Tint::secondary, this))
    {
        setObjectName("flowBadgeRow");
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(m_badge);
        row->addWidget(m_adapter);
        row->addStretch();
    }
    void render(const FlowBadgeBlock& block)
    {
        renderBatteryFlowBadge(*m_badge, block.badge);
        m_adapter->setVisible(block.adapter.has_value());
        setTextIfChanged(m_adapter, QString::fromStdString(block.adapter.value_or("")));
    }

private:
    CapsuleButton* m_badge;
    QLabel* m_adapter;
};

} // namespace

TileDetailView::TileDetailView(TileDetailSubject subject, DetailChartFactory makeChart, QWidget* parent)
    : QWidget(parent)
    , m_subject(std::move(subject))
    , m_makeChart(std::move(makeChart))
    , m_rangeMenu(new CompactRangeMenu(this))
    , m_scroll(new QScrollArea(this))
    , m_column(new QWidget)
    , m_blocks(new QVBoxLayout(m_column))
{
    setObjectName("tileDetailView");
    setFixedWidth(sheetWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 12);
    header->setSpacing(8);
    QLabel* symbol = makeSymbolLabel(QString::fromStdString(m_subject.symbol), m_subject.tint, 18, this);
    symbol->setObjectName("tileDetailSymbol");
    header->addWidget(symbol);
    QLabel* title = makeStyledLabel("tileDetailTitle", QString::fromStdString(m_subject.title),
                                    theme::TextStyle::title3, Tint::primary, this, QFont::DemiBold);
    header->addWidget(title);
    header->addStretch();
    header->addSpacing(8);
    m_rangeMenu->setObjectName("tileDetailRange");
    header->addWidget(m_rangeMenu);
    column->addLayout(header);
    column->addWidget(makeDivider(this));

    m_scroll->setObjectName("tileDetailBody");
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_column->setObjectName("tileDetailColumn");
    m_column->setAutoFillBackground(false);
    m_blocks->setContentsMargins(16, 16, 16, 16);
    m_blocks->setSpacing(14);
    m_blocks->addStretch();
    m_scroll->setWidget(m_column);
    column->addWidget(m_scroll);
    connect(m_rangeMenu, &CompactRangeMenu::chosen, this, &TileDetailView::rangeChosen);
}

void TileDetailView::setIconSupport(ProcessIconCache* icons, MainQueue* queue)
{
    m_icons = icons;
    m_queue = queue;
}

void TileDetailView::setRange(double seconds)
{
    m_rangeMenu->setRange(seconds);
}

QWidget* TileDetailView::block(const std::string& id) const
{
    for (const auto& [key, widget] : m_widgets)
        if (key.first == id)
            return widget;
    return nullptr;
}

void TileDetailView::render(const DetailBlocks& blocks)
{
    std::map<std::pair<std::string, std::size_t>, QWidget*> kept;
    int index = 0;
    for (const DetailBlock& block : blocks) {
        const auto key = std::make_pair(block.id, block.content.index());
        if (kept.count(key))
            continue;
        QWidget* widget = nullptr;
        if (const auto found = m_widgets.find(key); found != m_widgets.end()) {
            widget = found->second;
            m_widgets.erase(found);
        } else {
            widget = std::visit(
                [this]([[maybe_unused]] const auto& content) -> QWidget* {
                    using Content = std::decay_t<decltype(content)>;
                    if constexpr (std::is_same_v<Content, StatsBlock>)
                        return new StatsRow(m_column);
                    else if constexpr (std::is_same_v<Content, ChartBlock>)
                        return m_makeChart ? static_cast<QWidget*>(m_makeChart(m_column)) : new QWidget(m_column);
                    else if constexpr (std::is_same_v<Content, NoticeBlock>)
                        return noticeView(content, m_column);
                    else if constexpr (std::is_same_v<Content, AdapterWarningBlock>)
                        return new AdapterWarning(m_column);
                    else if constexpr (std::is_same_v<Content, FlowBadgeBlock>)
                        return new FlowBadgeRow(m_column);
                    else
                        return new DetailSection(m_column, m_icons, m_queue);
                },
                block.content);
            widget->setProperty("blockID", QString::fromStdString(block.id));
        }
        if (m_blocks->indexOf(widget) != index) {
            m_blocks->removeWidget(widget);
            m_blocks->insertWidget(index, widget);
        }
        std::visit(
            [widget]([[maybe_unused]] const auto& content) {
                using Content = std::decay_t<decltype(content)>;
                if constexpr (std::is_same_v<Content, StatsBlock>) {
                    static_cast<StatsRow*>(widget)->render(content.cells, content.caption);
                } else if constexpr (std::is_same_v<Content, ChartBlock>) {
                    if (auto* chart = qobject_cast<SeriesChart*>(widget))
                        chart->setConfig(content.config);
                } else if constexpr (std::is_same_v<Content, NoticeBlock>) {
                    if (auto* text = widget->findChild<QLabel*>("noticeText"))
                        setTextIfChanged(text, QString::fromStdString(content.text));
                } else if constexpr (std::is_same_v<Content, FlowBadgeBlock>) {
                    static_cast<FlowBadgeRow*>(widget)->render(content);
                } else if constexpr (std::is_same_v<Content, SectionBlock>) {
                    static_cast<DetailSection*>(widget)->render(content);
                }
            },
            block.content);
        widget->show();
        kept.emplace(key, widget);
        ++index;
    }
    for (const auto& [key, widget] : m_widgets)
        delete widget;
    m_widgets = std::move(kept);
    fitBody();
}

void TileDetailView::fitBody()
{
    // As tall as the blocks up to 540; beyond that the body scrolls under the fixed header.
    m_blocks->activate();
    const int content =
        m_column->hasHeightForWidth() ? m_column->heightForWidth(sheetWidth) : m_column->sizeHint().height();
    const int height = std::min(maximumBodyHeight, content);
    // A body that fits shows no scroll bar: one would narrow the blocks and make them taller.
    m_scroll->setVerticalScrollBarPolicy(content > maximumBodyHeight ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    if (m_scroll->height() != height || m_scroll->minimumHeight() != height)
        m_scroll->setFixedHeight(height);
    // The sheet's window (its popover) follows the body's height.
    window()->adjustSize();
}

} // namespace tavelin
