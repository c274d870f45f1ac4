// Stands for a library of the user's offered to Qt as a platform plugin named "planted", for the
// integration tests. Its metadata is all Qt reads before it loads it; loading it runs the
// constructor below, which appends the Gid line of the process's status to "<this library>.ran".
#include <fstream>
#include <string>

#include <dlfcn.h>

#include <QObject>

class PlantedPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3" FILE "PlantedPlugin.json")
};

namespace {

__attribute__((constructor)) void recordGroup()
{
    Dl_info self{};
    if (::dladdr(reinterpret_cast<void*>(&recordGroup), &self) == 0 || self.dli_fname == nullptr)
        return;
    std::ifstream status("/proc/self/status");
    std::ofstream out(std::string(self.dli_fname) + ".ran", std::ios::app);
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Gid:", 0) == 0)
            out << line << '\n';
    }
}

} // namespace

#include "PlantedPlugin.moc"
