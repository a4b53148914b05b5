# JUCE writes the LV2 bundle's description with a helper program that it runs after linking the
# LV2 target. The helper loads the plug-in and opens its editor, and the editor creates its preset
# folder in the documents folder: run as it is, a build would write into the home of whoever
# builds, and fail where there is no writable home (package builders). So the helper runs with a
# home of its own inside the build tree.
#
# JUCE adds its helper target only when no target named juce_lv2_helper exists: this one is JUCE's
# program, built as JUCE builds it, started through a script that sets the home.
get_target_property(zephin_plugin_client_path juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
add_executable(zephin-lv2-helper
    ${zephin_plugin_client_path}/juce_audio_plugin_client/LV2/juce_LV2TurtleDumpProgram.cpp)
target_compile_features(zephin-lv2-helper PRIVATE cxx_std_17)
find_package(Threads REQUIRED)
target_link_libraries(zephin-lv2-helper PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)

set(ZEPHIN_BUILD_HOME ${CMAKE_BINARY_DIR}/build-home)
set(ZEPHIN_LV2_HELPER ${CMAKE_BINARY_DIR}/zephin-lv2-helper-in-build-home)
file(GENERATE OUTPUT ${ZEPHIN_LV2_HELPER}
    CONTENT "#!/bin/sh
# JUCE's LV2 helper with a home inside the build tree (cmake/lv2-helper.cmake).
home='${ZEPHIN_BUILD_HOME}'
mkdir -p \"$home\"
HOME=\"$home\" XDG_CONFIG_HOME=\"$home/.config\" XDG_DATA_HOME=\"$home/.local/share\" \\
XDG_STATE_HOME=\"$home/.local/state\" XDG_CACHE_HOME=\"$home/.cache\" \\
    exec '$<TARGET_FILE:zephin-lv2-helper>' \"$@\"
"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
add_executable(juce_lv2_helper IMPORTED)
set_target_properties(juce_lv2_helper PROPERTIES IMPORTED_LOCATION ${ZEPHIN_LV2_HELPER})
add_dependencies(juce_lv2_helper zephin-lv2-helper)
