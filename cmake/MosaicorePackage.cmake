# The installed package: the export set that mosaicore_library() fills, the package configuration with its
# version file, and the plug-in helper. A project uses it with
#   find_package(Mosaicore 0.1 REQUIRED)
#   target_link_libraries(app PRIVATE Mosaicore::ModuleKit)
include(CMakePackageConfigHelpers)

install(EXPORT MosaicoreTargets NAMESPACE Mosaicore:: DESTINATION "${MOSAICORE_INSTALL_CMAKEDIR}")

# find_dependency() of every package the modules' public headers and link interfaces need.
get_property(mosaicore_public_packages GLOBAL PROPERTY MOSAICORE_PUBLIC_PACKAGES)
set(MOSAICORE_FIND_DEPENDENCIES "")
foreach(package IN LISTS mosaicore_public_packages)
  string(STRIP "${package}" package)
  string(APPEND MOSAICORE_FIND_DEPENDENCIES "find_dependency(${package})\n")
endforeach()

configure_package_config_file("${CMAKE_CURRENT_LIST_DIR}/MosaicoreConfig.cmake.in"
  "${CMAKE_CURRENT_BINARY_DIR}/MosaicoreConfig.cmake"
  INSTALL_DESTINATION "${MOSAICORE_INSTALL_CMAKEDIR}")
# No ABI promise across versions: a project builds against the minor version it asks for.
write_basic_package_version_file("${CMAKE_CURRENT_BINARY_DIR}/MosaicoreConfigVersion.cmake"
  COMPATIBILITY SameMinorVersion)
install(FILES
  "${CMAKE_CURRENT_BINARY_DIR}/MosaicoreConfig.cmake"
  "${CMAKE_CURRENT_BINARY_DIR}/MosaicoreConfigVersion.cmake"
  "${CMAKE_CURRENT_LIST_DIR}/MosaicorePlugin.cmake"
  DESTINATION "${MOSAICORE_INSTALL_CMAKEDIR}")
