# Where a program or module finds its libraries: beside itself in the build
# tree, where every program, module and library lies in one folder, and at
# `installed` (relative to $ORIGIN, inside the install prefix) once
# installed in `destination`.  Neither names the other's folders: an
# installed binary searches no folder of the build tree, and a built one
# none above the build tree.  Called after the target's install().
#
# The install writes the installed runpath in place of the built one, and
# an ELF string cannot grow there, so the built runpath is padded to the
# installed one's length with "/.", which names $ORIGIN itself.  CMake's
# own rewrite would pad with ':' and always leave a trailing one: empty
# entries, which the dynamic loader takes for the current directory (a
# library planted where the user runs the command would be loaded).
function(ham4q_runpath target destination installed)
  string(LENGTH "${installed}" installed_length)
  set(built "$ORIGIN")
  string(LENGTH "${built}" built_length)
  while(built_length LESS installed_length)
    string(APPEND built "/.")
    math(EXPR built_length "${built_length} + 2")
  endwhile()
  set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "${built}")
  install(CODE "file(RPATH_CHANGE
    FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/$<TARGET_FILE_NAME:${target}>\"
    OLD_RPATH \"${built}\" NEW_RPATH \"${installed}\")")
endfunction()
