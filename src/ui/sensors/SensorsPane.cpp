/*
 * Builds the widgets once and then sends every change down one path. A reading replaces m_input,
 * while a user action edits a copy of m_state and passes it to setState; both end in apply, which
 * builds a complete SensorsPaneModel from the two and brings the widgets in line with it. apply
 * compares the new model with m_model, the one shown last, to leave unchanged parts alone, so
 * m_model may be replaced only at its end. Requests that concern the rest of the program leave as
 * signals.
 */
#include "ui/sensors/SensorsPane.h"

#include "ui/common/CapsuleButton.h"
#include "ui/common/MenuButton.h"
#include "ui/sensors/SensorListModel.h"
#include "ui/sensors/SensorRowDelegate.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace tavelin {

namespace {

// The tint is baked into the pixmap, so an icon can't adapt to a new palette by itself; callers
// build theirs inside followPalette callbacks for that reason.
QIcon symbolIcon(const QString& name, const QPalette& palette, int size, qreal ratio)
{
    return QIcon(symbolPixmap(name, theme::tintColor(Tint::secondary, palette), size, ratio));
}

// Finds a row again by its id after a model reset. Headings are the top level and sensors their
// children, so `section` decides which level is compared. The kind check keeps a die toggle, whose
// id is a group's raw value, from passing for a sensor. Without a match the index returned is
// invalid.
QModelIndex findRow(const QAbstractItemModel& model, const QString& id, bool section)
{
    for (int s = 0; s < model.rowCount(); ++s) {
        const QModelIndex top = model.index(s, 0);
        if (section) {
            if (top.data(SensorListModel::IdRole).toString() == id)
                return top;
            continue;
        }
        for (int r = 0; r < model.rowCount(top); ++r) {
            const QModelIndex at = model.index(r, 0, top);
            if (at.data(SensorListModel::KindRole).toInt() == int(SensorListModel::Kind::sensor)
                && at.data(SensorListModel::IdRole).toString() == id)
                return at;
        }
    }
    return {};
}

} // namespace

SensorsPane::SensorsPane(QWidget* parent)
    : QWidget(parent)
    , m_chip(new CapsuleButton(this))
    , m_optionsButton(new MenuButton(MenuButton::Arrow::hidden, this))
    , m_options(new QMenu(this))
    , m_filter(new QLineEdit(this))
    , m_category(new QComboBox(this))
    , m_list(new QTreeView(this))
    , m_listModel(new SensorListModel(this))
{
    setObjectName("sensorsPane");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(14, 0, 14, 0);
    header->setSpacing(8);
    header->addWidget(makeSymbolLabel("thermometer.medium", Tint::primary, 18, this));
    header->addWidget(makeStyledLabel("sensorsTitle", "Temperatures", theme::TextStyle::title3, Tint::primary, this,
                                      QFont::DemiBold));
    header->addStretch(1);
    m_chip->setObjectName("hottestChip");
    m_chip->setCursor(Qt::PointingHandCursor);
    header->addWidget(m_chip);
    m_optionsButton->setObjectName("sensorOptions");
    m_optionsButton->setToolTip("Temperature options");
    m_optionsButton->setAccessibleName("Temperature options");
    m_optionsButton->setAutoRaise(true);
    m_optionsButton->setPopupMode(QToolButton::InstantPopup);
    m_optionsButton->setMenu(m_options);
    followPalette(m_optionsButton, [](QWidget& widget, const QPalette& palette) {
        static_cast<QToolButton&>(widget).setIcon(symbolIcon("ellipsis.circle", palette, 16, widget.devicePixelRatioF()));
    });
    header->addWidget(m_optionsButton);
    column->addLayout(header);

    m_options->setObjectName("sensorOptionsMenu");
    QAction* reset = m_options->addAction("Reset Recorded Peaks");
    reset->setObjectName("resetPeaks");
    connect(reset, &QAction::triggered, this, &SensorsPane::resetPeaksRequested);
    m_options->addSeparator();
    m_dieAction = m_options->addAction("Expand All Die Sensors");
    m_dieAction->setObjectName("dieSensors");
    // The action's title and its effect rest on the same test, whether any group is unfolded:
    // apply sets the title from the model, and toggledDieGroups picks the new set.
    connect(m_dieAction, &QAction::triggered, this, [this] {
        SensorsPaneState state = m_state;
        state.expandedGroups = toggledDieGroups(state.expandedGroups);
        setState(std::move(state));
    });

    auto* filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(14, 0, 14, 0);
    filterRow->setSpacing(8);
    m_filter->setObjectName("sensorFilter");
    m_filter->setPlaceholderText("Filter sensors");
    m_filter->setFont(theme::font(theme::TextStyle::callout));
    // Both actions start without an icon because the tint depends on the palette; the callback
    // below fills them in.
    auto* glass = m_filter->addAction(QIcon(), QLineEdit::LeadingPosition);
    m_clearFilter = m_filter->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_clearFilter->setObjectName("clearFilter");
    m_clearFilter->setToolTip("Clear filter");
    m_clearFilter->setVisible(false);
    followPalette(m_filter, [glass, clear = m_clearFilter](QWidget& widget, const QPalette& palette) {
        glass->setIcon(symbolIcon("magnifyingglass", palette, 12, widget.devicePixelRatioF()));
        clear->setIcon(symbolIcon("xmark.circle.fill", palette, 12, widget.devicePixelRatioF()));
    });
    // Clearing the field emits textChanged, so the handler below updates the state; nothing else
    // has to be reset here.
    connect(m_clearFilter, &QAction::triggered, this, [this] { m_filter->clear(); });
    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString& text) {
        SensorsPaneState state = m_state;
        state.search = text.toStdString();
        setState(std::move(state));
    });
    filterRow->addWidget(m_filter, 1);
    m_category->setObjectName("sensorCategory");
    m_category->setAccessibleName("Category");
    m_category->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_category->setFont(theme::font(theme::TextStyle::caption));
    // `activated` reports the user's choices, not index changes made in code, so a category set
    // through setCategory isn't sent back as categoryChosen. Choosing the current entry again
    // leaves the state as it is but still emits the signal.
    connect(m_category, &QComboBox::activated, this, [this](int index) {
        const QString chosen = m_category->itemText(index);
        SensorsPaneState state = m_state;
        state.category = chosen.toStdString();
        setState(std::move(state));
        emit categoryChosen(chosen);
    });
    filterRow->addWidget(m_category);
    column->addLayout(filterRow);

    m_list->setObjectName("sensorList");
    m_list->setModel(m_listModel);
    // A view doesn't take ownership of its delegate, so the list is made its parent.
    m_list->setItemDelegate(new SensorRowDelegate(m_list));
    m_list->setHeaderHidden(true);
    // The user can't fold the tree itself: groups are kept open by expandAll in apply, and die
    // sensors fold by having their rows added to or left out of the model.
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setIndentation(0);
    m_list->setUniformRowHeights(false);
    m_list->setAlternatingRowColors(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setMouseTracking(true);
    // Other rows ignore the click. A toggle row's id is the raw value of its group, the form
    // toggleGroup expects.
    connect(m_list, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        if (index.data(SensorListModel::KindRole).toInt() == int(SensorListModel::Kind::dieToggle))
            toggleGroup(index.data(SensorListModel::IdRole).toString());
    });
    connect(m_list, &QTreeView::activated, this, [this](const QModelIndex& index) {
        if (index.data(SensorListModel::KindRole).toInt() == int(SensorListModel::Kind::dieToggle))
            toggleGroup(index.data(SensorListModel::IdRole).toString());
    });
    column->addWidget(m_list, 1);
    column->addWidget(makeDivider(this));

    auto* footer = new QPushButton(this);
    // bindSensorsPane looks the footer up by this name to anchor the diagnostics popover, so the
    // two must change together.
    footer->setObjectName("healthFooter");
    footer->setFlat(true);
    footer->setCursor(Qt::PointingHandCursor);
    footer->setToolTip("Inspect hardware health and shutdown logs");
    // A push button takes its size hint from its own text and icon, not from a layout placed
    // inside it, so the height for the two lines is set here.
    footer->setMinimumHeight(46);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(14, 9, 14, 9);
    footerRow->setSpacing(8);
    m_footerSymbol = makeSymbolLabel("checkmark.circle.fill", Tint::green, 16, footer);
    m_footerSymbol->setObjectName("healthSymbol");
    footerRow->addWidget(m_footerSymbol);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(
        makeStyledLabel("healthTitle", "Hardware Health", theme::TextStyle::callout, Tint::primary, footer, QFont::Medium));
    m_footerSubtitle = makeStyledLabel("healthSubtitle", "No warnings reported", theme::TextStyle::caption2,
                                       Tint::secondary, footer);
    texts->addWidget(m_footerSubtitle);
    footerRow->addLayout(texts, 1);
    footerRow->addWidget(makeSymbolLabel("chevron.right", Tint::secondary, 10, footer));
    // Labels would otherwise take the mouse events meant for the button beneath them. The loop has
    // to run after the last label is added, and a symbol swapped in later by apply needs the same
    // attribute.
    for (QLabel* label : footer->findChildren<QLabel*>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(footer, &QPushButton::clicked, this, &SensorsPane::healthDetailRequested);
    connect(m_chip, &CapsuleButton::clicked, this, &SensorsPane::hottestDetailRequested);
    column->addWidget(footer);

    // A first pass over the empty input gives the picker its \"All\" entry and the die action its
    // title before any reading arrives.
    apply();
}

// Applies every reading without comparing it to the last; m_state is left alone, which is how
// filter and unfolded groups survive.
void SensorsPane::render(const SensorsPaneInput& input)
{
    m_input = input;
    apply();
}

// A category that matches neither \"All\" nor a group with readings is kept in the state: the
// picker then shows no entry and the list no sections.
void SensorsPane::setCategory(const std::string& category)
{
    SensorsPaneState state = m_state;
    state.category = category;
    setState(std::move(state));
}

// Callers must edit a copy and pass it in. Changing m_state directly would make the two equal
// here, and the early return would leave the widgets showing the old state.
void SensorsPane::setState(SensorsPaneState state)
{
    if (state == m_state)
        return;
    m_state = std::move(state);
    apply();
}

void SensorsPane::toggleGroup(const QString& rawGroup)
{
    const auto group = SensorGroupFromRawValue(rawGroup.toStdString());
    if (!group)
        return;
    SensorsPaneState state = m_state;
    // erase returns how many elements it removed, so 0 means the group was folded and is now
    // added. From {cpu}, toggling cpu gives an empty set and toggling gpu gives {cpu, gpu}.
    if (!state.expandedGroups.erase(*group))
        state.expandedGroups.insert(*group);
    setState(std::move(state));
}

void SensorsPane::apply()
{
    SensorsPaneModel model = SensorsPaneModel::build(m_input, m_state);

    m_chip->setVisible(model.chip.has_value());
    // The chip is restyled only when its content differs from the one shown last. After a spell
    // without a chip m_model.chip is empty, so a returning chip is set up anew.
    if (model.chip && (!m_model.chip || *m_model.chip != *model.chip || m_chip->text().isEmpty())) {
        CapsuleButton::Look look;
        look.tint = model.chip->tint;
        look.textTint = Tint::primary;
        look.fillOpacity = 0.12;
        look.leadingSymbol = "flame.fill";
        look.textStyle = theme::TextStyle::caption;
        look.weight = QFont::DemiBold;
        look.horizontalPadding = 7;
        look.verticalPadding = 2.5;
        m_chip->setLook(look);
        m_chip->setText(qText(model.chip->value));
        keepSizeHint(m_chip);
        m_chip->setToolTip(qText(model.chip->help));
        m_chip->setAccessibleName(qText(model.chip->help));
    }
    m_dieAction->setText(qText(model.dieMenuTitle));
    m_clearFilter->setVisible(model.showsClearButton);

    // The count check covers the very first pass, when the picker is still empty.
    if (model.categories != m_model.categories || m_category->count() == 0) {
        // Refilling moves the current index by itself, as the first item added to an empty combo
        // box becomes current. Signals stay blocked meanwhile, and the step after this puts the
        // right index back: for a categoryIndex of 2 it goes from 0 to 2.
        const QSignalBlocker blocker(m_category);
        m_category->clear();
        for (const std::string& option : model.categories)
            m_category->addItem(qText(option));
    }
    // An index of -1 leaves the picker with nothing selected.
    if (m_category->currentIndex() != model.categoryIndex) {
        const QSignalBlocker blocker(m_category);
        m_category->setCurrentIndex(model.categoryIndex);
    }

    // The reset path rebuilds the view's rows: hold on to what the user was looking at.
    const QModelIndex current = m_list->currentIndex();
    // Position and id are read before setSections because a reset invalidates the index. Only
    // headings lack a parent. With no current row the id comes out empty and nothing is
    // reselected.
    const bool currentIsSection = current.isValid() && !current.parent().isValid();
    const QString currentID = current.data(SensorListModel::IdRole).toString();
    const int scroll = m_list->verticalScrollBar()->value();
    // The counter tells the two outcomes of setSections apart: if it hasn't moved, the rows were
    // updated in place and the view has kept its own state.
    const int resets = m_listModel->resets();
    m_listModel->setSections(model.sections);
    if (m_listModel->resets() != resets) {
        // A reset leaves the tree collapsed, so the groups are reopened first; their rows must
        // count towards the scroll range again before the position is restored.
        m_list->expandAll();
        if (!currentID.isEmpty()) {
            const QModelIndex again = findRow(*m_listModel, currentID, currentIsSection);
            if (again.isValid())
                m_list->selectionModel()->setCurrentIndex(again, QItemSelectionModel::ClearAndSelect);
        }
        // Comes last because making a row current can scroll the view to it. The scroll bar clamps
        // a position beyond a list that has become shorter.
        m_list->verticalScrollBar()->setValue(scroll);
    }

    if (model.footer != m_model.footer || m_footerSubtitle->text().isEmpty()) {
        setTextIfChanged(m_footerSubtitle, qText(model.footer.subtitle));
        // The symbol changes only when warnings appear or disappear; going from one warning to two
        // changes just the subtitle. m_footerWarning starts out false to match the green symbol
        // the constructor builds.
        if (model.footer.hasWarnings != m_footerWarning) {
            m_footerWarning = model.footer.hasWarnings;
            // A new symbol label keeps its tint across palette changes; swap it in place.
            QLabel* replacement = makeSymbolLabel(
                m_footerWarning ? "exclamationmark.triangle.fill" : "checkmark.circle.fill",
                m_footerWarning ? Tint::orange : Tint::green, 16, m_footerSymbol->parentWidget());
            replacement->setObjectName("healthSymbol");
            replacement->setAttribute(Qt::WA_TransparentForMouseEvents);
            // The layout hands back the old item, which is ours to delete.
            delete m_footerSymbol->parentWidget()->layout()->replaceWidget(m_footerSymbol, replacement);
            // deleteLater waits for the event loop, so the old symbol is hidden at once to keep it
            // from showing beside its replacement.
            m_footerSymbol->hide();
            m_footerSymbol->deleteLater();
            m_footerSymbol = replacement;
        }
    }
    // Must stay last: each comparison above needs the model of the previous pass.
    m_model = std::move(model);
}

} // namespace tavelin
