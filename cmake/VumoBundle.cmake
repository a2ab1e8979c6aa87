# The installed application keeps its bundle layout on every platform, because the installers and the
# rollback work on it. The build lays out such a bundle in the build tree.
set(VUMO_APP_NAME "TamoVideoConference")
set(VUMO_BUNDLE_DIR ${CMAKE_BINARY_DIR}/bundle/${VUMO_APP_NAME}.app)
set(VUMO_BUNDLE_CONTENTS ${VUMO_BUNDLE_DIR}/Contents)
foreach(sub MacOS Upgrade Frameworks Record Report Resources)
  file(MAKE_DIRECTORY ${VUMO_BUNDLE_CONTENTS}/${sub})
endforeach()

# Where `cmake --install` and the Debian package put the bundle: an application with its own
# libraries, so it lives in a folder of its own under lib (not the multiarch one: nothing else links
# them), not spread over bin and lib.
set(VUMO_BUNDLE_INSTALL_CONTENTS lib/${VUMO_APP_NAME}/${VUMO_APP_NAME}.app/Contents)
foreach(sub MacOS Upgrade Frameworks Record Report Resources)
  install(DIRECTORY DESTINATION ${VUMO_BUNDLE_INSTALL_CONTENTS}/${sub} COMPONENT bundle)
endforeach()

# vumo_bundle_place(<target> <Contents sub-folder>): build the target straight into the bundle, and
# install it there. Executables find the client libraries in Contents/Frameworks, and once installed
# only there.
function(vumo_bundle_place target sub)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${VUMO_BUNDLE_CONTENTS}/${sub}
    LIBRARY_OUTPUT_DIRECTORY ${VUMO_BUNDLE_CONTENTS}/${sub})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set_property(TARGET ${target} APPEND PROPERTY BUILD_RPATH "\$ORIGIN/../Frameworks")
    set_property(TARGET ${target} PROPERTY INSTALL_RPATH "\$ORIGIN/../Frameworks")
  endif()
  install(TARGETS ${target}
    RUNTIME DESTINATION ${VUMO_BUNDLE_INSTALL_CONTENTS}/${sub} COMPONENT bundle
    LIBRARY DESTINATION ${VUMO_BUNDLE_INSTALL_CONTENTS}/${sub} COMPONENT bundle
      NAMELINK_COMPONENT bundle)
endfunction()
