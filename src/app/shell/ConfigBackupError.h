#pragma once

#include <cstdint>
#include <string>

namespace tavelin {

// Why an imported configuration was refused. Equality by case and payload; errorDescription() is
// the text the user sees. Only unsupportedSchemaVersion carries `version`; the invalid… cases
// carry `detail`.
struct ConfigBackupError
{
    enum class Case
    {
        unsupportedSchemaVersion,
        invalidMode,
        invalidPreset,
        invalidRule,
        invalidSettings,
        fileTooLarge,
        invalidFormat,
    };

    Case kind = Case::invalidFormat;
    std::int64_t version = 0;
    std::string detail;

    bool operator==(const ConfigBackupError&) const = default;

    static ConfigBackupError unsupportedSchemaVersion(std::int64_t version) { return {Case::unsupportedSchemaVersion, version, {}}; }
    static ConfigBackupError invalidMode(std::string detail) { return {Case::invalidMode, 0, std::move(detail)}; }
    static ConfigBackupError invalidPreset(std::string detail) { return {Case::invalidPreset, 0, std::move(detail)}; }
    static ConfigBackupError invalidRule(std::string detail) { return {Case::invalidRule, 0, std::move(detail)}; }
    static ConfigBackupError invalidSettings(std::string detail) { return {Case::invalidSettings, 0, std::move(detail)}; }
    static ConfigBackupError fileTooLarge() { return {Case::fileTooLarge, 0, {}}; }
    static ConfigBackupError invalidFormat() { return {Case::invalidFormat, 0, {}}; }

    std::string errorDescription() const;
};

} // namespace tavelin
