#pragma once

#include <string>

namespace tavelin::integrationPrograms {

// The programs the integration tests start, as built in this build folder. Only
// IntegrationPrograms.cpp is compiled with their paths, so the other test objects stay the same in
// every clone and the compiler cache shares them.
std::string helperProgram();
std::string smcsimProgram();
std::string helperTestClient();
std::string helperTestAttacker();
std::string helperTestPreload();
std::string helperTestHttpsClient();
// The application itself, with its identity beside it.
std::string applicationProgram();
// What a user brings: a program that records its group ids, a library that claims to be a Qt
// platform plugin and records them when loaded; and a program that starts children as the
// application does.
std::string groupRecorder();
std::string plantedPlugin();
std::string helperTestSpawner();
// The cmake that configured this build, which installs it.
std::string cmakeProgram();

} // namespace tavelin::integrationPrograms
