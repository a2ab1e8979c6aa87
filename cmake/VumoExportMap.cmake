# vumo_export_map(<symbol list> <version script>): writes the linker version script that exports
# exactly the listed symbols. Names with "::" or a space are C++ (demangled), the rest are C.
function(vumo_export_map list script)
  file(STRINGS ${list} lines REGEX "^[^#]")
  set(c_names "")
  set(cxx_names "")
  foreach(name IN LISTS lines)
    if(name MATCHES "::| ")
      string(APPEND cxx_names "      \"${name}\";\n")
    else()
      string(APPEND c_names "    ${name};\n")
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${script} CONTENT
    "{\n  global:\n${c_names}    extern \"C++\" {\n${cxx_names}    };\n  local:\n    *;\n};\n")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
endfunction()
