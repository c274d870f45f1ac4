# The installed layout (`cmake --install <build> [--prefix P] [--strip]`, DESTDIR for packages):
#
#   <bundle>/corvane                the application, root:<product group> 2755 (see below)
#   <bundle>/corvane.identity       its code identity, written here after any stripping
#   <bundle>/Info.json              the bundle's information dictionary
#   <bundle>/corvane-helper         the helper the application installs as a system service, and
#   <bundle>/corvane-helper.identity  its identity; the installer copies the helper from here
#   bin/corvane                     a relative link to <bundle>/corvane
#   bin/smcsim, bin/tavelin-sign    the simulated hardware and the update signing tool
#   share/corvane/profiles/         the hardware profiles smcsim serves
#   share/applications/, share/icons/hicolor/, share/metainfo/   desktop entry, icons, metainfo
#
# The bundle folder holds nothing else: an update replaces the whole folder at once, and the
# application refuses to update a folder it shares with other files.
include(GNUInstallDirs)

# Folders readable by everyone whatever the installing user's umask: the application runs as its
# users, and the helper installer reads the bundle as the user.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(TAVELIN_INSTALL_BUNDLEDIR "lib/corvane" CACHE STRING
    "The application's bundle folder, relative to the install prefix or absolute (/opt/corvane)")
set(TAVELIN_PRODUCT_GROUP "corvane" CACHE STRING
    "The memberless system group the installed application is setgid to; a name or a number")
set_property(CACHE TAVELIN_PRODUCT_GROUP PROPERTY ADVANCED TRUE)
if(NOT TAVELIN_PRODUCT_GROUP MATCHES "^([a-z_][a-z0-9_-]*|[0-9]+)$")
    message(FATAL_ERROR "TAVELIN_PRODUCT_GROUP must be a group name or number: ${TAVELIN_PRODUCT_GROUP}")
endif()

set(_bundle "${TAVELIN_INSTALL_BUNDLEDIR}")
set(_bin "${CMAKE_INSTALL_BINDIR}")
# Where the install script finds a folder: below DESTDIR and the prefix given at install time
# (`--prefix` overrides the configured one), unless the folder was configured absolute.
foreach(_folder IN ITEMS bundle bin)
    if(IS_ABSOLUTE "${_${_folder}}")
        set(_${_folder}_at_install "\$ENV{DESTDIR}${_${_folder}}")
    else()
        set(_${_folder}_at_install "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${_${_folder}}")
    endif()
endforeach()

install(TARGETS corvane corvane-helper RUNTIME DESTINATION "${_bundle}")
install(FILES "${CMAKE_BINARY_DIR}/bin/Info.json" DESTINATION "${_bundle}")
install(TARGETS smcsim tavelin-sign RUNTIME DESTINATION "${_bin}")
install(DIRECTORY "${PROJECT_SOURCE_DIR}/profiles/" DESTINATION "${CMAKE_INSTALL_DATADIR}/corvane/profiles"
        FILES_MATCHING PATTERN "*.json")

set(_data "${PROJECT_SOURCE_DIR}/data")
configure_file("${_data}/com.pellam.corvane.metainfo.xml.in" "${CMAKE_BINARY_DIR}/data/com.pellam.corvane.metainfo.xml"
               @ONLY)
install(FILES "${_data}/com.pellam.corvane.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${_data}/com.pellam.corvane.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
install(FILES "${_data}/com.pellam.corvane-symbolic.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/symbolic/apps")
install(FILES "${CMAKE_BINARY_DIR}/data/com.pellam.corvane.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# The rest runs as the last steps of the install script, in this order, after the programs were
# copied and (with --strip) stripped: identities of the installed bytes, the launcher, then owner
# and mode. Files made here go into install_manifest.txt like every other.
install(CODE "
set(TAVELIN_BUNDLE \"${_bundle_at_install}\")
set(TAVELIN_BIN \"${_bin_at_install}\")
set(TAVELIN_IDENTITY_SCRIPT \"${PROJECT_SOURCE_DIR}/src/platform/identity/WriteCodeIdentity.cmake\")
set(TAVELIN_TEAM_IDENTIFIER \"${TAVELIN_TEAM_IDENTIFIER}\")
set(TAVELIN_TEAM_SIGNING_KEY \"${TAVELIN_TEAM_SIGNING_KEY}\")
if(NOT DEFINED TAVELIN_PRODUCT_GROUP)
    set(TAVELIN_PRODUCT_GROUP \"${TAVELIN_PRODUCT_GROUP}\")
endif()
include(\"${CMAKE_CURRENT_LIST_DIR}/InstallSteps.cmake\")
")
