#include "platform/identity/SecureStart.h"

#include <cstdlib>
#include <string_view>
#include <sys/auxv.h>

namespace tavelin {

namespace {

// Each names a folder, file or module that Qt, GTK, GIO, the graphics stack or OpenSSL loads code
// from (or a plugin it picks by name from a folder another of these may move).
constexpr std::string_view codeLoadingVariables[] = {
    "QT_PLUGIN_PATH",
    "QT_QPA_PLATFORM_PLUGIN_PATH",
    "QT_QPA_PLATFORMTHEME",
    "QT_QPA_GENERIC_PLUGINS",
    "QT_STYLE_OVERRIDE",
    "QT_IM_MODULE",
    "QT_XCB_GL_INTEGRATION",
    "QT_WAYLAND_SHELL_INTEGRATION",
    "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION",
    "QT_WAYLAND_DECORATION",
    "QT_QPA_EGLFS_INTEGRATION",
    "QT_OPENGL",
    "GTK_MODULES",
    "GTK3_MODULES",
    "GTK_PATH",
    "GTK_EXE_PREFIX",
    "GTK_IM_MODULE",
    "GTK_IM_MODULE_FILE",
    "GIO_EXTRA_MODULES",
    "GIO_MODULE_DIR",
    "GDK_PIXBUF_MODULE_FILE",
    "GDK_PIXBUF_MODULEDIR",
    "LIBGL_DRIVERS_PATH",
    "LIBGL_DRIVERS_DIR",
    "MESA_LOADER_DRIVER_OVERRIDE",
    "GBM_BACKENDS_PATH",
    "__EGL_VENDOR_LIBRARY_DIRS",
    "__EGL_VENDOR_LIBRARY_FILENAMES",
    "__GLX_VENDOR_LIBRARY_NAME",
    "VK_ICD_FILENAMES",
    "VK_DRIVER_FILES",
    "VK_LAYER_PATH",
    "VK_ADD_LAYER_PATH",
    "LIBVA_DRIVERS_PATH",
    "LIBVA_DRIVER_NAME",
    "VDPAU_DRIVER_PATH",
    "OPENSSL_CONF",
    "OPENSSL_MODULES",
    "OPENSSL_ENGINES",
    "QT_QUICK_BACKEND",
};

} // namespace

bool runsInSecureMode()
{
    return ::getauxval(AT_SECURE) != 0;
}

StartEnvironment prepareEnvironmentAtStart()
{
    return prepareEnvironmentAtStart(runsInSecureMode());
}

StartEnvironment prepareEnvironmentAtStart(bool secureMode)
{
    StartEnvironment result;
    result.secureMode = secureMode;
    ::setenv("QT_ENABLE_REGEXP_JIT", "0", 1);
    if (!secureMode)
        return result;
    for (const auto name : codeLoadingVariables) {
        const std::string variable(name);
        if (::getenv(variable.c_str()) != nullptr) {
            ::unsetenv(variable.c_str());
            result.cleared.push_back(variable);
        }
    }
    return result;
}

std::optional<std::string> sessionBusAddress()
{
    const char* address = ::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0')
        return std::string(address);
    const char* runtime = ::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime == '/')
        return "unix:path=" + std::string(runtime) + "/bus";
    return std::nullopt;
}

} // namespace tavelin
