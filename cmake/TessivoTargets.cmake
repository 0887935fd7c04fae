# tessivo_subsystem(<name> PCH <set> [DEPENDS libs...]): a static library from every .cpp in the
# calling folder (not its subfolders), so adding a source file needs no build-file edit, with the
# precompiled header set named (see below).
function(tessivo_subsystem name)
    cmake_parse_arguments(ARG "" "PCH" "DEPENDS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    if(sources)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
        target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
        tessivo_precompile_headers(${name} ${ARG_PCH})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
        target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
    endif()
endfunction()

# Precompiled headers. The Windows, Direct2D and standard library headers (and GoogleTest in the
# tests) take longer to parse than most of our sources, so each set is compiled once, on the
# target named below, and every other target of the same flags reuses it:
#   base      Windows and the standard library    tessivo_core (first built)
#   graphics  base with Direct2D, DirectWrite, WIC tessivo_ui
#   tests     graphics with GoogleTest             tessivo_test_support
# A source's own includes stay as they are: the build must also work with TESSIVO_PCH=OFF, as the
# i686 build does (tools/build.sh). GCC before 13 does not keep the standard library's
# "#pragma GCC diagnostic ignored" in a precompiled header, so its string code, once inlined,
# trips the three warnings those pragmas silence; targets with a set go without them, the build
# without sets keeps them.
set(TESSIVO_PCH_BASE
    <windows.h> <cstdint> <cstring> <cwchar> <cmath> <algorithm> <atomic> <functional> <map> <memory> <mutex>
    <optional> <string> <utility> <vector>)
set(TESSIVO_PCH_GRAPHICS ${TESSIVO_PCH_BASE} <d2d1.h> <dwrite.h> <wincodec.h> <wrl/client.h>)
set(TESSIVO_PCH_TESTS ${TESSIVO_PCH_GRAPHICS} <gtest/gtest.h>)

# tessivo_precompile_headers(<target> BASE|GRAPHICS|TESTS): gives the target the set's headers,
# compiled on the set's own target.
function(tessivo_precompile_headers target set)
    if(NOT TESSIVO_PCH)
        return()
    endif()
    set(owners BASE tessivo_core GRAPHICS tessivo_ui TESTS tessivo_test_support)
    list(FIND owners ${set} index)
    math(EXPR index "${index} + 1")
    list(GET owners ${index} owner)
    if(target STREQUAL owner)
        target_precompile_headers(${target} PRIVATE ${TESSIVO_PCH_${set}})
    else()
        target_precompile_headers(${target} REUSE_FROM ${owner})
    endif()
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overread -Wno-stringop-overflow)
endfunction()
