# Helpers shared by every module folder.
#
# Every module is known by one name, `Mosaicore::<Module>`, both in this tree (an ALIAS) and to projects
# that use an installed framework (an imported target of the package). The real target carries our
# prefix, `Mosaicore<Module>` (the `Mosaicore` module keeps its name), so that nothing of ours takes a
# name a project that embeds us with add_subdirectory could already use; it is the name to give
# target_link_libraries, target_compile_definitions and the like inside the module's own CMakeLists.txt.

include(GNUInstallDirs)
# Bundles and plug-in bundles; also what resolves plain module names in the lists of libraries below.
include(MosaicorePlugin)

# Where an installed framework keeps its parts (relative to the install prefix).
set(MOSAICORE_INSTALL_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}/mosaicore")
set(MOSAICORE_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/Mosaicore")

# mosaicore_target_name(<out var> <module>): the real target of module <module> (see above).
function(mosaicore_target_name out module)
  if(module MATCHES "^Mosaicore")
    set(${out} "${module}" PARENT_SCOPE)
  else()
    set(${out} "Mosaicore${module}" PARENT_SCOPE)
  endif()
endfunction()

# mosaicore_check_choice(<cache variable>)
# Stops the configure when the variable's value is none of the values its STRINGS property lists, and
# says which ones it takes (an empty entry reads "empty").
function(mosaicore_check_choice variable)
  get_property(choices CACHE ${variable} PROPERTY STRINGS)
  if("${${variable}}" IN_LIST choices)
    return()
  endif()
  set(names "")
  foreach(choice IN LISTS choices)
    if(choice STREQUAL "")
      set(choice empty)
    endif()
    list(APPEND names "${choice}")
  endforeach()
  list(POP_BACK names last)
  list(JOIN names ", " text)
  message(FATAL_ERROR "${variable} is \"${${variable}}\": give it ${text} or ${last}")
endfunction()

# mosaicore_find_public_package(<package> [<find_package arguments>...])
# find_package for a package that the modules' public headers or link interfaces need: a project that uses
# the installed framework finds it again through the package configuration (find_dependency).
macro(mosaicore_find_public_package package)
  find_package(${package} ${ARGN} REQUIRED)
  set_property(GLOBAL APPEND PROPERTY MOSAICORE_PUBLIC_PACKAGES "${package} ${ARGN}")
endmacro()

# mosaicore_library(<module> [RECURSIVE] [DEPENDS <libs>...] [PRIVATE_DEPENDS <libs>...])
# Builds the SHARED library of the module folder that calls it from the sources of that folder and of its
# Detail/ subfolder (with RECURSIVE: of every folder below it). Sub-folders that are modules of their own
# have their own CMakeLists.txt and are not RECURSIVE parents' sources. The library is installed and
# exported as Mosaicore::<module>, with every header below its folder (but those of such sub-modules)
# under include/mosaicore/, at the path it has in this tree.
function(mosaicore_library module)
  cmake_parse_arguments(ARG "RECURSIVE" "" "DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  mosaicore_target_name(target "${module}")
  mosaicore_resolve_libraries(depends ${ARG_DEPENDS})
  mosaicore_resolve_libraries(private_depends ${ARG_PRIVATE_DEPENDS})
  set(dir "${CMAKE_CURRENT_SOURCE_DIR}")
  if(ARG_RECURSIVE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  else()
    file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/Detail/*.cpp")
  endif()
  # Headers: every one below the folder, except those of sub-folders that are modules of their own.
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS "${dir}/*.h")
  file(GLOB_RECURSE nested_lists CONFIGURE_DEPENDS "${dir}/*/CMakeLists.txt")
  foreach(nested IN LISTS nested_lists)
    get_filename_component(nested_dir "${nested}" DIRECTORY)
    set(kept "")
    foreach(header IN LISTS headers)
      string(FIND "${header}" "${nested_dir}/" at)
      if(NOT at EQUAL 0)
        list(APPEND kept "${header}")
      endif()
    endforeach()
    set(headers "${kept}")
  endforeach()
  set(include_dirs "$<BUILD_INTERFACE:${Mosaicore_SOURCE_DIR}>" "$<INSTALL_INTERFACE:${MOSAICORE_INSTALL_INCLUDEDIR}>")
  if(NOT sources)
    # A module that is all headers so far.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${include_dirs})
    target_compile_features(${target} INTERFACE cxx_std_20)
    target_link_libraries(${target} INTERFACE ${depends})
    set(scope INTERFACE)
  else()
    add_library(${target} SHARED ${sources})
    target_include_directories(${target} PUBLIC ${include_dirs})
    target_compile_features(${target} PUBLIC cxx_std_20)
    target_link_libraries(${target} PUBLIC ${depends} PRIVATE ${private_depends})
    # Installed, the libraries find one another in their own folder. The SONAME carries the minor version
    # (libMosaicoreToolKit.so.0.1): there is no ABI promise across minor versions (MosaicorePackage).
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN"
      VERSION "${PROJECT_VERSION}" SOVERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
    # Every symbol a library uses resolves at its own link: a dependency missing from its lists fails here,
    # not in whichever program happens to load it.
    target_link_options(${target} PRIVATE "LINKER:-z,defs")
    set(scope PUBLIC)
  endif()
  if(headers)
    target_sources(${target} ${scope} FILE_SET HEADERS BASE_DIRS "${Mosaicore_SOURCE_DIR}" FILES ${headers})
  endif()
  set_target_properties(${target} PROPERTIES EXPORT_NAME "${module}")
  add_library(Mosaicore::${module} ALIAS ${target})
  install(TARGETS ${target} EXPORT MosaicoreTargets
    LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
    FILE_SET HEADERS DESTINATION "${MOSAICORE_INSTALL_INCLUDEDIR}")
endfunction()

# mosaicore_tests(<target> LIBS <libs>...)
# One test executable per test folder, from every .cpp in it; each test becomes a CTest test.
function(mosaicore_tests target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  mosaicore_resolve_libraries(libs ${ARG_LIBS})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${libs} TestSupport GTest::gmock)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 120)
endfunction()

# mosaicore_framework_resources(<folder>)
# The framework's own resources: the files below <folder> go to the folder "Mosaicore.resources" beside
# libMosaicore.so, in the build tree and when installed, which is where the framework looks for them.
function(mosaicore_framework_resources folder)
  file(GLOB_RECURSE resources CONFIGURE_DEPENDS RELATIVE "${folder}" "${folder}/*")
  foreach(resource IN LISTS resources)
    configure_file("${folder}/${resource}" "${CMAKE_CURRENT_BINARY_DIR}/Mosaicore.resources/${resource}" COPYONLY)
  endforeach()
  install(DIRECTORY "${folder}/" DESTINATION "${CMAKE_INSTALL_LIBDIR}/Mosaicore.resources")
endfunction()
