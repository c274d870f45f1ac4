// The installed layout as this build folder installs it, stripped as every package build strips:
// what lands where with which owner and mode, the desktop files as the desktop's own validators
// read them, code identities of the installed bytes, and the installed helper trusting the
// installed application end to end.
#include <cstdlib>
#include <fstream>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "XvfbDisplay.h"
#include "app/control/ControllerSettings.h"
#include "app/control/HelperInstaller.h"
#include "csmc/smc.h"
#include "fakes/LineSocketClient.h"
#include "fakes/TempFolder.h"
#include "fakes/TestPaths.h"
#include "integration/IntegrationPrograms.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/identity/CodeIdentity.h"
#include "platform/json/JsonCodec.h"
#include "platform/login/LoginItemService.h"
#include "platform/settings/FilePreferencesStore.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* prefix = "/usr/local";
constexpr uid_t otherUser = 65534;

bool onPath(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command; its output goes to `log`, which a failure shows.
::testing::AssertionResult run(const std::string& command, const fs::path& log)
{
    if (std::system((command + " >'" + log.string() + "' 2>&1").c_str()) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << command << "\n" << TempFolder::read(log);
}

struct stat statOf(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

// A group id no group of this machine has, so that tests never touch the system's groups.
gid_t unusedGroup()
{
    gid_t gid = 64000;
    while (::getgrgid(gid) != nullptr)
        ++gid;
    return gid;
}

// One installed entry: its type and permission bits; it belongs to the installing user.
struct Entry
{
    const char* path;
    mode_t type;
    mode_t mode;
};

void expectEntries(const fs::path& root, const std::vector<Entry>& entries)
{
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.path);
        const auto info = statOf(root / entry.path);
        EXPECT_EQ(info.st_mode & S_IFMT, entry.type);
        if (entry.type != S_IFLNK) {
            EXPECT_EQ(info.st_mode & 07777, entry.mode);
        }
        EXPECT_EQ(info.st_uid, ::geteuid());
    }
}

// What the application's own code and its helper's identity check make of an installed program:
// stripped (its bytes are not the build's), and its identity names exactly those bytes.
void expectIdentityOfInstalledBytes(const fs::path& installed, const fs::path& built, const std::string& identifier)
{
    SCOPED_TRACE(installed);
    EXPECT_LT(fs::file_size(installed), fs::file_size(built)) << "not stripped";
    const auto identity = verifyStaticCode(installed);
    ASSERT_TRUE(identity) << codeIdentityErrorText(identity.error());
    EXPECT_EQ(identity->identifier, identifier);
    EXPECT_NE(identity->cdhash, readCodeIdentityFile(built.string() + ".identity")->cdhash);
}

// Every install here names the one component all rules belong to: its manifest then goes to a
// file of its own in the build folder, not to the install_manifest.txt that a root install of this
// build folder may have left there.

// A package build: `DESTDIR=… cmake --install <build> --prefix /usr/local --strip`.
TEST(InstallTest, PackageStagingHoldsTheWholeLayoutWithIdentitiesOfTheStrippedBytes)
{
    TempFolder folder;
    const fs::path stage = folder / "stage";
    ASSERT_TRUE(run("DESTDIR='" + stage.string() + "' '" + integrationPrograms::cmakeProgram() + "' --install '"
                        + testPaths::binaryDir() + "' --prefix " + prefix + " --strip --component Unspecified",
                    folder / "install.log"));
    const fs::path root = stage / fs::path(prefix).relative_path();
    const fs::path bundle = root / "lib/corvane";
    const fs::path built = fs::path(testPaths::binaryDir()) / "bin";

    // A staged tree never carries a setgid bit: its group would be the build machine's.
    expectEntries(root, {
                            {"lib/corvane", S_IFDIR, 0755},
                            {"lib/corvane/corvane", S_IFREG, 0755},
                            {"lib/corvane/corvane.identity", S_IFREG, 0644},
                            {"lib/corvane/Info.json", S_IFREG, 0644},
                            {"lib/corvane/corvane-helper", S_IFREG, 0755},
                            {"lib/corvane/corvane-helper.identity", S_IFREG, 0644},
                            {"bin/corvane", S_IFLNK, 0},
                            {"bin/smcsim", S_IFREG, 0755},
                            {"bin/tavelin-sign", S_IFREG, 0755},
                            {"share/corvane/profiles/two-fan-apple-silicon-laptop.json", S_IFREG, 0644},
                            {"share/applications/com.pellam.corvane.desktop", S_IFREG, 0644},
                            {"share/icons/hicolor/scalable/apps/com.pellam.corvane.svg", S_IFREG, 0644},
                            {"share/icons/hicolor/symbolic/apps/com.pellam.corvane-symbolic.svg", S_IFREG, 0644},
                            {"share/metainfo/com.pellam.corvane.metainfo.xml", S_IFREG, 0644},
                        });
    // The launcher is relative, so the tree works wherever the package unpacks it.
    EXPECT_EQ(fs::read_symlink(root / "bin/corvane"), "../lib/corvane/corvane");
    EXPECT_TRUE(fs::equivalent(root / "bin/corvane", bundle / "corvane"));
    EXPECT_EQ(BundleInfo::readInfoDictionary(bundle / "Info.json"),
              BundleInfo::readInfoDictionary(built / "Info.json"));

    expectIdentityOfInstalledBytes(bundle / "corvane", built / "corvane", "com.pellam.corvane");
    expectIdentityOfInstalledBytes(bundle / "corvane-helper", built / "corvane-helper", "com.pellam.corvane.helper");

    // The updater swaps the bundle folder whole: it is the application's own, bin/ is not.
    EXPECT_EQ(BundleInfo::whyNotOwnFolder(bundle), std::nullopt);
    EXPECT_NE(BundleInfo::whyNotOwnFolder(root / "bin"), std::nullopt);

    // The entries name the icon that was installed.
    const fs::path desktopEntry = root / "share/applications/com.pellam.corvane.desktop";
    const std::string desktopText = TempFolder::read(desktopEntry);
    EXPECT_NE(desktopText.find("\nIcon=com.pellam.corvane\n"), std::string::npos);
    EXPECT_NE(desktopText.find("\nCategories=System;Monitor;\n"), std::string::npos);
    const auto autostart = XdgAutostartLoginItems::desktopEntry(fs::path(prefix) / "lib/corvane/corvane");
    ASSERT_TRUE(autostart);
    EXPECT_NE(autostart->find("\nIcon=com.pellam.corvane\n"), std::string::npos);
    const fs::path autostartEntry = folder.write("com.pellam.corvane.desktop", *autostart);

    if (!onPath("desktop-file-validate") || !onPath("appstreamcli"))
        GTEST_SKIP() << "desktop-file-validate or appstreamcli missing (scripts/bootstrap installs them)";
    EXPECT_TRUE(run("desktop-file-validate '" + desktopEntry.string() + "'", folder / "validate.log"));
    EXPECT_TRUE(run("desktop-file-validate '" + autostartEntry.string() + "'", folder / "validate.log"));
    EXPECT_TRUE(run("appstreamcli validate --no-net --pedantic '"
                        + (root / "share/metainfo/com.pellam.corvane.metainfo.xml").string() + "'",
                    folder / "validate.log"));
}

// A direct install of the final files: as root the application becomes root:<group> 2755 (an
// unused gid here, in place of the product group); the installed, stripped helper then accepts
// the installed, stripped application through the requirement the installer writes for it, and
// obeys it, run as an ordinary user when the test runs as root.
TEST(InstallTest, InstalledHelperTrustsTheInstalledApplication)
{
    TempFolder folder;
    const bool root = ::geteuid() == 0;
    if (root && !fs::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "setpriv is needed to start the application as another user";
    const fs::path installed = folder / "prefix";
    const gid_t group = unusedGroup();
    // `cmake --install --strip` is the install script run with these variables; the script form
    // also takes the group.
    const std::string install = "'" + integrationPrograms::cmakeProgram() + "' -DCMAKE_INSTALL_PREFIX='"
        + installed.string() + "' -DCMAKE_INSTALL_DO_STRIP=1 -DCMAKE_INSTALL_COMPONENT=Unspecified -DTAVELIN_PRODUCT_GROUP="
        + std::to_string(group) + " -P '"
        + testPaths::binaryDir() + "/cmake_install.cmake'";
    ASSERT_TRUE(run(install, folder / "install.log"));
    const fs::path bundle = installed / "lib/corvane";
    const auto application = statOf(bundle / "corvane");
    if (root) {
        EXPECT_EQ(application.st_uid, 0u);
        EXPECT_EQ(application.st_gid, group);
        EXPECT_EQ(application.st_mode & 07777, 02755);
    } else {
        EXPECT_EQ(application.st_mode & 07777, 0755);
        EXPECT_NE(TempFolder::read(folder / "install.log").find("Not installed as root"), std::string::npos);
    }
    const auto channel = json::stringMember(BundleInfo::readInfoDictionary(bundle / "Info.json"), "TavelinChannel");
    if (channel != "local" && channel != "beta" && channel != "production")
        GTEST_SKIP() << "this build's channel never talks to the helper";

    // The requirement the helper installer writes into the unit, from the installed copies.
    HelperInstaller::Options options;
    options.enabled = true;
    options.label = "com.pellam.corvane.helper";
    options.ownExecutable = bundle / "corvane";
    options.localChannel = true;
    options.bundleIdentifier = "com.pellam.corvane";
    options.productGroup = std::to_string(group);
    const HelperInstaller installer(options);
    ASSERT_TRUE(installer.verifyEmbeddedHelper(bundle / "corvane-helper")) << "the installer refuses the carried helper";
    const auto requirement = installer.designatedRequirement();
    ASSERT_TRUE(requirement) << requirement.error();

    // Everything the application as another user reaches must be reachable by it.
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                                       | fs::perms::others_read | fs::perms::others_exec);
    const std::string smcSocket = (folder / "smc.sock").string();
    const std::string helperSocket = (folder / "helper.sock").string();
    ChildProcess smcsim({(installed / "bin/smcsim").string(), "--profile",
                         (installed / "share/corvane/profiles/two-fan-apple-silicon-laptop.json").string(), "--socket",
                         smcSocket, "--load", "0", "--writer-uid", std::to_string(::geteuid())},
                        {}, (folder / "smcsim.err").string());
    ASSERT_TRUE(waitUntil([&] { return LineSocketClient(smcSocket, 0ms).connected(); }))
        << TempFolder::read(folder / "smcsim.err");
    ChildProcess helper({(bundle / "corvane-helper").string(), *requirement},
                        {{"TAVELIN_HELPER_SOCKET", helperSocket},
                         {"TAVELIN_DIAGNOSTIC_REPORTS", (folder / "reports").string()},
                         {SMC_DEVICE_ENV, smcSocket}},
                        (folder / "helper.err").string());
    ASSERT_TRUE(waitUntil([&] { return LineSocketClient(helperSocket, 0ms).connected(); }))
        << TempFolder::read(folder / "helper.err");

    // The user's saved modes: fan 0 at 3000 rpm, put back at launch once the helper is connected.
    const fs::path home = folder / "home";
    {
        auto store = FilePreferencesStore::open(home / ".config/com.pellam.corvane/com.pellam.corvane.json");
        ASSERT_TRUE(store);
        ASSERT_TRUE(storeModesSetting(**store, {{0, FanMode(FanMode::Constant {3000})}}));
    }
    if (root) {
        ASSERT_TRUE(run("chown -R " + std::to_string(otherUser) + ":" + std::to_string(otherUser) + " '"
                            + home.string() + "'",
                        folder / "chown.log"));
    }
    std::vector<std::string> command;
    if (root)
        command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    command.push_back((installed / "bin/corvane").string());
    // Started setgid, the application takes no Qt variable from its environment (offscreen
    // included): it draws on a display of its own.
    const XvfbDisplay xvfb((folder / "xvfb.err").string());
    ASSERT_TRUE(xvfb.started()) << TempFolder::read(folder / "xvfb.err");
    ChildProcess app(command,
                     {{"QT_QPA_PLATFORM", "offscreen"},
                      {"DISPLAY", xvfb.display()},
                      {"HOME", home.string()},
                      {"XDG_CONFIG_HOME", (home / ".config").string()},
                      {"XDG_STATE_HOME", (home / ".local/state").string()},
                      {"XDG_DATA_HOME", (home / ".local/share").string()},
                      {"TAVELIN_HELPER_SOCKET", helperSocket},
                      {"TAVELIN_DIAGNOSTIC_REPORTS", (home / "reports").string()},
                      {SMC_DEVICE_ENV, smcSocket}},
                     (folder / "app.err").string());

    ::setenv(SMC_DEVICE_ENV, smcSocket.c_str(), 1);
    smc_set_transport(nullptr, nullptr);
    const auto key = [](const char* name) { return smc_read_number(name); };
    EXPECT_TRUE(waitUntil([&] { return key("F0Md") == 1 && key("F0Tg") == 3000; }, 60s))
        << "application:\n" << TempFolder::read(folder / "app.err") << "\nhelper:\n"
        << TempFolder::read(folder / "helper.err");
    // Quitting hands the fan back.
    app.signal(SIGTERM);
    EXPECT_TRUE(waitUntil([&] { return key("F0Md") == 0; }, 30s));
    smc_set_transport(nullptr, nullptr);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
