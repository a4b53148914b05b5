# Cross-builds the 64-bit ARM Linux plug-in on Debian with its cross compiler, against an arm64
# Debian 12 root that tests/arm64/arm64-root.sh unpacks (make arm64 makes it first).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(arm64_triple aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${arm64_triple}-gcc)
set(CMAKE_CXX_COMPILER ${arm64_triple}-g++)
# Debian's name for the architecture, which the package carries.
set(ZEPHIN_DEB_ARCHITECTURE arm64)

set(ZEPHIN_ARM64_SYSROOT "$ENV{HOME}/.cache/zephin/debian-roots/bookworm-arm64" CACHE PATH
    "The arm64 Debian 12 root the build links against")
# Every compile check that CMake makes re-reads this file, with the same root.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZEPHIN_ARM64_SYSROOT)
if(NOT EXISTS ${ZEPHIN_ARM64_SYSROOT}/.complete)
    message(FATAL_ERROR "No arm64 Debian root at ${ZEPHIN_ARM64_SYSROOT}: `make arm64` makes it")
endif()
set(CMAKE_SYSROOT ${ZEPHIN_ARM64_SYSROOT})

# Libraries, headers and CMake packages come from the arm64 root; programs are the build machine's.
set(CMAKE_FIND_ROOT_PATH ${ZEPHIN_ARM64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_LIBRARY_ARCHITECTURE ${arm64_triple})
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${ZEPHIN_ARM64_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR}
    "${ZEPHIN_ARM64_SYSROOT}/usr/lib/${arm64_triple}/pkgconfig:${ZEPHIN_ARM64_SYSROOT}/usr/share/pkgconfig")

# Debian's JUCE package is architecture-independent apart from juceaide, which runs here; it is
# found outside the root.
set(JUCE_DIR /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 CACHE PATH "Debian's JUCE package configuration")

# The build's own programs that run while building, and the tests, run under the emulator.
find_program(ZEPHIN_QEMU_AARCH64 qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZEPHIN_QEMU_AARCH64} -L ${ZEPHIN_ARM64_SYSROOT})

# No multiply and add are fused (GCC fuses them on ARM by default), so that the build rounds as
# the x86-64 one does; the curves' loops fuse them where plugin/dsp/WideVectors.h allows. JUCE
# snaps its filters' state to zero as on x86: see the header.
set(CMAKE_C_FLAGS_INIT "-ffp-contract=off")
set(CMAKE_CXX_FLAGS_INIT "-ffp-contract=off -include ${CMAKE_CURRENT_LIST_DIR}/aarch64-snap-to-zero.h")
