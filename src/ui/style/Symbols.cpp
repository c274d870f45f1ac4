/*
 * Turns a symbol name into a tinted pixmap through three caches, each filled from the one below
 * it. symbolPixmap() looks for a finished pixmap, otherwise takes a colourless mask and fills it
 * with the tint. mask() draws that through an SVG renderer parsed from the first table that holds
 * the name, or draws a square if no table does. makeSymbolLabel() puts the result in a label that
 * asks again when its palette changes. The caches and counters are shared by all callers without a
 * lock, so calls belong on the GUI thread, where QPixmap has to be used anyway.
 */
#include "ui/style/Symbols.h"

#include "ui/style/SymbolSources.h"
#include "ui/style/Theme.h"

#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

namespace tavelin {

namespace {

// 24 × 24 outlines; "currentColor" is replaced by the tint.
const QHash<QString, QByteArray>& symbolSources()
{
    // Each value is only the inside of an SVG; renderer() adds the root element. Just the coverage
    // of a shape reaches the screen, so details within a filled shape have to be real holes:
    // "a.circle.fill" cuts its letter out of the disc with the evenodd rule, since a second colour
    // on top would vanish in the mask.
    static const QHash<QString, QByteArray> sources = {
        {"fan.fill",
         R"(<path fill="currentColor" d="M12 10.2c.6-3.4-.2-6.6-2.6-7.6C7 1.6 5 4 6.6 6.3c1.3 1.9 3.4 3 5.4 3.9zM13.8 12c3.4.6 6.6-.2 7.6-2.6 1-2.4-1.4-4.4-3.7-2.8-1.9 1.3-3 3.4-3.9 5.4zM12 13.8c-.6 3.4.2 6.6 2.6 7.6 2.4 1 4.4-1.4 2.8-3.7-1.3-1.9-3.4-3-5.4-3.9zM10.2 12c-3.4-.6-6.6.2-7.6 2.6-1 2.4 1.4 4.4 3.7 2.8 1.9-1.3 3-3.4 3.9-5.4z"/><circle cx="12" cy="12" r="1.6" fill="currentColor"/>)"},
        {"fan",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.5"><path d="M12 10.2c.6-3.4-.2-6.6-2.6-7.6C7 1.6 5 4 6.6 6.3c1.3 1.9 3.4 3 5.4 3.9zM13.8 12c3.4.6 6.6-.2 7.6-2.6 1-2.4-1.4-4.4-3.7-2.8-1.9 1.3-3 3.4-3.9 5.4zM12 13.8c-.6 3.4.2 6.6 2.6 7.6 2.4 1 4.4-1.4 2.8-3.7-1.3-1.9-3.4-3-5.4-3.9zM10.2 12c-3.4-.6-6.6.2-7.6 2.6-1 2.4 1.4 4.4 3.7 2.8 1.9-1.3 3-3.4 3.9-5.4z"/></g>)"},
        {"fan.slash",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round"><path d="M12 10.2c.6-3.4-.2-6.6-2.6-7.6C7 1.6 5 4 6.6 6.3c1.3 1.9 3.4 3 5.4 3.9zM13.8 12c3.4.6 6.6-.2 7.6-2.6 1-2.4-1.4-4.4-3.7-2.8-1.9 1.3-3 3.4-3.9 5.4zM12 13.8c-.6 3.4.2 6.6 2.6 7.6 2.4 1 4.4-1.4 2.8-3.7-1.3-1.9-3.4-3-5.4-3.9zM10.2 12c-3.4-.6-6.6.2-7.6 2.6-1 2.4 1.4 4.4 3.7 2.8 1.9-1.3 3-3.4 3.9-5.4z"/><path d="M3 3l18 18" stroke-width="2"/></g>)"},
        {"chart.xyaxis.line",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"><path d="M3.5 3v17.5H21"/><path d="M6.5 16l4-5.5 3.5 3 6-7.5"/></g>)"},
        {"gearshape",
         R"(<path fill="currentColor" fill-rule="evenodd" d="M10.3 2h3.4l.5 2.6 1.7.7 2.2-1.5 2.4 2.4-1.5 2.2.7 1.7 2.6.5v3.4l-2.6.5-.7 1.7 1.5 2.2-2.4 2.4-2.2-1.5-1.7.7-.5 2.6h-3.4l-.5-2.6-1.7-.7-2.2 1.5-2.4-2.4 1.5-2.2-.7-1.7L2 13.7v-3.4l2.6-.5.7-1.7-1.5-2.2 2.4-2.4 2.2 1.5 1.7-.7zM12 8.5a3.5 3.5 0 1 0 0 7 3.5 3.5 0 0 0 0-7z"/>)"},
        {"exclamationmark.shield.fill",
         R"(<path fill="currentColor" fill-rule="evenodd" d="M12 1.5l8.5 3.2v6.1c0 5.3-3.6 9.6-8.5 11.7-4.9-2.1-8.5-6.4-8.5-11.7V4.7zM11 6.5h2l-.3 8h-1.4zM12 16a1.2 1.2 0 1 0 0 2.4 1.2 1.2 0 0 0 0-2.4z"/>)"},
        {"exclamationmark.shield",
         R"(<path fill="none" stroke="currentColor" stroke-width="1.5" d="M12 2.3l7.8 2.9v5.6c0 4.8-3.3 8.8-7.8 10.8-4.5-2-7.8-6-7.8-10.8V5.2z"/><path fill="currentColor" d="M11.1 7h1.8l-.3 7h-1.2zM12 15.6a1.1 1.1 0 1 0 0 2.2 1.1 1.1 0 0 0 0-2.2z"/>)"},
        {"cross.case",
         R"(<path fill="none" stroke="currentColor" stroke-width="1.5" d="M3 7.5h18v12H3zM9 7.5V5h6v2.5"/><path fill="currentColor" d="M11 10h2v2.5h2.5v2H13V17h-2v-2.5H8.5v-2H11z"/>)"},
        {"thermometer.sun.fill",
         R"(<path fill="currentColor" fill-rule="evenodd" d="M15 3a2.5 2.5 0 0 1 2.5 2.5v8.1a4.5 4.5 0 1 1-5 0V5.5A2.5 2.5 0 0 1 15 3zM14.2 9h1.6v6l.5.3a2.6 2.6 0 1 1-2.6 0l.5-.3z"/><g stroke="currentColor" stroke-width="1.4" stroke-linecap="round"><path d="M5.5 4v1.6M5.5 12.4V14M1.5 9h1.6M7.9 9h1.6M2.7 6.2l1.1 1.1M7.2 10.7l1.1 1.1M2.7 11.8l1.1-1.1"/></g><circle cx="5.5" cy="9" r="2" fill="currentColor"/>)"},
        {"leaf.fill",
         R"(<path fill="currentColor" d="M20.5 3.5C11 3.2 4.5 7.6 4.5 14c0 1.6.5 3 1.3 4.1L3.6 20.3l1.1 1.1 2.3-2.3c1.1.8 2.5 1.2 4 1.2 6.3 0 10.2-6.6 9.5-16.8zM8 17.6c1.9-3.7 4.8-6.6 8.6-8.6-3.3 2.6-5.9 5.4-7.6 9.6z"/>)"},
        {"chevron.right",
         R"(<path fill="none" stroke="currentColor" stroke-width="2.6" stroke-linecap="round" stroke-linejoin="round" d="M9 4.5l7.5 7.5L9 19.5"/>)"},
        {"bolt.badge.clock",
         R"(<path fill="currentColor" d="M10.5 1.5L3.5 12h5l-1.5 9 5.2-7.6A6.4 6.4 0 0 1 13 12.6V10H9.3z"/><g fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round"><circle cx="17.5" cy="17" r="4.8"/><path d="M17.5 14.3V17l1.8 1.3"/></g>)"},
        {"calendar.badge.clock",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round"><path d="M11 20H4.5A1.5 1.5 0 0 1 3 18.5v-12A1.5 1.5 0 0 1 4.5 5h13A1.5 1.5 0 0 1 19 6.5V10M7 3v3.5M15 3v3.5"/><circle cx="17.5" cy="17" r="4.8"/><path d="M17.5 14.3V17l1.8 1.3"/></g><path fill="currentColor" d="M3 8h16v2H3z"/>)"},
        {"command.square",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.5"><rect x="2.5" y="2.5" width="19" height="19" rx="4"/><path d="M10 10V8.6A1.6 1.6 0 1 0 8.6 10H15.4A1.6 1.6 0 1 0 14 8.6V15.4A1.6 1.6 0 1 0 15.4 14H8.6A1.6 1.6 0 1 0 10 15.4z"/></g>)"},
        {"bell.badge",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.5" stroke-linejoin="round"><path d="M13.2 3.6A5.8 5.8 0 0 0 5.8 9.2v4.3L3.8 17h16.4l-2-3.5v-1.8"/><path d="M9.8 19.5a2.3 2.3 0 0 0 4.4 0"/></g><circle cx="18" cy="6" r="3.2" fill="currentColor"/>)"},
        {"menubar.rectangle",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.5"><rect x="2.5" y="4" width="19" height="16" rx="2.5"/></g><path fill="currentColor" d="M3 5.5A1.5 1.5 0 0 1 4.5 4h15A1.5 1.5 0 0 1 21 5.5V8.5H3z"/>)"},
        {"lock.shield",
         R"(<path fill="none" stroke="currentColor" stroke-width="1.5" d="M12 2.3l7.8 2.9v5.6c0 4.8-3.3 8.8-7.8 10.8-4.5-2-7.8-6-7.8-10.8V5.2z"/><path fill="currentColor" fill-rule="evenodd" d="M12 6.8a2.7 2.7 0 0 0-2.7 2.7v1.3h-.6v5.4h6.6v-5.4h-.6V9.5A2.7 2.7 0 0 0 12 6.8zm0 1.4a1.3 1.3 0 0 1 1.3 1.3v1.3h-2.6V9.5A1.3 1.3 0 0 1 12 8.2z"/>)"},
        {"arrow.down.circle",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"><circle cx="12" cy="12" r="9.5"/><path d="M12 6.8v10M7.8 12.8l4.2 4.2 4.2-4.2"/></g>)"},
        {"questionmark.circle",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round"><circle cx="12" cy="12" r="9.5"/><path d="M9.3 9.4a2.8 2.8 0 1 1 4 2.5c-.8.4-1.3 1-1.3 1.9v.7"/></g><circle cx="12" cy="17.2" r="1.1" fill="currentColor"/>)"},
        {"info.circle",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round"><circle cx="12" cy="12" r="9.5"/><path d="M12 11v6"/></g><circle fill="currentColor" cx="12" cy="7.6" r="1.2"/>)"},
        {"tortoise",
         R"(<path fill="currentColor" d="M3.5 15.5c0-4.4 3.6-8 8-8s8 3.6 8 8zM19.4 13.2l1.6-.6a1.8 1.8 0 0 1 2.4 1.7 1.8 1.8 0 0 1-1.8 1.8h-1.6zM5.5 16.5h3l-.6 2.5H5.1zM14.5 16.5h3l.4 2.5h-2.8z"/>)"},
        {"hare",
         R"(<path fill="currentColor" d="M15.5 3c1 0 1.5 1.5 1.2 3.6l-.5 2.6c1.6.4 2.8 1.4 3.6 2.6l1.7.4c.6.2 1 .8.9 1.4l-.3 1.4c-.1.5-.6.9-1.1.9h-2.3c-.7 1.7-2.3 3-4.4 3.3l.3 1.3h-2.4l-.4-1.3H7.2c-2.6 0-4.7-2-4.7-4.5S4.6 9.7 7.2 9.7c1.9 0 3.7.5 5.2 1.1l1.2-5.2C14 4 14.7 3 15.5 3z"/>)"},
        {"thermometer.variable",
         R"(<path fill="currentColor" fill-rule="evenodd" d="M12 2a3 3 0 0 1 3 3v8.9a5 5 0 1 1-6 0V5a3 3 0 0 1 3-3zM11.1 8h1.8v7l.6.3a3 3 0 1 1-3 0l.6-.3z"/>)"},
        // The sensors pane's symbols.
        {"thermometer.medium",
         R"(<path fill="none" stroke="currentColor" stroke-width="1.5" d="M12 2.8a2.4 2.4 0 0 1 2.4 2.4v9a4.3 4.3 0 1 1-4.8 0v-9A2.4 2.4 0 0 1 12 2.8z"/><path fill="currentColor" d="M11.2 9h1.6v6.2a2.4 2.4 0 1 1-1.6 0z"/>)"},
        {"flame.fill",
         R"(<path fill="currentColor" d="M12 1.8c.6 3.4 5.8 6.2 5.8 12a5.8 5.8 0 0 1-11.6 0c0-2.6 1.3-4.4 2.6-5.6 0 1.8.7 3.2 2 3.8-.6-3.8.2-7.4 1.2-10.2z"/>)"},
        {"ellipsis.circle",
         R"(<circle cx="12" cy="12" r="9.5" fill="none" stroke="currentColor" stroke-width="1.5"/><circle cx="7.5" cy="12" r="1.4" fill="currentColor"/><circle cx="12" cy="12" r="1.4" fill="currentColor"/><circle cx="16.5" cy="12" r="1.4" fill="currentColor"/>)"},
        {"magnifyingglass",
         R"(<g fill="none" stroke="currentColor" stroke-width="2.2" stroke-linecap="round"><circle cx="10" cy="10" r="6.5"/><path d="M15 15l6 6"/></g>)"},
        {"xmark.circle.fill",
         R"(<path fill="currentColor" fill-rule="evenodd" d="M12 2a10 10 0 1 1 0 20 10 10 0 0 1 0-20zM12.00 13.48L9.70 15.78L8.22 14.30L10.52 12.00L8.22 9.70L9.70 8.22L12.00 10.52L14.30 8.22L15.78 9.70L13.48 12.00L15.78 14.30L14.30 15.78z"/>)"},
        {"cpu",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round"><rect x="5.5" y="5.5" width="13" height="13" rx="2"/><rect x="9" y="9" width="6" height="6" rx=".8"/><path d="M9 2.5v3M12 2.5v3M15 2.5v3M9 18.5v3M12 18.5v3M15 18.5v3M2.5 9h3M2.5 12h3M2.5 15h3M18.5 9h3M18.5 12h3M18.5 15h3"/></g>)"},
        {"square.stack.3d.up",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.5" stroke-linejoin="round"><path d="M12 3l9 4.5-9 4.5-9-4.5z"/><path d="M3 12l9 4.5 9-4.5M3 16.5l9 4.5 9-4.5"/></g>)"},
        {"internaldrive",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.5"><rect x="2.5" y="7" width="19" height="10" rx="2.5"/></g><circle cx="17.5" cy="12" r="1.2" fill="currentColor"/><path fill="currentColor" d="M5.5 11.3h7v1.4h-7z"/>)"},
        {"battery.75percent",
         R"(<rect x="2.5" y="7" width="17" height="10" rx="2.5" fill="none" stroke="currentColor" stroke-width="1.5"/><rect x="4.5" y="9" width="10" height="6" rx="1" fill="currentColor"/><path fill="currentColor" d="M20.5 10h1a1 1 0 0 1 1 1v2a1 1 0 0 1-1 1h-1z"/>)"},
        {"laptopcomputer",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.5" stroke-linejoin="round"><rect x="4.5" y="5" width="15" height="10.5" rx="1.5"/><path d="M1.5 18.5h21"/></g>)"},
        {"list.bullet",
         R"(<g fill="currentColor"><circle cx="4.5" cy="6" r="1.5"/><circle cx="4.5" cy="12" r="1.5"/><circle cx="4.5" cy="18" r="1.5"/></g><path fill="none" stroke="currentColor" stroke-width="1.6" stroke-linecap="round" d="M9 6h12M9 12h12M9 18h12"/>)"},
        {"chevron.down",
         R"(<path fill="none" stroke="currentColor" stroke-width="2.6" stroke-linecap="round" stroke-linejoin="round" d="M4.5 9l7.5 7.5L19.5 9"/>)"},
        {"exclamationmark.triangle.fill",
         R"(<path fill="currentColor" fill-rule="evenodd" d="M12 2.5l10.5 18.5h-21zM11 9h2l-.3 6.2h-1.4zM12 16.6a1.2 1.2 0 1 0 0 2.4 1.2 1.2 0 0 0 0-2.4z"/>)"},
        {"a.circle.fill",
         R"(<path fill="currentColor" fill-rule="evenodd" d="M12 2a10 10 0 1 1 0 20 10 10 0 0 1 0-20zM7.4 17.2L11 6.8h2l3.6 10.4h-2l-.9-2.7h-3.4l-.9 2.7zM10.9 12.7h2.2L12 9.2z"/>)"},
        {"checkmark.circle.fill",
         R"(<path fill="currentColor" fill-rule="evenodd" d="M12 2a10 10 0 1 1 0 20 10 10 0 0 1 0-20zM16.6 8.2l-6 6.2-3.2-3.1-1.3 1.3 4.5 4.4 7.3-7.5z"/>)"},
    };
    return sources;
}

// Colour is left out on purpose: a mask holds coverage only, so every tint of a symbol at one size
// shares it.
struct MaskKey
{
    QString name;
    // Side of the square in device pixels. A 16 pixel symbol at ratio 2 and a 32 pixel one at
    // ratio 1 both use the mask of 32.
    int physical;
    bool operator==(const MaskKey&) const = default;
};
// QHash finds this overload through the key's namespace, so it has to stay beside the struct. A
// new field joins the defaulted comparison by itself but must be added here by hand to spread the
// hashes.
size_t qHash(const MaskKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.name, key.physical);
}

// Size and ratio are kept apart, unlike in MaskKey, because the finished pixmap carries its ratio:
// 16 at ratio 2 and 32 at ratio 1 have the same pixels but take up different room when drawn.
struct TintKey
{
    QString name;
    // Eight bits a channel, alpha included, so a translucent tint gets an entry apart from the
    // opaque one.
    QRgb rgba;
    int logicalSize;
    qreal devicePixelRatio;
    bool operator==(const TintKey&) const = default;
};
size_t qHash(const TintKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.name, key.rgba, key.logicalSize, key.devicePixelRatio);
}

// Each symbol's SVG is parsed once per run; each size is rendered once into an opaque mask, and
// each colour is a fill through that mask. Colours and sizes in use are few, so the caches stay
// small; the bound only guards against a caller that varies them without end.
constexpr int cacheBound = 512;
// Only ever counts up; clearing a cache does not reset it, so symbols rendered again afterwards
// count again.
SymbolCacheStatistics statistics;

// Returns null for a name that no table holds. The cache keeps the renderer, so callers must not
// delete it.
QSvgRenderer* renderer(const QString& name)
{
    // Held for the whole run and reachable from this pointer to the end: the renderers are
    // parentless objects, and a hash destroyed at exit would leave them unowned.
    static auto* const renderers = new QHash<QString, QSvgRenderer*>;
    // The test is against the end, not for null: an unknown name is stored with a null renderer,
    // and finding that entry spares a second search of the tables.
    if (const auto found = renderers->constFind(name); found != renderers->constEnd())
        return *found;
    // Points at the bytes inside the table, without a copy, and stays null if the search fails.
    const QByteArray* source = nullptr;
    // One table per line, so that views adding a table of their own merge cleanly.
    for (const auto* table : {
             &symbolSources(),
             &presetSymbolSources(),
             &tileSymbolSources(),
             &editorSymbolSources(),
             &cardSymbolSources(),
             &detailSymbolSources(),
             &settingsSymbolSources(),
             &ruleEditorSymbolSources(),
         }) {
        // The first table with the name wins, so a name in the core set hides the same name in a
        // later table.
        if (const auto found = table->constFind(name); found != table->constEnd()) {
            source = &*found;
            break;
        }
    }
    QSvgRenderer* parsed = nullptr;
    if (source) {
        // The 24 × 24 view box is what lets render() scale the outline's coordinates to whatever
        // square it is given.
        const QByteArray svg =
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)" + *source + "</svg>";
        // Any opaque colour would do, as the tint later replaces it and keeps just the alpha. The
        // copy is there because replace() changes the array it is called on.
        parsed = new QSvgRenderer(QByteArray(svg).replace("currentColor", "#000000"));
        ++statistics.parses;
    }
    // Stored even when null, which is how an unknown name is remembered.
    renderers->insert(name, parsed);
    return parsed;
}

// Expects a side of at least 1, which symbolPixmap() ensures. The image returned shares its pixels
// with the cached one until somebody paints on it.
QImage mask(const QString& name, int physical)
{
    static QHash<MaskKey, QImage> masks;
    const MaskKey key {name, physical};
    if (const auto found = masks.constFind(key); found != masks.constEnd())
        return *found;
    QImage image(physical, physical, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels; without this, leftovers would count as coverage and
    // show up tinted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (QSvgRenderer* svg = renderer(name)) {
        svg->render(&painter, QRectF(0, 0, physical, physical));
    } else {
        // The line is a twelfth of the side but at least one pixel: 2 at a side of 24, while 0.67
        // at a side of 8 is raised to 1.
        painter.setPen(QPen(Qt::black, qMax(1.0, physical / 12.0)));
        // Leaves a fifth of the side free all round: at a side of 20 the square runs from 4 to 16.
        painter.drawRect(QRectF(physical * 0.2, physical * 0.2, physical * 0.6, physical * 0.6));
    }
    // Ended before the image is stored, because copying a QImage that is still being painted on
    // makes a deep copy.
    painter.end();
    // Counts the square for an unknown name too, although that involved no parse.
    ++statistics.renders;
    // A full cache is emptied as a whole, so no order of use has to be tracked: the 513th key
    // leaves a cache of one entry. Images already handed out keep their pixels through implicit
    // sharing.
    if (masks.size() >= cacheBound)
        masks.clear();
    masks.insert(key, image);
    return image;
}

} // namespace

// The tint's own alpha is kept and multiplied with the mask's, so a translucent colour gives a
// translucent symbol.
QPixmap symbolPixmap(const QString& name, const QColor& color, int logicalSize, qreal devicePixelRatio)
{
    static QHash<TintKey, QPixmap> tinted;
    const TintKey key {name, color.rgba(), logicalSize, devicePixelRatio};
    // A hit returns a copy with the same cacheKey(), which makeSymbolLabel() relies on to notice
    // that nothing changed.
    if (const auto found = tinted.constFind(key); found != tinted.constEnd())
        return *found;
    // Rounded to whole pixels: 16 at ratio 1.25 gives 20, and 15 at 1.5 gives 23 from 22.5. The
    // lower limit of 1 keeps a size of 0 from producing a null image that cannot be painted on.
    const int physical = qMax(1, qRound(logicalSize * devicePixelRatio));
    // Painting on this copy detaches it, so the cached mask stays black for the next colour.
    QImage image = mask(name, physical);
    QPainter painter(&image);
    // SourceIn keeps the fill only where the mask has coverage, scaled by its alpha: an edge pixel
    // of alpha 128 becomes the tint at 128, or at about 64 if the tint itself has alpha 128. The
    // default mode would fill the whole square.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    // Set after the fill, which works in device pixels. With it, 40 pixels at ratio 2 are drawn 20
    // logical pixels wide.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    if (tinted.size() >= cacheBound)
        tinted.clear();
    tinted.insert(key, pixmap);
    return pixmap;
}

// A snapshot by value: take one before and one after a repaint, and equal counts show that the
// caches served it.
SymbolCacheStatistics symbolCacheStatistics()
{
    return statistics;
}

QLabel* makeSymbolLabel(const QString& name, Tint tint, int logicalSize, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setProperty("symbol", name);
    // Fixed in logical pixels, so a new pixmap cannot move the layout around it.
    label->setFixedSize(logicalSize, logicalSize);
    // The function runs once inside this call, so the label has its picture on return. It runs
    // again long afterwards, hence the captures by value.
    followPalette(label, [name, tint, logicalSize](QWidget& target, const QPalette& inherited) {
        auto& symbol = static_cast<QLabel&>(target);
        // The ratio is read on each run rather than captured, so a redraw uses the label's current
        // one.
        const QPixmap pixmap =
            symbolPixmap(name, theme::tintColor(tint, inherited), logicalSize, symbol.devicePixelRatioF());
        // Compares identity, not pixels. A fixed tint such as green gets the same cached pixmap
        // after a palette change and needs no repaint; if the cache was emptied in between, an
        // equal picture is merely set again.
        if (symbol.pixmap().cacheKey() != pixmap.cacheKey())
            symbol.setPixmap(pixmap);
    });
    return label;
}

} // namespace tavelin
