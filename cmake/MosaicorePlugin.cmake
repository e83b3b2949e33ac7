# Bundles and plug-in bundles.
#
# A bundle is a folder with an "Info.json" manifest and a "Resources/" folder; a plug-in bundle
# "<Name>.framework" also holds the shared library its manifest names as "executable". The host loads the
# library with dlopen and calls its one exported entry function, through which it registers its classes.

# mosaicore_resolve_libraries(<out var> <libs>...): <libs> with every plain module name (`ModuleKit`) turned
# into the module's target (`Mosaicore::ModuleKit`): in the lists of libraries of these helpers a module's
# plain name always means the framework's module. Other names and generator expressions are kept.
function(mosaicore_resolve_libraries out)
  set(resolved "")
  foreach(lib IN LISTS ARGN)
    if(NOT lib MATCHES "::|^\\$<|^-" AND TARGET "Mosaicore::${lib}")
      list(APPEND resolved "Mosaicore::${lib}")
    else()
      list(APPEND resolved "${lib}")
    endif()
  endforeach()
  set(${out} "${resolved}" PARENT_SCOPE)
endfunction()

# mosaicore_bundle(<directory> [IDENTIFIER <id>] [PRINCIPAL_CLASS <class>] [EXECUTABLE <file name>]
#                  [RESOURCES <files>...])
# Writes the manifest of the bundle folder <directory> (keys left out are omitted from it) and copies the
# resources into <directory>/Resources. Used for application folders and for plug-ins alike.
function(mosaicore_bundle directory)
  cmake_parse_arguments(ARG "" "IDENTIFIER;PRINCIPAL_CLASS;EXECUTABLE" "RESOURCES" ${ARGN})
  set(members "")
  if(DEFINED ARG_IDENTIFIER)
    list(APPEND members "  \"identifier\": \"${ARG_IDENTIFIER}\"")
  endif()
  if(DEFINED ARG_PRINCIPAL_CLASS)
    list(APPEND members "  \"principalClass\": \"${ARG_PRINCIPAL_CLASS}\"")
  endif()
  if(DEFINED ARG_EXECUTABLE)
    list(APPEND members "  \"executable\": \"${ARG_EXECUTABLE}\"")
  endif()
  list(JOIN members ",\n" body)
  # Generated at generate time, so EXECUTABLE may be a generator expression such as $<TARGET_FILE_NAME:t>.
  file(GENERATE OUTPUT "${directory}/Info.json" CONTENT "{\n${body}\n}\n")
  foreach(resource IN LISTS ARG_RESOURCES)
    get_filename_component(resource_name "${resource}" NAME)
    configure_file("${resource}" "${directory}/Resources/${resource_name}" COPYONLY)
  endforeach()
endfunction()

# mosaicore_plugin(<target> OUTPUT_DIRECTORY <PlugIns folder> [IDENTIFIER <id>] [NAME <bundle name>]
#                  [PRINCIPAL_CLASS <class>] SOURCES <files>... [LIBS <libs>...] [RESOURCES <files>...])
# Builds the plug-in bundle <OUTPUT_DIRECTORY>/<NAME>.framework (NAME defaults to <target>): a MODULE
# library with hidden visibility, so that only its entry function is exported, linked with the framework's
# shared libraries (so it shares their singletons), with its manifest and its resources. A user-interface
# plug-in needs an IDENTIFIER: the host finds its images through it. In a project that uses the installed
# framework, find_package(Mosaicore) makes both functions available.
function(mosaicore_plugin target)
  cmake_parse_arguments(ARG "" "NAME;OUTPUT_DIRECTORY;IDENTIFIER;PRINCIPAL_CLASS" "SOURCES;LIBS;RESOURCES" ${ARGN})
  if(NOT ARG_OUTPUT_DIRECTORY)
    message(FATAL_ERROR "mosaicore_plugin(${target}): OUTPUT_DIRECTORY is required")
  endif()
  if(NOT ARG_NAME)
    set(ARG_NAME "${target}")
  endif()
  set(bundle_dir "${ARG_OUTPUT_DIRECTORY}/${ARG_NAME}.framework")

  add_library(${target} MODULE ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    OUTPUT_NAME "${ARG_NAME}"
    LIBRARY_OUTPUT_DIRECTORY "${bundle_dir}")
  mosaicore_resolve_libraries(libs ${ARG_LIBS})
  target_link_libraries(${target} PRIVATE ${libs})

  set(manifest_args "")
  if(ARG_IDENTIFIER)
    list(APPEND manifest_args IDENTIFIER "${ARG_IDENTIFIER}")
  endif()
  if(ARG_PRINCIPAL_CLASS)
    list(APPEND manifest_args PRINCIPAL_CLASS "${ARG_PRINCIPAL_CLASS}")
  endif()
  mosaicore_bundle("${bundle_dir}"
    ${manifest_args}
    EXECUTABLE "$<TARGET_FILE_NAME:${target}>"
    RESOURCES ${ARG_RESOURCES})
endfunction()
