/*
 * Keeps a constant table of SVG fragments under their symbol names and returns the same object on
 * every call.
 */
#include "ui/style/SymbolSources.h"

namespace tavelin {

// The editors' symbols: adding and removing curves and points, stepping through points.
const QHash<QString, QByteArray>& editorSymbolSources()
{
    // Plus and minus share the horizontal line from 4.5 to 19.5 and the stroke of 2.4, so they
    // match side by side; change both together. Plus, minus and trash have different drawings
    // under the same names in other tables.
    static const QHash<QString, QByteArray> sources = {
        {"plus",
         R"(<path fill="none" stroke="currentColor" stroke-width="2.4" stroke-linecap="round" d="M12 4.5v15M4.5 12h15"/>)"},
        {"minus",
         R"(<path fill="none" stroke="currentColor" stroke-width="2.4" stroke-linecap="round" d="M4.5 12h15"/>)"},
        {"chevron.left",
         R"(<path fill="none" stroke="currentColor" stroke-width="2.6" stroke-linecap="round" stroke-linejoin="round" d="M15 4.5L7.5 12l7.5 7.5"/>)"},
        {"trash",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"><path d="M3.5 6h17M9 6V4a1 1 0 0 1 1-1h4a1 1 0 0 1 1 1v2M5.5 6l1 14a1.5 1.5 0 0 0 1.5 1.4h8a1.5 1.5 0 0 0 1.5-1.4l1-14M10 10v7.5M14 10v7.5"/></g>)"},
    };
    return sources;
}

} // namespace tavelin
