# The gSOAP runtime compiled into the library from Debian's gsoap source package, the same
# source on every platform, and the discovery serializers soapcpp2 generates for it.
#
# QUELMAR_GSOAP_SOURCE names the gsoap/ folder of that source. Left empty, the source
# fetched into this build tree is used, and fetched now (scripts/debian_sources.sh) when
# it is not there yet. The runtime's symbols are hidden and its own look-up of a global
# namespace table is compiled out, so nothing of it meets a host's own gSOAP.
set(QUELMAR_GSOAP_SOURCE "" CACHE PATH "gsoap/ folder of Debian's gSOAP source (empty: fetched into the build tree)")
get_filename_component(QUELMAR_ROOT ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)

function(quelmar_find_gsoap_source out)
  if(QUELMAR_GSOAP_SOURCE)
    set(dir ${QUELMAR_GSOAP_SOURCE})
  else()
    set(deps ${CMAKE_BINARY_DIR}/deps)
    if(NOT EXISTS ${deps}/src/.gsoap.fetched)
      message(STATUS "Fetching Debian's gsoap source package into ${deps}/src")
      execute_process(COMMAND ${QUELMAR_ROOT}/scripts/debian_sources.sh ${deps} gsoap RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "gSOAP's source is missing and could not be fetched. Fetch it with\n"
          "  ${QUELMAR_ROOT}/scripts/debian_sources.sh ${deps} gsoap\n"
          "(it needs dpkg-dev, from scripts/deps.sh, and the Debian archive of this machine's apt sources), "
          "or name an unpacked one with -DQUELMAR_GSOAP_SOURCE=<...>/gsoap-2.8.x/gsoap")
      endif()
    endif()
    file(GLOB found LIST_DIRECTORIES true ${deps}/src/gsoap-[0-9]*/gsoap)
    set(dir "")
    if(found)
      list(GET found 0 dir)
    endif()
  endif()
  if(NOT dir OR NOT EXISTS ${dir}/stdsoap2.cpp OR NOT EXISTS ${dir}/import/wsa.h)
    message(FATAL_ERROR "No gSOAP source at '${dir}' (stdsoap2.cpp and import/wsa.h expected)")
  endif()
  set(${out} ${dir} PARENT_SCOPE)
endfunction()

quelmar_find_gsoap_source(QUELMAR_GSOAP_DIR)
find_program(QUELMAR_SOAPCPP2 soapcpp2 REQUIRED)

# The generated code and the runtime must be one release: say so here rather than through
# the generated header's #error.
file(STRINGS ${QUELMAR_GSOAP_DIR}/stdsoap2.h QUELMAR_GSOAP_VERSION_LINE REGEX "^#define GSOAP_VERSION [0-9]+")
string(REGEX REPLACE ".* ([0-9]+)$" "\\1" QUELMAR_GSOAP_VERSION "${QUELMAR_GSOAP_VERSION_LINE}")
# soapcpp2 -v also translates its standard input into the working folder.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/soapcpp2-version)
execute_process(COMMAND ${QUELMAR_SOAPCPP2} -v INPUT_FILE /dev/null
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/soapcpp2-version OUTPUT_VARIABLE soapcpp2_out ERROR_VARIABLE soapcpp2_out)
string(REGEX MATCH "release ([0-9]+)\\.([0-9]+)\\.([0-9]+)" soapcpp2_release "${soapcpp2_out}")
math(EXPR soapcpp2_version "${CMAKE_MATCH_1} * 100000 + ${CMAKE_MATCH_2} * 1000 + ${CMAKE_MATCH_3}")
if(NOT soapcpp2_version EQUAL QUELMAR_GSOAP_VERSION)
  message(FATAL_ERROR "${QUELMAR_SOAPCPP2} is ${soapcpp2_release}, the gSOAP source at ${QUELMAR_GSOAP_DIR} "
    "is ${QUELMAR_GSOAP_VERSION}: fetch the source of the installed gsoap package anew "
    "(remove ${CMAKE_BINARY_DIR}/deps) or install the gsoap package of that source")
endif()

# Position-independent like every object of the library, hidden, and not our code: its
# warnings are silenced, and -Werror stays on for our own files.
add_library(quelmar_gsoap STATIC ${QUELMAR_GSOAP_DIR}/stdsoap2.cpp ${QUELMAR_GSOAP_DIR}/dom.cpp)
set_target_properties(quelmar_gsoap PROPERTIES POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(quelmar_gsoap PUBLIC ${QUELMAR_GSOAP_DIR})
# Every file that includes stdsoap2.h must agree with these.
target_compile_definitions(quelmar_gsoap PUBLIC WITH_DOM WITH_NONAMESPACES)
target_compile_options(quelmar_gsoap PRIVATE -w)
if(WIN32)
  target_link_libraries(quelmar_gsoap PUBLIC ws2_32)
endif()

# The discovery serializers, generated into the build tree from our interface header;
# the list of generated sources goes to OUT_SOURCES, the folder to OUT_DIR.
function(quelmar_discovery_serializers OUT_DIR OUT_SOURCES)
  set(dir ${CMAKE_BINARY_DIR}/discovery_gen)
  set(sources ${dir}/DiscoverySoapC.cpp ${dir}/DiscoverySoapClient.cpp ${dir}/DiscoverySoapServer.cpp)
  add_custom_command(
    OUTPUT ${sources} ${dir}/DiscoverySoapH.h ${dir}/DiscoverySoapStub.h
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${QUELMAR_SOAPCPP2} -2 -L -x -w -pDiscoverySoap -I${QUELMAR_GSOAP_DIR}/import -d ${dir}
            ${QUELMAR_ROOT}/discovery/DiscoveryMessages.h
    DEPENDS ${QUELMAR_ROOT}/discovery/DiscoveryMessages.h
    COMMENT "Generating the discovery message serializers" VERBATIM)
  set_source_files_properties(${sources} PROPERTIES COMPILE_OPTIONS "-w")
  set(${OUT_DIR} ${dir} PARENT_SCOPE)
  set(${OUT_SOURCES} ${sources} PARENT_SCOPE)
endfunction()
