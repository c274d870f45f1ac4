#pragma once

#include <filesystem>
#include <string>

namespace tavelin {

// A fresh folder under the test temp dir, removed with everything in it on destruction.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }
    // Writes a file (creating parent folders) and returns its path.
    std::filesystem::path write(const std::string& relative, const std::string& contents) const;
    static std::string read(const std::filesystem::path& file);

private:
    std::filesystem::path m_path;
};

} // namespace tavelin
