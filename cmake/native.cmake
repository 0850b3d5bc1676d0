# Native build: the portable runtime core, the player against a fake runtime,
# their unit tests; the Win32 build as an external project; all test levels.
enable_testing()
find_package(GTest REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
find_package(JPEG REQUIRED)

add_library(core STATIC ${CORE_SOURCES})
target_include_directories(core PUBLIC ${ROOT}/runtime ${THIRD_PARTY_INCLUDE})
target_link_libraries(core PUBLIC JPEG::JPEG PkgConfig::MPG123)

file(GLOB FAKE_SOURCES CONFIGURE_DEPENDS ${ROOT}/tests/unit/fake/*.cpp)
file(GLOB UNIT_SOURCES CONFIGURE_DEPENDS ${ROOT}/tests/unit/*.cpp)
add_executable(unit_tests ${UNIT_SOURCES} ${FAKE_SOURCES} ${PLAYER_SOURCES})
target_include_directories(unit_tests PRIVATE ${ROOT} ${ROOT}/runtime ${ROOT}/player ${ROOT}/tests/unit ${GENERATED_INCLUDE})
target_compile_definitions(unit_tests PRIVATE ASSET_DIR="${ROOT}/assets" FIXTURE_DIR="${ROOT}/tests/fixtures")
target_link_libraries(unit_tests PRIVATE core GTest::gtest GTest::gtest_main)

# Test MP3s are made at test time (sox tones, lame), once, before every level.
set(GENERATED_FIXTURES ${CMAKE_BINARY_DIR}/fixtures)
add_test(NAME fixtures COMMAND bash ${ROOT}/tests/fixtures/make-fixtures.sh ${GENERATED_FIXTURES})
set_tests_properties(fixtures PROPERTIES FIXTURES_SETUP mp3)
add_test(NAME assets COMMAND bash ${ROOT}/assets/make-assets.sh --check)
add_test(NAME encoding COMMAND bash ${ROOT}/tests/check-encoding.sh ${ROOT})
add_test(NAME unit COMMAND unit_tests)

# The Win32 build: player.exe, the runtime tests and the end-to-end driver.
include(ExternalProject)
if(NOT DEPS_PREFIX)
  message(FATAL_ERROR "DEPS_PREFIX (the cross-built libjpeg and libmpg123) is not set; see scripts/build-deps.sh")
endif()
set(WIN32_BUILD ${CMAKE_BINARY_DIR}/win32)
ExternalProject_Add(win32
  SOURCE_DIR ${ROOT}
  BINARY_DIR ${WIN32_BUILD}
  CMAKE_GENERATOR Ninja
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${ROOT}/cmake/mingw-i686.cmake
             -DDEPS_PREFIX=${DEPS_PREFIX} -DCMAKE_BUILD_TYPE=Release
  BUILD_ALWAYS 1
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD 1)

set(RUN_WINE ${ROOT}/tests/run-wine.sh)
add_test(NAME runtime COMMAND ${RUN_WINE} ${WIN32_BUILD}/runtime_tests.exe)
add_test(NAME e2e COMMAND bash ${ROOT}/tests/with-stalled-file.sh
  ${RUN_WINE} ${WIN32_BUILD}/e2e_tests.exe ${WIN32_BUILD}/player.exe)
set_tests_properties(unit runtime e2e PROPERTIES TIMEOUT 1800 FIXTURES_REQUIRED mp3
  ENVIRONMENT "FIXTURE_DIR=${ROOT}/tests/fixtures;GENERATED_FIXTURES=${GENERATED_FIXTURES}")

# Fuzzing (clang, libFuzzer with ASan and UBSan) of every input path of the
# core: a bounded run of each target, regression inputs first.
add_test(NAME fuzz COMMAND bash ${ROOT}/scripts/fuzz.sh)
set_tests_properties(fuzz PROPERTIES TIMEOUT 900 FIXTURES_REQUIRED mp3
  ENVIRONMENT "FUZZ_SECONDS=60;GENERATED_FIXTURES=${GENERATED_FIXTURES}")
