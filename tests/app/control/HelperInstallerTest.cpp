#include "app/control/HelperInstaller.h"

#include "app/control/HelperMigrationSafety.h"
#include "fakes/FakeHelperTransport.h"
#include "fakes/FakePoller.h"
#include "fakes/FakePrivilegedRunner.h"
#include "fakes/ManualMainQueue.h"
#include "fakes/TempFolder.h"
#include "platform/identity/CodeIdentity.h"
#include "platform/install/ServiceInstall.h"
#include "fakes/TestPaths.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <thread>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

const std::string label = "com.pellam.corvane.helper";

// Writes an identity the way the build does, through the CMake script.
void writeIdentity(const std::filesystem::path& executable, const std::string& identifier, const std::string& team = {},
                   const std::filesystem::path& key = {})
{
    std::string command = "cmake -DEXECUTABLE='" + executable.string() + "' -DIDENTIFIER='" + identifier + "'";
    if (!team.empty())
        command += " -DTEAM_IDENTIFIER='" + team + "' -DSIGNING_KEY='" + key.string() + "'";
    command += " -P '" + testPaths::sourceDir() + "/src/platform/identity/WriteCodeIdentity.cmake' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

unsigned modeOf(const std::filesystem::path& file)
{
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0U;
}

// The argument words of an ExecStart= line, with systemd's quoting undone.
std::vector<std::string> execStartArguments(const std::string& unit)
{
    const auto start = unit.find("\nExecStart=");
    if (start == std::string::npos)
        return {};
    const std::string line = unit.substr(start + 11, unit.find('\n', start + 1) - start - 11);
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '\\' && i + 1 < line.size())
            word += line[++i];
        else if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == ' ') {
            words.push_back(word);
            word.clear();
        } else if ((c == '%' || c == '$') && i + 1 < line.size() && line[i + 1] == c)
            word += line[++i];
        else
            word += c;
    }
    words.push_back(word);
    return words;
}

class HelperInstallerTest : public ::testing::Test
{
protected:
    HelperInstallerTest()
    {
        runner = std::make_shared<FakePrivilegedRunner>(folder / "tools");
        std::filesystem::create_directories(folder / "tmp");
        helper = folder.write("bundle/corvane-helper", "helper program bytes");
        app = folder.write("bundle/corvane", "application bytes");
        writeIdentity(helper, label);
        writeIdentity(app, "com.pellam.corvane");
        transport.installed = true;
        transport.responder = [this](const std::string&) { return reply; };
    }

    HelperInstaller::Options options()
    {
        HelperInstaller::Options o;
        o.enabled = true;
        o.label = label;
        o.paths = {(folder / "root/usr/local/libexec" / label).string(),
                   (folder / "root/etc/systemd/system" / (label + ".service")).string(),
                   (folder / "root/run/com.pellam.corvane.sock").string()};
        o.embeddedHelper = helper;
        o.ownExecutable = app;
        o.localChannel = true;
        o.temporaryFolder = folder / "tmp";
        o.runner = runner;
        o.smcShowsAutomatic = [this](std::function<void(bool)> answer) {
            ++smcChecks;
            poller.profile.smc = {{"FNum", 1}, {"F0Md", smcAutomatic ? 3.0 : 1.0}};
            HelperMigrationSafety::isAutomaticBetweenPolls(poller, std::move(answer));
        };
        return o;
    }

    TempFolder folder;
    std::shared_ptr<FakePrivilegedRunner> runner;
    std::filesystem::path helper;
    std::filesystem::path app;
    ManualMainQueue mainQueue;
    FakeHelperTransport transport {mainQueue};
    FakePoller poller {mainQueue};
    std::optional<std::string> reply = "OK";
    bool smcAutomatic = false;
    int smcChecks = 0;
};

TEST(HelperMigrationSafetyTest, SmcShowsEveryFanAutomatic)
{
    using Keys = std::map<std::string, double>;
    const double nan = std::nan("");
    struct Case
    {
        const char* name;
        Keys keys;
        bool automatic;
    };
    const Case cases[] = {
        {"two fans in automatic modes", {{"FNum", 2}, {"F0Md", 0}, {"F1Md", 3}}, true},
        {"mode 1 is manual", {{"FNum", 2}, {"F0Md", 0}, {"F1Md", 1}}, false},
        {"mode 2 is manual", {{"FNum", 1}, {"F0Md", 2}}, false},
        {"lower-case mode key", {{"FNum", 1}, {"F0md", 0}}, true},
        {"lower-case mode key, manual", {{"FNum", 1}, {"F0md", 1}}, false},
        {"no fans", {{"FNum", 0}}, true},
        {"no fans but unlock engaged", {{"FNum", 0}, {"Ftst", 1}}, false},
        {"unlock engaged", {{"FNum", 1}, {"F0Md", 0}, {"Ftst", 1}}, false},
        {"unlock clear", {{"FNum", 1}, {"F0Md", 0}, {"Ftst", 0}}, true},
        {"FNum 17", {{"FNum", 17}}, false},
        {"FNum 2.5", {{"FNum", 2.5}}, false},
        {"FNum not a number", {{"FNum", nan}}, false},
        {"FNum missing", {}, false},
        {"legacy mask clear", {{"FNum", 2}, {"FS! ", 0}}, true},
        {"legacy mask forces fan 1", {{"FNum", 2}, {"FS! ", 2}}, false},
        {"legacy mask forces only a fan beyond the count", {{"FNum", 2}, {"FS! ", 4}}, true},
        {"legacy mask missing", {{"FNum", 1}}, false},
        {"legacy mask out of range", {{"FNum", 1}, {"FS! ", 65536}}, false},
        {"legacy mask fractional", {{"FNum", 1}, {"FS! ", 0.5}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = [&](const std::string& key) -> std::optional<double> {
            const auto found = c.keys.find(key);
            if (found == c.keys.end() || std::isnan(found->second))
                return std::nullopt;
            return found->second;
        };
        EXPECT_EQ(HelperMigrationSafety::isAutomatic(read), c.automatic);
    }
}

TEST_F(HelperInstallerTest, MigrationGate)
{
    struct Case
    {
        const char* name;
        bool installed;
        std::optional<std::string> reply;
        bool smcAutomatic;
        bool proceeds;
        bool asksHelper;
        bool asksSmc;
    };
    const Case cases[] = {
        {"nothing installed", false, std::nullopt, false, true, false, false},
        {"old helper confirms", true, "OK", false, true, true, false},
        {"unauthorized, SMC automatic", true, "ERR unauthorized client", true, true, true, true},
        {"unauthorized, SMC manual", true, "ERR unauthorized client", false, false, true, true},
        {"no reply, SMC manual", true, std::nullopt, false, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto o = options();
        reply = c.reply;
        smcAutomatic = c.smcAutomatic;
        const HelperInstaller installer(o);
        for (const bool installing : {true, false}) {
            SCOPED_TRACE(installing ? "install" : "uninstall");
            std::filesystem::remove_all(folder / "root");
            if (c.installed)
                folder.write("root/usr/local/libexec/" + label, "old helper");
            smcChecks = 0;
            transport.sentSync.clear();
            runner->scripts.clear();
            const auto result = installing ? installer.install(transport) : installer.uninstall(transport);
            EXPECT_EQ(result.has_value(), c.proceeds);
            if (!c.proceeds) {
                EXPECT_EQ(result.error(), HelperInstaller::migrationText);
                EXPECT_TRUE(runner->scripts.empty());
                EXPECT_EQ(TempFolder::read(o.paths.installedHelper), "old helper");
            }
            EXPECT_EQ(transport.sentSync, c.asksHelper ? std::vector<std::string> {"AUTOALL"} : std::vector<std::string> {});
            EXPECT_EQ(smcChecks, c.asksSmc ? 1 : 0);
        }
    }
}

// The gate blocks its caller until the SMC answers from the poll queue; an answer that never comes
// counts as manual control, after a bounded wait.
TEST_F(HelperInstallerTest, MigrationGateWaitsForTheSmcAnswerWithinItsBound)
{
    reply = "ERR unauthorized client";
    std::function<void(bool)> withheld;
    const struct
    {
        const char* name;
        std::function<void(std::function<void(bool)>)> ask;
        bool proceeds;
    } cases[] = {
        {"answered later on another thread",
         [](std::function<void(bool)> answer) {
             std::thread([answer = std::move(answer)] {
                 std::this_thread::sleep_for(std::chrono::milliseconds(20));
                 answer(true);
             }).detach();
         },
         true},
        {"never answered", [&withheld](std::function<void(bool)> answer) { withheld = std::move(answer); }, false},
        {"question dropped", [](std::function<void(bool)>) {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write("root/usr/local/libexec/" + label, "old helper");
        auto o = options();
        o.smcShowsAutomatic = c.ask;
        o.smcCheckTimeout = std::chrono::milliseconds(c.proceeds ? 5000 : 50);
        const auto result = HelperInstaller(o).uninstall(transport);
        EXPECT_EQ(result.has_value(), c.proceeds);
        if (!c.proceeds) {
            EXPECT_EQ(result.error(), HelperInstaller::migrationText);
        }
    }
    // An answer after the gate gave up reaches nothing.
    ASSERT_TRUE(withheld);
    withheld(true);
}

TEST_F(HelperInstallerTest, InstallPutsHelperAndUnitInPlaceAndUninstallRemovesEverything)
{
    transport.installed = false;
    const auto o = options();
    const HelperInstaller installer(o);
    const auto installed = installer.install(transport);
    ASSERT_TRUE(installed.has_value()) << installed.error();

    EXPECT_EQ(TempFolder::read(o.paths.installedHelper), "helper program bytes");
    EXPECT_EQ(modeOf(o.paths.installedHelper), 0755U);
    EXPECT_EQ(modeOf(o.paths.unitFile), 0644U);
    const auto arguments = execStartArguments(TempFolder::read(o.paths.unitFile));
    const auto designated = installer.designatedRequirement();
    ASSERT_TRUE(designated.has_value());
    EXPECT_EQ(arguments, (std::vector<std::string> {o.paths.installedHelper, *designated}));
    const auto ownHash = verifyStaticCode(app)->cdhash;
    EXPECT_EQ(*designated, "identifier \"com.pellam.corvane\" and (cdhash H\"" + ownHash + "\") and group \"corvane\"");

    EXPECT_EQ(runner->log("chown"), (std::vector<std::string> {"root:root " + o.paths.installedHelper + ".new",
                                                                "root:root " + o.paths.unitFile + ".new"}));
    EXPECT_EQ(runner->log("systemctl"), (std::vector<std::string> {"stop " + label + ".service", "daemon-reload",
                                                                    "enable --now " + label + ".service"}));
    EXPECT_EQ(transport.disconnects, 1);
    EXPECT_TRUE(std::filesystem::is_empty(folder / "tmp"));

    folder.write("root/run/com.pellam.corvane.sock", "");
    folder.write("root/run/com.pellam.corvane.sock.control", "");
    ASSERT_TRUE(installer.uninstall(transport).has_value());
    for (const auto& path : {o.paths.installedHelper, o.paths.unitFile, o.paths.socket, o.paths.socket + ".control"})
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
    EXPECT_EQ(runner->log("systemctl").at(3), "disable --now " + label + ".service");
}

TEST_F(HelperInstallerTest, FilesChangedBeforeTheRootStepAreRefused)
{
    const auto o = options();
    for (const bool tamperHelper : {true, false}) {
        SCOPED_TRACE(tamperHelper ? "helper" : "unit");
        std::filesystem::remove_all(folder / "root");
        runner->beforeRun = [&] {
            if (tamperHelper) {
                std::ofstream(helper) << "replaced";
                return;
            }
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "tmp")) {
                if (entry.path().extension() == ".service")
                    std::ofstream(entry.path(), std::ios::app) << "ExecStartPre=/bin/evil\n";
            }
        };
        const auto result = HelperInstaller(o).install(transport);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), "The copied helper does not match the verified one.");
        for (const auto& path : {o.paths.installedHelper, o.paths.unitFile, o.paths.installedHelper + ".new",
                                 o.paths.unitFile + ".new"})
            EXPECT_FALSE(std::filesystem::exists(path)) << path;
        for (const auto& line : runner->log("systemctl"))
            EXPECT_EQ(line.find("enable"), std::string::npos);
        std::ofstream(helper) << "helper program bytes";
    }
}

// What the user can swap in at the helper's source between the check and the root step: a link
// to a file only root may read or to an endless device, a FIFO, a file far too large, or one that
// merely differs. None is read into place or left behind, the copy is never readable by others
// before its digest passed, and the unit that ran before is started again.
TEST_F(HelperInstallerTest, SwappedSourceIsNeitherCopiedNorLeftBehind)
{
    const auto o = options();
    const auto secret = folder.write("secret", "root's eyes only");
    ::chmod(secret.c_str(), 0600);
    // The digest step's stand-in notes the mode of the copy it reads.
    std::ofstream(folder / "tools/sha256sum") << "#!/bin/sh\nstat -L -c %a /dev/stdin >> '"
                                               << (folder / "tools/modes.log").string()
                                               << "'\nexec /usr/bin/sha256sum \"$@\"\n";
    std::filesystem::permissions(folder / "tools/sha256sum", std::filesystem::perms::owner_all);
    struct Case
    {
        const char* name;
        std::function<void()> swap;
        const char* error;
    };
    const auto replaceHelper = [&](const std::function<void()>& make) {
        return [&, make] {
            std::filesystem::remove(helper);
            make();
        };
    };
    const char* notRegular = "The helper or its unit is not a regular file of a usable size.";
    const Case cases[] = {
        {"link to a root-only file", replaceHelper([&] { std::filesystem::create_symlink(secret, helper); }), notRegular},
        {"link to /dev/zero", replaceHelper([&] { std::filesystem::create_symlink("/dev/zero", helper); }), notRegular},
        {"FIFO", replaceHelper([&] { ASSERT_EQ(::mkfifo(helper.c_str(), 0600), 0); }), notRegular},
        {"other bytes", [&] { std::ofstream(helper) << "replaced"; }, "The copied helper does not match the verified one."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder / "root");
        std::filesystem::remove(folder / "tools/systemctl.log");
        std::filesystem::remove(folder / "tools/modes.log");
        runner->beforeRun = c.swap;
        const auto started = std::chrono::steady_clock::now();
        const auto result = HelperInstaller(o).install(transport);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), c.error);
        for (const auto& path : {o.paths.installedHelper, o.paths.unitFile, o.paths.installedHelper + ".new",
                                 o.paths.unitFile + ".new"})
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path))) << path;
        EXPECT_EQ(runner->log("systemctl").back(), "start " + label + ".service");
        for (const auto& mode : runner->log("modes"))
            EXPECT_EQ(mode, "600");
        std::filesystem::remove(helper);
        std::ofstream(helper) << "helper program bytes";
    }
}

TEST_F(HelperInstallerTest, RefusalsTouchNothing)
{
    TempFolder keys;
    const auto key = keys / "team.pem";
    ASSERT_EQ(std::system(("openssl genpkey -algorithm ed25519 -out '" + key.string() + "' 2>/dev/null").c_str()), 0);
    const auto signedHelper = folder.write("signed/corvane-helper", "signed helper");
    const auto signedApp = folder.write("signed/corvane", "signed app");
    writeIdentity(signedHelper, label, "ABCDE12345", key);
    writeIdentity(signedApp, "com.pellam.corvane", "ABCDE12345", key);
    const auto unsignedHelper = folder.write("plain/corvane-helper", "plain");

    const std::string refusedUnsigned(HelperInstaller::unsignedText);
    struct Case
    {
        const char* name;
        std::function<void(HelperInstaller::Options&)> change;
        std::optional<std::string> error;
    };
    const auto production = [&](HelperInstaller::Options& o) {
        o.localChannel = false;
        o.teamID = "ABCDE12345";
        o.embeddedHelper = signedHelper;
        o.ownExecutable = signedApp;
    };
    const Case cases[] = {
        {"disabled", [](auto& o) { o.enabled = false; }, std::string(HelperInstaller::isolatedBuildText)},
        {"helper missing", [](auto& o) { o.embeddedHelper.reset(); }, std::string(HelperInstaller::missingBinaryText)},
        {"helper without identity", [&](auto& o) { o.embeddedHelper = unsignedHelper; }, refusedUnsigned},
        {"application without identity", [&](auto& o) { o.ownExecutable = unsignedHelper; }, refusedUnsigned},
        {"production, signed", production, std::nullopt},
        {"production, unsigned helper", [&](auto& o) { production(o); o.embeddedHelper = helper; }, refusedUnsigned},
        {"production, team id lower case", [&](auto& o) { production(o); o.teamID = "abcde12345"; }, refusedUnsigned},
        {"production, no team id", [&](auto& o) { production(o); o.teamID.reset(); }, refusedUnsigned},
        {"production, other bundle id", [&](auto& o) { production(o); o.bundleIdentifier = "com.other.app"; }, refusedUnsigned},
        {"beta, other bundle id", [&](auto& o) { production(o); o.betaChannel = true; o.bundleIdentifier = "com.other.app"; }, std::nullopt},
        {"beta, bundle id adding a clause",
         [&](auto& o) {
             production(o);
             o.betaChannel = true;
             o.bundleIdentifier = "com.x\" and identifier \"y";
         },
         refusedUnsigned},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder / "root");
        runner->scripts.clear();
        auto o = options();
        c.change(o);
        const auto result = HelperInstaller(o).install(transport);
        if (c.error) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), *c.error);
            EXPECT_TRUE(runner->scripts.empty());
        } else {
            ASSERT_TRUE(result.has_value()) << result.error();
            const auto unit = TempFolder::read(o.paths.unitFile);
            EXPECT_NE(unit.find(o.bundleIdentifier.value_or("com.pellam.corvane")), std::string::npos);
            EXPECT_NE(unit.find("certificate leaf[subject.OU] = \\\"ABCDE12345\\\""), std::string::npos) << unit;
        }
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
