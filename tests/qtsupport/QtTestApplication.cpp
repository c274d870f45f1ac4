// One QApplication for a whole widget test program, made before the first test and pinned to the
// en_US locale so locale-dependent texts are the same on every machine. Linked into the desktop
// and ui test programs only; they run on the offscreen platform.
#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

class QtTestApplication final : public testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "tavelin_tests";
        static char* argv[] = {name, nullptr};
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_application = new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override
    {
        delete m_application;
        m_application = nullptr;
    }

private:
    QApplication* m_application = nullptr;
};

[[maybe_unused]] testing::Environment* const registered = testing::AddGlobalTestEnvironment(new QtTestApplication);

} // namespace
