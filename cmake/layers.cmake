# One static library per layer of src/. A layer sees its own headers and those of the layers it
# depends on, and no others: each library's include path is a directory of links to the headers
# of its folder only (src/app's links leave out app/gui), so an include that points up the layers
# finds no file and does not compile.
#
#   vivivav_layer(<name> <folder> [DEPENDS <layer>...])
#
# builds the .cpp files directly in src/<folder> into the library vivivav_<name>.
function(vivivav_layer name folder)
  cmake_parse_arguments(LAYER "" "" "DEPENDS" ${ARGN})
  set(target vivivav_${name})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.h)

  # Made anew at every configure, so a header that moved to another layer leaves no link behind.
  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  foreach(header IN LISTS headers)
    get_filename_component(file ${header} NAME)
    file(CREATE_LINK ${header} ${root}/${folder}/${file} RESULT failed SYMBOLIC)
    if(failed)
      # No symbolic links on this file system: a copy that configuring again keeps up to date.
      configure_file(${header} ${root}/${folder}/${file} COPYONLY)
    endif()
  endforeach()

  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${root})
  foreach(dependency IN LISTS LAYER_DEPENDS)
    target_link_libraries(${target} PUBLIC vivivav_${dependency})
  endforeach()
endfunction()
