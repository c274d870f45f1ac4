/*
 * Returns two folder paths fixed at compile time, each string built on its first call.
 */
#include "fakes/TestPaths.h"

namespace tavelin::testPaths {

const std::string& sourceDir()
{
    static const std::string folder = TAVELIN_SOURCE_DIR;
    return folder;
}

const std::string& binaryDir()
{
    static const std::string folder = TAVELIN_BINARY_DIR;
    return folder;
}

} // namespace tavelin::testPaths
