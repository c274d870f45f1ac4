/*
 * Builds one static table from symbol names to SVG fragments, made on the first call and shared by
 * later ones. The fragments have no root element or size of their own, so whoever draws them has
 * to supply both. They paint with currentColor, which leaves the colour to the caller too. The
 * battery symbols are put together from a common outline and a bar of varying width, the others
 * are written out whole.
 */
#include "ui/style/SymbolSources.h"

namespace tavelin {

// The overview tiles' symbols: processor, graphics, storage, load, power, memory and battery.
const QHash<QString, QByteArray>& tileSymbolSources()
{
    // Static storage lets the lambda below use the outline without capturing it.
    static const QByteArray batteryCase =
        R"(<g fill="none" stroke="currentColor" stroke-width="1.5"><rect x="2.5" y="7" width="17" height="10" rx="2.5"/></g><path fill="currentColor" d="M20.8 10h1.2a.5.5 0 0 1 .5.5v3a.5.5 0 0 1-.5.5h-1.2z"/>)";
    // Lays a charge bar inside the outline. The bar starts at x 4.5, two units in from the
    // outline's left edge at 2.5. At width 13 it ends at 17.5, two units short of the right edge
    // at 19.5, so 13 is the full bar.
    auto level = [](double width) {
        return batteryCase + R"(<rect fill="currentColor" x="4.5" y="9" height="6" rx="1" width=")" +
               QByteArray::number(width) + R"("/>)";
    };
    // Keys must match the requested symbol names exactly, since a hash lookup has no fallback.
    static const QHash<QString, QByteArray> sources = {
        {"cpu",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round"><rect x="5.5" y="5.5" width="13" height="13" rx="2"/><rect x="9" y="9" width="6" height="6" rx=".8"/><path d="M9 2.5v3M15 2.5v3M9 18.5v3M15 18.5v3M2.5 9h3M2.5 15h3M18.5 9h3M18.5 15h3"/></g>)"},
        {"square.stack.3d.up",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.5" stroke-linejoin="round"><path d="M12 3l8.5 4.5L12 12 3.5 7.5z"/><path d="M3.5 12L12 16.5l8.5-4.5M3.5 16.5L12 21l8.5-4.5"/></g>)"},
        {"square.stack.3d.up.fill",
         R"(<path fill="currentColor" d="M12 2.5l9 4.8-9 4.8-9-4.8z"/><g fill="none" stroke="currentColor" stroke-width="1.6" stroke-linejoin="round"><path d="M3.5 12L12 16.5l8.5-4.5M3.5 16.5L12 21l8.5-4.5"/></g>)"},
        {"internaldrive",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.5"><rect x="2.5" y="6.5" width="19" height="11" rx="2.5"/><path d="M2.5 12.5h19"/></g><circle cx="17.5" cy="15" r="1" fill="currentColor"/>)"},
        {"gauge.with.dots.needle.33percent",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round"><circle cx="12" cy="12" r="9.5"/><path d="M12 13.5L8.2 9.2"/></g><g fill="currentColor"><circle cx="12" cy="13.5" r="1.6"/><circle cx="6.5" cy="15.5" r=".9"/><circle cx="7" cy="8.5" r=".9"/><circle cx="12" cy="6.3" r=".9"/><circle cx="17" cy="8.5" r=".9"/><circle cx="17.5" cy="15.5" r=".9"/></g>)"},
        {"bolt.fill", R"(<path fill="currentColor" d="M13.5 1.5L4.5 13.5h6l-1.5 9 9-12h-6z"/>)"},
        {"memorychip",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round"><rect x="3" y="6" width="18" height="10" rx="1.5"/><path d="M6.5 16v3M10 16v3M14 16v3M17.5 16v3M7 9.5v3M11 9.5v3M15 9.5v3"/></g>)"},
        {"battery.0percent", batteryCase},
        {"battery.25percent", level(3.5)},
        {"battery.50percent", level(6.5)},
        {"battery.75percent", level(9.5)},
        {"battery.100percent", level(13)},
        {"battery.100percent.bolt",
         batteryCase + R"(<path fill="currentColor" d="M12 7.8l-4 5h3l-1 3.4 4-5h-3z"/>)"},
    };
    // The table lives until the program ends, so callers may keep the reference.
    return sources;
}

} // namespace tavelin
