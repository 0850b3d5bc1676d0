# Win32 build (i686 mingw-w64, static): the runtime, player.exe, the runtime
# tests and the end-to-end driver.
set(CMAKE_EXE_LINKER_FLAGS "${CMAKE_EXE_LINKER_FLAGS} -static -static-libgcc -static-libstdc++")
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)

add_library(jpeg_x STATIC IMPORTED)
set_target_properties(jpeg_x PROPERTIES IMPORTED_LOCATION ${DEPS_PREFIX}/lib/libjpeg.a
  INTERFACE_INCLUDE_DIRECTORIES ${DEPS_PREFIX}/include)
add_library(mpg123_x STATIC IMPORTED)
set_target_properties(mpg123_x PROPERTIES IMPORTED_LOCATION ${DEPS_PREFIX}/lib/libmpg123.a
  INTERFACE_INCLUDE_DIRECTORIES ${DEPS_PREFIX}/include)

file(GLOB WIN32_SOURCES CONFIGURE_DEPENDS ${ROOT}/runtime/win32/*.cpp)
add_library(runtime STATIC ${CORE_SOURCES} ${WIN32_SOURCES})
target_include_directories(runtime PUBLIC ${ROOT}/runtime ${THIRD_PARTY_INCLUDE})
target_link_libraries(runtime PUBLIC jpeg_x mpg123_x shlwapi shell32 ole32 comctl32 gdi32 user32 winmm shlwapi)

# Embedded template and pictures: RCDATA resources named after the asset's
# file name, upper case, '.' and '-' as '_' ("background.jpg" -> BACKGROUND_JPG).
file(GLOB ASSET_FILES CONFIGURE_DEPENDS ${ROOT}/assets/*.jpg ${ROOT}/assets/*.ico ${ROOT}/assets/*.json)
set(RC_TEXT "")
foreach(f ${ASSET_FILES})
  get_filename_component(n ${f} NAME)
  string(TOUPPER ${n} id)
  string(REGEX REPLACE "[.-]" "_" id ${id})
  string(APPEND RC_TEXT "${id} RCDATA \"${f}\"\n")
endforeach()
string(APPEND RC_TEXT "1 ICON \"${ROOT}/assets/icon.ico\"\n")
file(WRITE ${CMAKE_BINARY_DIR}/assets.rc.in "${RC_TEXT}")
configure_file(${CMAKE_BINARY_DIR}/assets.rc.in ${CMAKE_BINARY_DIR}/assets.rc COPYONLY)

enable_language(RC)
add_executable(player WIN32 ${PLAYER_SOURCES} ${ROOT}/runtime/win32/main/winmain.cpp ${CMAKE_BINARY_DIR}/assets.rc)
target_include_directories(player PRIVATE ${ROOT}/player ${GENERATED_INCLUDE})
target_link_libraries(player PRIVATE runtime)
set_target_properties(player PROPERTIES OUTPUT_NAME player)
# The shipped program carries no symbols.
target_link_options(player PRIVATE -s)

# GoogleTest from Debian's sources, built with this toolchain.
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# GoogleTest's own literals (and <chrono>'s "\u00b5s") are not for code page 936.
target_compile_options(gtest PRIVATE -fexec-charset=UTF-8)

file(GLOB RUNTIME_TEST_SOURCES CONFIGURE_DEPENDS ${ROOT}/tests/runtime/*.cpp)
add_executable(runtime_tests ${RUNTIME_TEST_SOURCES} ${CMAKE_BINARY_DIR}/assets.rc)
target_include_directories(runtime_tests PRIVATE ${ROOT} ${ROOT}/tests/runtime)
target_link_libraries(runtime_tests PRIVATE runtime gtest)

file(GLOB E2E_SOURCES CONFIGURE_DEPENDS ${ROOT}/tests/e2e/*.cpp)
add_executable(e2e_tests ${E2E_SOURCES})
target_include_directories(e2e_tests PRIVATE ${ROOT} ${ROOT}/tests/e2e)
target_link_libraries(e2e_tests PRIVATE gtest user32 gdi32 shell32 psapi)

# Benchmark programs (not tests): see scripts/benchmark.sh.
add_executable(minimal_window WIN32 ${ROOT}/bench/minimal_window.cpp)
add_executable(bench ${ROOT}/bench/bench.cpp)
target_link_libraries(bench PRIVATE psapi)

# The soak driver (not a test of CTest): see scripts/soak.sh.
file(GLOB SOAK_SOURCES CONFIGURE_DEPENDS ${ROOT}/tests/soak/*.cpp)
add_executable(soak ${SOAK_SOURCES} ${ROOT}/tests/e2e/harness.cpp)
target_include_directories(soak PRIVATE ${ROOT} ${ROOT}/tests/e2e)
target_link_libraries(soak PRIVATE user32 gdi32 shell32 psapi)
# The benchmark drives player.exe with the end-to-end harness and records.
target_sources(bench PRIVATE ${ROOT}/tests/e2e/harness.cpp)
target_include_directories(bench PRIVATE ${ROOT}/tests/e2e)
target_link_libraries(bench PRIVATE user32 gdi32 shell32 winmm)
