/*
 * Hands out a lasting reference to a name-to-SVG table, filled on first use.
 */
#include "ui/style/SymbolSources.h"

namespace tavelin {

// The detail sheets' symbols: the battery's flow, the thermal levels' marks and the resting GPU.
const QHash<QString, QByteArray>& detailSymbolSources()
{
    // The two circle marks share one ring, so swapping them does not move the outline. The ring's
    // inner edge lies at 8.5 - 0.8 = 7.7 and the disc's radius is 5, which leaves a gap of 2.7.
    // The plug needs no evenodd rule because its prongs end at 7 and its body starts at 8, so the
    // shapes do not overlap.
    static const QHash<QString, QByteArray> sources = {
        {"arrow.down.circle.fill",
         R"(<path fill="currentColor" fill-rule="evenodd" d="M12 2a10 10 0 1 1 0 20 10 10 0 0 1 0-20zM11 6.5v8.1l-3.2-3.2-1.4 1.4 5.6 5.6 5.6-5.6-1.4-1.4-3.2 3.2V6.5z"/>)"},
        {"powerplug.fill",
         R"(<path fill="currentColor" d="M8 2h2v5H8zM14 2h2v5h-2zM5.5 8h13v3.5a6.5 6.5 0 0 1-5.5 6.4V22h-2v-4.1a6.5 6.5 0 0 1-5.5-6.4z"/>)"},
        {"circle", R"(<circle cx="12" cy="12" r="8.5" fill="none" stroke="currentColor" stroke-width="1.6"/>)"},
        {"largecircle.fill.circle",
         R"(<circle cx="12" cy="12" r="8.5" fill="none" stroke="currentColor" stroke-width="1.6"/><circle cx="12" cy="12" r="5" fill="currentColor"/>)"},
        {"moon.zzz",
         R"(<path fill="none" stroke="currentColor" stroke-width="1.5" stroke-linejoin="round" d="M11 5.5a7.5 7.5 0 1 0 7.5 10A6.5 6.5 0 0 1 11 5.5z"/><path fill="none" stroke="currentColor" stroke-width="1.4" stroke-linecap="round" stroke-linejoin="round" d="M14.5 3h3.5l-3.5 4H18M19 8.5h2.5L19 11.5h2.5"/>)"},
    };
    return sources;
}

} // namespace tavelin
