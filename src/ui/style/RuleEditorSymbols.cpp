/*
 * Provides SVG fragments by name from a function-local static, so the table exists from the first
 * call until the program ends.
 */
#include "ui/style/SymbolSources.h"

namespace tavelin {

// The settings panes' list controls: reorder, delete, remove, and the muted bell.
const QHash<QString, QByteArray>& ruleEditorSymbolSources()
{
    // The chevron.up and trash drawings are repeated character for character in
    // settingsSymbolSources; edit both to keep them alike. In bell.slash the bell's outline is
    // broken between (5.8, 9.5) and (8.4, 4.6), so the slash passes through the gap near (7, 7)
    // instead of crossing a line.
    static const QHash<QString, QByteArray> sources = {
        {"chevron.up",
         R"(<path fill="none" stroke="currentColor" stroke-width="2.6" stroke-linecap="round" stroke-linejoin="round" d="M4.5 15l7.5-7.5 7.5 7.5"/>)"},
        {"trash",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"><path d="M3.5 6h17M9 6V3.8h6V6M5.8 6l1 14.2h10.4l1-14.2M10 10v6.5M14 10v6.5"/></g>)"},
        {"xmark",
         R"(<path fill="none" stroke="currentColor" stroke-width="2.8" stroke-linecap="round" d="M5.5 5.5l13 13M18.5 5.5l-13 13"/>)"},
        {"minus.circle",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.6" stroke-linecap="round"><circle cx="12" cy="12" r="9.2"/><path d="M7.5 12h9"/></g>)"},
        {"bell.slash",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.5" stroke-linejoin="round" stroke-linecap="round"><path d="M8.4 4.6A5.8 5.8 0 0 1 17.8 9.2v4.3l2 3.5H8M5.8 9.5v4L3.8 17h1.6"/><path d="M9.8 19.5a2.3 2.3 0 0 0 4.4 0"/><path d="M3.5 3.5l17 17"/></g>)"},
    };
    return sources;
}

} // namespace tavelin
