# The plug-in and the one library of shared code that every consumer links.
#
# juce_add_plugin makes "Quorvane" a static library holding our sources and the
# JUCE modules, compiled once; the VST3, LV2, Standalone (and AU) wrappers, the
# tests, the benchmarks and the command-line tools all link that same library.

set(QUORVANE_FORMATS VST3 LV2 Standalone)
if(APPLE)
    list(APPEND QUORVANE_FORMATS AU)
endif()

# Debian's JUCE ignores the LV2URI argument and ends up with a relative URI that no
# LV2 host accepts, so the URI is also handed to the wrapper as a definition.
set(QUORVANE_LV2_URI "https://quorvane.audio/plugins/quorvane" CACHE STRING "LV2 plug-in URI")

juce_add_plugin(Quorvane
    PRODUCT_NAME "Quorvane"
    PLUGIN_NAME "Quorvane"
    COMPANY_NAME "Quorvane"
    COMPANY_WEBSITE "https://quorvane.audio"
    DESCRIPTION "Mix analysis and AI mix-advice chat"
    BUNDLE_ID "audio.quorvane.Quorvane"
    PLUGIN_MANUFACTURER_CODE Qrvn
    PLUGIN_CODE Qrvn
    FORMATS ${QUORVANE_FORMATS}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    NEEDS_CURL TRUE
    NEEDS_WEB_BROWSER FALSE
    AU_EXPORT_PREFIX QuorvaneAU
    AU_MAIN_TYPE kAudioUnitType_MusicEffect
    VST3_CATEGORIES Fx Analyzer
    LV2URI "${QUORVANE_LV2_URI}"
    COPY_PLUGIN_AFTER_BUILD FALSE)

# An Audio Unit host sends MIDI only to a MIDI-controlled effect ('aumf'); as a plain
# effect ('aufx') the MIDI statistics would stay empty. This is what JUCE itself picks
# for an effect that needs MIDI input; checked here because it cannot be built on Linux.
get_target_property(QUORVANE_AU_MAIN_TYPE_CODE Quorvane JUCE_AU_MAIN_TYPE_CODE)
if(NOT QUORVANE_AU_MAIN_TYPE_CODE STREQUAL "'aumf'")
    message(FATAL_ERROR "The Audio Unit must be a MIDI-controlled effect ('aumf'), not ${QUORVANE_AU_MAIN_TYPE_CODE}")
endif()

# JUCE's LV2 description always names a maintainer mailbox; with no address to give,
# the empty "foaf:mbox <>" (which LV2 tools read as a file path) is taken out again.
add_custom_command(TARGET Quorvane_LV2 POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DTTL_FILE=$<TARGET_FILE_DIR:Quorvane_LV2>/dsp.ttl
            -P "${CMAKE_SOURCE_DIR}/cmake/DropEmptyLv2Mailbox.cmake"
    VERBATIM)

file(GLOB_RECURSE QUORVANE_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/source/*.cpp"
    "${CMAKE_SOURCE_DIR}/source/*.h")
target_sources(Quorvane PRIVATE ${QUORVANE_SOURCES})
target_include_directories(Quorvane PUBLIC "${CMAKE_SOURCE_DIR}/source")

target_compile_definitions(Quorvane
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_USE_MP3AUDIOFORMAT=1
        JucePlugin_LV2URI="${QUORVANE_LV2_URI}")

target_link_libraries(Quorvane
    PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags
        PkgConfig::QUORVANE_SYSTEM_LIBS
        GIF::GIF)

# Imported M4A/AAC files: macOS and Windows decode them through the system's
# decoders, which the framework's basic formats already use; elsewhere FFmpeg's
# libraries do it.
if(NOT APPLE AND NOT WIN32)
    pkg_check_modules(QUORVANE_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswresample libavutil)
    target_link_libraries(Quorvane PUBLIC PkgConfig::QUORVANE_FFMPEG)
    target_compile_definitions(Quorvane PUBLIC QUORVANE_HAS_FFMPEG=1)
endif()

# Characters the chat's font lacks (emoji, CJK) are drawn in a typeface fontconfig
# finds for them (chat/FontFallback); macOS and Windows fall back on their own.
if(UNIX AND NOT APPLE)
    pkg_check_modules(QUORVANE_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
    target_link_libraries(Quorvane PUBLIC PkgConfig::QUORVANE_FONTCONFIG)
endif()

# Consumers outside the plug-in wrappers (tests, tools, benchmarks) link this
# interface: the shared code plus its module include paths and definitions.
add_library(QuorvaneShared INTERFACE)
target_link_libraries(QuorvaneShared INTERFACE Quorvane)
target_include_directories(QuorvaneShared INTERFACE
    $<TARGET_PROPERTY:Quorvane,INCLUDE_DIRECTORIES>)
target_compile_definitions(QuorvaneShared INTERFACE
    $<TARGET_PROPERTY:Quorvane,COMPILE_DEFINITIONS>)
