# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads), run under wine64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(TAVRIN_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${TAVRIN_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAVRIN_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER  ${TAVRIN_MINGW}-windres)
set(CMAKE_AR           ${TAVRIN_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB       ${TAVRIN_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${TAVRIN_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Test programs built here run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)

# Link the compiler's runtime statically, so the modules import only Windows system DLLs.
set(TAVRIN_STATIC_RUNTIME "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT    ${TAVRIN_STATIC_RUNTIME})
set(CMAKE_SHARED_LINKER_FLAGS_INIT ${TAVRIN_STATIC_RUNTIME})
set(CMAKE_MODULE_LINKER_FLAGS_INIT ${TAVRIN_STATIC_RUNTIME})

# A cross build does not search the Linux multiarch folder; Debian's JUCE config also
# imports the Linux juceaide, which generates code on the build machine.
set(JUCE_DIR /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 CACHE PATH "")
