#pragma once

#include <string>

namespace tavelin::testPaths {

// The repository (profiles, fixtures, CMake scripts) and the build folder (bin/ with the built
// programs), without a trailing slash. Only TestPaths.cpp is compiled with the two folders, so
// every other test object is the same in every clone and the compiler cache shares it.
const std::string& sourceDir();
const std::string& binaryDir();

} // namespace tavelin::testPaths
