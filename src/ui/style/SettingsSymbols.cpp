/*
 * Gives access to a static table of SVG fragments, which callers share and cannot modify.
 */
#include "ui/style/SymbolSources.h"

namespace tavelin {

// The settings panes' symbols: helper states, list editing and the rule rows.
const QHash<QString, QByteArray>& settingsSymbolSources()
{
    // The fragments are raw strings, so SVG's quotes need no escaping, but a closing parenthesis
    // followed by a quote would end one early. The warning marks are filled paths outside the
    // stroked groups, which keeps them from being thickened by the outline's stroke. In
    // xmark.circle the radius of 9.2 plus half the stroke of 1.6 puts the outer edge at 10.
    static const QHash<QString, QByteArray> sources = {
        {"chevron.up",
         R"(<path fill="none" stroke="currentColor" stroke-width="2.6" stroke-linecap="round" stroke-linejoin="round" d="M4.5 15l7.5-7.5 7.5 7.5"/>)"},
        {"trash",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"><path d="M3.5 6h17M9 6V3.8h6V6M5.8 6l1 14.2h10.4l1-14.2M10 10v6.5M14 10v6.5"/></g>)"},
        {"xmark.circle",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.6" stroke-linecap="round"><circle cx="12" cy="12" r="9.2"/><path d="M8.7 8.7l6.6 6.6M15.3 8.7l-6.6 6.6"/></g>)"},
        {"exclamationmark.triangle",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.6" stroke-linejoin="round"><path d="M12 3.2l9.3 16.6H2.7z"/></g><path fill="currentColor" d="M11.1 9h1.8l-.3 5.8h-1.2zM12 16.2a1.1 1.1 0 1 0 0 2.2 1.1 1.1 0 0 0 0-2.2z"/>)"},
        {"lock.trianglebadge.exclamationmark",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.6" stroke-linejoin="round"><rect x="3" y="10" width="11" height="9" rx="1.5"/><path d="M5.5 10V7.5a3 3 0 0 1 6 0V10"/><path d="M18 9.5l4.5 8.5h-9z"/></g><path fill="currentColor" d="M17.5 12.5h1l-.2 3h-.6zM18 16.3a.6.6 0 1 0 0 1.2.6.6 0 0 0 0-1.2z"/>)"},
    };
    return sources;
}

} // namespace tavelin
