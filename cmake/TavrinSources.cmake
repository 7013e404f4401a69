# The system's own sources, by folder. Each folder's .cpp files are taken as they are,
# so adding a class means adding its files, not editing the build.
set(TAVRIN_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

# The data model and its readers depend on juce_core alone (the fuzz build relies on it).
file(GLOB TAVRIN_MODEL_SOURCES CONFIGURE_DEPENDS ${TAVRIN_ROOT}/model/*.cpp)

# Everything else: the GUI side of the data model (menus), engine, controls, editor, librarian.
file(GLOB TAVRIN_APP_SOURCES CONFIGURE_DEPENDS
    ${TAVRIN_ROOT}/model/ui/*.cpp
    ${TAVRIN_ROOT}/engine/*.cpp
    ${TAVRIN_ROOT}/controls/*.cpp
    ${TAVRIN_ROOT}/editor/*.cpp
    ${TAVRIN_ROOT}/librarian/*.cpp)

set(TAVRIN_COMMON_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1)

# Compiler warnings for the system's own code (JUCE's sources are left as they are).
set(TAVRIN_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# JUCE's module headers that the system's sources include, precompiled once per target.
set(TAVRIN_PRECOMPILED_HEADERS
    <juce_audio_processors/juce_audio_processors.h>
    <juce_audio_devices/juce_audio_devices.h>
    <juce_gui_basics/juce_gui_basics.h>)

# JUCE's module sources define their configuration before they include their own headers, which a
# precompiled header included ahead of them would defeat. Source properties hold per folder: call
# this in each folder whose targets compile JUCE's modules with precompiled headers.
function(tavrin_skip_precompiled_headers_for_juce)
    file(GLOB juce_module_sources ${JUCE_MODULES_DIR}/juce_*/juce_*.cpp)
    set_source_files_properties(${juce_module_sources} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
