# The last steps of the install script (see Install.cmake), run after the programs were copied
# and, with --strip, stripped. Given: TAVELIN_BUNDLE and TAVELIN_BIN (the folders as written,
# DESTDIR included), TAVELIN_IDENTITY_SCRIPT, TAVELIN_TEAM_IDENTIFIER, TAVELIN_TEAM_SIGNING_KEY and
# TAVELIN_PRODUCT_GROUP.

if(NOT TAVELIN_PRODUCT_GROUP MATCHES "^([a-z_][a-z0-9_-]*|[0-9]+)$")
    message(FATAL_ERROR "TAVELIN_PRODUCT_GROUP must be a group name or number: ${TAVELIN_PRODUCT_GROUP}")
endif()

# Code identities of the bytes as installed: stripping changes every byte the build's identity
# vouched for, and the helper would distrust the installed programs.
set(programs corvane corvane-helper)
set(identifiers com.pellam.corvane com.pellam.corvane.helper)
foreach(program identifier IN ZIP_LISTS programs identifiers)
    set(executable "${TAVELIN_BUNDLE}/${program}")
    message(STATUS "Writing the code identity: ${executable}.identity")
    execute_process(
        COMMAND "${CMAKE_COMMAND}" "-DEXECUTABLE=${executable}" "-DIDENTIFIER=${identifier}"
            "-DTEAM_IDENTIFIER=${TAVELIN_TEAM_IDENTIFIER}" "-DSIGNING_KEY=${TAVELIN_TEAM_SIGNING_KEY}"
            -P "${TAVELIN_IDENTITY_SCRIPT}"
        RESULT_VARIABLE written)
    if(NOT written EQUAL 0)
        message(FATAL_ERROR "The code identity of ${executable} could not be written.")
    endif()
    file(CHMOD "${executable}.identity" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${executable}.identity")
endforeach()

# The launcher: a relative link, so a package's staged tree keeps working where it is unpacked.
# The kernel follows it to the setgid file itself, and the application finds its bundle from
# the file it runs, not from the link.
file(MAKE_DIRECTORY "${TAVELIN_BIN}")
file(RELATIVE_PATH target "${TAVELIN_BIN}" "${TAVELIN_BUNDLE}/corvane")
message(STATUS "Installing: ${TAVELIN_BIN}/corvane -> ${target}")
file(CREATE_LINK "${target}" "${TAVELIN_BIN}/corvane" SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${TAVELIN_BIN}/corvane")

# Owner and mode. The application is setgid to a system group with no members: the kernel then
# keeps its own user from tracing it, reading its memory or preloading code into it, which is what
# lets a root helper trust it. Only a root install of the final files can do that; a package's
# staged tree stays 0755 (a setgid bit there would carry the build machine's group) and its
# post-install step finishes the job with the commands printed here.
set(application "${TAVELIN_BUNDLE}/corvane")
string(LENGTH "$ENV{DESTDIR}" destdirLength)
string(SUBSTRING "${application}" ${destdirLength} -1 finalApplication)
set(postInstall "groupadd --system ${TAVELIN_PRODUCT_GROUP} (unless it exists), then chown root:${TAVELIN_PRODUCT_GROUP} ${finalApplication} && chmod 2755 ${finalApplication}")
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT "$ENV{DESTDIR}" STREQUAL "")
    message(STATUS "Staged for a package: the post-install step must run ${postInstall}")
elseif(NOT uid STREQUAL "0")
    message(WARNING "Not installed as root: ${application} is not setgid to ${TAVELIN_PRODUCT_GROUP}, so a helper "
                    "running as root will not trust it. As root: ${postInstall}")
else()
    if(NOT TAVELIN_PRODUCT_GROUP MATCHES "^[0-9]+$")
        execute_process(COMMAND getent group "${TAVELIN_PRODUCT_GROUP}" RESULT_VARIABLE missing OUTPUT_QUIET)
        if(NOT missing EQUAL 0)
            message(STATUS "Creating the system group ${TAVELIN_PRODUCT_GROUP}")
            execute_process(COMMAND groupadd --system "${TAVELIN_PRODUCT_GROUP}" COMMAND_ERROR_IS_FATAL ANY)
        endif()
    endif()
    message(STATUS "Setting root:${TAVELIN_PRODUCT_GROUP} 2755: ${application}")
    # chown first: it clears the setgid bit.
    execute_process(COMMAND chown "root:${TAVELIN_PRODUCT_GROUP}" "${application}" COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND chmod 2755 "${application}" COMMAND_ERROR_IS_FATAL ANY)
endif()
