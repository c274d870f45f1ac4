#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace tavelin {

// More symbol outlines (24 × 24, "currentColor" for the tint), kept beside the core set so that
// views adding symbols touch a file of their own. Symbols.cpp looks here after its own set.
const QHash<QString, QByteArray>& presetSymbolSources();
const QHash<QString, QByteArray>& tileSymbolSources();
const QHash<QString, QByteArray>& editorSymbolSources();
const QHash<QString, QByteArray>& cardSymbolSources();
const QHash<QString, QByteArray>& detailSymbolSources();
const QHash<QString, QByteArray>& settingsSymbolSources();
const QHash<QString, QByteArray>& ruleEditorSymbolSources();

} // namespace tavelin
