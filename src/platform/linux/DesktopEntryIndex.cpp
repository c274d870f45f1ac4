/*
 * Builds an in-memory index of desktop entries and answers which entry belongs to a running
 * program. The constructor walks the folders in order, derives an id from each path, and has
 * parse() turn the file's text into an Entry, with localeKeys() choosing the name and
 * programOfExec() the executables. Only then does it fill m_byExecutable from the finished
 * m_entries, so each id in the second map exists in the first. entryForProgram() relies on that
 * and on the id order of the candidates.
 */
#include "platform/linux/DesktopEntryIndex.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "platform/linux/TextParsing.h"

namespace tavelin {

namespace {

// "de_CH.UTF-8@euro" → the Name[…] keys to try, most specific first: "de_CH@euro", "de_CH",
// "de@euro", "de".
std::vector<std::string> localeKeys(std::string_view locale)
{
    // The modifier must be cut off first, since cutting at the dot would take "@euro" away along
    // with ".UTF-8". Country and modifier keep their leading "_" and "@", so the keys below are
    // built by plain joining.
    std::string language(locale), country, modifier;
    if (const auto at = language.find('@'); at != std::string::npos) {
        modifier = language.substr(at);
        language.erase(at);
    }
    if (const auto dot = language.find('.'); dot != std::string::npos)
        language.erase(dot);
    if (const auto underscore = language.find('_'); underscore != std::string::npos) {
        country = language.substr(underscore);
        language.erase(underscore);
    }
    std::vector<std::string> keys;
    // "C.UTF-8" has already been cut down to "C" and ends here as well. With no keys to try,
    // parse() falls back to the plain Name.
    if (language.empty() || language == "C" || language == "POSIX")
        return keys;
    if (!country.empty() && !modifier.empty())
        keys.push_back(language + country + modifier);
    if (!country.empty())
        keys.push_back(language + country);
    if (!modifier.empty())
        keys.push_back(language + modifier);
    keys.push_back(language);
    return keys;
}

// The escapes a desktop entry's string values may hold.
std::string unescape(std::string_view value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as text.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            // For other characters only the backslash goes: two backslashes become one, and "\;"
            // becomes ";".
            out += value[i];
        }
    }
    return out;
}

// The program an Exec line starts: its first word (quotes honoured), past "env" and its
// VAR=value assignments, as a base name. Empty when there is none.
std::string programOfExec(std::string_view exec)
{
    // Example: env LANG=C "/opt/My App/run" %U splits into four words, the first two are skipped,
    // and the result is "run". Splitting stops at 16 words, which bounds the work on a long line.
    // The text has already been through unescape(), so the backslashes handled here are the second
    // layer, the one that belongs to quoting.
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    for (std::size_t i = 0; i < exec.size() && words.size() < 16; ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '\\' && i + 1 < exec.size())
                word += exec[++i];
            else if (c == '"')
                quoted = false;
            else
                word += c;
        } else if (c == '"') {
            // Setting inWord as well makes an empty pair of quotes count as a word.
            quoted = inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    std::size_t first = 0;
    // Comparing the base name also catches "/usr/bin/env".
    if (first < words.size() && std::filesystem::path(words[first]).filename() == "env") {
        ++first;
        while (first < words.size() && words[first].find('=') != std::string::npos)
            ++first;
    }
    if (first >= words.size())
        return {};
    return std::filesystem::path(words[first]).filename().string();
}

} // namespace

std::optional<DesktopEntryIndex::Entry>
DesktopEntryIndex::parse(std::string_view text, std::string id, std::string_view locale)
{
    std::map<std::string, std::string, std::less<>> values;
    bool inMainGroup = false;
    while (!text.empty()) {
        // Without a final newline find() gives npos, which min turns into the rest of the text.
        // The second min stops the removal from going one past the end on that last line.
        const auto end = std::min(text.find('\n'), text.size());
        const auto line = linuxfs::trim(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // Any other header switches collection off, so the Name and Exec of an action group do
            // not mix with those of the application.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inMainGroup || equals == std::string_view::npos)
            continue;
        const auto key = linuxfs::trim(line.substr(0, equals));
        // The first occurrence of a key counts, as in every reader of these files.
        values.emplace(std::string(key), unescape(linuxfs::trim(line.substr(equals + 1))));
    }
    const auto value = [&](std::string_view key) -> std::optional<std::string> {
        const auto found = values.find(key);
        if (found == values.end())
            return std::nullopt;
        return found->second;
    };
    // An absent key compares unequal to any text: a missing Type rejects the entry, while a
    // missing Hidden lets it pass.
    if (value("Type") != "Application" || value("Hidden") == "true")
        return std::nullopt;
    Entry entry;
    entry.id = std::move(id);
    for (const auto& key : localeKeys(locale)) {
        // An empty translation is passed over, so a less specific key or the plain Name can still
        // supply the name.
        if (auto name = value("Name[" + key + "]"); name && !name->empty()) {
            entry.name = *name;
            break;
        }
    }
    if (entry.name.empty())
        entry.name = value("Name").value_or("");
    if (entry.name.empty())
        return std::nullopt;
    entry.noDisplay = value("NoDisplay") == "true";
    entry.icon = value("Icon").value_or("");
    // Exec and TryExec often name the same program; dropping the repeat keeps an id from being
    // listed twice under one program in m_byExecutable. An entry with neither is still returned,
    // but no program will lead to it.
    for (const auto* key : {"Exec", "TryExec"}) {
        if (auto exec = value(key)) {
            auto program = programOfExec(*exec);
            if (!program.empty() &&
                std::find(entry.executables.begin(), entry.executables.end(), program) == entry.executables.end())
                entry.executables.push_back(std::move(program));
        }
    }
    return entry;
}

DesktopEntryIndex::DesktopEntryIndex(const std::vector<std::filesystem::path>& folders, std::string_view locale)
{
    std::set<std::string> seen; // ids an earlier folder had, hidden ones included
    std::size_t files = 0;
    for (const auto& folder : folders) {
        std::error_code error;
        std::filesystem::recursive_directory_iterator it(
            folder, std::filesystem::directory_options::skip_permission_denied, error);
        if (error)
            continue;
        std::vector<std::filesystem::path> paths;
        for (; it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            // The count covers everything the walk visits, directories and other files too, and
            // runs on across the folders. Once it passes maxEntries, later folders add nothing.
            if (error || ++files > maxEntries)
                break;
            // Direct children of the folder have depth 0, so files up to four subfolders down are
            // read and nothing deeper is entered.
            if (it.depth() > 4) {
                it.disable_recursion_pending();
                continue;
            }
            if (it->path().extension() == ".desktop" && it->is_regular_file(error))
                paths.push_back(it->path());
        }
        // Directory order is unspecified, and two paths can give one id: "a/b.desktop" and
        // "a-b.desktop" both become "a-b". Sorting makes the same one win on each run.
        std::sort(paths.begin(), paths.end());
        for (const auto& path : paths) {
            auto relative = path.lexically_relative(folder).string();
            // The extension test above guarantees the suffix is there, so the size cannot wrap.
            // "kde/kate.desktop" becomes "kde/kate" and then "kde-kate".
            relative.resize(relative.size() - std::string_view(".desktop").size());
            std::replace(relative.begin(), relative.end(), '/', '-');
            // The id is claimed before the file is read, so even an entry that is then unreadable
            // or rejected by parse() hides its namesakes in later folders.
            if (!seen.insert(relative).second)
                continue;
            const auto text = linuxfs::readSmallFile(path, maxFileBytes);
            if (!text)
                continue;
            if (auto entry = parse(*text, relative, locale))
                m_entries.emplace(relative, std::move(*entry));
        }
    }
    // The map is walked in id order, which gives each program's list the order entryForProgram()
    // breaks ties by.
    for (const auto& [id, entry] : m_entries)
        for (const auto& program : entry.executables)
            m_byExecutable[program].push_back(id);
}

// The first name with any candidate decides; later names are not consulted after that. The pointer
// leads into m_entries, so it must not outlive the index, and it is null when no name matches.
const DesktopEntryIndex::Entry* DesktopEntryIndex::entryForProgram(const std::vector<std::string>& names) const
{
    for (const auto& name : names) {
        if (name.empty())
            continue;
        const auto found = m_byExecutable.find(name);
        if (found == m_byExecutable.end())
            continue;
        // Candidates are in id order already: prefer a menu entry, then the entry named like the program.
        const Entry* best = nullptr;
        for (const auto& id : found->second) {
            const Entry* entry = &m_entries.at(id);
            // Lower is better, and being hidden from menus weighs more than a differing id. For
            // "nautilus", a shown "org.gnome.Nautilus" ranks 1 and beats a NoDisplay entry with
            // the id "nautilus", which ranks 2. The strict comparison below leaves a tie with the
            // smaller id.
            const auto rank = [&](const Entry* e) { return (e->noDisplay ? 2 : 0) + (e->id == name ? 0 : 1); };
            if (!best || rank(entry) < rank(best))
                best = entry;
        }
        return best;
    }
    return nullptr;
}

// The order carries meaning: the user's own folder comes first, so its entries hide system ones
// with the same id. Folders are not checked for existence here; the constructor skips those it
// cannot open.
std::vector<std::filesystem::path> DesktopEntryIndex::standardFolders()
{
    std::vector<std::filesystem::path> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_DATA_HOME is treated like an unset one and falls through to HOME.
    if (dataHome && *dataHome == '/')
        folders.emplace_back(std::filesystem::path(dataHome) / "applications");
    else if (home && *home == '/')
        folders.emplace_back(std::filesystem::path(home) / ".local/share/applications");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string_view dirs = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
    while (!dirs.empty()) {
        const auto end = std::min(dirs.find(':'), dirs.size());
        const auto dir = dirs.substr(0, end);
        dirs.remove_prefix(std::min(end + 1, dirs.size()));
        // Relative entries are invalid by the base-directory rules: they would depend on the cwd.
        if (!dir.empty() && dir.front() == '/')
            folders.emplace_back(std::filesystem::path(dir) / "applications");
    }
    return folders;
}

std::string DesktopEntryIndex::messageLocale()
{
    // A variable that is set but empty counts as unset, so the next one is asked.
    for (const auto* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(variable); value && *value)
            return value;
    return "C";
}

} // namespace tavelin
