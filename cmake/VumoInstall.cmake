# How the build installs and packages: VumoScreenCapture as a Linux library (runtime and -dev parts)
# and the application bundle with the updater. `cmake --install` and packaging/build_debs.sh use the same rules.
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

# Debian packages: packaging/build_debs.sh makes one per component from `cmake --install --component`;
# this file tells it what the build chose.
set(VUMO_PACKAGE_COMPONENTS capture capture-dev tools)
if(VUMO_BUILD_UPDATER)
  list(APPEND VUMO_PACKAGE_COMPONENTS bundle)
endif()
list(JOIN VUMO_PACKAGE_COMPONENTS " " vumo_package_components)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/packaging.env CONTENT [[
version=@VUMO_CAPTURE_VERSION@
soversion=@VUMO_CAPTURE_SOVERSION@
libdir=@CMAKE_INSTALL_LIBDIR@
app=@VUMO_APP_NAME@
components="@vumo_package_components@"
]] @ONLY)
