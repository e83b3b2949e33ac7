# Helpers shared by every module folder.

# mosaicore_library(<target> [RECURSIVE] [DEPENDS <libs>...] [PRIVATE_DEPENDS <libs>...])
# Builds the SHARED library of the module folder that calls it from the sources of that folder and of its
# Detail/ subfolder (with RECURSIVE: of every folder below it). Sub-folders that are modules of their own
# have their own CMakeLists.txt and are not RECURSIVE parents' sources.
function(mosaicore_library target)
  cmake_parse_arguments(ARG "RECURSIVE" "" "DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  if(ARG_RECURSIVE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  else()
    file(GLOB sources CONFIGURE_DEPENDS
         "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/Detail/*.cpp")
  endif()
  if(NOT sources)
    # A module that is all headers so far.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} INTERFACE ${ARG_DEPENDS})
    return()
  endif()
  add_library(${target} SHARED ${sources})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${target} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
endfunction()

# mosaicore_tests(<target> LIBS <libs>...)
# One test executable per test folder, from every .cpp in it; each test becomes a CTest test.
function(mosaicore_tests target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} TestSupport GTest::gmock)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 120)
endfunction()

# Plug-in bundles (MosaicorePlugin.cmake, when present).
include(MosaicorePlugin OPTIONAL)
