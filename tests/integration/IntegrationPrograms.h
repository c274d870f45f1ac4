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
// The cmake that configured this build, which installs it.
std::string cmakeProgram();

} // namespace tavelin::integrationPrograms
