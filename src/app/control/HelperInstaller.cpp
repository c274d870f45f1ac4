/*
 * Builds the inputs of one privileged script and hands it to the runner, either to put the carried
 * helper and its systemd unit in place or to take them away. An install is a chain: the helper's
 * signature check yields its digest, this application's own signature yields the client
 * requirement, that requirement goes into the unit text, and the unit's digest goes into the
 * script beside the helper's. Both operations seek confirmation over the client's connection that
 * the fans are automatic, and drop that connection only afterwards.
 */
#include "app/control/HelperInstaller.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

#include "app/control/HelperMigrationSafety.h"
#include "app/model/AppConfiguration.h"
#include "core/TavelinIdentity.h"
#include "platform/Uuid.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/crypto/Sha256.h"
#include "platform/files/FileIO.h"
#include "platform/identity/CodeIdentity.h"
#include "platform/identity/CodeRequirement.h"

namespace tavelin {

namespace {

constexpr std::string_view helperExecutableName = "corvane-helper";
constexpr std::string_view installedHelperFolder = "/usr/local/libexec/";
constexpr std::string_view unitFolder = "/etc/systemd/system/";
constexpr std::string_view digestFailedText = "The helper's service unit could not be checked.";

Unexpected<std::string> fail(std::string_view text)
{
    return makeUnexpected(std::string(text));
}

// The per-install folder, private to the user, removed however the install ends.
class InstallFolder
{
public:
    // Takes over a folder that exists already and creates nothing, so it is built only after mkdir
    // succeeded; built earlier, it would delete a folder this install did not make.
    explicit InstallFolder(std::filesystem::path path)
        : m_path(std::move(path))
    {
    }
    ~InstallFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    InstallFolder(const InstallFolder&) = delete;
    InstallFolder& operator=(const InstallFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace

HelperInstaller::Options HelperInstaller::Options::live(const AppConfiguration& configuration, bool enabled,
                                                        HardwarePolling& poller)
{
    Options options;
    options.enabled = enabled;
    options.label = std::string(TavelinIdentity::helperLabel);
    options.paths.installedHelper = std::string(installedHelperFolder) + options.label;
    options.paths.unitFile = std::string(unitFolder) + options.label + ".service";
    options.paths.socket = std::string(TavelinIdentity::socketPath);
    // embeddedHelper stays empty unless a regular file lies beside the executable, and install()
    // then refuses with missingBinaryText.
    if (const auto folder = BundleInfo::executableFolder()) {
        std::error_code error;
        if (std::filesystem::is_regular_file(*folder / helperExecutableName, error))
            options.embeddedHelper = *folder / helperExecutableName;
    }
    std::error_code error;
    options.ownExecutable = std::filesystem::read_symlink("/proc/self/exe", error);
    options.localChannel = configuration.channel == AppConfiguration::Channel::local;
    options.betaChannel = configuration.channel == AppConfiguration::Channel::beta;
    options.teamID = configuration.teamID;
    options.bundleIdentifier = configuration.bundleIdentifier;
    const char* temporary = std::getenv("TMPDIR");
    // Only an absolute TMPDIR is taken; unset, empty or relative ("tmp") gives /tmp. The folder's
    // path ends up in the script, where a relative one would depend on the directory the script
    // runs in.
    options.temporaryFolder = temporary && *temporary == '/' ? temporary : "/tmp";
    options.runner = std::make_shared<PkexecRunner>();
    options.smcShowsAutomatic = [&poller](std::function<void(bool)> answer) {
        HelperMigrationSafety::isAutomaticBetweenPolls(poller, std::move(answer));
    };
    return options;
}

HelperInstaller::HelperInstaller(Options options)
    : m_options(std::move(options))
{
}

Expected<std::string, std::string> HelperInstaller::verifyEmbeddedHelper(const std::filesystem::path& helper) const
{
    auto verified = verifiedHelper(helper);
    if (!verified)
        return makeUnexpected(verified.error());
    return verified->requirement;
}

// Checks the helper against a requirement made from the label, the channel, the team and, outside
// the local channel, the public key of this application's own signature. An unsigned application,
// a requirement that cannot be built or parsed, and one that is not met all end in the same
// unsignedText.
Expected<HelperInstaller::VerifiedHelper, std::string> HelperInstaller::verifiedHelper(const std::filesystem::path& helper) const
{
    std::optional<std::string> anchor;
    if (!m_options.localChannel) {
        // The helper must carry the signature of the key that signed this application.
        const auto own = verifyStaticCode(m_options.ownExecutable);
        if (!own || !own->team)
            return fail(unsignedText);
        anchor = own->team->publicKeyHex;
    }
    const auto requirementText =
        ServiceInstall::embeddedHelperRequirement(m_options.label, m_options.localChannel, m_options.teamID, anchor);
    if (!requirementText)
        return fail(unsignedText);
    const auto requirement = CodeRequirement::parse(*requirementText);
    const auto identity = verifyStaticCode(helper);
    if (!requirement || !identity || !requirement->isSatisfiedBy(*identity))
        return fail(unsignedText);
    // The requirement serves verifyEmbeddedHelper(), the digest install(), which passes it to the
    // root script.
    return VerifiedHelper {*requirementText, identity->cdhash};
}

Expected<std::string, std::string> HelperInstaller::designatedRequirement() const
{
    const auto identity = verifyStaticCode(m_options.ownExecutable);
    if (!identity)
        return fail(unsignedText);
    const std::string expected(TavelinIdentity::bundleID);
    // With no identifier configured this equals `expected`, so the beta rule below does not apply.
    const std::string bundle = m_options.bundleIdentifier.value_or(expected);
    // Another identifier is written into what the root daemon trusts only in beta builds, and only
    // when it is a plain reverse-DNS name.
    if (bundle != expected && (!m_options.betaChannel || !ServiceInstall::isReverseDNS(bundle)))
        return fail(unsignedText);
    return ServiceInstall::clientRequirement(bundle, ServiceInstall::designatedRequirement(*identity),
                                             m_options.productGroup);
}

bool HelperInstaller::smcShowsAutomatic() const
{
    if (!m_options.smcShowsAutomatic)
        return false;
    // The answer is kept by the promise it shares with the asker, so one that comes after the wait
    // gave up, or never comes, touches nothing of this call.
    auto promise = std::make_shared<std::promise<bool>>();
    std::future<bool> answer = promise->get_future();
    m_options.smcShowsAutomatic([promise](bool automatic) { promise->set_value(automatic); });
    if (answer.wait_for(m_options.smcCheckTimeout) != std::future_status::ready)
        return false;
    try {
        return answer.get();
    } catch (const std::future_error&) {
        return false; // the asker dropped the question unanswered
    }
}

// Passes at once when nothing is installed, since there is then no earlier helper to replace or
// remove. Otherwise the installed helper's OK is enough, and the SMC is read only when the reply
// is missing or different, as that read may block for up to smcCheckTimeout.
Expected<void, std::string> HelperInstaller::confirmAutomaticForMigration(HelperTransport& transport) const
{
    std::error_code error;
    // symlink_status does not follow a link, so a dangling link at the helper's path still counts
    // as installed.
    if (!m_options.enabled || !std::filesystem::exists(std::filesystem::symlink_status(m_options.paths.installedHelper, error)))
        return {};
    if (transport.sendSync("AUTOALL") == std::optional<std::string>("OK"))
        return {};
    if (smcShowsAutomatic())
        return {};
    return fail(migrationText);
}

Expected<void, std::string> HelperInstaller::install(HelperTransport& transport) const
{
    if (!m_options.enabled)
        return fail(isolatedBuildText);
    if (!m_options.embeddedHelper)
        return fail(missingBinaryText);
    // The root step checks its copy against the digest of exactly the bytes verified here.
    const auto verified = verifiedHelper(*m_options.embeddedHelper);
    if (!verified)
        return makeUnexpected(verified.error());
    if (auto confirmed = confirmAutomaticForMigration(transport); !confirmed)
        return confirmed;
    const auto clientRequirement = designatedRequirement();
    if (!clientRequirement)
        return makeUnexpected(clientRequirement.error());
    const auto unit = ServiceInstall::systemdUnit(m_options.label, {m_options.paths.installedHelper, *clientRequirement});
    if (!unit)
        return fail(unsignedText);
    // Taken from the text in memory before it is written, so the script can hold the file it finds
    // against what was built here.
    const auto unitSha256 = sha256Hex(*unit);
    if (!unitSha256)
        return fail(digestFailedText);

    const auto folderPath = m_options.temporaryFolder / Uuid::random().string();
    // mkdir fails on a name that exists, a symbolic link included, so the folder is new and open
    // to this user alone.
    if (::mkdir(folderPath.c_str(), 0700) != 0)
        return makeUnexpected("The installation folder could not be created: " + std::string(std::strerror(errno)));
    // Declared before the unit is written so that a failed write removes the folder too, and kept
    // in scope until run() returns, because the script is given the unit's path inside it.
    InstallFolder folder(folderPath);
    const auto unitSource = folder.path() / (m_options.label + ".service");
    if (auto written = writeFileAtomically(unitSource, *unit); !written)
        return makeUnexpected(written.error().message);
    // The helper is about to be replaced; its connection would only fail.
    transport.disconnect();
    const std::string script = ServiceInstall::installScript(m_options.label, m_options.paths,
                                                             m_options.embeddedHelper->string(), verified->sha256,
                                                             unitSource.string(), *unitSha256);
    return m_options.runner->run(script);
}

// Checks no signature, since nothing new is put in place, but still needs the fans confirmed
// automatic when a helper is installed.
Expected<void, std::string> HelperInstaller::uninstall(HelperTransport& transport) const
{
    if (!m_options.enabled)
        return fail(isolatedBuildText);
    if (auto confirmed = confirmAutomaticForMigration(transport); !confirmed)
        return confirmed;
    // Only now, because the AUTOALL question above goes over this connection.
    transport.disconnect();
    return m_options.runner->run(ServiceInstall::uninstallScript(m_options.label, m_options.paths));
}

} // namespace tavelin
