# Install rules and Debian packages: the library with its SONAME, the stand-in media
# libraries in a folder of its own, the header, pkg-config and CMake package files, the
# simulated device, each package's copyright and changelog.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The major version is the ABI: a host built against 3.x runs on any later 3.y.
set_target_properties(QUELMARSDK PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
# The stand-ins lie in a private folder below the library's, so that the maker's real
# libraries can be put in front of them without touching a file of ours: in the folder
# "quelmarsdk" beside the library (searched first) or through LD_LIBRARY_PATH. $ORIGIN finds
# both under any prefix, also in a scratch root that no loader path names.
set(QUELMAR_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/quelmarsdk)
set(QUELMAR_STANDIN_LIBDIR ${QUELMAR_PRIVATE_LIBDIR}/stand-ins)
set_target_properties(QUELMARSDK PROPERTIES INSTALL_RPATH "$ORIGIN/quelmarsdk:$ORIGIN/quelmarsdk/stand-ins")
# The build tree's include paths must not leak into the installed package.
set_property(TARGET QUELMARSDK PROPERTY INTERFACE_INCLUDE_DIRECTORIES
  $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
set(QUELMAR_MEDIA_LIBS ZODuvavi REZA_Duruvo VEZeru)
foreach(lib ${QUELMAR_MEDIA_LIBS})
  get_target_property(dirs ${lib} INTERFACE_INCLUDE_DIRECTORIES)
  set_property(TARGET ${lib} PROPERTY INTERFACE_INCLUDE_DIRECTORIES $<BUILD_INTERFACE:${dirs}>)
endforeach()

set(QUELMAR_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/QUELMARSDK)
install(TARGETS QUELMARSDK EXPORT QUELMARSDKTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development)
# Exported too, as the library's private dependencies: an imported QUELMARSDK names them.
install(TARGETS ${QUELMAR_MEDIA_LIBS} EXPORT QUELMARSDKTargets
  LIBRARY DESTINATION ${QUELMAR_STANDIN_LIBDIR} COMPONENT runtime)
install(FILES ${CMAKE_SOURCE_DIR}/include/QUELMARSDK.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

# Written at install time: the prefix is the one of the install (cmake --install --prefix,
# or the packages' /usr), not the one configured.
install(CODE "
  set(QUELMAR_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(QUELMAR_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(QUELMAR_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(QUELMAR_PC_VERSION \"${PROJECT_VERSION}\")
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/quelmarsdk.pc.in\" \"${CMAKE_BINARY_DIR}/quelmarsdk.pc\" @ONLY)"
  COMPONENT development)
install(FILES ${CMAKE_BINARY_DIR}/quelmarsdk.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

install(EXPORT QUELMARSDKTargets NAMESPACE QUELMARSDK:: DESTINATION ${QUELMAR_CMAKE_DIR} COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/QUELMARSDKConfig.cmake.in
  ${CMAKE_BINARY_DIR}/QUELMARSDKConfig.cmake INSTALL_DESTINATION ${QUELMAR_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/QUELMARSDKConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/QUELMARSDKConfig.cmake ${CMAKE_BINARY_DIR}/QUELMARSDKConfigVersion.cmake
  DESTINATION ${QUELMAR_CMAKE_DIR} COMPONENT development)

install(FILES ${CMAKE_SOURCE_DIR}/examples/quelmar_lane.c ${CMAKE_SOURCE_DIR}/examples/quelmar_demo.c
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT development)

if(TARGET quelmar-devsim)
  install(TARGETS quelmar-devsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT devsim)
endif()

# Debian packages, one per component, on Debian 12's own runtime packages; the gSOAP
# runtime is compiled into the library, so no gSOAP package is among them. They are made
# from a build configured with the prefix /usr (scripts/package_check.sh), for which
# GNUInstallDirs picks the multiarch library folder, as Debian's own packages have it.
set(QUELMAR_DEB_RUNTIME libquelmarsdk${PROJECT_VERSION_MAJOR})
set(QUELMAR_DEB_RELEASE 1)
set(QUELMAR_DEB_VERSION ${PROJECT_VERSION}-${QUELMAR_DEB_RELEASE})
set(QUELMAR_DEB_MAINTAINER "QUELMARSDK developers <quelmarsdk@example.org>")

# Each package's /usr/share/doc/<package>: copyright (what its files carry, the gSOAP
# runtime among them) and the Debian changelog, compressed as Debian ships it.
set(QUELMAR_DEB_DOC ${CMAKE_BINARY_DIR}/debian-doc)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${QUELMAR_DEB_DOC}/changelog.Debian @ONLY)
execute_process(COMMAND gzip -9nf ${QUELMAR_DEB_DOC}/changelog.Debian RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip of ${QUELMAR_DEB_DOC}/changelog.Debian failed")
endif()
foreach(pair runtime:${QUELMAR_DEB_RUNTIME} development:libquelmarsdk-dev devsim:quelmar-devsim)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 component)
  list(GET pair 1 package)
  if(component STREQUAL "devsim" AND NOT TARGET quelmar-devsim)
    continue()
  endif()
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${QUELMAR_DEB_DOC}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quelmarsdk)
set(CPACK_PACKAGE_VENDOR "QUELMARSDK developers")
set(CPACK_PACKAGE_CONTACT "${QUELMAR_DEB_MAINTAINER}")
# No package-wide summary: CPack would put it in front of each package's own first line.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development devsim)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QUELMAR_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
# Stripped, with the debug information in a -dbgsym package of each (.ddeb).
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${QUELMAR_DEB_RUNTIME})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS
  "libc6 (>= 2.34), libgcc-s1, libstdc++6 (>= 12), libcurl4 (>= 7.88), libcjson1 (>= 1.7.15)")
# The shlibs file names the library's SONAME for packages built on it; the trigger runs
# ldconfig once after the library folder changed.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)
# The first line is the synopsis; CPack indents the lines after it.
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "Client library for car-park devices
The shared library libQUELMARSDK.so for licence-plate cameras with barrier
gate, LED display and voice, relays, alarm inputs and serial ports, with
stand-ins of the maker's media libraries in a private folder.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libquelmarsdk-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${QUELMAR_DEB_RUNTIME} (= ${QUELMAR_DEB_VERSION})")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "Client library for car-park devices: development files
The header, pkg-config and CMake package files, and example hosts.")
set(CPACK_DEBIAN_DEVSIM_PACKAGE_NAME quelmar-devsim)
set(CPACK_DEBIAN_DEVSIM_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_DEVSIM_PACKAGE_DEPENDS
  "libc6 (>= 2.34), libgcc-s1, libstdc++6 (>= 12), libcurl4 (>= 7.88), libcjson1 (>= 1.7.15), libmicrohttpd12 (>= 0.9.75)")
set(CPACK_COMPONENT_DEVSIM_DESCRIPTION "Simulated car-park device
quelmar-devsim answers the device's REST interface on 127.0.0.1, so that
car-park software can be tried without hardware.")
include(CPack)
