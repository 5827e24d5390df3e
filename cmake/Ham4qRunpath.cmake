# Where a program or module finds its libraries: at `installed` (relative
# to $ORIGIN) once installed, and beside itself in the build tree.
#
# One runpath serves both trees, so that nothing rewrites it at install.
# CMake's rewrite in place would need the build runpath padded, and it
# pads with ':' — an empty entry, which the dynamic loader takes for the
# current directory and searches for every library: slower to start, and
# a library planted in the directory the user runs the command from would
# be loaded.
function(ham4q_runpath target installed)
  set(runpath "${installed}")
  if(NOT runpath MATCHES "^\\$ORIGIN(:|$)")
    string(APPEND runpath ":$ORIGIN")
  endif()
  set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "${runpath}")
endfunction()
