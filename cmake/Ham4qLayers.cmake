# ham4q_expose(TARGET FOLDER [PUBLIC|PRIVATE|INTERFACE]): lets TARGET, and
# with PUBLIC or INTERFACE whatever links it, include "FOLDER/name.h".
# Each folder is reached through a directory of its own in the build tree
# that holds only a link named FOLDER, so that a source can include the
# headers of the folders it links and of no others.  FOLDER may also be one
# header ("ilbm/ilbm_format.h"): then that header alone is reached.
function(ham4q_expose target folder scope)
  string(REPLACE "/" "_" key "${folder}")
  set(root ${CMAKE_BINARY_DIR}/include/${key})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} $<BUILD_INTERFACE:${root}>)
endfunction()

# ham4q_layer(NAME FOLDER SOURCES ...): a static library of one folder's
# sources that exposes that folder.
function(ham4q_layer name folder)
  add_library(${name} STATIC ${ARGN})
  ham4q_expose(${name} ${folder} PUBLIC)
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON
                                           CXX_VISIBILITY_PRESET hidden)
endfunction()
