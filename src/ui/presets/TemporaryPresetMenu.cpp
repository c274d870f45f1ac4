/*
 * Fills a QMenu with the actions that apply a preset for a limited time. The source bundles the
 * reads (time, calendar, applications) and the apply call as functions, so the menu code never
 * touches the controller directly. A menu is built once without applications and rebuilt with them
 * each time it is about to show; a chosen action turns its item into an expiry and passes it to
 * source.apply.
 */
#include "ui/presets/TemporaryPresetMenu.h"

#include "app/control/FanController.h"
#include "ui/presets/TemporaryPresetMenuModel.h"

#include <QMenu>

namespace tavelin {

// The functions hold references, not copies: the controller and the clock must outlive the source
// and every menu action that captured it.
TemporaryPresetMenuSource temporaryPresetMenuSource(FanController& controller, const Clock& clock)
{
    TemporaryPresetMenuSource source;
    source.now = [&clock] { return clock.wallNow(); };
    source.calendar = [&controller]() -> const Calendar& { return controller.calendar(); };
    source.apps = [&controller] { return controller.userApps(); };
    source.apply = [&controller](const Preset& preset, const TemporaryOverride::Expiry& expiry) {
        controller.applyTemporary(preset, expiry);
    };
    return source;
}

namespace {

// `withApps` false leaves the applications out: listing them reads every process.
void buildItems(QMenu& menu, const Preset& preset, const TemporaryPresetMenuSource& source, bool withApps)
{
    menu.clear();
    // clear() drops the actions; the old application submenu is a child of its own.
    for (QMenu* old : menu.findChildren<QMenu*>("untilAppQuitsMenu", Qt::FindDirectChildrenOnly))
        old->deleteLater();

    const TemporaryMenuModel model =
        makeTemporaryMenu(source.now(), source.calendar(), withApps ? source.apps() : std::vector<RunningAppInfo> {});
    for (const TemporaryDuration& duration : temporaryDurations) {
        const double seconds = duration.seconds;
        QObject::connect(menu.addAction(duration.title), &QAction::triggered, &menu, [source, preset, seconds] {
            // From the moment the item is chosen, not when the menu was built.
            source.apply(preset, durationExpiry(seconds, source.now()));
        });
    }
    if (model.untilEvening) {
        // Fixed when the items are built, unlike the durations. Opened at 17:58:30, the item means
        // today's 18:00 even if chosen a minute later; opened at 17:59:30, with under a minute
        // left, it already means tomorrow's.
        const WallTime deadline = *model.untilEvening;
        QAction* evening = menu.addAction(temporaryMenuText::untilEvening);
        evening->setObjectName("untilEveningItem");
        QObject::connect(evening, &QAction::triggered, &menu, [source, preset, deadline] {
            source.apply(preset, TemporaryOverride::Deadline {deadline});
        });
    }
    // Covers the first build too, which passes an empty list, so neither a separator nor an empty
    // submenu appears.
    if (model.apps.empty())
        return;
    menu.addSeparator();
    auto* apps = new QMenu(temporaryMenuText::untilAppQuits, &menu);
    apps->setObjectName("untilAppQuitsMenu");
    menu.addMenu(apps);
    for (const RunningAppInfo& app : model.apps) {
        QAction* item = apps->addAction(menuText(app.name));
        // Two running applications may share a name; the pid tells their items apart.
        item->setData(app.pid);
        QObject::connect(item, &QAction::triggered, &menu,
                         [source, preset, app] { source.apply(preset, untilAppQuitsExpiry(app)); });
    }
}

} // namespace

// The early build matters to PresetChip::openMenu(), which disables the submenu if it is empty
// right after filling; the duration items keep it enabled, so it can open and trigger the full
// build.
void fillTemporaryPresetMenu(QMenu& menu, const Preset& preset, const TemporaryPresetMenuSource& source)
{
    // Menus are filled with the windows that hold them; the applications wait until one opens.
    buildItems(menu, preset, source, false);
    // The property marks a menu that already has its aboutToShow handler; without it every further
    // fill would add another rebuild per opening.
    if (menu.property("temporaryItems").toBool())
        return;
    menu.setProperty("temporaryItems", true);
    // The menu is also the connection's context object, so the handler goes away with it and the
    // captured reference cannot outlive it.
    QObject::connect(&menu, &QMenu::aboutToShow, &menu,
                     [&menu, preset, source] { buildItems(menu, preset, source, true); });
}

TemporaryMenuFiller temporaryPresetMenuFiller(TemporaryPresetMenuSource source)
{
    return [source = std::move(source)](QMenu& menu, const Preset& preset) {
        fillTemporaryPresetMenu(menu, preset, source);
    };
}

} // namespace tavelin
