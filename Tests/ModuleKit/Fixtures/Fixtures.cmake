# The test application folders and plug-in bundles of the module-host tests, built into the build tree:
#   Fixtures/TestApp/                  the main bundle (its principal class lives in the test binary)
#   Fixtures/TestApp/PlugIns/*.framework  working and broken plug-ins
#   Fixtures/<BrokenApp>/              main bundles with broken manifests
# Sets MODULEKIT_FIXTURES_DIR and MODULEKIT_FIXTURE_TARGETS.

set(MODULEKIT_FIXTURES_DIR "${CMAKE_CURRENT_BINARY_DIR}/Fixtures")
set(fixture_sources "${CMAKE_CURRENT_LIST_DIR}")
set(plugins_dir "${MODULEKIT_FIXTURES_DIR}/TestApp/PlugIns")

mosaicore_bundle("${MODULEKIT_FIXTURES_DIR}/TestApp"
  IDENTIFIER "com.ko.mosaicore.tests.ModuleHostTests"
  PRINCIPAL_CLASS "ModuleHostTests.AppModule")

mosaicore_plugin(ModuleKitFixtureSampleBackground NAME SampleBackground
  OUTPUT_DIRECTORY "${plugins_dir}"
  IDENTIFIER "com.ko.mosaicore.tests.SampleBackground"
  PRINCIPAL_CLASS "SampleBackground.SampleBackgroundModule"
  SOURCES "${fixture_sources}/SampleBackground/SampleBackground.cpp"
  LIBS ModuleKit)

mosaicore_plugin(ModuleKitFixtureFirstScreens NAME FirstScreens
  OUTPUT_DIRECTORY "${plugins_dir}"
  IDENTIFIER "com.ko.mosaicore.tests.FirstScreens"
  PRINCIPAL_CLASS "FirstScreens.FirstScreensModule"
  SOURCES "${fixture_sources}/FirstScreens/FirstScreens.cpp"
  LIBS ModuleKit
  RESOURCES "${fixture_sources}/FirstScreens/Resources/shared.png"
            "${fixture_sources}/FirstScreens/Resources/first.png")

mosaicore_plugin(ModuleKitFixtureSecondScreens NAME SecondScreens
  OUTPUT_DIRECTORY "${plugins_dir}"
  IDENTIFIER "com.ko.mosaicore.tests.SecondScreens"
  PRINCIPAL_CLASS "SecondScreens.SecondScreensModule"
  SOURCES "${fixture_sources}/SecondScreens/SecondScreens.cpp"
  LIBS ModuleKit
  RESOURCES "${fixture_sources}/SecondScreens/Resources/shared.png"
            "${fixture_sources}/SecondScreens/Resources/second.png")

# Broken plug-ins, one per way a bundle can fail to give the host a module.
mosaicore_plugin(ModuleKitFixtureNotAModule NAME NotAModule
  OUTPUT_DIRECTORY "${plugins_dir}"
  IDENTIFIER "com.ko.mosaicore.tests.NotAModule"
  PRINCIPAL_CLASS "NotAModule.PlainObject"
  SOURCES "${fixture_sources}/Broken/NotAModule.cpp"
  LIBS PlatformFoundation)

mosaicore_plugin(ModuleKitFixtureUnregisteredPrincipal NAME UnregisteredPrincipal
  OUTPUT_DIRECTORY "${plugins_dir}"
  IDENTIFIER "com.ko.mosaicore.tests.UnregisteredPrincipal"
  PRINCIPAL_CLASS "UnregisteredPrincipal.NeverRegistered"
  SOURCES "${fixture_sources}/Broken/RegistersNothing.cpp"
  LIBS PlatformFoundation)

mosaicore_plugin(ModuleKitFixtureNoPrincipalClass NAME NoPrincipalClass
  OUTPUT_DIRECTORY "${plugins_dir}"
  IDENTIFIER "com.ko.mosaicore.tests.NoPrincipalClass"
  SOURCES "${fixture_sources}/Broken/RegistersNothing.cpp"
  LIBS PlatformFoundation)

mosaicore_plugin(ModuleKitFixtureNoEntryFunction NAME NoEntryFunction
  OUTPUT_DIRECTORY "${plugins_dir}"
  IDENTIFIER "com.ko.mosaicore.tests.NoEntryFunction"
  PRINCIPAL_CLASS "NoEntryFunction.Module"
  SOURCES "${fixture_sources}/Broken/NoEntryFunction.cpp")

mosaicore_plugin(ModuleKitFixtureUnresolvedSymbol NAME UnresolvedSymbol
  OUTPUT_DIRECTORY "${plugins_dir}"
  IDENTIFIER "com.ko.mosaicore.tests.UnresolvedSymbol"
  PRINCIPAL_CLASS "UnresolvedSymbol.Module"
  SOURCES "${fixture_sources}/Broken/UnresolvedSymbol.cpp"
  LIBS PlatformFoundation)

# A user-interface plug-in without an identifier: its images could never be found.
mosaicore_plugin(ModuleKitFixtureAnonymousScreens NAME AnonymousScreens
  OUTPUT_DIRECTORY "${plugins_dir}"
  PRINCIPAL_CLASS "AnonymousScreens.AnonymousScreensModule"
  SOURCES "${fixture_sources}/Broken/AnonymousScreens.cpp"
  LIBS ModuleKit)

# A manifest naming a library that is not there.
mosaicore_bundle("${plugins_dir}/MissingLibrary.framework"
  IDENTIFIER "com.ko.mosaicore.tests.MissingLibrary"
  PRINCIPAL_CLASS "MissingLibrary.Module"
  EXECUTABLE "libMissingLibrary.so")

# A manifest that is not JSON.
file(MAKE_DIRECTORY "${plugins_dir}/InvalidManifest.framework")
file(WRITE "${plugins_dir}/InvalidManifest.framework/Info.json" "{ \"identifier\": ")

# A plug-in folder without a manifest.
file(MAKE_DIRECTORY "${plugins_dir}/NoManifest.framework")

# A manifest whose executable reaches outside its bundle.
file(MAKE_DIRECTORY "${plugins_dir}/BadExecutable.framework")
file(WRITE "${plugins_dir}/BadExecutable.framework/Info.json"
  "{ \"identifier\": \"com.ko.mosaicore.tests.BadExecutable\", \"principalClass\": \"BadExecutable.Module\", \"executable\": \"../FirstScreens.framework/libFirstScreens.so\" }")

# Main bundles that cannot give the host the application's module.
mosaicore_bundle("${MODULEKIT_FIXTURES_DIR}/AppWithoutIdentifier"
  PRINCIPAL_CLASS "ModuleHostTests.AppModule")
mosaicore_bundle("${MODULEKIT_FIXTURES_DIR}/AppWithoutPrincipalClass"
  IDENTIFIER "com.ko.tests.NoPrincipal")
mosaicore_bundle("${MODULEKIT_FIXTURES_DIR}/AppWithBackgroundPrincipal"
  IDENTIFIER "com.ko.tests.WrongKind"
  PRINCIPAL_CLASS "ModuleHostTests.BackgroundAppModule")
# An identifier without a point: the application's module gets the empty name.
mosaicore_bundle("${MODULEKIT_FIXTURES_DIR}/AppWithPlainIdentifier"
  IDENTIFIER "PlainApp"
  PRINCIPAL_CLASS "ModuleHostTests.AppModule")

set(MODULEKIT_FIXTURE_TARGETS "")
foreach(name SampleBackground FirstScreens SecondScreens NotAModule UnregisteredPrincipal NoPrincipalClass
             NoEntryFunction UnresolvedSymbol AnonymousScreens)
  list(APPEND MODULEKIT_FIXTURE_TARGETS "ModuleKitFixture${name}")
endforeach()
