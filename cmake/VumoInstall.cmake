# How the build installs and packages: VumoScreenCapture as a Linux library (runtime and -dev parts)
# and the application bundle with the updater. `cmake --install` and `cpack -G DEB` use the same rules.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set_target_properties(VumoScreenCapture PROPERTIES
  VERSION ${VUMO_CAPTURE_VERSION} SOVERSION ${VUMO_CAPTURE_SOVERSION})

# Headers go to include/vumo/ so a host's includes name the library they come from and no header of
# ours can shadow one of the host's (VumoScreenCapture.h next to a host's own screen_capture.h).
set(VUMO_CAPTURE_HEADER_DIR ${CMAKE_INSTALL_INCLUDEDIR}/vumo)
file(GLOB vumo_capture_headers ${PROJECT_SOURCE_DIR}/include/*.h)
install(FILES ${vumo_capture_headers} DESTINATION ${VUMO_CAPTURE_HEADER_DIR} COMPONENT capture-dev)

install(TARGETS VumoScreenCapture EXPORT VumoScreenCaptureTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT capture NAMELINK_COMPONENT capture-dev
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
set(vumo_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/VumoScreenCapture)
install(EXPORT VumoScreenCaptureTargets NAMESPACE Vumo:: FILE VumoScreenCaptureTargets.cmake
  DESTINATION ${vumo_cmake_dir} COMPONENT capture-dev)
# The imported target keeps the plain name hosts spell in target_link_libraries.
set_target_properties(VumoScreenCapture PROPERTIES EXPORT_NAME ScreenCapture)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VumoScreenCaptureConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VumoScreenCaptureConfig.cmake INSTALL_DESTINATION ${vumo_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VumoScreenCaptureConfigVersion.cmake
  VERSION ${VUMO_CAPTURE_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VumoScreenCaptureConfig.cmake
              ${PROJECT_BINARY_DIR}/VumoScreenCaptureConfigVersion.cmake
  DESTINATION ${vumo_cmake_dir} COMPONENT capture-dev)

# The .pc file finds the prefix from its own place, so `cmake --install --prefix P` needs no reconfigure.
file(RELATIVE_PATH VUMO_PC_TO_PREFIX /p/${CMAKE_INSTALL_LIBDIR}/pkgconfig /p)
configure_file(${PROJECT_SOURCE_DIR}/cmake/vumoscreencapture.pc.in
  ${PROJECT_BINARY_DIR}/vumoscreencapture.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vumoscreencapture.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT capture-dev)

# Debian packages: one per component. dpkg-shlibdeps finds what each needs; the bundle's own
# libraries are found inside the bundle.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vumo)
set(CPACK_PACKAGE_VENDOR "Vumo")
set(CPACK_PACKAGE_CONTACT "Vumo maintainers <maintainers@vumo.example>")
set(CPACK_PACKAGE_VERSION ${VUMO_CAPTURE_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_CAPTURE_PACKAGE_NAME libvumoscreencapture${VUMO_CAPTURE_SOVERSION})
set(CPACK_COMPONENT_CAPTURE_DESCRIPTION "Screen and window capture library with a C interface")
set(CPACK_DEBIAN_CAPTURE-DEV_PACKAGE_NAME libvumoscreencapture-dev)
set(CPACK_DEBIAN_CAPTURE-DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_CAPTURE-DEV_PACKAGE_DEPENDS
  "libvumoscreencapture${VUMO_CAPTURE_SOVERSION} (= ${VUMO_CAPTURE_VERSION})")
set(CPACK_COMPONENT_CAPTURE-DEV_DESCRIPTION "Headers, pkg-config and CMake files of the capture library")
set(CPACK_COMPONENTS_ALL capture capture-dev)
if(VUMO_BUILD_UPDATER)
  set(CPACK_DEBIAN_BUNDLE_PACKAGE_NAME tamovideoconference)
  set(CPACK_DEBIAN_BUNDLE_PACKAGE_SECTION net)
  set(CPACK_COMPONENT_BUNDLE_DESCRIPTION "The client bundle with its updater")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${CMAKE_INSTALL_LIBDIR}/${VUMO_APP_NAME}/${VUMO_APP_NAME}.app/Contents/Frameworks)
  list(APPEND CPACK_COMPONENTS_ALL bundle)
endif()
include(CPack)
