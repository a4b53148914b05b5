# Settings of the 64-bit Windows build: the VST3 module only, plus the console host that checks
# it under Wine. Included by the top-level CMakeLists.txt when cross-building with mingw-w64.
enable_language(RC)

set(ZEPHIN_FORMATS VST3)
# GCC cannot align the stack for 32-byte registers on Windows: the assembler encodes aligned
# vector moves as unaligned ones (binutils 2.40 and later), so spills of the AVX2 loops cannot
# fault. Those loops are compiled only where this is set.
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-Wa,-muse-unaligned-vector-move;-DZEPHIN_UNALIGNED_VECTOR_MOVES=1>")
# JUCE asks for -O3 in release builds; the toolchain's -O2 keeps the cross build quick.
set_property(TARGET juce_recommended_config_flags PROPERTY INTERFACE_COMPILE_OPTIONS "")

# Debian's JUCE decodes images with the system's libpng and libjpeg: static Windows builds of
# them are made from Debian's source packages once per build tree; zlib is Debian's mingw-w64 one.
set(ZEPHIN_CODECS_DIR ${CMAKE_BINARY_DIR}/codecs)
execute_process(
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/build-mingw-codecs.sh ${ZEPHIN_CODECS_DIR} ${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake
    RESULT_VARIABLE codecs_result)
if(codecs_result)
    message(FATAL_ERROR "Building the Windows image codecs failed (scripts/build-mingw-codecs.sh)")
endif()
include_directories(SYSTEM ${ZEPHIN_CODECS_DIR}/include)
link_directories(${ZEPHIN_CODECS_DIR}/lib)
set(ZEPHIN_JUCE_SYSTEM_LIBS png jpeg z)
set(ZEPHIN_LIBRARY_SYSTEM_LIBS ${ZEPHIN_JUCE_SYSTEM_LIBS})

# Version information of the module, from a resource file of our own: JUCE 7 writes one for
# apps only. The string table's name is the translation's language and code page in hex.
function(zephin_add_version_resource target)
    string(REGEX MATCH "^0x([0-9A-Fa-f]+), *([0-9]+)$" matched "${ZEPHIN_WIN_TRANSLATION}")
    if(NOT matched)
        message(FATAL_ERROR "ZEPHIN_WIN_TRANSLATION must read \"0xLANGUAGE, CODEPAGE\"")
    endif()
    set(ZEPHIN_WIN_STRING_BLOCK "")
    foreach(number IN ITEMS "0x${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
        math(EXPR number "${number}" OUTPUT_FORMAT HEXADECIMAL)
        string(REGEX REPLACE "^0x" "000" digits "${number}")
        string(LENGTH "${digits}" length)
        math(EXPR start "${length} - 4")
        string(SUBSTRING "${digits}" ${start} 4 digits)
        string(TOUPPER "${digits}" digits)
        string(APPEND ZEPHIN_WIN_STRING_BLOCK "${digits}")
    endforeach()
    set(rc_file ${CMAKE_BINARY_DIR}/version.rc)
    configure_file(${CMAKE_SOURCE_DIR}/resources/version.rc.in ${rc_file} @ONLY)
    target_sources(${target} PRIVATE ${rc_file})
endfunction()
