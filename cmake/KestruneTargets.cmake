# Shared settings for every library, test and tool of the project.

include(GoogleTest)

function(kestrune_apply_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wno-sign-conversion)
  if(KESTRUNE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 reports these through std::variant, std::optional, std::string and coroutine frames
    # at -O2 where no fault exists;
    # they stay warnings elsewhere but would otherwise break optimised builds with -Werror.
    target_compile_options(${target} PRIVATE -Wno-free-nonheap-object -Wno-error=maybe-uninitialized
                                             -Wno-error=stringop-overflow -Wno-error=array-bounds
                                             -Wno-error=restrict -Wno-mismatched-new-delete)
  endif()
  if(KESTRUNE_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# kestrune_library(NAME SOURCES ... [DEPENDS ...] [PRIVATE_DEPENDS ...])
# A library whose public headers live in <folder>/include.
function(kestrune_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  add_library(${name} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                     PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
  kestrune_apply_settings(${name})
endfunction()

# kestrune_test(NAME SOURCES ... [DEPENDS ...])
# A GoogleTest program registered with CTest, one CTest entry per test case.
function(kestrune_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main GTest::gmock
                                        Threads::Threads)
  kestrune_apply_settings(${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                       PROPERTIES TIMEOUT 120)
endfunction()

# kestrune_benchmark(NAME SOURCES ... [DEPENDS ...])
# A Google Benchmark program; built, never run by CTest.
function(kestrune_benchmark name)
  if(NOT KESTRUNE_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark Threads::Threads)
  kestrune_apply_settings(${name})
endfunction()
