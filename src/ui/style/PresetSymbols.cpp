/*
 * Maps symbol names to SVG fragments in one static table. Fragments mix stroked outlines with
 * filled details, and all take their colour from currentColor.
 */
#include "ui/style/SymbolSources.h"

namespace tavelin {

// The preset bar's symbols: presets by kind, the activation capsules, the bar's buttons.
const QHash<QString, QByteArray>& presetSymbolSources()
{
    // Filled details stand outside the stroked groups, because inside they would inherit the
    // stroke and grow: the slider's knobs, the gauge's hub and the bars of pause.circle are drawn
    // this way. In pause.circle.fill the bars are holes instead. The first spans 8.8 to 11;
    // closing it returns to 8.8, so the relative move of 4.2 starts the second at 13, and it ends
    // at 15.2, mirrored about 12. Dropping the evenodd rule would leave such holes dependent on
    // path direction.
    static const QHash<QString, QByteArray> sources = {
        {"slider.horizontal.3",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round"><path d="M3 6h18M3 12h18M3 18h18"/></g><g fill="currentColor"><circle cx="15" cy="6" r="2.4"/><circle cx="8" cy="12" r="2.4"/><circle cx="17" cy="18" r="2.4"/></g>)"},
        {"a.circle",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.5" stroke-linejoin="round"><circle cx="12" cy="12" r="9.5"/><path d="M8.2 16.8L12 7l3.8 9.8M9.5 13.5h5"/></g>)"},
        {"wind",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.6" stroke-linecap="round"><path d="M3 9h11.5a2.8 2.8 0 1 0-2.8-2.8"/><path d="M3 13h15a2.8 2.8 0 1 1-2.8 2.8"/><path d="M3 17h7"/></g>)"},
        {"moon",
         R"(<path fill="none" stroke="currentColor" stroke-width="1.5" stroke-linejoin="round" d="M19.5 14.8A8 8 0 0 1 9.2 4.5a8 8 0 1 0 10.3 10.3z"/>)"},
        {"laptopcomputer",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.5" stroke-linejoin="round"><rect x="4.5" y="5" width="15" height="10.5" rx="1.3"/><path d="M2 18.5h20"/></g>)"},
        {"flame",
         R"(<path fill="none" stroke="currentColor" stroke-width="1.5" stroke-linejoin="round" d="M12 2.5c.5 3.2 5.5 5.6 5.5 11a5.5 5.5 0 0 1-11 0c0-2.6 1.3-4.3 2.6-5.5.2 1.7.9 2.9 2 3.5-.6-3.4-.1-6.4.9-9z"/>)"},
        {"gauge.medium",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round"><path d="M3.5 16.5a8.5 8.5 0 1 1 17 0"/><path d="M12 16.5V9.5"/></g><circle cx="12" cy="16.5" r="1.7" fill="currentColor"/>)"},
        {"chart.xyaxis.line",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"><path d="M3.5 3v17.5H21"/><path d="M6.5 16l4-5.5 3.5 3 5.5-7.5"/></g>)"},
        {"timer",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round"><circle cx="12" cy="13" r="8"/><path d="M12 13V8.5M10 2.5h4M18.5 6l1.3-1.3"/></g>)"},
        {"xmark.circle.fill",
         R"(<path fill="currentColor" fill-rule="evenodd" d="M12 2a10 10 0 1 1 0 20 10 10 0 0 1 0-20zM8.7 7.6L7.6 8.7 10.9 12l-3.3 3.3 1.1 1.1 3.3-3.3 3.3 3.3 1.1-1.1-3.3-3.3 3.3-3.3-1.1-1.1-3.3 3.3z"/>)"},
        {"app.badge.checkmark",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"><path d="M11 19.5H7A3.5 3.5 0 0 1 3.5 16V7A3.5 3.5 0 0 1 7 3.5h9A3.5 3.5 0 0 1 19.5 7v4"/><path d="M14 17.5l2.3 2.3 4.7-4.8"/></g>)"},
        {"pause.circle.fill",
         R"(<path fill="currentColor" fill-rule="evenodd" d="M12 2a10 10 0 1 1 0 20 10 10 0 0 1 0-20zM8.8 7.5v9h2.2v-9zm4.2 0v9h2.2v-9z"/>)"},
        {"pause.circle",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.5"><circle cx="12" cy="12" r="9.5"/></g><path fill="currentColor" d="M9 8h2v8H9zM13 8h2v8h-2z"/>)"},
        {"pencil",
         R"(<path fill="none" stroke="currentColor" stroke-width="1.5" stroke-linejoin="round" d="M4 20l1-4.5L15.8 4.7a1.8 1.8 0 0 1 2.5 0l1 1a1.8 1.8 0 0 1 0 2.5L8.5 19zM14 6.5l3.5 3.5"/>)"},
        {"doc.on.doc",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.5" stroke-linejoin="round"><rect x="8" y="7" width="11.5" height="14" rx="2"/><path d="M5.5 16.5h-.5a1.5 1.5 0 0 1-1.5-1.5V4.5A1.5 1.5 0 0 1 5 3h8.5A1.5 1.5 0 0 1 15 4.5V5"/></g>)"},
        {"plus",
         R"(<path fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" d="M12 4.5v15M4.5 12h15"/>)"},
    };
    // Nothing is painted behind a stroked shape, so hidden edges have to be left out of the path.
    // In doc.on.doc the rear sheet's outline is open and stops at (15, 5), above the front sheet's
    // top edge at 7. In app.badge.checkmark the frame stays open between (19.5, 11) and (11,
    // 19.5), which makes room for the tick.
    return sources;
}

} // namespace tavelin
