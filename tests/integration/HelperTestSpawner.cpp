// Starts a program the ways the application starts its children, for the integration tests: run
// setgid, as the installed application runs, each child must hold none of its group. It prepares
// its environment first, as the application does.
//
//   helper-test-spawner runner PROGRAM ARGUMENTS...    the command runner (the journal reader's)
//   helper-test-spawner script PROGRAM ARGUMENTS...    the installer's shell, without pkexec
//   helper-test-spawner url URL                        the URL opener (needs a display)
//   helper-test-spawner relaunch PROGRAM ARGUMENTS...  the relaunch after an update
//
// Prints "started" once the child is on its way (or has ended), "failed" when it could not be.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "platform/identity/SecureStart.h"
#include "platform/install/PrivilegedRunner.h"
#include "platform/linux/CommandRunner.h"
#include "platform/linux/SpawnChild.h"
#include "ui/common/DialogSeams.h"

int main(int argc, char** argv)
{
    using namespace tavelin;
    prepareEnvironmentAtStart();
    if (argc < 3)
        return 2;
    const std::string mode = argv[1];
    std::vector<std::string> command(argv + 2, argv + argc);
    bool started = false;
    if (mode == "runner") {
        SubprocessRunner runner;
        started = runner.run(command, std::chrono::seconds(10), 4096).has_value();
    } else if (mode == "script") {
        std::string script = "exec";
        for (const auto& word : command)
            script += " '" + word + "'";
        started = runShellScript(script, false).has_value();
    } else if (mode == "url") {
        int qtArgumentCount = 1;
        QGuiApplication application(qtArgumentCount, argv);
        LiveUrlOpener opener;
        started = opener.open(QUrl(QString::fromStdString(command.front())));
    } else if (mode == "relaunch") {
        std::vector<char*> arguments(argv + 2, argv + argc);
        arguments.push_back(nullptr);
        std::puts("started");
        std::fflush(stdout);
        const int failure = execWithoutGroup(arguments.front(), arguments.data(), environ);
        std::printf("failed: %s\n", std::strerror(failure));
        return 1;
    } else {
        return 2;
    }
    // Out before the exit: a sanitized build's leak check cannot stop the threads of a process
    // started setgid, and aborts it at exit with whatever stdout still buffers.
    std::puts(started ? "started" : "failed");
    std::fflush(stdout);
    return 0;
}
