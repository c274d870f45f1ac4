/*
 * Supplies SVG fragments by symbol name from a table that is built once and then shared by
 * reference. The fragments have no svg root element, so whoever renders them must add one, and
 * their coordinates stay within 0 to 24.
 */
#include "ui/style/SymbolSources.h"

namespace tavelin {

// The process and diagnostics cards' symbols.
const QHash<QString, QByteArray>& cardSymbolSources()
{
    // Colours are written as currentColor, so the renderer decides the tint. In the filled symbols
    // the evenodd rule turns inner outlines into holes, such as the chip's centre.
    static const QHash<QString, QByteArray> sources = {
        {"terminal",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"><rect x="2.5" y="4" width="19" height="16" rx="3"/><path d="M6.5 9l3.2 3-3.2 3M12 15.5h5"/></g>)"},
        {"cpu.fill",
         R"(<path fill="currentColor" fill-rule="evenodd" d="M7.5 5h9A2.5 2.5 0 0 1 19 7.5v9a2.5 2.5 0 0 1-2.5 2.5h-9A2.5 2.5 0 0 1 5 16.5v-9A2.5 2.5 0 0 1 7.5 5zM9.8 9a.8.8 0 0 0-.8.8v4.4a.8.8 0 0 0 .8.8h4.4a.8.8 0 0 0 .8-.8V9.8a.8.8 0 0 0-.8-.8z"/><g stroke="currentColor" stroke-width="1.5" stroke-linecap="round"><path d="M9 2.5v2M12 2.5v2M15 2.5v2M9 19.5v2M12 19.5v2M15 19.5v2M2.5 9h2M2.5 12h2M2.5 15h2M19.5 9h2M19.5 12h2M19.5 15h2"/></g>)"},
        {"waveform.path.ecg",
         R"(<path fill="none" stroke="currentColor" stroke-width="1.7" stroke-linecap="round" stroke-linejoin="round" d="M1.5 12.5h4l2-4 3.5 11 3-15 2.5 8h6"/>)"},
        {"info.circle.fill",
         R"(<path fill="currentColor" fill-rule="evenodd" d="M12 2a10 10 0 1 1 0 20 10 10 0 0 1 0-20zM11 10.5h2v7h-2zM12 6.3a1.3 1.3 0 1 0 0 2.6 1.3 1.3 0 0 0 0-2.6z"/>)"},
    };
    return sources;
}

} // namespace tavelin
