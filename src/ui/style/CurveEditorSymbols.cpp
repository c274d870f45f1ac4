/*
 * Returns a fixed table of SVG fragments, built on the first call.
 */
#include "ui/style/SymbolSources.h"

namespace tavelin {

// The RPM-curve editor's symbols: removing points.
const QHash<QString, QByteArray>& curveEditorSymbolSources()
{
    // Both names also occur in editorSymbolSources with other drawings: this minus has a stroke of
    // 2, that one 2.4. The tables are not interchangeable.
    static const QHash<QString, QByteArray> sources = {
        {"minus",
         R"(<path fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" d="M4.5 12h15"/>)"},
        {"trash",
         R"(<g fill="none" stroke="currentColor" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"><path d="M3.5 6.5h17"/><path d="M9 6.5V4.2h6v2.3"/><path d="M5.8 6.5l1.1 13.3h10.2l1.1-13.3"/><path d="M10 10.5v5.8M14 10.5v5.8"/></g>)"},
    };
    return sources;
}

} // namespace tavelin
