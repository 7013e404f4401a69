# The system's own sources, by folder. Each folder's .cpp files are taken as they are,
# so adding a class means adding its files, not editing the build.
set(TAVRIN_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

# The data model and its readers depend on juce_core alone (the fuzz build relies on it).
file(GLOB TAVRIN_MODEL_SOURCES CONFIGURE_DEPENDS ${TAVRIN_ROOT}/model/*.cpp)

# Everything else: the GUI side of the data model (menus), engine, controls, editor, librarian.
file(GLOB TAVRIN_APP_SOURCES CONFIGURE_DEPENDS
    ${TAVRIN_ROOT}/model/ui/*.cpp
    ${TAVRIN_ROOT}/engine/*.cpp
    ${TAVRIN_ROOT}/engine/*/*.cpp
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
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    # JUCE's debug builds keep their own record of open change gestures, unsynchronised, while
    # the processor opens them on the instrument's input thread and ends them on the message
    # thread; its own record (gestureOpen) matches every begin with one end.
    JUCE_DISABLE_AUDIOPROCESSOR_BEGIN_END_GESTURE_CHECKING=1)

# JUCE's recommended optimisation flags without its own -g in Debug builds, so that the level of
# debug information is the build's choice (CMAKE_CXX_FLAGS_DEBUG): the sanitizer builds keep line
# tables only, which their reports need, at a fraction of the compile and link time.
# A Debug build compiles with -O0 unless TAVRIN_DEBUG_OPTIMISATION says otherwise.
set(TAVRIN_DEBUG_OPTIMISATION -O0 CACHE STRING "Optimisation flag of a Debug build")
add_library(tavrin_config_flags INTERFACE)
target_compile_options(tavrin_config_flags INTERFACE
    $<$<CONFIG:Debug>:${TAVRIN_DEBUG_OPTIMISATION}> $<$<CONFIG:Release>:-O3>)

# Compiler warnings for the system's own code (JUCE's sources are left as they are).
set(TAVRIN_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# JUCE's module headers that the system's sources include, precompiled once per target.
set(TAVRIN_PRECOMPILED_HEADERS
    <juce_audio_processors/juce_audio_processors.h>
    <juce_audio_devices/juce_audio_devices.h>
    <juce_gui_basics/juce_gui_basics.h>)

# The system's own sources are compiled in batches (CMake's unity build): each batch parses the
# precompiled JUCE headers once instead of once per source, which is most of a source's compile
# time. Turn it off for a build that recompiles one source at a time while editing.
option(TAVRIN_UNITY_BUILD "Compile the system's sources in batches" ON)
function(tavrin_compile_in_batches target)
    if(TAVRIN_UNITY_BUILD)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    endif()
endfunction()

# Compile options for JUCE's library modules alone: not the system's code, not the plug-in clients
# through which a host calls it. The AddressSanitizer build checks JUCE's memory accesses but
# leaves UndefinedBehaviorSanitizer to the code that is the system's own (tools/test-builds.sh).
set(TAVRIN_JUCE_MODULE_OPTIONS "" CACHE STRING "Compile options of JUCE's modules, the plug-in clients excepted")

# JUCE's module sources define their configuration before they include their own headers, which a
# precompiled header or a batch holding other sources ahead of them would defeat. Source properties
# hold per folder: call this in each folder whose targets compile JUCE's modules.
function(tavrin_compile_juce_sources_alone)
    file(GLOB juce_module_sources ${JUCE_MODULES_DIR}/juce_*/juce_*.cpp ${JUCE_MODULES_DIR}/juce_*/juce_*.mm)
    set_source_files_properties(${juce_module_sources} PROPERTIES
        SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
    list(FILTER juce_module_sources EXCLUDE REGEX "/juce_audio_plugin_client/")
    if(TAVRIN_JUCE_MODULE_OPTIONS)
        set_property(SOURCE ${juce_module_sources} APPEND PROPERTY COMPILE_OPTIONS ${TAVRIN_JUCE_MODULE_OPTIONS})
    endif()
endfunction()
