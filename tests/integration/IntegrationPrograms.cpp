/*
 * Hands out paths fixed at compile time: each function returns a macro's text as a string. Nothing
 * is looked up or checked at run time, so a missing program shows only when a caller uses its
 * path, and a changed path needs this source recompiled.
 */
#include "integration/IntegrationPrograms.h"

namespace tavelin::integrationPrograms {

std::string helperProgram()
{
    return TAVELIN_HELPER_PROGRAM;
}

std::string smcsimProgram()
{
    return TAVELIN_SMCSIM_PROGRAM;
}

std::string helperTestClient()
{
    return TAVELIN_HELPER_TEST_CLIENT;
}

std::string helperTestAttacker()
{
    return TAVELIN_HELPER_TEST_ATTACKER;
}

std::string helperTestPreload()
{
    return TAVELIN_HELPER_TEST_PRELOAD;
}

std::string cmakeProgram()
{
    return TAVELIN_CMAKE_PROGRAM;
}

std::string helperTestHttpsClient()
{
    return TAVELIN_HELPER_TEST_HTTPS_CLIENT;
}

std::string applicationProgram()
{
    return TAVELIN_APPLICATION_PROGRAM;
}

std::string groupRecorder()
{
    return TAVELIN_GROUP_RECORDER;
}

std::string plantedPlugin()
{
    return TAVELIN_PLANTED_PLUGIN;
}

std::string helperTestSpawner()
{
    return TAVELIN_HELPER_TEST_SPAWNER;
}

} // namespace tavelin::integrationPrograms
