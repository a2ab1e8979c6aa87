# Include roots that hold one folder each, so that a target compiles against the folders it may use and no
# other: a root under the build tree in which the folder alone appears (a link), under its path from BASE
# (default: the source tree), so every include keeps its spelling: "screencapture/log/LogPrint.h", or
# "capture/platform.h" with BASE platform. A target lists its own folder's root; the roots of the folders
# below reach it through the targets it links, PUBLIC where its headers include them and PRIVATE where
# only its sources do.
#   vumo_folder_include(<target> <PUBLIC|PRIVATE|INTERFACE> <folder>... [BASE <folder>])
function(vumo_folder_include target scope)
  cmake_parse_arguments(F "" "BASE" "" ${ARGN})
  foreach(folder ${F_UNPARSED_ARGUMENTS})
    string(REPLACE "/" "_" name "${folder}")
    set(root ${PROJECT_BINARY_DIR}/folder_roots/${name})
    if(F_BASE)
      file(RELATIVE_PATH spelling ${PROJECT_SOURCE_DIR}/${F_BASE} ${PROJECT_SOURCE_DIR}/${folder})
    else()
      set(spelling ${folder})
    endif()
    # Made again at every configure, so a moved source tree is followed.
    get_filename_component(parent ${root}/${spelling} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${spelling} SYMBOLIC)
    target_include_directories(${target} ${scope} ${root})
  endforeach()
endfunction()
