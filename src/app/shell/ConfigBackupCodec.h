#pragma once

#include "app/automation/KeyboardLayout.h"
#include "app/shell/ConfigBackupError.h"
#include "app/shell/FullConfigBackup.h"
#include "core/Expected.h"
#include "platform/Uuid.h"
#include "platform/files/FileError.h"
#include "platform/json/JsonFwd.h"

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <variant>

namespace tavelin {

// Export and import of the whole configuration. An imported file is outside input: it is accepted
// only when it is at most 512 KB, well formed, of a known version (2, or the older profile export,
// version 1, with only "modes" and "presets") and within every limit, and it comes back repaired
// (names trimmed, intervals and sizes clamped, curve points sorted, CSV logging off) or refused
// with one error, so a failed import changes nothing. Stateless; any thread (the keyboard layout
// is asked only for shortcut labels, on the caller's thread).
namespace ConfigBackupCodec {

inline constexpr std::size_t maxFileBytes = 512 * 1024;

// A read that failed in the file system, or fileTooLarge.
using ReadError = std::variant<FileError, ConfigBackupError>;
std::string describe(const ReadError& error);

// Pretty-printed with sorted keys; the logging folder is emptied and logging switched off first,
// so an export never carries either. Fails only where the encoder does (a non-finite number).
[[nodiscard]] Expected<std::string, json::CodecError> encode(const FullConfigBackup& backup);

// The file's bytes, reading at most one byte beyond the bound; an empty file gives empty bytes.
[[nodiscard]] Expected<std::string, ReadError> readBoundedFile(const std::filesystem::path& path);

// A complete, repaired document or the first problem. `layout` names keys in shortcut errors and
// decides which ⌘-letter combinations the system keeps.
[[nodiscard]] Expected<FullConfigBackup, ConfigBackupError> decodeAndValidate(std::string_view bytes,
                                                                             const KeyboardLayout& layout);

// The identities of the six built-in presets, which imported presets may not take.
const std::set<Uuid>& reservedBuiltInPresetIDs();

} // namespace ConfigBackupCodec

} // namespace tavelin
