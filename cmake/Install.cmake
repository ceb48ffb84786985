# Install rules and Debian packages: the library with its SONAME, the stand-in media
# libraries beside it, the header, pkg-config and CMake package files, the simulated device.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The major version is the ABI: a host built against 3.x runs on any later 3.y.
set_target_properties(QUELMARSDK PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
# The stand-ins lie in the same folder; $ORIGIN finds them under any prefix, also in a
# scratch root that no loader path names.
set_target_properties(QUELMARSDK PROPERTIES INSTALL_RPATH "$ORIGIN")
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
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime)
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
# runtime is compiled into the library, so no gSOAP package is among them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quelmarsdk)
set(CPACK_PACKAGE_VENDOR "QUELMARSDK developers")
set(CPACK_PACKAGE_CONTACT "QUELMARSDK developers <quelmarsdk@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Client library for car-park devices")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development devsim)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(QUELMAR_DEB_RUNTIME libquelmarsdk${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${QUELMAR_DEB_RUNTIME})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS
  "libc6 (>= 2.34), libgcc-s1, libstdc++6 (>= 12), libcurl4 (>= 7.88), libcjson1 (>= 1.7.15)")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "Client library for car-park devices\n The shared library libQUELMARSDK.so with the stand-in media libraries.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libquelmarsdk-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${QUELMAR_DEB_RUNTIME} (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
  "Client library for car-park devices: development files\n The header, pkg-config and CMake package files, examples.")
set(CPACK_DEBIAN_DEVSIM_PACKAGE_NAME quelmar-devsim)
set(CPACK_DEBIAN_DEVSIM_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_DEVSIM_PACKAGE_DEPENDS
  "libc6 (>= 2.34), libgcc-s1, libstdc++6 (>= 12), libcurl4 (>= 7.88), libcjson1 (>= 1.7.15), libmicrohttpd12 (>= 0.9.75)")
set(CPACK_COMPONENT_DEVSIM_DESCRIPTION
  "Simulated car-park device\n quelmar-devsim answers the device's REST interface on 127.0.0.1, for testing without hardware.")
include(CPack)
