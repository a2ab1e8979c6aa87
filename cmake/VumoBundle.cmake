# The installed application keeps its bundle layout on every platform, because the installers and the
# rollback work on it. The build lays out such a bundle in the build tree.
set(VUMO_APP_NAME "TamoVideoConference")
set(VUMO_BUNDLE_DIR ${CMAKE_BINARY_DIR}/bundle/${VUMO_APP_NAME}.app)
set(VUMO_BUNDLE_CONTENTS ${VUMO_BUNDLE_DIR}/Contents)
foreach(sub MacOS Upgrade Frameworks Record Report Resources)
  file(MAKE_DIRECTORY ${VUMO_BUNDLE_CONTENTS}/${sub})
endforeach()

# vumo_bundle_place(<target> <Contents sub-folder>): build the target straight into the bundle.
# Executables find the client libraries in Contents/Frameworks.
function(vumo_bundle_place target sub)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${VUMO_BUNDLE_CONTENTS}/${sub}
    LIBRARY_OUTPUT_DIRECTORY ${VUMO_BUNDLE_CONTENTS}/${sub})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set_property(TARGET ${target} APPEND PROPERTY BUILD_RPATH "\$ORIGIN/../Frameworks")
  endif()
endfunction()
