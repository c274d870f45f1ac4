/*
 * Checks that CSV rows, history files and configuration backups keep a full stop in their numbers
 * while the process formats decimals with a comma. A scoped helper switches the locale, and each
 * writer is then fed fractions whose text would differ under it. The test is skipped when no such
 * locale can be had.
 */
#include "app/shell/CSVLogger.h"
#include "app/shell/ConfigBackupCodec.h"
#include "app/shell/HistoryStore.h"

#include "fakes/TempFolder.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// Switches the whole process to German number formatting (comma decimals) for one test, building
// the locale into a temporary folder when the machine has none installed.
class CommaDecimalLocale
{
public:
    CommaDecimalLocale()
        : m_saved(std::setlocale(LC_ALL, nullptr))
    {
        if (std::setlocale(LC_ALL, "de_DE.UTF-8"))
            return;
        const std::string folder = m_folder.path().string();
        const std::string command = "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return;
        // Copied before the variable is changed, since the returned pointer may not survive
        // setenv().
        const char* previous = std::getenv("LOCPATH");
        m_savedLocPath = previous ? std::optional<std::string>(previous) : std::nullopt;
        ::setenv("LOCPATH", folder.c_str(), 1);
        std::setlocale(LC_ALL, "de_DE.UTF-8");
    }
    ~CommaDecimalLocale()
    {
        std::setlocale(LC_ALL, m_saved.c_str());
        if (m_savedLocPath)
            ::setenv("LOCPATH", m_savedLocPath->c_str(), 1);
        else
            ::unsetenv("LOCPATH");
    }
    // Tests the effect instead of the locale's name: 1.5 must print as 1,5. This also covers a
    // constructor that gave up early or whose last setlocale() call failed.
    bool active() const
    {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        return std::string(text) == "1,5";
    }

private:
    std::string m_saved;
    std::optional<std::string> m_savedLocPath;
    // Destroyed after the destructor's body, so a locale built here keeps its files until the old
    // one is back.
    TempFolder m_folder;
};

TEST(LocaleIndependenceTest, CsvRowsAndJsonFilesKeepAFullStopUnderACommaLocale)
{
    CommaDecimalLocale locale;
    if (!locale.active())
        GTEST_SKIP() << "no comma-decimal locale could be made; the writers use std::to_chars and the JSON kit";

    SystemSnapshot stats;
    stats.cpuLoad = 0.125;
    stats.systemPower = 1.5;
    const std::vector<Fan> fans {Fan {0, "Fan", 1000, 5000, 2400.4, 2400, false}};
    const std::vector<Sensor> sensors {{"cpu.avg", "CPU", SensorGroup::cpu, 55.25}};
    const WallTime at = wallTimeFromEpochSeconds(1'800'000'000);
    const auto row = CSVLogger::format(fans, sensors, stats, {}, {}, at).row;
    // The load of 0.125 is written as a percentage, 12.5. The commas around it are column
    // separators, so a decimal comma would give 12,5 and split the value over two columns.
    EXPECT_NE(row.find(",12.5,"), std::string::npos) << row;
    EXPECT_NE(row.find(",1.50,"), std::string::npos) << row;
    EXPECT_NE(row.find(",55.25"), std::string::npos) << row;

    HistoryStore::DiskPayload payload;
    payload.series["sys.power"] = {{1'800'000'000, 1.5, 3.25, 2, 1.75}};
    payload.persistentPeaks["cpu.avg"] = 55.25;
    const std::string file = HistoryStore::encode(payload);
    // The 3.25 comes from the third value of the history entry above.
    EXPECT_NE(file.find("\"sum\":3.25"), std::string::npos) << file;
    EXPECT_NE(file.find("55.25"), std::string::npos) << file;

    FullConfigBackup backup;
    backup.chartRefreshInterval = 0.5;
    const auto exported = ConfigBackupCodec::encode(backup);
    ASSERT_TRUE(exported);
    EXPECT_NE(exported->find("0.5"), std::string::npos) << *exported;
    NoKeyboardLayout layout;
    // Reading must ignore the locale as well: a parser that expects a comma would stop at the full
    // stop and return 0.
    EXPECT_EQ(ConfigBackupCodec::decodeAndValidate(*exported, layout)->chartRefreshInterval, 0.5);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
