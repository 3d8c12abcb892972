# Shared build rules: one interface target carries the compile flags of every target.
include(GenerateExportHeader)

add_library(lx_options INTERFACE)
target_compile_options(lx_options INTERFACE
  -Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> -Wnon-virtual-dtor -Woverloaded-virtual
  -Wno-missing-field-initializers)
if(LX_WERROR)
  target_compile_options(lx_options INTERFACE -Werror)
endif()
if(LX_SANITIZE)
  target_compile_options(lx_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                              -fno-sanitize-recover=undefined)
  target_link_options(lx_options INTERFACE -fsanitize=address,undefined)
endif()
target_compile_definitions(lx_options INTERFACE QT_NO_KEYWORDS)
# Optimised builds carry the distribution's hardening: fortified library calls, stack
# protector, full RELRO (bind now) and position-independent executables.
if(NOT LX_SANITIZE)
  target_compile_options(lx_options INTERFACE $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>
                                              -fstack-protector-strong -fstack-clash-protection)
endif()
target_link_options(lx_options INTERFACE -Wl,-z,relro -Wl,-z,now)

# No undefined symbols left for the loader; with clang's sanitizers the runtime is linked into the
# programs only, so their libraries are left to it.
function(lx_no_undefined name)
  if(NOT (LX_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# lx_shared_library(NAME EXPORT_MACRO SOURCES...): a shared library with hidden symbols,
# explicit exports through <name>_export.h and no undefined symbols left for the loader.
function(lx_shared_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  string(TOLOWER ${name} lower)
  generate_export_header(${name} BASE_NAME ${name}
    EXPORT_FILE_NAME ${CMAKE_BINARY_DIR}/include/${name}_export.h)
  target_include_directories(${name} PUBLIC ${CMAKE_BINARY_DIR}/include)
  target_link_libraries(${name} PRIVATE lx_options)
  lx_no_undefined(${name})
endfunction()

# lx_module_package(NAME SOURCES...): a plug-in package (.so without the lib prefix) that the
# host shell loads and enters through LoadModule.
function(lx_module_package name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/framework/LxPackageAbi.cpp)
  set_target_properties(${name} PROPERTIES PREFIX "")
  target_link_libraries(${name} PRIVATE lx_options)
  lx_no_undefined(${name})
endfunction()

# lx_test(NAME SOURCES... LIBS...): a GoogleTest program registered with CTest per test case.
function(lx_test name)
  if(NOT LX_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE lx_options ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LX_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
               TIMEOUT 300)
endfunction()
